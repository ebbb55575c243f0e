/*
 * Checks that a login to the central database succeeds with the right password and is refused with
 * a wrong one, both for portal logins and for modules started with arguments. The usual path is to
 * take a CredentialPlatform, add users, install a login through LoginSetup and call
 * connectCentral. The outcome is then read from its result, the prompter's messages, the session
 * and the open connections. Login state belongs to the process, so init() clears it before each
 * test and data row, and tests that log in more than once call forgetLogins in between.
 */
#include "tests/common/TestRequirements.h"
#include "CredentialFixture.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginComposition.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/credentials/PasswordChange.h"

#include <QTemporaryDir>

using namespace ravo;

namespace {
// Builds a control record of 96 zeros with the given texts written over it at positions counted
// from 1. {17, "K"} changes index 16, and {60, "7391?805"} fills positions 60 to 67. Each text
// replaces as many characters as it has, so the length stays 96 as long as the text ends by
// position 96.
QString control(std::initializer_list<std::pair<int, const char *>> set)
{
    QString r(96, QLatin1Char('0'));
    for (const auto &[position, text] : set) {
        const QString t = QString::fromUtf8(text);
        r.replace(position - 1, t.size(), t);
    }
    return r;
}

ModuleArguments moduleArguments(const QString &userId, const QString &password)
{
    ModuleArguments a;
    a.userId = userId;
    a.password = password;
    return a;
}
} // namespace

class TestCentralLogin : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;
    ScriptedPrompter m_prompter;
    // Serves portalLogin and serverRefusesAWrongPassword, so the schemas are built once per engine
    // for them. Their cases stay apart because each one takes a new user id.
    test::SharedPlatforms m_platforms;

