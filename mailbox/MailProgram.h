#pragma once

#include <QString>

namespace ravo::mailbox {

// The separately installed personal mail program "postx.exe" in the program directory: whether it is
// there, its desktop entry and its start with the argument "P".
class MailProgram
{
public:
    static const QString WindowsPath; // "c:\ravo\pub\proj\postx.exe"

    static bool exists();
    // The desktop entry of the program: a freedesktop ".desktop" file in the user's desktop folder
    // (XDG_DESKTOP_DIR), written only when the program exists and the entry does not, after the user
    // agreed ("是否建立捷徑<個人郵件系統>?"). Failures are silent, as a missing shortcut harms nothing.
    static bool createDesktopEntry();
    static QString desktopEntryPath();
    static bool start();
};

} // namespace ravo::mailbox
