#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace ravo {

// Where a window opens and how big: as large as its content needs (its caption shown whole, every
// button text with room), never larger than the screen, where the user left it last time or else
// centred on the screen. Every window of the programs goes through here, so a later window inherits it.
class WindowPlacement
{
public:
    // Places `window` when it is first shown and remembers its place under `key` each time it is
    // hidden. Call once, after the window has its widgets.
    static void manage(QWidget *window, const QString &key);
    // Places `window` now (a caption that changed after the first show needs the room again).
    static void place(QWidget *window, const QString &key);
    // The size the content and the caption need.
    static QSize contentSize(QWidget *window);
};

} // namespace ravo
