/*
 * Builds throwaway central and credential databases for login tests and tears down what they leave
 * on the server. The constructor creates both schemas, prepares the accounts and seeds the
 * credential tables, then points the data source names at the new databases. Tests take an id from
 * uniqueUserId, may set the control record, and then call addUser, which stores the credential row
 * and, unless told otherwise, makes the server login. Setup statements run through withBoth on
 * short-lived connections of their own. The data source names are shared, so a login reaches the
 * platform that wrote them last.
 */
#pragma once

#include "foundation/Connections.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/DbLogin.h"
#include "foundation/credentials/LoginAccounts.h"
#include "foundation/schema/SchemaBuilder.h"
#include "platform/OdbcDataSources.h"
#include "tests/common/TestDatabases.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QTest>

#include <map>
#include <memory>

namespace ravo::test {

// A platform with a central and a credential database on one engine, reachable through the data
// sources the programs use ("posdata", "dbsysv", "DBSYS"), with the logins the operator's tool sets up.
class CredentialPlatform
{
public:
    CredentialPlatform(const QString &engine, const QString &tag) : m_engine(engine)
    {
        m_central = freshDatabase(engine, tag + QStringLiteral("c"));
        m_credentials = freshDatabase(engine, tag + QStringLiteral("w"));
        // A failing QVERIFY returns from the lambda only, so withBoth still removes its
        // connections and the constructor goes on to write the data sources. The schemas come
        // first because the inserts below need their tables.
        withBoth([&](const Db &central, const Db &credentials) {
            DbError e;
            QVERIFY2(schema::SchemaBuilder(central, schema::central()).upgrade(&e), qPrintable(e.detail()));
            QVERIFY2(schema::SchemaBuilder(credentials, schema::credentials()).upgrade(&e),
                     qPrintable(e.detail()));
            QVERIFY2(LoginAccounts::prepareCentral(central, &e), qPrintable(e.detail()));
            QVERIFY2(LoginAccounts::prepareCredentials(credentials, &e), qPrintable(e.detail()));
            // setControlRecord updates this row and never inserts one, so a record has to exist
            // from the start; on an empty table its update would change nothing.
            QVERIFY(credentials.run(QStringLiteral("insert into swd (pwd_ctrl) values (:c)"),
                                    {{QStringLiteral("c"), QString(96, QLatin1Char('0'))}}));
            QVERIFY(credentials.run(QStringLiteral("insert into dbip (db_name, db_ip, db_ip2, db_ip3) values"
                                                   " ('dbsys', '10.1.1.1', '10.1.1.2', '10.1.1.3')")));
        });
        writeDataSources();
    }

