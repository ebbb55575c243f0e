#include "foundation/DbUrl.h"

#include "foundation/Db.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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
        const QUrlQuery query(url);
        out.sslMode = query.queryItemValue(QStringLiteral("sslmode"), QUrl::FullyDecoded);
        out.sslRootCert = query.queryItemValue(QStringLiteral("sslrootcert"), QUrl::FullyDecoded);
        if (!out.sslMode.isEmpty() && !isSslMode(out.sslMode))
            return fail(
                QStringLiteral("unknown sslmode %1 (disable, allow, prefer, require, verify-ca, verify-full)")
                    .arg(out.sslMode));
        return out;
    }
    return fail(QStringLiteral("unknown database URL (use sqlite:PATH or postgresql://user:password@host:port/db): %1")
                    .arg(text.section(QLatin1Char('@'), -1)));
}

bool DbUrl::isSslMode(const QString &mode)
{
    static const QStringList modes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                   QStringLiteral("prefer"),    QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes.contains(mode);
}

QString DbUrl::display() const
{
    if (kind == Kind::SQLite)
        return QStringLiteral("sqlite:") + path;
    if (kind == Kind::PostgreSQL)
        return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
    return QStringLiteral("(invalid)");
}

namespace {
// A database file holds passwords (encoded or hashed, but readable by whoever can read the file): a new
// one is made for its owner only, and so is a folder made for it. SQLite gives its journal files the
// mode of the database file.
bool createPrivately(const QFileInfo &file, DbError *error)
{
    const QString folder = file.absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder) ||
            !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            if (error)
                *error = DbError{
                    QString(), QStringLiteral("cannot create the folder %1").arg(folder), {}, "openDbUrl"};
            return false;
        }
    }
    if (file.exists())
        return true;
    const int fd = ::open(QFile::encodeName(file.absoluteFilePath()).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST) {
        if (error)
            *error =
                DbError{QString(),
                        QStringLiteral("cannot create the database file %1").arg(file.absoluteFilePath()),
                        {},
                        "openDbUrl"};
        return false;
    }
    return true;
}
} // namespace

bool prepareSession(const QString &connectionName, DbError *error)
{
    Db db(connectionName);
    if (db.dialect().isPostgreSQL()) {
        const QString zone = Settings::instance().value(QStringLiteral("database/server_time_zone"));
        // A session setting, yet safe behind a transaction pooler: TimeZone and client_encoding are
        // parameters the server reports to the client and PgBouncer tracks per client, setting them
        // again on whichever server connection serves the client's next transaction.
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
        if (createSqlite && !createPrivately(info, error))
            return false;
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
        QString options = QStringLiteral("connect_timeout=10");
        if (!url.sslMode.isEmpty()) {
            // Qt joins the options into libpq's connection string with blanks: nothing else may reach it.
            const QString root =
                url.sslRootCert.isEmpty()
                    ? Settings::instance().value(QStringLiteral("database/ssl_root_cert")).trimmed()
                    : url.sslRootCert;
            static const QRegularExpression plainPath(QStringLiteral("^[^\\s;'\"\\\\=]+$"));
            if (!DbUrl::isSslMode(url.sslMode) || (!root.isEmpty() && !plainPath.match(root).hasMatch())) {
                if (error)
                    *error = DbError{QString(),
                                     QStringLiteral("unusable TLS settings (sslmode %1, CA file %2)")
                                         .arg(url.sslMode, root),
                                     {},
                                     "openDbUrl"};
                return false;
            }
            options += QStringLiteral(";sslmode=") + url.sslMode;
            if (!root.isEmpty() && url.sslMode.startsWith(QLatin1String("verify")))
                options += QStringLiteral(";sslrootcert=") + root;
        }
        db.setConnectOptions(options);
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
