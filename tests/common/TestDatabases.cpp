/*
 * Gives tests their databases on SQLite or PostgreSQL and clears the PostgreSQL ones away
 * afterwards. freshDatabase() makes a database and userLogin() a login for one; both note the new
 * name in the static list behind created(), whose destructor drops what is listed when the process
 * ends. SQLite files go into one temporary directory that the whole process shares. The URL in
 * RAVO_TEST_PG_URL names the server and the user that creates and drops the databases.
 */
#include "tests/common/TestDatabases.h"

#include "foundation/credentials/LoginAccounts.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QTest>
#include <QUuid>

namespace ravo::test {

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

struct CreatedDatabases
{
    QStringList names;
    QStringList roles;
    ~CreatedDatabases()
    {
        if ((names.isEmpty() && roles.isEmpty()) || !postgresAvailable())
            return;
        DbUrl admin = DbUrl::parse(QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_URL")));
        DbError e;
        if (!openDbUrl(admin, QStringLiteral("test-admin-drop"), false, &e))
            return;
        {
            // The block ends the Db before removeDatabase(), which must not be called while the
            // connection is in use. The databases go first, and `force` ends sessions still open
            // on them; the roles follow.
            Db db(QStringLiteral("test-admin-drop"));
            for (const QString &n : std::as_const(names))
                db.run(QStringLiteral("drop database if exists %1 with (force)").arg(n));
            // Logins only: they own nothing and hold no right of their own.
            for (const QString &r : std::as_const(roles))
                db.run(QStringLiteral("drop role if exists %1").arg(r));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("test-admin-drop"));
    }
};

CreatedDatabases &created()
{
    static CreatedDatabases list;
    return list;
}

} // namespace

bool postgresAvailable()
{
    return !qgetenv("RAVO_TEST_PG_URL").isEmpty();
}

QStringList engines()
{
    QStringList out{QStringLiteral("sqlite")};
    // Under scripts/test.sh the PostgreSQL rows always run: without their server they fail.
    if (postgresAvailable() || everythingRequired())
        out << QStringLiteral("postgresql");
    else
        noteSkipped("no PostgreSQL test server (RAVO_TEST_PG_URL): the postgresql rows did not run");
    return out;
}

QString useScratchRoot()
{
    // Repeated calls in one process give the same folder, with whatever earlier tests left in it.
    const QString root = QDir(scratch().path()).filePath(QStringLiteral("root"));
    QDir().mkpath(root);
    WinPath::setRootForProcess(root);
    return root;
}

DbUrl freshDatabase(const QString &engine, const QString &tag)
{
    // Both engines share the counter, so a tag can be used again within a process: co-lock gives
    // co-lock-1.db on the first call and co-lock-2.db on the second.
    static int counter = 0;
    ++counter;
    if (engine == QLatin1String("sqlite")) {
        DbUrl url;
        url.kind = DbUrl::Kind::SQLite;
        url.path = QDir(scratch().path()).filePath(QStringLiteral("%1-%2.db").arg(tag).arg(counter));
        QFile::remove(url.path);
        return url;
    }
    DbUrl admin = DbUrl::parse(QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_URL")));
    // The name goes into the SQL unquoted, so capitals and hyphens are replaced first: co-lock
    // becomes t_co_lock_ followed by the process id, the counter and six hex digits. Keep tags to
    // letters, digits and hyphens.
    const QString name = QStringLiteral("t_%1_%2_%3_%4")
                             .arg(tag.toLower().replace(QLatin1Char('-'), QLatin1Char('_')))
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter)
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
    DbError e;
    const QString conn = QStringLiteral("test-admin-%1").arg(counter);
    if (!openDbUrl(admin, conn, false, &e))
        qFatal("cannot reach the PostgreSQL test server: %s", qPrintable(e.text()));
    {
        Db db(conn);
        // A name built from our own counter and pid, never from input.
        if (!db.run(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(name), {}, &e))
            qFatal("cannot create a test database: %s", qPrintable(e.text()));
    }
    QSqlDatabase::removeDatabase(conn);
    // Noted only once the database exists, so the list holds nothing that was not created.
    created().names << name;
    // Server, port and user stay those of the admin URL; only the database differs.
    DbUrl url = admin;
    url.database = name;
    return url;
}

QString urlText(const DbUrl &url)
{
    if (url.kind == DbUrl::Kind::SQLite)
        return QStringLiteral("sqlite:") + url.path;
    QString auth = url.user;
    if (!url.password.isEmpty())
        auth += QLatin1Char(':') + url.password;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(auth, url.host).arg(url.port).arg(url.database);
}

Db openOrFail(const DbUrl &url, const QString &name)
{
    DbError e;
    if (!openDbUrl(url, name, true, &e))
        qFatal("cannot open test database %s: %s", qPrintable(url.display()), qPrintable(e.text()));
    return Db(name);
}

DbUrl userLogin(const DbUrl &url, const QString &company)
{
    if (url.kind != DbUrl::Kind::PostgreSQL)
        return url;
    // The login is a t and seven digits. Process 1234 gets t0123401 for its first login; of a
    // longer process id only the last five digits remain, so 123456 gives t2345601.
    static int counter = 0;
    // Roles belong to the whole server, which other test processes share; a user id is 8 characters.
    const QString login = QStringLiteral("t%1")
                              .arg((QCoreApplication::applicationPid() * 100 + ++counter) % 10000000, 7, 10,
                                   QLatin1Char('0'));
    const QString password = QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QString setup = QStringLiteral("test-user-setup");
    {
        // `owner` has to be gone before removeDatabase() below, and the connection has to be
        // removed because the next call uses the same name again.
        const Db owner = openOrFail(url, setup);
        DbError e;
        if (!LoginAccounts::prepareCentral(owner, &e) || !LoginAccounts::setLogin(owner, login, password, true, &e))
            qFatal("cannot set up the user's login: %s", qPrintable(e.detail()));
        created().roles << login;
        if (!owner.run(QStringLiteral("insert into ssuser (user_id, user_name, bran_comp) values (:u, :u, :c)"),
                       {{QStringLiteral("u"), login}, {QStringLiteral("c"), company}}, &e))
            qFatal("cannot add the login's user row: %s", qPrintable(e.detail()));
    }
    QSqlDatabase::removeDatabase(setup);
    DbUrl asUser = url;
    asUser.user = login;
    asUser.password = password;
    return asUser;
}

void addEngineRows(const char *prefix)
{
    // Only rows are added here. The calling _data() function must have added its QString column
    // for the engine beforehand.
    for (const QString &engine : engines())
        QTest::newRow(qPrintable(QString::fromLatin1(prefix) + engine)) << engine;
}

} // namespace ravo::test
