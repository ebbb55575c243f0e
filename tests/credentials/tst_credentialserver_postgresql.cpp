// What the credential server itself enforces against its shared client role: secrets never in a
// statement's text, functions that cannot be hijacked through schema public, and limits on the role.
#include "CredentialFixture.h"

#include "foundation/Prompter.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginComposition.h"
#include "foundation/credentials/LoginSetup.h"
#include "platform/Settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <thread>

using namespace ravo;

namespace {

// Only the certificate test starts from this URL: it takes the user, password, port and database
// as given and swaps the host and TLS mode.
DbUrl admin()
{
    return DbUrl::parse(QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_URL")));
}

// The credential database as its shared client role sees it.
DbUrl asClient(const DbUrl &credentials)
{
    DbUrl url = credentials;
    url.user = LoginComposition::credentialUser();
    // The role's password is not configured but derived from the key string for "2"; the leak test
    // derives the same pair to search the server log for it.
    url.password = LoginComposition::credentialPassword(LoginComposition::keyString(QStringLiteral("2")));
    return url;
}

// Makes one complete login with fresh state and reports whether the central database opened. The
// credential login is installed before the portal login and both before connectCentral, which
// works from them. The result is taken before closeAll, so a later call has to open its
// connections again and sends its statements anew.
bool logsIn(const QString &userId, const QString &password)
{
    test::forgetLogins();
    ScriptedPrompter prompter;
    LoginSetup::installCredentialLogin();
    LoginSetup::installPortalLogin(userId, password);
    const bool ok = LoginSetup::connectCentral(prompter);
    Connections::instance().closeAll();
    return ok;
}

// Collects the statement texts that sessions of `url`'s role show each other, until stopped.
class ActivityWatcher
{
public:
    // Returns only once the watching session is open or has failed, so statements sent after
    // construction can be observed. Check failure() before relying on what was collected.
    explicit ActivityWatcher(const DbUrl &url)
    {
        // The thread starts in the body, not in the initialiser list: m_thread is declared first,
        // and a thread started there could touch the flags and the set before they are
        // constructed.
        m_thread = std::thread([this, url] {
            // Qt allows a database connection to be used only from the thread that created it, so
            // this thread opens, queries and removes its own.
            const QString name = QStringLiteral("watcher");
            {
                DbError e;
                if (!openDbUrl(url, name, false, &e)) {
                    // The text is stored before m_started is raised. The constructor waits on that
                    // flag, so the caller never reads m_failure while it is being written.
                    m_failure = e.text();
                    m_started = true;
                    return;
                }
                // The handle lives in the inner block so that it is gone before removeDatabase
                // runs; Qt warns about a connection removed while still in use.
                const Db db(name);
                m_started = true;
                while (!m_stop) {
                    // PostgreSQL shows a plain role the query text of sessions under the same role
                    // only, hence the filter on current_user. The watcher's own pid is left out,
                    // or it would collect this query. An idle session still shows its last
                    // statement, which gives short statements a chance to be caught.
                    const auto rows = db.records(QStringLiteral(
                        "select query from pg_catalog.pg_stat_activity where usename = current_user"
                        " and pid <> pg_catalog.pg_backend_pid()"));
                    for (const QSqlRecord &r : rows)
                        m_seen.insert(r.value(0).toString());
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
        while (!m_started)
            QThread::msleep(5);
    }
    // Joining before returning m_seen is what makes the set readable without a lock. Call it once
    // for a watcher: a thread cannot be joined twice, and destroying a std::thread that is still
    // joinable ends the process.
    QSet<QString> stop()
    {
        m_stop = true;
        m_thread.join();
        return m_seen;
    }
    QString failure() const { return m_failure; }

private:
    std::thread m_thread;
    // Just the two flags are atomic. The other shared members rely on them and on the join:
    // m_failure is read after m_started, m_seen after the thread has ended.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_started{false};
    QString m_failure;
    QSet<QString> m_seen;
};

} // namespace

class TestCredentialServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so the tests below need no check of their
        // own for the server.
        if (!test::postgresAvailable())
            QSKIP("no PostgreSQL test server");
        test::useScratchRoot();
        // unixODBC takes its user data sources from the file ODBCINI names; pointing it into the
        // temporary directory keeps the tests away from the real one.
        qputenv("ODBCINI", QDir(m_home.path()).filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    }

    void noSecretInAnyStatementText()
    {
        test::CredentialPlatform platform(QStringLiteral("postgresql"), QStringLiteral("leak"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        // Values that occur nowhere else, so finding them anywhere is a leak.
        const QString password =
            QStringLiteral("Kq%1").arg(QCoreApplication::applicationPid() % 100000, 5, 10, QLatin1Char('0'));
        // The process id is cut to five digits and padded: pid 1234567 gives Kq34567 and Zx34567,
        // pid 42 gives Kq00042 and Zx00042. The differing prefixes tell the old password from the
        // new one in a search.
        const QString newPassword =
            QStringLiteral("Zx%1").arg(QCoreApplication::applicationPid() % 100000, 5, 10, QLatin1Char('0'));
        const QString dbsPassword = QStringLiteral("Wv8dbs%1").arg(QCoreApplication::applicationPid());
        platform.addUser({userId, password, QString(), dbsPassword});
        // A setting made with "alter database" applies to sessions that start later, so this comes
        // before the logins whose statements should reach the log.
        platform.withBoth([&](const Db &central, const Db &credentials) {
            for (const Db *db : {&central, &credentials})
                QVERIFY(db->run(QStringLiteral("alter database %1 set log_statement = 'all'")
                                    .arg(db->database().databaseName())));
        });
        // The password of the user's own database login is derived from dbsPassword. It is a
        // secret in its own right, so it is searched for beside its source.
        const QString composed =
            LoginComposition::compose(QString(96, QLatin1Char('0')), dbsPassword, userId, userId);
        const QString key = LoginComposition::keyString(QStringLiteral("2"));
        const QString clientPassword = LoginComposition::credentialPassword(key);

        // The watcher uses the same shared role as the sessions it observes, since under another
        // ordinary role their statement texts would be hidden. It must be running before the first
        // login.
        ActivityWatcher watcher(asClient(platform.credentials()));
        QVERIFY2(watcher.failure().isEmpty(), qPrintable(watcher.failure()));
        // The watcher samples, so one quick login could fall between two polls; twenty give it
        // repeated chances.
        for (int i = 0; i < 20; ++i)
            QVERIFY2(logsIn(userId, password), "the user logs in");
        // The failing path must not leak either. The wrong password is the right one plus "x", so
        // a statement quoting it would also contain the right one and fail the search below.
        QVERIFY(!logsIn(userId, password + QLatin1Char('x')));
        {
            DbError e;
            const Db db = CredentialService::connect(&e);
            QVERIFY2(db.isOpen(), qPrintable(e.text()));
            // One wrong attempt has been made so far, well below the five that start a pause, so
            // the old password is still accepted here.
            QCOMPARE(int(CredentialService(db).storePassword(userId, password, newPassword,
                                                             QDateTime::currentDateTime(), &e)),
                     int(CredentialService::Check::Matches));
            Connections::instance().closeAll();
        }
        QVERIFY(logsIn(userId, newPassword));
        const QSet<QString> seen = watcher.stop();

        // Guards against an empty success: a watcher that saw nothing, or only hidden texts, would
        // find no secret either. The lookup function's name proves that real statements were
        // visible.
        bool sawLookup = false;
        for (const QString &text : seen) {
            sawLookup = sawLookup || text.contains(QLatin1String(CredentialService::FetchFunction));
            for (const QString &secret : {password, newPassword, composed, dbsPassword})
                QVERIFY2(!text.contains(secret), qPrintable(QStringLiteral("another session read: ") + text));
        }
        QVERIFY2(sawLookup, "the watching session saw the other sessions' statements");

        // The checks on other sessions have already run at this point; without a log path only the
        // log half is left out, though the test is then reported as skipped.
        const QString logPath = QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_LOG"));
        if (logPath.isEmpty())
            QSKIP("RAVO_TEST_PG_LOG does not name the test server's log (scripts/test.sh sets it)");
        QFile log(logPath);
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(logPath));
        // The whole log is read, including what other tests and earlier runs wrote, which is why
        // the searched values have to be unique to this process.
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(QLatin1String(CredentialService::FetchFunction)), "statements were logged");
        // The log search adds the shared role's password and the key it comes from, which the
        // search of the watched sessions leaves out.
        for (const QString &secret : {password, newPassword, composed, dbsPassword, clientPassword, key})
            QVERIFY2(!text.contains(secret), "the server log holds no secret");
    }

    void functionsIgnoreObjectsPlantedInPublic()
    {
        // Servers before PostgreSQL 15 (and many since) let every role create objects in public.
        test::CredentialPlatform platform(QStringLiteral("postgresql"), QStringLiteral("plant"));
        platform.withBoth([&](const Db &central, const Db &credentials) {
            // The right is granted on purpose to imitate a server with the open default. The
            // prepare calls that follow have to take it away again, which has_schema_privilege
            // then confirms for both databases.
            QVERIFY(credentials.run(QStringLiteral("grant create on schema public to public")));
            QVERIFY(central.run(QStringLiteral("grant create on schema public to public")));
            DbError e;
            QVERIFY2(LoginAccounts::prepareCentral(central, &e), qPrintable(e.detail()));
            QVERIFY2(LoginAccounts::prepareCredentials(credentials, &e), qPrintable(e.detail()));
            for (const Db *db : {&central, &credentials})
                QVERIFY(
                    !db->scalar(QStringLiteral("select has_schema_privilege('public', 'public', 'CREATE')"))
                         .toBool());
        });
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId, QStringLiteral("ab12")});

        const QString name = QStringLiteral("planter");
        {
            const Db client = test::openOrFail(asClient(platform.credentials()), name);
            DbError e;
            // The failure alone would prove little, as a syntax error fails too; the next check
            // makes sure that the missing right was the reason.
            QVERIFY(!client.run(QStringLiteral("create function public.rtrim(character varying) returns text"
                                               " language sql as $$ select 'x' $$"),
                                {}, &e));
            QVERIFY2(e.text().contains(QLatin1String("permission denied")), qPrintable(e.text()));
        }
        // Removed only after the block has released its handle, and needed because the same
        // connection name is opened again further down.
        QSqlDatabase::removeDatabase(name);

        // Whatever lands in public anyway is never what the functions call.
        platform.withBoth([&](const Db &, const Db &credentials) {
            // Putting pg_catalog first in the search path does not settle this: PostgreSQL prefers
            // an exact argument match wherever it stands. For a varchar argument, a planted
            // rtrim(character varying) beats the built-in rtrim(text). Three overloads cover the
            // likely argument types, and their bodies raise an error so that a call cannot go
            // unnoticed.
            for (const char *type : {"character varying", "character", "text"})
                QVERIFY(credentials.run(
                    QStringLiteral("create function public.rtrim(%1) returns text language plpgsql as"
                                   " $$ begin raise exception 'planted function ran'; end $$")
                        .arg(QLatin1String(type))));
            // The same trap for translate, whose built-in version takes text as its first
            // argument.
            QVERIFY(credentials.run(
                QStringLiteral("create function public.translate(character varying, text, text) returns text "
                               "language plpgsql"
                               " as $$ begin raise exception 'planted function ran'; end $$")));
        });
        {
            const Db client = test::openOrFail(asClient(platform.credentials()), name);
            CredentialService service(client);
            DbError e;
            // The lookup, the password check and the address query are each exercised, since one
            // function that resolved a name through public would fail with the planted error.
            const auto found = service.fetchUserCredentials(userId, QStringLiteral("ab12"), &e);
            QVERIFY2(found.has_value(), qPrintable(e.text()));
            QVERIFY(!found->dbsPassword.isEmpty());
            QCOMPARE(int(service.checkPassword(userId, QStringLiteral("ab12"), &e)),
                     int(CredentialService::Check::Matches));
            QCOMPARE(service.serverAddress(QStringLiteral("dbsys"), &e), QStringLiteral("10.1.1.1"));
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Guessing through the shared client role: after five failures even the right password is
    // refused for a pause, with the same answer as a wrong one, and the failures are on record.
    void guessingIsSlowedAndRecorded()
    {
        test::CredentialPlatform platform(QStringLiteral("postgresql"), QStringLiteral("guess"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId, QStringLiteral("ab12")});
        const QString name = QStringLiteral("guesser");
        {
            const Db client = test::openOrFail(asClient(platform.credentials()), name);
            CredentialService service(client);
            DbError e;
            // An empty result means the server answered and refused. A failed call yields a marked
            // text instead, so an error cannot pass for a refusal in the comparisons below.
            auto fetch = [&](const QString &user, const QString &password) {
                const auto found = service.fetchUserCredentials(user, password, &e);
                return found ? found->dbsPassword : QStringLiteral("<failed: %1>").arg(e.text());
            };
            // Failure one for this user. The unknown user after it must get an identical control
            // record, or the answer would reveal which user ids exist.
            const auto wrongAnswer = service.fetchUserCredentials(userId, QStringLiteral("zz99"), &e);
            const auto unknownAnswer =
                service.fetchUserCredentials(QStringLiteral("f0000000"), QStringLiteral("zz99"), &e);
            QVERIFY(wrongAnswer && unknownAnswer);
            QCOMPARE(wrongAnswer->controlRecord, unknownAnswer->controlRecord);
            QCOMPARE(wrongAnswer->dbsPassword, QString());
            QCOMPARE(unknownAnswer->dbsPassword, QString());
            // Failures two to four, with zz0, zz1 and zz2. The fifth comes through checkPassword,
            // which shows that both functions feed one counter.
            for (int i = 0; i < 3; ++i)
                QCOMPARE(fetch(userId, QStringLiteral("zz%1").arg(i)), QString());
            QCOMPARE(int(service.checkPassword(userId, QStringLiteral("zz8"), &e)),
                     int(CredentialService::Check::Wrong));
            // Five failures: now the right password gets the wrong password's answer.
            QCOMPARE(fetch(userId, QStringLiteral("ab12")), QString());
            QCOMPARE(int(service.checkPassword(userId, QStringLiteral("ab12"), &e)),
                     int(CredentialService::Check::Wrong));
            // A password change is another way to test a guess, so the pause covers it too. The
            // old password working after the wait shows that nothing was stored here.
            QCOMPARE(int(service.storePassword(userId, QStringLiteral("ab12"), QStringLiteral("cd34"),
                                               QDateTime::currentDateTime(), &e)),
                     int(CredentialService::Check::Wrong));
            // The client role cannot read or reset the record.
            QVERIFY(!client.run(QStringLiteral("delete from twd_fail")));
            // The pause of 1 s, stored to the whole second.
            QThread::msleep(1800);
            QCOMPARE(fetch(userId, QStringLiteral("ab12")), QStringLiteral("Db5ecret9"));
        }
        QSqlDatabase::removeDatabase(name);
        platform.withBoth([&](const Db &, const Db &credentials) {
            // The successful fetch after the pause has cleared the user's record. This is read
            // through the platform's own connection, because the client role has no access to the
            // table.
            QCOMPARE(credentials
                         .scalar(QStringLiteral("select count(*) from twd_fail where user_id = :u"),
                                 {{QStringLiteral("u"), userId}})
                         .toInt(),
                     0);
        });
    }

    void failuresAreRecordedForTheOperator()
    {
        test::CredentialPlatform platform(QStringLiteral("postgresql"), QStringLiteral("record"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId, QStringLiteral("ab12")});
        const QString name = QStringLiteral("recorder");
        {
            const Db client = test::openOrFail(asClient(platform.credentials()), name);
            CredentialService service(client);
            // zz0 to zz4 bring the count to five and start the pause; zz5 and zz6 arrive during
            // it. The answers are ignored because only the record matters here.
            for (int i = 0; i < 7; ++i)
                service.fetchUserCredentials(userId, QStringLiteral("zz%1").arg(i));
        }
        QSqlDatabase::removeDatabase(name);
        platform.withBoth([&](const Db &, const Db &credentials) {
            const auto rows = credentials.records(
                QStringLiteral(
                    "select fail_cnt, block_until, last_fail_time from twd_fail where user_id = :u"),
                {{QStringLiteral("u"), userId}});
            // Comes before the front() calls, which need a row; it also shows that repeated
            // failures update one row per user instead of adding more.
            QCOMPARE(int(rows.size()), 1);
            // The failures during the pause are refused without counting: 5, not 7.
            QCOMPARE(rows.front().value(0).toInt(), 5);
            // The block must end after the last counted failure, otherwise the pause would be over
            // as soon as it was written.
            QVERIFY(Db::dateTime(rows.front().value(1)) > Db::dateTime(rows.front().value(2)));
        });
    }

    void clientRoleSessionsAreLimited()
    {
        // A client that holds a user's row locked, or a transaction open, would block resets and
        // password changes: the server ends such sessions, and the role cannot take every connection.
        test::CredentialPlatform platform(QStringLiteral("postgresql"), QStringLiteral("limits"));
        const QString name = QStringLiteral("limited");
        {
            const Db client = test::openOrFail(asClient(platform.credentials()), name);
            // Read inside a session of the role itself, so these are the values in force for it.
            // Zero switches a timeout off in PostgreSQL, and a missing row also converts to 0, so
            // both fail the check.
            for (const char *setting : {"statement_timeout", "idle_in_transaction_session_timeout"})
                QVERIFY2(client.scalar(QStringLiteral("select setting from pg_settings where name = :n"),
                                       {{QStringLiteral("n"), QString::fromLatin1(setting)}})
                                 .toInt() > 0,
                         setting);
            // PostgreSQL stores -1 for a role without a connection limit, so a positive number
            // means that one is set.
            QVERIFY(
                client
                    .scalar(QStringLiteral("select rolconnlimit from pg_roles where rolname = current_user"))
                    .toInt() > 0);
        }
        QSqlDatabase::removeDatabase(name);
    }

    // An address file can name any host; with the platform's CA file the data sources verify that the
    // server is the one its certificate names, so a password never goes to another.
    void verifyFullRefusesAServerUnderAnotherName()
    {
        const QString ca = QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_CA"));
        if (ca.isEmpty())
            QSKIP("RAVO_TEST_PG_CA does not name the test server's CA file (scripts/test.sh sets it)");
        // Naming a CA file is what moves the default mode from "prefer" to "verify-full"; the data
        // source written next should pick that up without being told.
        Settings::instance().set(QStringLiteral("database/ssl_root_cert"), ca);
        QCOMPARE(OdbcDataSources::defaultSslMode(), QStringLiteral("verify-full"));
        // Only the written entry is read back; no connection is made through it, so its port and
        // database need not exist.
        QVERIFY(OdbcDataSources::writePostgreSQL(QStringLiteral("tlscheck"), QStringLiteral("127.0.0.1"),
                                                 5432, QStringLiteral("x")));
        QCOMPARE(OdbcDataSources::read(QStringLiteral("tlscheck")).sslMode, QStringLiteral("verify-full"));

        DbUrl url = admin();
        url.sslMode = QStringLiteral("verify-full");
        struct Case
        {
            QString host;
            bool opens;
        };
        for (const Case &c :
             {Case{QStringLiteral("127.0.0.1"), false}, Case{QStringLiteral("localhost"), true}}) {
            url.host = c.host;
            DbError e;
            const bool opened = openDbUrl(url, QStringLiteral("tls"), false, &e);
            QVERIFY2(opened == c.opens, qPrintable(c.host + QStringLiteral(": ") + e.text()));
            if (opened) {
                const Db db(QStringLiteral("tls"));
                // Asks the server whether this very session is encrypted, instead of inferring it
                // from the successful open.
                QVERIFY(db.scalar(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()"))
                            .toBool());
            } else {
                // A server that is down would refuse the connection too; the error has to mention
                // the certificate or the host name to count as the expected refusal.
                QVERIFY2(e.text().contains(QLatin1String("certificate"), Qt::CaseInsensitive) ||
                             e.text().contains(QLatin1String("host name"), Qt::CaseInsensitive),
                         qPrintable(e.text()));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("tls"));
        }
        // Settings is shared by the whole process, so the CA file is withdrawn and the default
        // mode checked to be back at "prefer".
        Settings::instance().set(QStringLiteral("database/ssl_root_cert"), QString());
        QCOMPARE(OdbcDataSources::defaultSslMode(), QStringLiteral("prefer"));
    }

private:
    // Holds the odbc.ini that initTestCase names and is deleted with the test object, so it has to
    // be a member to last through all tests.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestCredentialServer)
#include "tst_credentialserver_postgresql.moc"
