#pragma once

#include "foundation/DbError.h"

#include <QString>

namespace ravo {

// "sqlite:PATH" or "postgresql://user:password@host:port/database", as the operator tool takes them.
struct DbUrl
{
    enum class Kind { Invalid, SQLite, PostgreSQL };
    Kind kind = Kind::Invalid;
    QString path; // SQLite file
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString database;
    // TLS of a PostgreSQL connection (libpq's sslmode; empty: the client library's default) and the
    // CA file a verify-* mode checks the server against (empty: setting database/ssl_root_cert).
    // URLs give them as ?sslmode=...&sslrootcert=...
    QString sslMode;
    QString sslRootCert;

    static bool isSslMode(const QString &mode);

    static DbUrl parse(const QString &text, QString *problem = nullptr);
    bool isValid() const { return kind != Kind::Invalid; }
    // The URL with the password masked, for messages.
    QString display() const;
};

// Opens a Qt connection named `connectionName` for the URL. A SQLite file is created when
// `createSqlite` is set; otherwise a missing file is an error.
bool openDbUrl(const DbUrl &url, const QString &connectionName, bool createSqlite, DbError *error);

// Session settings every connection of the programs gets (server clock zone, SQLite locking).
bool prepareSession(const QString &connectionName, DbError *error);

} // namespace ravo
