/*
 * Stores window rectangles and grid column widths in one INI file next to the site settings file.
 * Each call opens its own QSettings on that file, so nothing is cached between calls. Rectangles
 * lie under "windows/", and each grid has one map of widths under "grids/".
 */
#include "foundation/workwindow/WindowState.h"

#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ravo {

namespace {

// The keys "a/b" and "a.b" therefore share one entry.
QString groupKey(const QString &key)
{
    // QSettings treats "/" as nesting; keys are flat names here.
    return QString(key).replace(QLatin1Char('/'), QLatin1Char('.'));
}

} // namespace

QString WindowState::filePath()
{
    return QFileInfo(Settings::defaultSiteFilePath()).dir().filePath(QStringLiteral("window-state.ini"));
}

QRect WindowState::geometry(const QString &windowKey)
{
    QSettings ini(filePath(), QSettings::IniFormat);
    // A window that was not saved yet yields an invalid rectangle, which callers must test for.
    return ini.value(QStringLiteral("windows/") + groupKey(windowKey)).toRect();
}

void WindowState::saveGeometry(const QString &windowKey, const QRect &geometry)
{
    if (windowKey.isEmpty() || !geometry.isValid())
        return;
    QSettings ini(filePath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("windows/") + groupKey(windowKey), geometry);
}

QHash<QString, int> WindowState::columnWidths(const QString &gridKey)
{
    QHash<QString, int> widths;
    QSettings ini(filePath(), QSettings::IniFormat);
    const QVariantMap saved = ini.value(QStringLiteral("grids/") + groupKey(gridKey)).toMap();
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        const int w = it.value().toInt();
        if (w > 0)
            widths.insert(it.key(), w);
    }
    return widths;
}

void WindowState::saveColumnWidth(const QString &gridKey, const QString &caption, int width)
{
    if (gridKey.isEmpty() || caption.isEmpty() || width <= 0)
        return;
    QSettings ini(filePath(), QSettings::IniFormat);
    const QString key = QStringLiteral("grids/") + groupKey(gridKey);
    // The whole map is one value, so it is read first and written back with one entry changed;
    // otherwise the other columns' widths would be lost.
    QVariantMap saved = ini.value(key).toMap();
    saved.insert(caption, width);
    ini.setValue(key, saved);
}

} // namespace ravo
