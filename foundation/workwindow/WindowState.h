#pragma once

#include <QHash>
#include <QRect>
#include <QString>

namespace ravo {

// What the user arranged and should find again: where each window was left and how wide each grid's
// columns were dragged. Kept per user in "window-state.ini" beside the site settings file
// (~/.config/ravo/), never in the deployment settings.
class WindowState
{
public:
    static QString filePath();

    static QRect geometry(const QString &windowKey);
    static void saveGeometry(const QString &windowKey, const QRect &geometry);

    // Column widths by column caption.
    static QHash<QString, int> columnWidths(const QString &gridKey);
    static void saveColumnWidth(const QString &gridKey, const QString &caption, int width);
};

} // namespace ravo
