/*
 * Exercises the credential lookup against real test databases, from the raw fetch of a user's
 * record up to the composed login password. The tests prepare a platform with a control record,
 * users and data sources, then ask CredentialService, DbLogin or LoginSetup and compare what comes
 * back. State reaches across tests through process-wide singletons: DbLogin, Connections, the
 * current prompter, the session's selector and the remembered server address. For that reason
 * init() resets logins, prompts and address before each row. Rows are mostly crossed with the
 * available engines, so the same expectations hold for each of them.
 */
#include "tests/common/TestRequirements.h"
#include "CredentialFixture.h"

#include "foundation/Prompter.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginComposition.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/credentials/PasswordCodec.h"
#include "platform/ConfigFile.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace ravo;

Q_DECLARE_METATYPE(ravo::UserCredentials)

namespace {
// Builds a 96-character control record of "0"s and writes each text at its 1-based position. The
// replaced stretch is as long as the text, so the record keeps its length as long as the text
// fits: {5, "F1F2F3"} fills positions 5 to 10.
QString control(std::initializer_list<std::pair<int, const char *>> set)
{
    QString r(96, QLatin1Char('0'));
    for (const auto &[position, text] : set) {
        const QString t = QString::fromUtf8(text);
        // Positions are 1-based as in the record layout, QString indexes are 0-based. The size is
        // taken after the UTF-8 conversion, so it counts characters and not bytes.
        r.replace(position - 1, t.size(), t);
    }
    return r;
}

// Positions 17, 49 and 80 stay "0": no prefix is put before a password and no maintenance is
// signalled. Positions 5 to 10 and 33 to 38 form the fingerprint, 60 to 67 hold the default
// password.
const QString kPlainControl = control({{5, "F1F2F3"}, {33, "F4F5F6"}, {60, "73918057"}});
} // namespace

class TestDbLogin : public QObject
{
    Q_OBJECT
private:
    // Holds odbc.ini and serves as HOME for the whole run; the directory is deleted together with
    // this object.
    QTemporaryDir m_home;
    ScriptedPrompter m_prompter;
    // One platform per engine, shared by the rows of fetchUserCredentials(). Users added by
    // earlier rows stay in it, which is why each row asks for a fresh user id.
    test::SharedPlatforms m_platforms;

    // Connects anew and asks for one user. A failed connection is only logged and the lookup is
    // still made, so the calling test fails at its own check with the reason already in the
    // output.
    static std::optional<UserCredentials> fetch(const QString &userId, const QString &password)
    {
        DbError e;
        const Db db = CredentialService::connect(&e);
        if (!db.isOpen())
            qWarning() << e.detail();
        return CredentialService(db).fetchUserCredentials(userId, password, &e);
    }

private Q_SLOTS:
    // Runs once, before the first test. The environment must be set before anything connects
    // through ODBC, because unixODBC finds the data sources through ODBCINI; otherwise the
    // machine's own sources would be used.
    void initTestCase()
    {
        test::useScratchRoot();
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        Prompter::setCurrent(&m_prompter);
        LoginSetup::installCredentialLogin();
    }
    // Qt Test calls this before each data row, not just once per function. Without it a login
    // cached by one row could answer the next one, and prompts or an address from an earlier row
    // would reach later checks.
    void init()
    {
        test::forgetLogins();
        m_prompter.texts.clear();
        CredentialService::setRememberedServerAddress(QString());
    }
    // Drops the shared platforms explicitly and takes the pointer to m_prompter out of the
    // process-wide slot before this object, and the prompter with it, is destroyed.
    void cleanupTestCase()
    {
        m_platforms.clear();
        Prompter::setCurrent(nullptr);
    }

