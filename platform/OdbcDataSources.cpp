/*
 * Reads, writes and deletes entries of the user's odbc.ini through the unixODBC installer calls.
 * Reading takes the Driver key first, derives the kind of entry from it, and fetches the remaining
 * keys only when a driver is named. Writing checks the name and the values, deletes the old
 * section and then writes the new keys one by one. These operations hold a UserMode object while
 * they touch the file, and driver names and the SSL mode come from Settings.
 */
#include "platform/OdbcDataSources.h"

#include "platform/Settings.h"

#include <QRegularExpression>

#include <odbcinst.h>

namespace ravo {

namespace {
constexpr const char *kOdbcIni = "odbc.ini";

QString profileString(const QByteArray &section, const char *key)
{
    char buffer[1024] = {0};
    // A missing key yields the empty default, so n is 0 and the caller gets an empty string. That
    // is how read() tells that it has to try another spelling of a key.
    const int n = SQLGetPrivateProfileString(section.constData(), key, "", buffer, sizeof buffer, kOdbcIni);
    return n > 0 ? QString::fromUtf8(buffer, n).trimmed() : QString();
}

// A value with a line break would write further keys (or a whole section) of its own; one with
// blanks at either end reads back different; brackets in a section name open another section.
bool usableValue(const QString &value, bool sectionName)
{
    // Callers test a value here before they delete an old section, and writeKey() tests it again
    // just before writing. Blanks inside the text are fine: "my db" passes, " my db" does not.
    if (value.isEmpty() || value.size() > 512 || value.trimmed() != value)
        return false;
    for (QChar c : value)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph || c.category() == QChar::Other_Format)
            return false;
    return !sectionName || (!value.contains(QLatin1Char('[')) && !value.contains(QLatin1Char(']')));
}

bool writeKey(const QByteArray &section, const char *key, const QString &value)
{
    // Only the value is checked here. The section must already have passed usableSection(), and
    // the key is a literal of the caller.
    if (!usableValue(value, false)) {
        qWarning("data source %s: the value of %s cannot be written (empty, blanks at an end, or a control"
                 " character)",
                 section.constData(), key);
        return false;
    }
    return SQLWritePrivateProfileString(section.constData(), key, value.toUtf8().constData(), kOdbcIni);
}

bool usableSection(const QString &name)
{
    if (usableValue(name, true))
        return true;
    // simplified() folds line breaks into single blanks, so a refused name stays on one line of
    // the log.
    qWarning("a data source cannot be named \"%s\"", qPrintable(name.simplified()));
    return false;
}

bool usableHost(const QString &host)
{
    // Names, IPv4 and IPv6 addresses: nothing a connection string could read as another keyword.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._:-]{1,253}$"));
    // Semicolons, equals signs, braces and blanks fall outside the set. "::1" and "db-1.local"
    // pass, while "[::1]" and "db;Port=1" are refused.
    if (pattern.match(host).hasMatch())
        return true;
    qWarning("\"%s\" is not a server address a data source can name", qPrintable(host.simplified()));
    return false;
}

// Limits the installer calls to the user's own entries for as long as the object lives. The
// destructor sets the mode for both kinds rather than the one found before, so an inner UserMode
// would end the outer one's effect early: do not nest them.
struct UserMode
{
    UserMode() { SQLSetConfigMode(ODBC_USER_DSN); }
    ~UserMode() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};
} // namespace

QString OdbcDataSources::defaultSslMode()
{
    // Both settings are trimmed, so a value of blanks counts as not set.
    const QString configured = Settings::instance().value(QStringLiteral("database/ssl_mode")).trimmed();
    if (!configured.isEmpty())
        return configured;
    return Settings::instance().value(QStringLiteral("database/ssl_root_cert")).trimmed().isEmpty()
               ? QStringLiteral("prefer")
               : QStringLiteral("verify-full");
}

DataSource::Kind OdbcDataSources::kindOfDriver(const QString &driver)
{
    const Settings &s = Settings::instance();
    const QString d = driver.trimmed();
    // Has to come first: with an empty name ruled out, a driver setting that is not filled in
    // cannot match in the comparisons below.
    if (d.isEmpty())
        return DataSource::Kind::Missing;
    // Either the configured name or a telling part of the name is enough: "PostgreSQL Unicode"
    // matches through "postgres". A name that fits neither this test nor the SQLite one, such as
    // "FreeTDS", ends up as Odbc.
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
    // Without a Driver key the result carries just the name and the kind Missing; the other fields
    // keep their defaults.
    if (!ds.exists())
        return ds;
    ds.server = profileString(section, "Servername");
    if (ds.server.isEmpty())
        ds.server = profileString(section, "Server");
    // An absent or non-numeric port becomes 0, which is also the default of the field.
    ds.port = profileString(section, "Port").toInt();
    ds.database = profileString(section, "Database");
    ds.sslMode = profileString(section, "SSLmode");
    if (ds.sslMode.isEmpty())
        ds.sslMode = profileString(section, "sslmode");
    ds.user = profileString(section, "Username");
    if (ds.user.isEmpty())
        ds.user = profileString(section, "UID");
    return ds;
}

bool OdbcDataSources::writePostgreSQL(const QString &name, const QString &server, int port,
                                      const QString &database)
{
    if (!usableSection(name) || !usableHost(server) || port <= 0 || port > 65535)
        return false;
    UserMode mode;
    const QByteArray section = name.toUtf8();
    const QString driver = Settings::instance().value(QStringLiteral("database/odbc_postgresql_driver"));
    // Checked before the delete below, so an unusable driver setting or database name leaves an
    // existing entry untouched.
    if (!usableValue(driver, false) || !usableValue(database, false))
        return false;
    // A null key deletes the whole section. Otherwise keys the new entry does not write, such as
    // Username, would survive from the old one.
    SQLWritePrivateProfileString(section.constData(), nullptr, nullptr, kOdbcIni);
    return writeKey(section, "Driver", driver) && writeKey(section, "Servername", server) &&
           writeKey(section, "Port", QString::number(port)) && writeKey(section, "Database", database) &&
           writeKey(section, "SSLmode", defaultSslMode());
}

bool OdbcDataSources::writeSQLite(const QString &name, const QString &filePath)
{
    if (!usableSection(name))
        return false;
    UserMode mode;
    const QByteArray section = name.toUtf8();
    const QString driver = Settings::instance().value(QStringLiteral("database/odbc_sqlite_driver"));
    if (!usableValue(driver, false) || !usableValue(filePath, false))
        return false;
    // As for PostgreSQL, the old section goes first, so that a former Servername or Port does not
    // linger in a SQLite entry.
    SQLWritePrivateProfileString(section.constData(), nullptr, nullptr, kOdbcIni);
    return writeKey(section, "Driver", driver) && writeKey(section, "Database", filePath);
}

bool OdbcDataSources::remove(const QString &name)
{
    UserMode mode;
    return SQLWritePrivateProfileString(name.toUtf8().constData(), nullptr, nullptr, kOdbcIni);
}

} // namespace ravo
