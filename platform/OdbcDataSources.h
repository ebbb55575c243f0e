#pragma once

#include <QString>

namespace ravo {

// A per-user data source ("posdata", "dbsysv", "gxpodb", ...) as unixODBC keeps it in ~/.odbc.ini
// (or the file $ODBCINI names). PostgreSQL and SQLite entries are opened with Qt's native drivers;
// anything else goes through the ODBC driver manager by name.
struct DataSource
{
    enum class Kind { Missing, PostgreSQL, SQLite, Odbc };

    QString name;
    Kind kind = Kind::Missing;
    QString driver;
    QString server;
    int port = 0;
    QString database; // database name, or the file path of a SQLite entry
    QString user;     // optional default user of the entry; logins replace it
    QString sslMode;  // PostgreSQL entries: libpq's sslmode ("SSLmode")

    bool exists() const { return kind != Kind::Missing; }
};

class OdbcDataSources
{
public:
    static DataSource read(const QString &name);

    // The SSLmode written into PostgreSQL entries: the setting database/ssl_mode, else "verify-full"
    // when the settings name a CA file (database/ssl_root_cert), else "prefer".
    static QString defaultSslMode();

    // Writes one user data source; an entry of the same name is replaced. Passwords are never stored.
    static bool writePostgreSQL(const QString &name, const QString &server, int port, const QString &database);
    static bool writeSQLite(const QString &name, const QString &filePath);
    static bool remove(const QString &name);

    static DataSource::Kind kindOfDriver(const QString &driver);
};

} // namespace ravo
