#include "platform/OdbcDataSources.h"

#include "platform/Settings.h"

#include <odbcinst.h>

namespace ravo {

namespace {
constexpr const char *kOdbcIni = "odbc.ini";

QString profileString(const QByteArray &section, const char *key)
{
    char buffer[1024] = {0};
    const int n = SQLGetPrivateProfileString(section.constData(), key, "", buffer, sizeof buffer, kOdbcIni);
    return n > 0 ? QString::fromUtf8(buffer, n).trimmed() : QString();
}

bool writeKey(const QByteArray &section, const char *key, const QString &value)
{
    return SQLWritePrivateProfileString(section.constData(), key, value.toUtf8().constData(), kOdbcIni);
}

struct UserMode
{
    UserMode() { SQLSetConfigMode(ODBC_USER_DSN); }
    ~UserMode() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};
} // namespace

DataSource::Kind OdbcDataSources::kindOfDriver(const QString &driver)
{
    const Settings &s = Settings::instance();
    const QString d = driver.trimmed();
    if (d.isEmpty())
        return DataSource::Kind::Missing;
    if (d.compare(s.value(QStringLiteral("database/odbc_postgresql_driver")), Qt::CaseInsensitive) == 0
        || d.contains(QLatin1String("postgres"), Qt::CaseInsensitive)
        || d.contains(QLatin1String("psqlodbc"), Qt::CaseInsensitive))
        return DataSource::Kind::PostgreSQL;
    if (d.compare(s.value(QStringLiteral("database/odbc_sqlite_driver")), Qt::CaseInsensitive) == 0
        || d.contains(QLatin1String("sqlite"), Qt::CaseInsensitive))
        return DataSource::Kind::SQLite;
    return DataSource::Kind::Odbc;
}

DataSource OdbcDataSources::read(const QString &name)
{
    UserMode mode;
    DataSource ds;
    ds.name = name;
    const QByteArray section = name.toUtf8();
    ds.driver = profileString(section, "Driver");
    ds.kind = kindOfDriver(ds.driver);
    if (!ds.exists())
        return ds;
    ds.server = profileString(section, "Servername");
    if (ds.server.isEmpty())
        ds.server = profileString(section, "Server");
    ds.port = profileString(section, "Port").toInt();
    ds.database = profileString(section, "Database");
    ds.user = profileString(section, "Username");
    if (ds.user.isEmpty())
        ds.user = profileString(section, "UID");
    return ds;
}

bool OdbcDataSources::writePostgreSQL(const QString &name, const QString &server, int port,
                                      const QString &database)
{
    UserMode mode;
    const QByteArray section = name.toUtf8();
    const QString driver = Settings::instance().value(QStringLiteral("database/odbc_postgresql_driver"));
    SQLWritePrivateProfileString(section.constData(), nullptr, nullptr, kOdbcIni);
    return writeKey(section, "Driver", driver) && writeKey(section, "Servername", server)
        && writeKey(section, "Port", QString::number(port)) && writeKey(section, "Database", database)
        && writeKey(section, "SSLmode", QStringLiteral("prefer"));
}

bool OdbcDataSources::writeSQLite(const QString &name, const QString &filePath)
{
    UserMode mode;
    const QByteArray section = name.toUtf8();
    const QString driver = Settings::instance().value(QStringLiteral("database/odbc_sqlite_driver"));
    SQLWritePrivateProfileString(section.constData(), nullptr, nullptr, kOdbcIni);
    return writeKey(section, "Driver", driver) && writeKey(section, "Database", filePath);
}

bool OdbcDataSources::remove(const QString &name)
{
    UserMode mode;
    return SQLWritePrivateProfileString(name.toUtf8().constData(), nullptr, nullptr, kOdbcIni);
}

} // namespace ravo
