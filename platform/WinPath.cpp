/*
 * Turns a Windows path into a path under one root directory by dropping the drive, unifying the
 * slashes and lower-casing the rest. The root is looked up on each call, with the one set for the
 * process ahead of the environment and the settings.
 */
#include "platform/WinPath.h"

#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ravo {

namespace {
QString &processRoot()
{
    static QString root;
    return root;
}
} // namespace

void WinPath::setRootForProcess(const QString &dir)
{
    processRoot() = dir;
}

QString WinPath::root()
{
    if (!processRoot().isEmpty())
        return processRoot();
    const QByteArray env = qgetenv("RAVO_ROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    const QString configured = Settings::instance().value(QStringLiteral("paths/root"));
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("ravo"));
}

QString WinPath::map(const QString &windowsPath)
{
    QString p = windowsPath.trimmed();
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter())
        p = p.mid(2);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    p = p.toLower();
    // Noted before the split, which drops the empty last part and with it the trailing slash.
    const bool isDir = p.endsWith(QLatin1Char('/'));
    // Keep the mapped path inside the root whatever the name holds.
    QStringList parts;
    for (const QString &part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Dropped rather than resolved: "C:\Ravo\..\PUB\x.TXT" becomes root/ravo/pub/x.txt, so no
        // name can climb out of the root.
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        parts << part;
    }
    QString mapped = root();
    if (!parts.isEmpty())
        mapped += QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (isDir)
        mapped += QLatin1Char('/');
    return mapped;
}

QString WinPath::mapForWriting(const QString &windowsPath)
{
    const QString mapped = map(windowsPath);
    // A trailing slash means the path is itself a directory, so all of it is created; otherwise
    // only the part before the file name.
    QDir().mkpath(mapped.endsWith(QLatin1Char('/')) ? mapped : QFileInfo(mapped).absolutePath());
    return mapped;
}

} // namespace ravo