    ~CredentialPlatform()
    {
        // closeAll covers the whole process, so destroying one platform also ends connections that
        // a login opened through another.
        Connections::instance().closeAll();
        if (m_engine != QLatin1String("postgresql") || m_roles.isEmpty())
            return;
        // Roles belong to the whole server: the ones this test made go with it.
        const DbUrl admin = DbUrl::parse(QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_URL")));
        DbError e;
        if (openDbUrl(admin, QStringLiteral("fixture-drop"), false, &e)) {
            {
                // The inner block ends the Db before removeDatabase, because Qt expects no handle
                // on a connection when its name is removed.
                const Db db(QStringLiteral("fixture-drop"));
                // uniqueUserId records an id before any login is made for it, so a name in the
                // list may have no role; hence the "if exists".
                for (const QString &r : std::as_const(m_roles))
                    db.run(QStringLiteral("drop role if exists \"%1\"").arg(r));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("fixture-drop"));
        }
    }

    bool isPostgres() const { return m_engine == QLatin1String("postgresql"); }
    const DbUrl &central() const { return m_central; }
    const DbUrl &credentials() const { return m_credentials; }

    // Another platform takes over the same names, so this can be run again to point them back.
    // Both dbsysv and DBSYS lead to the credential database.
    void writeDataSources() const
    {
        auto write = [](const QString &name, const DbUrl &url) {
            return url.kind == DbUrl::Kind::SQLite
                       ? OdbcDataSources::writeSQLite(name, url.path)
                       : OdbcDataSources::writePostgreSQL(name, url.host, url.port, url.database);
        };
        QVERIFY(write(QStringLiteral("posdata"), m_central));
        QVERIFY(write(QStringLiteral("dbsysv"), m_credentials));
        QVERIFY(write(QStringLiteral("DBSYS"), m_credentials));
    }

    // A user id no other test process uses at the same time (roles are shared by the whole server).
    QString uniqueUserId(QChar first)
    {
        static int counter = 0;
        // Two counter digits follow the process id and the remainder keeps seven digits: process
        // 123456 with counter 1 gives 12345601, then 2345601, so 'f' yields f2345601. Shorter
        // numbers are padded with zeros.
        const qint64 n = (QCoreApplication::applicationPid() * 100 + ++counter) % 10000000;
        const QString id = first + QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
        m_roles << id;
        return id;
    }

    // Tests fill this by position, so the field order matters. An empty dbsUser makes addUser
    // store userId as the database user, and an explicit QString() for startYn replaces the
    // default Y.
    struct User
    {
        QString userId;
        QString userPwd;
        QString encodeYn;
        QString dbsPwd = QStringLiteral("Db5ecret9");
        QString dbsUser;
        QString startYn = QStringLiteral("Y");
        // False stores the credential row without making a server login, for a test that calls
        // setUserLogin itself.
        bool login = true;
    };

    void addUser(const User &u)
    {
        withBoth([&](const Db &central, const Db &credentials) {
            const QDateTime created(QDate(2026, 1, 2), QTime(3, 4, 5));
            QVERIFY(credentials.run(
                QStringLiteral("insert into twd (user_id, user_pwd, encode_yn, use_temp_yn, dbs_pwd,"
                               " dbs_user, start_yn, create_time, modify_time) values (:user_id,"
                               " :user_pwd, :e, 'N', :dbs_pwd, :dbs_user, :s, :t, :t)"),
                {{QStringLiteral("user_id"), u.userId},
                 {QStringLiteral("user_pwd"), u.userPwd},
                 {QStringLiteral("e"), u.encodeYn},
                 {QStringLiteral("dbs_pwd"), u.dbsPwd},
                 {QStringLiteral("dbs_user"), u.dbsUser.isEmpty() ? u.userId : u.dbsUser},
                 {QStringLiteral("s"), u.startYn},
                 {QStringLiteral("t"), created}}));
            // setUserLogin is given the user id but no password, so the credential row must
            // already be stored when it runs.
            if (u.login) {
                DbError e;
                QVERIFY2(LoginAccounts::setUserLogin(central, credentials, u.userId, &e),
                         qPrintable(e.detail()));
            }
        });
    }

    void setControlRecord(const QString &record)
    {
        withBoth([&](const Db &, const Db &credentials) {
            QVERIFY(credentials.run(QStringLiteral("update swd set pwd_ctrl = :c"),
                                    {{QStringLiteral("c"), record}}));
        });
    }

    // Runs `f` on setup connections of both databases (as the operator).
    template <typename F> void withBoth(F f) const
    {
        {
            // The connection names are fixed, so `f` must not call withBoth, addUser or
            // setControlRecord: the inner call would remove connections the outer one still uses.
            // The block destroys both Db objects before their names are removed.
            const Db central = openOrFail(m_central, QStringLiteral("fixture-central"));
            const Db credentials = openOrFail(m_credentials, QStringLiteral("fixture-credentials"));
            f(central, credentials);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture-central"));
        QSqlDatabase::removeDatabase(QStringLiteral("fixture-credentials"));
    }

    // Whether the server refuses a wrong password at all (a test server may trust every login).
    bool serverChecksPasswords(const QString &role)
    {
        // SQLite has no server logins, so a refusal there comes from the program and needs no
        // probe.
        if (!isPostgres())
            return true;
        DbUrl url = m_central;
        url.user = role;
        url.password = QStringLiteral("certainly-not-the-password");
        DbError e;
        const bool opened = openDbUrl(url, QStringLiteral("fixture-probe"), false, &e);
        QSqlDatabase::removeDatabase(QStringLiteral("fixture-probe"));
        return !opened;
    }

private:
    QString m_engine;
    DbUrl m_central;
    DbUrl m_credentials;
    QStringList m_roles;
};

// One platform per engine for the rows of a table that each use users of their own.
class SharedPlatforms
{
public:
    CredentialPlatform &get(const QString &engine)
    {
        // operator[] adds an empty pointer for a new engine, so null means the platform is still
        // to be built. The returned reference stays valid until clear().
        auto &p = m_platforms[engine];
        if (!p)
            p = std::make_unique<CredentialPlatform>(engine, QStringLiteral("shared"));
        else
            p->writeDataSources();
        return *p;
    }
    void clear() { m_platforms.clear(); }

private:
    std::map<QString, std::unique_ptr<CredentialPlatform>> m_platforms;
};

// Back to a process that has logged in to nothing.
inline void forgetLogins()
{
    // Connections close before the login and session state behind them is dropped. net_selector is
    // set last so that reset() cannot overwrite it.
    Connections::instance().closeAll();
    DbLogin::instance().forget();
    SessionContext::current().reset();
    SessionContext::current().net_selector = QStringLiteral("2");
}

} // namespace ravo::test
