#include "foundation/DbUrl.h"

#include "foundation/Db.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

namespace ravo {

DbUrl DbUrl::parse(const QString &text, QString *problem)
{
    DbUrl out;
    auto fail = [&](const QString &why) {
        if (problem)
            *problem = why;
        return DbUrl{};
    };
    if (text.startsWith(QLatin1String("sqlite:"))) {
        out.path = text.mid(7);
        if (out.path.startsWith(QLatin1String("//")))
            out.path = out.path.mid(2);
        if (out.path.isEmpty())
            return fail(QStringLiteral("sqlite URL without a file path: %1").arg(text));
        out.kind = Kind::SQLite;
        return out;
    }
    if (text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return fail(QStringLiteral("not a valid postgresql URL: %1").arg(QUrl(text).toDisplayString(QUrl::RemovePassword)));
        out.kind = Kind::PostgreSQL;
        out.host = url.host();
        out.port = url.port(5432);
        out.user = url.userName(QUrl::FullyDecoded);
        out.password = url.password(QUrl::FullyDecoded);
        out.database = url.path().mid(1);
        if (out.database.isEmpty())
            return fail(QStringLiteral("postgresql URL without a database name"));
        return out;
    }
    return fail(QStringLiteral("unknown database URL (use sqlite:PATH or postgresql://user:password@host:port/db): %1")
                    .arg(text.section(QLatin1Char('@'), -1)));
}

QString DbUrl::display() const
{
    if (kind == Kind::SQLite)
        return QStringLiteral("sqlite:") + path;
    if (kind == Kind::PostgreSQL)
        return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
    return QStringLiteral("(invalid)");
}

bool prepareSession(const QString &connectionName, DbError *error)
{
    Db db(connectionName);
    if (db.dialect().isPostgreSQL()) {
        const QString zone = Settings::instance().value(QStringLiteral("database/server_time_zone"));
        if (!zone.isEmpty()
            && !db.run(QStringLiteral("select set_config('TimeZone', :zone, false)"), {{QStringLiteral("zone"), zone}},
                       error, "prepareSession"))
            return false;
        return db.run(QStringLiteral("set client_encoding to 'UTF8'"), {}, error, "prepareSession");
    }
    if (db.dialect().isSQLite()) {
        // Several connections of one process (DBS0, DBS, DBSP) and other processes share the file.
        db.run(QStringLiteral("pragma journal_mode=wal"));
        return db.run(QStringLiteral("pragma busy_timeout=15000"), {}, error, "prepareSession");
    }
    return true;
}

bool openDbUrl(const DbUrl &url, const QString &connectionName, bool createSqlite, DbError *error)
{
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db;
    if (url.kind == DbUrl::Kind::SQLite) {
        const QFileInfo info(url.path);
        if (!createSqlite && !info.exists()) {
            if (error)
                *error = DbError{QString(), QStringLiteral("database file not found: %1").arg(url.path), {}, "openDbUrl"};
            return false;
        }
        if (createSqlite)
            QDir().mkpath(info.absolutePath());
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(url.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
    } else if (url.kind == DbUrl::Kind::PostgreSQL) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(url.host);
        db.setPort(url.port);
        db.setDatabaseName(url.database);
        db.setUserName(url.user);
        db.setPassword(url.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    } else {
        if (error)
            *error = DbError{QString(), QStringLiteral("invalid database URL"), {}, "openDbUrl"};
        return false;
    }
    if (!db.open()) {
        if (error)
            *error = DbError{QString(), db.lastError().text(), {}, "openDbUrl"};
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        return false;
    }
    return prepareSession(connectionName, error);
}

} // namespace ravo
