/*
 * Keeps the program's settings as text in three hash tables and looks a key up in the overrides,
 * then the site file, then the defaults. The single instance fills the tables through reset() when
 * it is first used. The defaults table is itself built from several files, each loaded over the
 * one before, so the load order decides which value wins.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

// Resource initialisation must happen outside any namespace.
static void initSettingsResource()
{
    Q_INIT_RESOURCE(settings);
}

namespace ravo {

Settings &Settings::instance()
{
    static Settings settings;
    return settings;
}

Settings::Settings()
{
    // reset() reads the built-in file under ":/", so its resource must be registered first.
    initSettingsResource();
    reset();
}

QString Settings::defaultSiteFilePath()
{
    const QByteArray env = qgetenv("RAVO_SETTINGS");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("ravo/ravo.ini"));
}

void Settings::reset()
{
    m_defaults.clear();
    m_site.clear();
    m_overrides.clear();
    loadInto(QStringLiteral(":/ravo/ravo.ini"), m_defaults);
    // An installed system keeps a copy in /etc/xdg/ravo/ (XDG_CONFIG_DIRS): the administrator's values
    // there hold for every user of the PC. Earlier folders of the list take precedence.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStringList system = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The user's own folder is left out here because its file is loaded as the site layer below.
    system.removeAll(own);
    // Goes backwards because later inserts replace earlier ones: with folders A and B in that
    // order, B is loaded first and A then overwrites it.
    for (auto it = system.crbegin(); it != system.crend(); ++it)
        loadInto(QDir(*it).filePath(QStringLiteral("ravo/ravo.ini")), m_defaults);
    loadSiteFile(defaultSiteFilePath());
}

void Settings::loadInto(const QString &path, QHash<QString, QString> &target)
{
    if (!QFile::exists(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    for (const QString &key : ini.allKeys()) {
        const QVariant v = ini.value(key);
        // QSettings splits unquoted values at commas into a list; keep the text as written.
        target.insert(key, v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                                 : v.toString());
    }
}

void Settings::loadSiteFile(const QString &path)
{
    // Overrides from set() stay and still win. If the file does not exist, the site layer is
    // simply empty.
    m_site.clear();
    m_siteFile = path;
    loadInto(path, m_site);
}

void Settings::set(const QString &key, const QString &value)
{
    m_overrides.insert(key, value);
}

QString Settings::value(const QString &key) const
{
    // The test is for the key, not for its text, so an empty value in a higher layer still hides
    // the lower ones.
    if (auto it = m_overrides.constFind(key); it != m_overrides.cend())
        return *it;
    if (auto it = m_site.constFind(key); it != m_site.cend())
        return *it;
    return m_defaults.value(key);
}

int Settings::intValue(const QString &key, int fallback) const
{
    bool ok = false;
    const int v = value(key).toInt(&ok);
    // The fallback covers a missing key as well as text that is no integer.
    return ok ? v : fallback;
}

QStringList Settings::listValue(const QString &key) const
{
    QStringList out;
    for (const QString &part : value(key).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << part.trimmed();
    return out;
}

} // namespace ravo
