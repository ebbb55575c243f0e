#pragma once

#include <QString>

namespace ravo {

// The programs name their local files with the Windows paths they were designed with
// ("c:\ravo\pub\proj\Dbnavi.txt"). Those stay in the code; this maps them onto one root directory.
class WinPath
{
public:
    // Root: $RAVO_ROOT, else the setting paths/root, else $XDG_DATA_HOME/ravo.
    static QString root();
    static void setRootForProcess(const QString &dir);

    // Drive letter and case do not matter: "C:\Ravo\PUB\x.TXT" and "c:/ravo/pub/x.txt" are one file.
    static QString map(const QString &windowsPath);

    // Same as map(), creating the parent directory first.
    static QString mapForWriting(const QString &windowsPath);
};

} // namespace ravo