    // Crosses the cases with the engines. The cases cover a plain and an encoded stored password,
    // the reset marker, which is compared as it stands even under Y, and the empty password, which
    // must be refused although the stored value is empty too.
    void fetchUserCredentials_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("encodeYn");
        QTest::addColumn<QString>("userPrefix");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        const struct
        {
            const char *name, *stored, *encodeYn, *prefix, *typed;
            bool matches;
        } cases[] = {
            {"plain, encode_yn empty", "pw12", "", "f", "pw12", true},
            {"plain, encode_yn empty, encoded form typed", "pw12", "", "f", "cj7_", false},
            {"encoded", "\x01", "Y", "f", "pw12", true},
            {"encoded, stored form typed", "\x02", "Y", "f", "pw12", false},
            {"reset marker under Y", "52839406", "Y", "f", "52839406", true},
            {"wrong password", "pw12", "", "f", "pw13", false},
            {"empty password never matches", "", "", "f", "", false},
            {"u0 user: user id as database user", "pw12", "", "u", "pw12", true},
        };
        for (const QString &engine : test::engines())
            for (const auto &c : cases) {
                QString stored = QString::fromLatin1(c.stored);
                // The one-character values "\x01" and "\x02" are placeholders: the encoded
                // password is computed at run time and cannot stand in the constant table. Both
                // become the encoded form of pw12.
                if (stored == QLatin1String("\x01"))
                    stored = PasswordCodec::enCode(QStringLiteral("pw12"));
                if (stored == QLatin1String("\x02"))
                    stored = PasswordCodec::enCode(QStringLiteral("pw12"));
                QString typed = QString::fromLatin1(c.typed);
                // This case is recognised by its row name. If the name is changed in the table
                // alone, pw12 stays the typed password, which matches the stored one, and the row
                // fails.
                if (QLatin1String(c.name) == QLatin1String("encoded, stored form typed"))
                    typed = stored;
                QTest::addRow("%s: %s", qPrintable(engine), c.name)
                    << engine << stored << QString::fromLatin1(c.encodeYn) << QString::fromLatin1(c.prefix)
                    << typed << c.matches;
            }
    }
    // Stores one user as the row describes, then looks it up with the typed password. A refusal is
    // not an empty optional but a filled result with blank fields, so QVERIFY(found) has to hold
    // in both branches.
    void fetchUserCredentials()
    {
        QFETCH(QString, engine);
        QFETCH(QString, stored);
        QFETCH(QString, encodeYn);
        QFETCH(QString, userPrefix);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        test::CredentialPlatform &platform = m_platforms.get(engine);
        // The extra "x" makes the record 97 characters long. The comparison further down then also
        // shows that it comes back whole and is not cut at 96.
        platform.setControlRecord(kPlainControl + QStringLiteral("x"));
        // A "u" row needs an id that begins with "u0", because such a user is its own database
        // user. The second character is therefore overwritten: an id starting "u7" would become
        // one starting "u0".
        const QString userId = userPrefix == QLatin1String("u")
                                   ? platform.uniqueUserId(QLatin1Char('u')).replace(1, 1, QLatin1Char('0'))
                                   : platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId, stored, encodeYn, QStringLiteral("Db5ecret9"), QStringLiteral("dbuser01"),
                          QStringLiteral("Y"), false});
        const auto found = fetch(userId, typed);
        QVERIFY(found);
        if (matches) {
            QCOMPARE(found->controlRecord, kPlainControl + QStringLiteral("x"));
            QCOMPARE(found->dbsPassword, QStringLiteral("Db5ecret9"));
            // Both kinds of user are stored with dbuser01. The f user gets it back, while for the
            // u0 user the stored name gives way to the user id.
            QCOMPARE(found->dbUser, userPrefix == QLatin1String("u") ? userId : QStringLiteral("dbuser01"));
            QCOMPARE(found->encodeYn, encodeYn);
            QCOMPARE(found->useTempYn, QStringLiteral("N"));
        } else {
            // Nothing of the record but its maintenance marker (position 80) for a caller without the
            // password.
            QCOMPARE(found->controlRecord, QString(79, QLatin1Char(' ')) + QLatin1Char('0'));
            QVERIFY(found->dbsPassword.isEmpty() && found->dbUser.isEmpty() && found->encodeYn.isEmpty());
        }
        // Unknown users look exactly like wrong passwords.
        const auto unknown = fetch(QStringLiteral("nobody"), typed);
        QVERIFY(unknown);
        QVERIFY(unknown->dbsPassword.isEmpty() && unknown->dbUser.isEmpty());
    }

    // One row per engine; the steps are the same for all of them.
    void secondLoginReusesTheProcessCache_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    // Shows where an answer came from by watching the DBSSWD connection: open after the first
    // login, still closed after a repeated one, open again once a different password has to be
    // looked up.
    void secondLoginReusesTheProcessCache()
    {
        QFETCH(QString, engine);
        test::CredentialPlatform platform(engine, QStringLiteral("cache"));
        platform.setControlRecord(kPlainControl);
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId,
                          QStringLiteral("pw12"),
                          QString(),
                          QStringLiteral("Db5ecret9"),
                          {},
                          QStringLiteral("Y"),
                          false});

        DbLogin &login = DbLogin::instance();
        // init() has forgotten earlier logins, so this one has to ask the database. The record has
        // "0" at positions 17 and 49, so the stored password comes back without a prefix.
        QCOMPARE(login.dbLoginPassword(userId, QStringLiteral("pw12")), QStringLiteral("Db5ecret9"));
        QVERIFY(Connections::instance().isOpen(Connections::DBSSWD));

        // Without the credential database the same login still composes, and nothing opens it.
        Connections::instance().close(Connections::DBSSWD);
        // Closing alone would not be enough: a lookup could reconnect through the data source and
        // the password comparison would still pass.
        QVERIFY(OdbcDataSources::remove(QStringLiteral("dbsysv")));
        QCOMPARE(login.dbLoginPassword(userId, QStringLiteral("pw12")), QStringLiteral("Db5ecret9"));
        QVERIFY(!Connections::instance().isOpen(Connections::DBSSWD));

        // Another password is not answered from the cache.
        QCOMPARE(login.dbLoginPassword(userId, QStringLiteral("guess")), QString());
        // With the data sources written back, the same wrong password is tried once more. The
        // result is empty as before, but the open connection shows that this time the database was
        // asked.
        platform.writeDataSources();
        QCOMPARE(login.dbLoginPassword(userId, QStringLiteral("guess")), QString());
        QVERIFY(Connections::instance().isOpen(Connections::DBSSWD));
    }

    // The file counts only if its fingerprint, positions 5 to 10 and 33 to 38, equals that of the
    // current record and its user is the one logging in. F1F2F4 differs at position 10 alone and
    // is enough to reject it; a change at position 60 is not.
    void localCacheFileServesAnotherUser_data()
    {
        QTest::addColumn<QString>("fileRecord");
        QTest::addColumn<QString>("fileUser");
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("same fingerprint, same user") << kPlainControl << "other01" << true;
        QTest::newRow("same fingerprint, other field changed")
            << control({{5, "F1F2F3"}, {33, "F4F5F6"}, {60, "1"}}) << "other01" << true;
        QTest::newRow("other fingerprint") << control({{5, "F1F2F4"}, {33, "F4F5F6"}}) << "other01" << false;
        QTest::newRow("other user in the file") << kPlainControl << "other02" << false;
    }
    // Logs in two users one after the other, with a cache file prepared for the second. The
    // passwords One1, Two2 and FromFile differ, so the result tells which source answered.
    void localCacheFileServesAnotherUser()
    {
        QFETCH(QString, fileRecord);
        QFETCH(QString, fileUser);
        QFETCH(bool, fromFile);
        test::CredentialPlatform platform(QStringLiteral("sqlite"), QStringLiteral("file"));
        // "P" at 17 and "x" at 49 give the prefix Px. The records written to the file have "0" at
        // both places, so PxFromFile shows that the password comes from the file but the prefix
        // from the current record.
        platform.setControlRecord(control({{5, "F1F2F3"}, {33, "F4F5F6"}, {17, "P"}, {49, "x"}}));
        platform.addUser({QStringLiteral("first01"),
                          QStringLiteral("pw12"),
                          QString(),
                          QStringLiteral("One1"),
                          {},
                          QStringLiteral("Y"),
                          false});
        platform.addUser({QStringLiteral("other01"),
                          QStringLiteral("pw34"),
                          QString(),
                          QStringLiteral("Two2"),
                          {},
                          QStringLiteral("Y"),
                          false});
        // QFile::open() creates no missing directories, so the folder has to exist by then. The
        // WriteOnly open below truncates what this call wrote.
        QVERIFY(writeOnlyLine(QStringLiteral("c:\\ravo\\pub\\.txt"), QString()));
        QFile file(WinPath::map(QStringLiteral("c:\\ravo\\pub\\.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("vs=%1\nvuser_id=%2\ndbs_pwd=FromFile\ndbs_user=fileuser\n")
                       .arg(fileRecord, fileUser)
                       .toUtf8());
        // Closed before the first login, so that the text is flushed to disk when the login code
        // reads the file.
        file.close();

        DbLogin &login = DbLogin::instance();
        // The file is never for first01, so this answer has to come from the database. The second
        // login then runs in a process that has already fetched a control record.
        QCOMPARE(login.dbLoginPassword(QStringLiteral("first01"), QStringLiteral("pw12")),
                 QStringLiteral("PxOne1"));
        const CentralLogin other = login.centralLogin(QStringLiteral("other01"), QStringLiteral("pw34"));
        if (fromFile) {
            QCOMPARE(other.password, QStringLiteral("PxFromFile"));
            QCOMPARE(other.user, QStringLiteral("fileuser"));
        } else {
            QCOMPARE(other.password, QStringLiteral("PxTwo2"));
            // other01 is stored without a database user, so the user id itself becomes the login
            // name.
            QCOMPARE(other.user, QStringLiteral("other01"));
        }
        // These programs only read the file.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("dbs_pwd=FromFile"));
        // Removed so that no later row or test finds a cache file it did not write.
        file.remove();
    }

    void maintenanceRefusesTheLogin_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    // Runs the same login twice, first with the maintenance marker set and then without it, so
    // that the refusal can only be due to the control record.
    void maintenanceRefusesTheLogin()
    {
        QFETCH(QString, engine);
        test::CredentialPlatform platform(engine, QStringLiteral("maint"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId,
                          QStringLiteral("pw12"),
                          QString(),
                          QStringLiteral("Db5ecret9"),
                          {},
                          QStringLiteral("Y")});
        // Position 80 carries the marker. "x" means maintenance, while the "0" of an untouched
        // record does not.
        platform.setControlRecord(control({{80, "x"}}));

        LoginSetup::installPortalLogin(userId, QStringLiteral("pw12"));
        QVERIFY(!LoginSetup::connectCentral(m_prompter));
        // Both messages are expected, in this order: first the reason from the password check,
        // then the failed connection that follows from it.
        QCOMPARE(m_prompter.texts, (QStringList{QStringLiteral("系統維護中,無法提供密碼檢查!"),
                                                QStringLiteral("連接資料庫(DBS0)失敗!")}));
        QVERIFY(!Connections::instance().isOpen(Connections::DBS0));
        QVERIFY(DbLogin::instance()
                    .dbLoginPassword(userId, QStringLiteral("pw12"))
                    .startsWith(LoginComposition::blockedPrefix()));

        // The same user once maintenance is over.
        platform.setControlRecord(control({}));
        // The refused login has to be forgotten and installed again, otherwise the second attempt
        // could be answered with what was read during maintenance. The old messages go too, since
        // the last check expects none.
        test::forgetLogins();
        m_prompter.texts.clear();
        LoginSetup::installPortalLogin(userId, QStringLiteral("pw12"));
        QVERIFY(LoginSetup::connectCentral(m_prompter));
        QVERIFY(m_prompter.texts.isEmpty());
    }

    // The selector decides the file name: 2 writes dbsys_ip.ok, 1 writes dbsysm_ip.ok and 3 writes
    // nothing. "1.2.34" has six characters, too few to count as an address, so no file is expected
    // although selector 2 would write one.
    void addressFileAfterConnecting_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("file");
        QTest::newRow("selector 2") << "2"
                                    << "192.168.7.21"
                                    << "dbsys_ip.ok";
        QTest::newRow("selector 1") << "1"
                                    << "192.168.7.21"
                                    << "dbsysm_ip.ok";
        QTest::newRow("selector 3 writes none") << "3"
                                                << "192.168.7.21"
                                                << "";
        QTest::newRow("six characters are no address") << "2"
                                                       << "1.2.34"
                                                       << "";
    }
    void addressFileAfterConnecting()
    {
        QFETCH(QString, selector);
        QFETCH(QString, address);
        QFETCH(QString, file);
        test::CredentialPlatform platform(QStringLiteral("sqlite"), QStringLiteral("addr"));
        // Removes the data source this selector must not use. Selector 1 goes through DBSYS, so
        // dbsysv is taken away; 2 and 3 go through dbsysv, so DBSYS is. A connection through the
        // wrong alias then cannot succeed.
        QVERIFY(OdbcDataSources::remove(selector == QLatin1String("1") ? QStringLiteral("dbsysv")
                                                                       : QStringLiteral("DBSYS")));
        const QString dir = WinPath::map(QStringLiteral("c:\\ravo\\pub\\proj\\"));
        // Files left by an earlier row would otherwise be read as if this row had written them.
        for (const char *f : {"dbsys_ip.ok", "dbsysm_ip.ok"})
            QFile::remove(QDir(dir).filePath(QLatin1String(f)));
        // connect() receives neither value as an argument, so the selector and the remembered
        // address have to be in place before it is called.
        SessionContext::current().net_selector = selector;
        CredentialService::setRememberedServerAddress(address);
        DbError e;
        QVERIFY2(CredentialService::connect(&e).isOpen(), qPrintable(e.detail()));
        QCOMPARE(Connections::instance().alias(Connections::DBSSWD),
                 LoginComposition::credentialAlias(selector));
        for (const char *f : {"dbsys_ip.ok", "dbsysm_ip.ok"}) {
            const QString path = QStringLiteral("c:\\ravo\\pub\\proj\\") + QLatin1String(f);
            // Both names are checked in each row: the expected file holds the address, and the
            // other one reads as empty because it does not exist.
            QCOMPARE(readFirstLine(path), file == QLatin1String(f) ? address : QString());
        }
    }

    // ip2 and ip3 are the stored backups, backup and backup2 the expected answers; the main
    // address is 10.1.1.1. A first backup equal to the main one is passed over for the second, so
    // both answers are 10.1.1.3. If neither is usable, as with the five characters of "1.1.1" and
    // an empty value, the main address is returned.
    void serverAddress_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("ip2");
        QTest::addColumn<QString>("ip3");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("backup2");
        for (const QString &engine : test::engines()) {
            QTest::addRow("%s: both backups", qPrintable(engine)) << engine << "10.1.1.2"
                                                                  << "10.1.1.3"
                                                                  << "10.1.1.2"
                                                                  << "10.1.1.3";
            QTest::addRow("%s: first backup same as main", qPrintable(engine)) << engine << "10.1.1.1"
                                                                               << "10.1.1.3"
                                                                               << "10.1.1.3"
                                                                               << "10.1.1.3";
            QTest::addRow("%s: backups too short", qPrintable(engine)) << engine << "1.1.1"
                                                                       << ""
                                                                       << "10.1.1.1"
                                                                       << "10.1.1.1";
        }
    }
    void serverAddress()
    {
        QFETCH(QString, engine);
        QFETCH(QString, ip2);
        QFETCH(QString, ip3);
        QFETCH(QString, backup);
        QFETCH(QString, backup2);
        test::CredentialPlatform platform(engine, QStringLiteral("dbip"));
        // The change goes through the platform's own connection, since the role used by clients
        // has no right to update these tables on PostgreSQL. Without a where clause it sets the
        // backups in all rows of dbip.
        platform.withBoth([&](const Db &, const Db &credentials) {
            QVERIFY(credentials.run(QStringLiteral("update dbip set db_ip2 = :a, db_ip3 = :b"),
                                    {{QStringLiteral("a"), ip2}, {QStringLiteral("b"), ip3}}));
        });
        const CredentialService service(CredentialService::connect());
        QCOMPARE(service.serverAddress(QStringLiteral("dbsys")), QStringLiteral("10.1.1.1"));
        // The ending of the name picks the address: none for the main one, 備用 for the first
        // backup, 備用2 for the second. A name without an entry, such as posdata, gives an empty
        // string.
        QCOMPARE(service.serverAddress(QStringLiteral("dbsys備用")), backup);
        QCOMPARE(service.serverAddress(QStringLiteral("dbsys備用2")), backup2);
        QCOMPARE(service.serverAddress(QStringLiteral("posdata")), QString());
    }

    // Runs on PostgreSQL only, as SQLite has no roles or table rights. The lookups must work
    // without direct access to the tables, so a new grant to this role would make the test fail.
    void clientRoleReadsNoCredentialTable()
    {
        RAVO_REQUIRE(test::postgresAvailable(), "no PostgreSQL test server");
        test::CredentialPlatform platform(QStringLiteral("postgresql"), QStringLiteral("deny"));
        DbError e;
        const Db db = CredentialService::connect(&e);
        QVERIFY2(db.isOpen(), qPrintable(e.detail()));
        // The refusals below mean something only if the connection really uses the restricted
        // role.
        QCOMPARE(db.scalar(QStringLiteral("select current_user")).toString(),
                 LoginComposition::credentialUser());
        for (const char *sql : {"select * from twd", "select * from swd", "select * from dbip",
                                "update twd set user_pwd = 'x'"}) {
            QVERIFY2(!db.run(QLatin1String(sql), {}, &e), sql);
            // The text is checked as well, because a missing table or a typing error in the
            // statement would also make run() fail.
            QVERIFY2(e.text().contains(QLatin1String("permission denied")), qPrintable(e.text()));
        }
    }
};

QTEST_GUILESS_MAIN(TestDbLogin)
#include "tst_dblogin.moc"
