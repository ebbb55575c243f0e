#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace ravo {

// Deployment values live in one INI file (see config/ravo.ini); nothing here knows their values.
// The shipped file is compiled in as the lowest layer; the PC's copy in the XDG config folders (an
// installed system's /etc/xdg/ravo/ravo.ini) overrides it, and the user's site file overrides both,
// key by key.
class Settings
{
public:
    static Settings &instance();

    QString value(const QString &key) const;
    int intValue(const QString &key, int fallback = 0) const;
    QStringList listValue(const QString &key) const;

    // Tests and the operator tool point the process at another site file or set single keys.
    void loadSiteFile(const QString &path);
    void set(const QString &key, const QString &value);
    void reset();

    QString siteFilePath() const { return m_siteFile; }
    static QString defaultSiteFilePath();

private:
    Settings();
    void loadInto(const QString &path, QHash<QString, QString> &target);

    QHash<QString, QString> m_defaults;
    QHash<QString, QString> m_site;
    QHash<QString, QString> m_overrides;
    QString m_siteFile;
};

} // namespace ravo