private Q_SLOTS:
    void initTestCase()
    {
        test::useScratchRoot();
        // unixODBC finds the user's data sources through ODBCINI, or in the home directory when
        // that is unset. Both point into the temporary directory before the first platform writes
        // any source.
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        Prompter::setCurrent(&m_prompter);
        LoginSetup::installCredentialLogin();
    }
    void init()
    {
        // Qt Test runs init() before each data row as well as each test function, so a row starts
        // without a login, open connection or message from the one before.
        test::forgetLogins();
        m_prompter.texts.clear();
    }
    void cleanupTestCase()
    {
        // The platforms go while the prompter and the temporary directory still exist, since their
        // destructors close connections and drop roles. The current prompter is cleared because
        // m_prompter dies with this object.
        m_platforms.clear();
        Prompter::setCurrent(nullptr);
    }

    void portalLogin_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("controlRecord");
        QTest::addColumn<QString>("dbsPwd");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("connects");
        const QString plain = control({});
        // Characters 17 and 49 go in front of the stored database password:
        // serverRefusesAWrongPassword opens the server with K, q and that password joined.
        const QString prefixed = control({{17, "K"}, {49, "q"}, {60, "7391?805"}});
        for (const QString &engine : test::engines()) {
            // Starts a row with its name and engine. The callers stream the remaining values,
            // which must follow the column order: control record, database password, typed
            // password, expected result.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", qPrintable(engine), name) << engine;
            };
            row("right password connects") << plain << "Db5ecret9"
                                           << "pw12" << true;
            row("wrong password refused") << plain << "Db5ecret9"
                                          << "pw13" << false;
            row("empty password refused") << plain << "Db5ecret9"
                                          << "" << false;
            row("prefix and own database password") << prefixed << "Db5ecret9"
                                                    << "pw12" << true;
            row("prefix, wrong password") << prefixed << "Db5ecret9"
                                          << "pw13" << false;
            // A stored "?" stands for the default database password. The user's typed password
            // still counts, as the row after this one shows.
            row("placeholder ? opens with the default") << prefixed << "?"
                                                        << "pw12" << true;
            row("placeholder ?, wrong password") << prefixed << "?"
                                                 << "nope" << false;
        }
    }
    void portalLogin()
    {
        QFETCH(QString, engine);
        QFETCH(QString, controlRecord);
        QFETCH(QString, dbsPwd);
        QFETCH(QString, typed);
        QFETCH(bool, connects);
        test::CredentialPlatform &platform = m_platforms.get(engine);
        // Rows share the platform, so the previous row's record is still there until this
        // overwrites it. It comes before addUser because the password of the server login made
        // there includes characters of the record.
        platform.setControlRecord(controlRecord);
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId, QStringLiteral("pw12"), QString(), dbsPwd, {}, QStringLiteral("Y")});
        // Rows that expect success skip the probe. A refusal on PostgreSQL needs a server that
        // checks passwords, since a trusting one would let the wrong password in.
        RAVO_REQUIRE(connects || platform.serverChecksPasswords(userId), "the PostgreSQL test server trusts every login (start it with scripts/pg-test-server.sh)");

        LoginSetup::installPortalLogin(userId, typed);
        QCOMPARE(LoginSetup::connectCentral(m_prompter), connects);
        if (!connects) {
            // Comparing the whole list also catches a message shown twice or an additional one.
            // The connection itself must be closed too, not merely reported as failed.
            QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("連接資料庫(DBS0)失敗!")});
            QVERIFY(!Connections::instance().isOpen(Connections::DBS0));
            return;
        }
        QVERIFY(m_prompter.texts.isEmpty());
        const Db db = Connections::instance().db(Connections::DBS0);
        // current_user shows which role the session really runs under; dbsUser was left empty, so
        // addUser stored userId as the database user. SQLite has no roles, so these checks are for
        // PostgreSQL.
        if (platform.isPostgres()) {
            QCOMPARE(db.scalar(QStringLiteral("select current_user")).toString(), userId);
            // The rights come from the module user's role.
            QVERIFY(db.run(QStringLiteral("select count(*) from ssuser")));
            // The row is deleted again below, so the shared platform carries nothing over to the
            // next data row. Insert and delete together also test the role's write rights.
            QVERIFY(db.run(QStringLiteral("insert into ssulog (id_no, user_id) values (-1, :u)"),
                           {{QStringLiteral("u"), userId}}));
            QVERIFY(db.run(QStringLiteral("delete from ssulog where id_no = -1")));
        }
        QCOMPARE(SessionContext::current().user_id, userId);
        QVERIFY(!SessionContext::current().db_password.isEmpty());
    }

    void serverRefusesAWrongPassword()
    {
        RAVO_REQUIRE(test::postgresAvailable(), "no PostgreSQL test server");
        test::CredentialPlatform &platform = m_platforms.get(QStringLiteral("postgresql"));
        platform.setControlRecord(control({{17, "K"}, {49, "q"}}));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId,
                          QStringLiteral("pw12"),
                          QString(),
                          QStringLiteral("Db5ecret9"),
                          {},
                          QStringLiteral("Y")});
        RAVO_REQUIRE(platform.serverChecksPasswords(userId), "the PostgreSQL test server trusts every login (start it with scripts/pg-test-server.sh)");
        // Connects directly, past LoginSetup, so that the server itself decides. The role's
        // password is K from position 17, q from position 49 and the stored Db5ecret9, which gives
        // KqDb5ecret9.
        DbUrl url = platform.central();
        url.user = userId;
        url.password = QStringLiteral("KqDb5ecret9");
        DbError e;
        QVERIFY2(openDbUrl(url, QStringLiteral("direct"), false, &e), qPrintable(e.detail()));
        QSqlDatabase::removeDatabase(QStringLiteral("direct"));
        // The user's own database password without the prefix, or the prefix alone, is not enough.
        for (const char *wrong : {"Db5ecret9", "Kq", "KqDb5ecret8"}) {
            // The third candidate differs from the right password in its last character alone. The
            // message is checked as well, so that a failure for another reason, such as an
            // unreachable server, does not pass as a refusal.
            url.password = QLatin1String(wrong);
            QVERIFY2(!openDbUrl(url, QStringLiteral("direct"), false, &e), wrong);
            QVERIFY2(e.text().contains(QLatin1String("password authentication failed")),
                     qPrintable(e.text()));
            QSqlDatabase::removeDatabase(QStringLiteral("direct"));
        }
    }

    void sharedDatabaseUser()
    {
        // Users whose credential rows name one database user log in under it; with the placeholder
        // they share the default password that the control record gives that user.
        for (const QString &engine : test::engines()) {
            test::CredentialPlatform platform(engine, QStringLiteral("shared"));
            // The first text fills positions 60 to 67 and Z follows at 68, so they adjoin without
            // overlapping. The record is in place before the users are added, because their "?"
            // rows take the default password from it.
            platform.setControlRecord(control({{60, "73918057"}, {68, "Z"}}));
            // The second character is forced to 1, as in u2345601 becoming u1345601. The counter
            // sits in the last digits, so the two ids still differ.
            const QString first = platform.uniqueUserId(QLatin1Char('u')).replace(1, 1, QLatin1Char('1'));
            const QString second = platform.uniqueUserId(QLatin1Char('u')).replace(1, 1, QLatin1Char('1'));
            platform.addUser(
                {first, QStringLiteral("pw12"), QString(), QStringLiteral("?"), QStringLiteral("u001user")});
            platform.addUser(
                {second, QStringLiteral("pw34"), QString(), QStringLiteral("?"), QStringLiteral("u001user")});
            for (const auto &[id, pwd] :
                 {std::pair{first, QStringLiteral("pw12")}, std::pair{second, QStringLiteral("pw34")}}) {
                // init() ran once for this whole function, so the loop clears the previous login
                // itself; otherwise the second user's check could pass on a connection that is
                // still open.
                test::forgetLogins();
                LoginSetup::installPortalLogin(id, pwd);
                QVERIFY2(LoginSetup::connectCentral(m_prompter), qPrintable(engine));
                QCOMPARE(LoginSetup::centralLoginName(), QStringLiteral("u001user"));
            }
            // A third user with its own database password cannot take the shared login over.
            const QString third = platform.uniqueUserId(QLatin1Char('f'));
            // The final false makes addUser store the row only, which leaves the call to
            // setUserLogin to the block below. Other1 conflicts with the "?" in the other two rows
            // for u001user, and accepting it would change the password those users log in with.
            platform.addUser({third, QStringLiteral("pw56"), QString(), QStringLiteral("Other1"),
                              QStringLiteral("u001user"), QStringLiteral("Y"), false});
            platform.withBoth([&](const Db &central, const Db &credentials) {
                DbError e;
                QVERIFY(!LoginAccounts::setUserLogin(central, credentials, third, &e));
                QVERIFY2(e.text().contains(QLatin1String("shared")), qPrintable(e.text()));
            });
        }
    }

    void moduleLogins_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("company");
        for (const QString &engine : test::engines()) {
            // The enum travels as an int column and moduleLogins casts it back. Both ways of
            // logging in to the company database have to pass the same checks.
            QTest::addRow("%s: sordeskx", qPrintable(engine))
                << engine << int(LoginSetup::CompanyLogin::CapturedPassword);
            QTest::addRow("%s: billdeskx", qPrintable(engine))
                << engine << int(LoginSetup::CompanyLogin::ComposedAgain);
        }
    }
    void moduleLogins()
    {
        QFETCH(QString, engine);
        QFETCH(int, company);
        test::CredentialPlatform platform(engine, QStringLiteral("mod"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId,
                          QStringLiteral("pw12"),
                          QString(),
                          QStringLiteral("Db5ecret9"),
                          {},
                          QStringLiteral("Y")});
        // A wrong alias is planted first, so the check for posdata shows that installModuleLogins
        // sets the alias and does not merely find it there.
        Connections::instance().setAlias(Connections::DBS0, QStringLiteral("elsewhere"));
        LoginSetup::installModuleLogins(moduleArguments(userId, QStringLiteral("pw12")),
                                        LoginSetup::CompanyLogin(company));
        QCOMPARE(Connections::instance().alias(Connections::DBS0), QStringLiteral("posdata"));
        QVERIFY(LoginSetup::connectCentral(m_prompter));
        QCOMPARE(SessionContext::current().user_id, userId);
        // The company connection logs in without asking the credential database again.
        Connections::instance().close(Connections::DBSSWD);
        QVERIFY(OdbcDataSources::remove(QStringLiteral("dbsysv")));
        DbError e;
        QVERIFY2(Connections::instance().open(Connections::DBS, &e), qPrintable(e.detail()));
        QVERIFY(!Connections::instance().isOpen(Connections::DBSSWD));
        if (platform.isPostgres())
            QCOMPARE(Connections::instance()
                         .db(Connections::DBS)
                         .scalar(QStringLiteral("select current_user"))
                         .toString(),
                     userId);
    }

    // A module started with a wrong password gets no central connection, and the refusal leaves
    // nothing behind that would keep the next start with the right one out.
    void moduleRefusesAWrongPassword_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void moduleRefusesAWrongPassword()
    {
        QFETCH(QString, engine);
        test::CredentialPlatform platform(engine, QStringLiteral("wrongpw"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId, QStringLiteral("pw12"), QString(), QStringLiteral("Db5ecret9"), {}, QString()});
        LoginSetup::installModuleLogins(moduleArguments(userId, QStringLiteral("zz99")),
                                        LoginSetup::CompanyLogin::CapturedPassword);
        QVERIFY(!LoginSetup::connectCentral(m_prompter));
        QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("連接資料庫(DBS0)失敗!")});

        // This gives the state of a newly started process while the user and the databases stay
        // the same, so anything the refusal had left in them would show up as a failed second
        // login.
        test::forgetLogins();
        LoginSetup::installModuleLogins(moduleArguments(userId, QStringLiteral("pw12")),
                                        LoginSetup::CompanyLogin::CapturedPassword);
        QVERIFY(LoginSetup::connectCentral(m_prompter));
        QCOMPARE(SessionContext::current().user_id, userId);
    }

    // On an embedded platform a module looks the user up while its window is built; the login takes
    // that answer only for the very user and password it was made for, and goes to the credential
    // database itself otherwise.
    void embeddedLookUpAheadServesOnlyItsOwnLogin_data()
    {
        QTest::addColumn<QString>("aheadPassword");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<QString>("loginPassword");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("credentialDatabaseAsked");
        // The login repeats the user and password of the look-up, so its answer is used and DBSSWD
        // stays closed. In the third row pw12 was looked up but zz99 is typed: the answer no
        // longer applies, and the credential database is opened before the refusal.
        QTest::newRow("the module's own login") << "pw12" << false << "pw12" << true << false;
        // A look-up that found the password wrong is an answer too, so the same pair is refused
        // without opening the credential database.
        QTest::newRow("a wrong password looked up ahead is refused")
            << "zz99" << false << "zz99" << false << false;
        QTest::newRow("another password at the login") << "pw12" << false << "zz99" << false << true;
        QTest::newRow("the right password after a wrong one ahead") << "zz99" << false << "pw12" << true << true;
        QTest::newRow("another user at the login") << "pw12" << true << "pw34" << true << true;
    }
    void embeddedLookUpAheadServesOnlyItsOwnLogin()
    {
        QFETCH(QString, aheadPassword);
        QFETCH(bool, otherUser);
        QFETCH(QString, loginPassword);
        QFETCH(bool, connects);
        QFETCH(bool, credentialDatabaseAsked);
        test::CredentialPlatform platform(QStringLiteral("sqlite"), QStringLiteral("ahead"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        const QString otherId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId, QStringLiteral("pw12"), QString(), QStringLiteral("Db5ecret9"), {}, QString()});
        platform.addUser({otherId, QStringLiteral("pw34"), QString(), QStringLiteral("Db7ecret3"), {}, QString()});

        LoginSetup::installModuleLogins(moduleArguments(userId, aheadPassword),
                                        LoginSetup::CompanyLogin::CapturedPassword);
        const QString loginUser = otherUser ? otherId : userId;
        // The first two rows match the look-up and keep the module's login, so its prepared answer
        // is what gets tested. The others install a second login over it; in the last row that is
        // otherId with pw34.
        if (otherUser || loginPassword != aheadPassword)
            LoginSetup::installPortalLogin(loginUser, loginPassword);
        QCOMPARE(LoginSetup::connectCentral(m_prompter), connects);
        // init() closed all connections, so an open DBSSWD at this point is the trace of a look-up
        // made at login time. The check applies to refused logins as well as successful ones.
        QCOMPARE(Connections::instance().isOpen(Connections::DBSSWD), credentialDatabaseAsked);
        if (connects) {
            QCOMPARE(SessionContext::current().user_id, loginUser);
            QCOMPARE(LoginSetup::centralLoginName(), loginUser);
        } else {
            QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("連接資料庫(DBS0)失敗!")});
        }
    }

    void moduleWithoutArgumentsHasNoLogin_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void moduleWithoutArgumentsHasNoLogin()
    {
        QFETCH(QString, engine);
        test::CredentialPlatform platform(engine, QStringLiteral("noargs"));
        // Default arguments name no user. The platform's data sources do exist, so the failures
        // below come from the absent login and not from databases that cannot be found; the
        // company connection has to fail along with the central one.
        LoginSetup::installModuleLogins(ModuleArguments{}, LoginSetup::CompanyLogin::CapturedPassword);
        QVERIFY(!LoginSetup::connectCentral(m_prompter));
        QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("連接資料庫(DBS0)失敗!")});
        QVERIFY(!Connections::instance().open(Connections::DBS));
    }

    void changedPasswordLogsIn_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void changedPasswordLogsIn()
    {
        QFETCH(QString, engine);
        test::CredentialPlatform platform(engine, QStringLiteral("chg"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        // encodeYn is Y here, while the other tests that add users leave it null. The stored
        // password is also the one handed to apply() as the current password.
        platform.addUser({userId,
                          QStringLiteral("52839406"),
                          QStringLiteral("Y"),
                          QStringLiteral("Db5ecret9"),
                          {},
                          QString()});
        // PasswordChange receives a function that connects to the credential database, not an open
        // connection, so the moment of connecting is left to it.
        PasswordChange change([](DbError *e) { return CredentialService::connect(e); }, m_prompter,
                              Clock::current());
        QVERIFY(
            change.apply(userId, QStringLiteral("52839406"), QStringLiteral("new4u"), QStringLiteral("new4u"))
                .changed);

        // A new login, and not just the result of apply(), proves that the change reached what
        // connectCentral relies on.
        test::forgetLogins();
        LoginSetup::installPortalLogin(userId, QStringLiteral("new4u"));
        QVERIFY(LoginSetup::connectCentral(m_prompter));
        // A PostgreSQL server that trusts every login would accept the old password too, so its
        // refusal is tested only where passwords are checked. SQLite counts as checking and goes
        // on.
        if (!platform.serverChecksPasswords(userId))
            return;
        test::forgetLogins();
        LoginSetup::installPortalLogin(userId, QStringLiteral("52839406"));
        QVERIFY(!LoginSetup::connectCentral(m_prompter));
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCentralLogin)
#include "tst_centrallogin.moc"
