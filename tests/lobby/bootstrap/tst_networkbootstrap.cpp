/*
 * Runs the start-up search for the platform's address against real databases and a local update
 * server, and compares the addresses tried, the questions asked and the files and data sources
 * left behind. A case builds a Platform, writes the local address files, runs NetworkBootstrap
 * with a ScriptedPrompter that holds the answers, and then reads the results back. Settings,
 * connections, the remembered server address and the environment belong to the whole process, so
 * init() puts them back before each case. Platform changes the settings in its constructor and
 * therefore has to exist before the search runs.
 */
#include "admin/Platformctl.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/LoginAccounts.h"
#include "foundation/download/PdUpdate.h"
#include "foundation/schema/SchemaBuilder.h"
#include "lobby/bootstrap/NetworkBootstrap.h"
#include "platform/OdbcDataSources.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"
#include "tests/download/FtpTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ravo;
using lobby::NetworkBootstrap;
using Outcome = NetworkBootstrap::Outcome;

namespace {

// Each file belongs to one numbered attempt: the address file to 1, the last good address to 2,
// the first backup to 3 and the second to 4. Attempt 5 goes to the update server. The numbers in
// the expected lists below follow this order.
const QString &kCtl = NetworkBootstrap::AddressFile;
const QString &kCtl2 = NetworkBootstrap::BackupAddressFile;
const QString &kCtl3 = NetworkBootstrap::BackupAddressFile2;
const QString &kOk = NetworkBootstrap::LastOkFile;

// The bytes are written as given, without text translation, so a case decides itself between
// "\r\n" and "\n". A failed QVERIFY marks the test as failed but leaves just this helper; the
// caller goes on.
void writeLocal(const QString &windowsPath, const QByteArray &bytes)
{
    QFile f(WinPath::mapForWriting(windowsPath));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty. downloadedAddressMustBeAHost relies on this when it
// compares a missing address file with an empty expected value.
QByteArray readLocal(const QString &windowsPath)
{
    QFile f(WinPath::map(windowsPath));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool localExists(const QString &windowsPath)
{
    return QFile::exists(WinPath::map(windowsPath));
}

// Turns the attempts into plain pairs that QCOMPARE can compare as one list. The numbers are kept
// because a gap in them shows which step of the search was skipped.
QList<QPair<int, QString>> attemptsOf(const NetworkBootstrap &b)
{
    QList<QPair<int, QString>> out;
    for (const NetworkBootstrap::Attempt &a : b.attempts())
        out << qMakePair(a.number, a.address);
    return out;
}

// Runs a unixODBC tool against the test's data-source file.
QString runTool(const QString &program, const QStringList &args, const QByteArray &input = {},
                int *exitCode = nullptr)
{
    QProcess p;
    // Error output joins normal output, so the text printed by a failing check includes the tool's
    // own message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // When the tool does not start, exitCode is left untouched. A caller has to preset it to a
    // failing value, as the isql check does with -1.
    if (!p.waitForStarted(10000))
        return QStringLiteral("<%1 did not start>").arg(program);
    p.write(input);
    // Closing the input tells the tool that no more is coming. Without it, a tool that reads to
    // the end of its input would wait until the 30 seconds run out.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromLocal8Bit(p.readAll());
}

// A credential and a central database as the portal finds them: on SQLite two files named after the
// site's database names in one folder (the folder is the address), on PostgreSQL two databases of the
// test server (its host is the address; the site's database names and port point at them).
class Platform
{
public:
    // The settings come first, because the search builds its connections from the database names
    // and port in them; then the tables, then the address rows that need those tables. It must run
    // after init(), whose reset would undo the settings.
    explicit Platform(const QString &engine) : m_engine(engine)
    {
        Settings &s = Settings::instance();
        if (isPostgres()) {
            m_central = test::freshDatabase(engine, QStringLiteral("bootc"));
            m_credentials = test::freshDatabase(engine, QStringLiteral("bootw"));
            s.set(QStringLiteral("database/central_database"), m_central.database);
            s.set(QStringLiteral("database/credential_database"), m_credentials.database);
            s.set(QStringLiteral("database/server_port"), QString::number(m_central.port));
            // One address stands for both databases, as the search looks for the central database
            // on the server where it found the credential database.
            m_address = m_central.host;
            // A second spelling of the same place lets a test tell from the text alone which file
            // an address was taken from.
            m_otherAddress = QStringLiteral("localhost");
            m_unreachable = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};
        } else {
            m_central.kind = m_credentials.kind = DbUrl::Kind::SQLite;
            // The file takes its name from the setting plus ".db", for example "posdata.db",
            // because the search is given just the folder and must work out the file itself.
            m_central.path = m_folder.filePath(s.value(QStringLiteral("database/central_database")) +
                                               QStringLiteral(".db"));
            m_credentials.path = m_folder.filePath(s.value(QStringLiteral("database/credential_database")) +
                                                   QStringLiteral(".db"));
            m_address = m_folder.path();
            // "/." names the same folder, so the databases open while the text differs from
            // address(). Paths built from it have to be compared in canonical form.
            m_otherAddress = m_folder.path() + QStringLiteral("/.");
            // These folders are not created, so no database can be opened in them.
            m_unreachable = {m_folder.filePath(QStringLiteral("gone")),
                             m_folder.filePath(QStringLiteral("gone-too"))};
        }
        withBoth([&](const Db &central, const Db &credentials) {
            DbError e;
            QVERIFY2(schema::SchemaBuilder(central, schema::central()).upgrade(&e), qPrintable(e.detail()));
            QVERIFY2(schema::SchemaBuilder(credentials, schema::credentials()).upgrade(&e),
                     qPrintable(e.detail()));
            QVERIFY2(LoginAccounts::prepareCentral(central, &e), qPrintable(e.detail()));
            QVERIFY2(LoginAccounts::prepareCredentials(credentials, &e), qPrintable(e.detail()));
            QVERIFY(credentials.run(QStringLiteral("insert into swd (pwd_ctrl) values (:c)"),
                                    {{QStringLiteral("c"), QString(96, QLatin1Char('0'))}}));
        });
        // The credential database's own row carries two backups of 10 characters each, over the
        // limit of 6, so a successful search copies them into the backup files.
        setAddress(QStringLiteral("dbsys"), m_address, QStringLiteral("10.20.30.2"),
                   QStringLiteral("10.20.30.3"));
        for (const char *name : {"posdata", "gxpodb"})
            setAddress(QString::fromLatin1(name), m_address);
    }

    // Connections close before anything is removed: the folder with the SQLite files goes when the
    // members are destroyed, right after this body.
    ~Platform()
    {
        Connections::instance().closeAll();
        // Without a login made by addLogin() there is nothing to drop, so SQLite cases get by
        // without the PostgreSQL URL in the environment.
        if (m_roles.isEmpty())
            return;
        const DbUrl admin = DbUrl::parse(QString::fromLocal8Bit(qgetenv("RAVO_TEST_PG_URL")));
        DbError e;
        // The inner block ends the Db before removeDatabase(), since Qt complains about removing a
        // connection that is still in use.
        if (openDbUrl(admin, QStringLiteral("boot-drop"), false, &e)) {
            {
                const Db db(QStringLiteral("boot-drop"));
                for (const QString &r : std::as_const(m_roles))
                    db.run(QStringLiteral("drop role if exists \"%1\"").arg(r));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("boot-drop"));
        }
    }

    bool isPostgres() const { return m_engine == QLatin1String("postgresql"); }
    // The address that reaches the platform, another spelling of it, and two that reach nothing.
    QString address() const { return m_address; }
    QString otherAddress() const { return m_otherAddress; }
    // Takes 0 or 1; at() asserts on other values in a debug build.
    QString unreachable(int i) const { return m_unreachable.at(i); }
    QString folder() const { return m_folder.path(); }

    void setAddress(const QString &name, const QString &ip, const QString &ip2 = {}, const QString &ip3 = {})
    {
        withBoth([&](const Db &, const Db &credentials) {
            credentials.run(QStringLiteral("delete from dbip where db_name = :n"),
                            {{QStringLiteral("n"), name}});
            // The insert is checked and the delete is not, because deleting a name that has no row
            // yet is normal here.
            QVERIFY(
                credentials.run(QStringLiteral("insert into dbip (db_name, db_ip, db_ip2, db_ip3, stop_yn)"
                                               " values (:n, :ip, :ip2, :ip3, '')"),
                                {{QStringLiteral("n"), name},
                                 {QStringLiteral("ip"), ip},
                                 {QStringLiteral("ip2"), ip2},
                                 {QStringLiteral("ip3"), ip3}}));
        });
    }

    // A server login with a password, for tools that connect through the data sources.
    QString addLogin(const QString &password)
    {
        // The process number keeps test runs on one server apart: process 1234567 gets
        // "bootlogin234567". Within one process the name stays the same, so a second call sets the
        // password of the same login.
        const QString name = QStringLiteral("bootlogin%1").arg(QCoreApplication::applicationPid() % 1000000);
        // The name is noted before the login is made, so the destructor also cleans up after a
        // call that fails halfway; "if exists" covers the case where nothing was created.
        m_roles << name;
        withBoth([&](const Db &central, const Db &) {
            DbError e;
            QVERIFY2(LoginAccounts::setLogin(central, name, password, false, &e), qPrintable(e.detail()));
        });
        return name;
    }

    // Opens both databases for the length of one call and hands them to f. The connection names
    // are fixed, so f must not call withBoth() or setAddress() again, and it must not keep the Db
    // objects. The inner block destroys them before the connections are removed.
    template <typename F> void withBoth(F f) const
    {
        {
            const Db central = test::openOrFail(m_central, QStringLiteral("boot-central"));
            const Db credentials = test::openOrFail(m_credentials, QStringLiteral("boot-credentials"));
            f(central, credentials);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("boot-central"));
        QSqlDatabase::removeDatabase(QStringLiteral("boot-credentials"));
    }

private:
    QString m_engine;
    // Removed with its contents when the Platform is destroyed. On PostgreSQL it exists but holds
    // no database.
    QTemporaryDir m_folder;
    DbUrl m_central;
    DbUrl m_credentials;
    QString m_address;
    QString m_otherAddress;
    QStringList m_unreachable;
    // Filled by addLogin() alone; an empty list spares the destructor the connection to the
    // server.
    QStringList m_roles;
};

} // namespace

// QtTest calls initTestCase() once, then init() and cleanup() around each data row, and
// cleanupTestCase() at the end. A row must therefore not count on files, settings or data sources
// from the row before it.
class TestNetworkBootstrap : public QObject
{
    Q_OBJECT

    QString m_root;
    // Replaced for each case, which also deletes the previous case's folder and the data-source
    // file in it.
    std::unique_ptr<QTemporaryDir> m_odbc;
    // Stays null when the server could not be started; m_ftpWhyNot then holds the reason that
    // needFtp() reports.
    std::unique_ptr<test::FtpTestServer> m_ftp;
    QString m_ftpWhyNot;

    QString odbcIni() const { return m_odbc->filePath(QStringLiteral("odbc.ini")); }

    // The update server: the test's vsftpd, or a port nothing listens on.
    void pointFtpAt(int port)
    {
        Settings &s = Settings::instance();
        s.set(QStringLiteral("network/ftp_default_address"), QStringLiteral("127.0.0.1"));
        s.set(QStringLiteral("network/ftp_port"), QString::number(port));
        // The user and password belong to the running test server. Without one, the settings keep
        // their defaults, which does no harm as nothing answers on the port anyway.
        if (m_ftp) {
            s.set(QStringLiteral("network/ftp_user"), m_ftp->user());
            s.set(QStringLiteral("network/ftp_password"), m_ftp->password());
        }
    }

    // Undoes the dead port that init() sets, so a case that needs a download has to call this
    // before it runs the search.
    void needFtp()
    {
        RAVO_REQUIRE(m_ftp, qPrintable(m_ftpWhyNot));
        pointFtpAt(m_ftp->port());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = test::useScratchRoot();
        // The variable names a settings file that these tests do not create, so the defaults apply
        // and not the values of the machine's own site. It has to be set before the reset that
        // follows.
        qputenv("RAVO_SETTINGS", QDir(m_root).filePath(QStringLiteral("no-site.ini")).toLocal8Bit());
        Settings::instance().reset();
        auto ftp = std::make_unique<test::FtpTestServer>();
        // A server that does not start is dropped at the end of this function; the cases that need
        // no download still run.
        if (ftp->start(&m_ftpWhyNot))
            m_ftp = std::move(ftp);
    }

    void init()
    {
        // Drops the database names and the port that a Platform of the previous case left in the
        // settings.
        Settings::instance().reset();
        // Address files from the previous case would change the search: a leftover "dbsys_ip.ok"
        // alone can alter which attempts are made.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        // The folder has to exist before the next line, because odbcIni() builds its path from it.
        m_odbc = std::make_unique<QTemporaryDir>();
        qputenv("ODBCINI", odbcIni().toLocal8Bit());
        // unixODBC keeps what it read in a process-wide cache that only a write empties: without this,
        // entries of the previous case's file would still be seen.
        OdbcDataSources::remove(QStringLiteral("no-such-entry"));
        Connections::instance().closeAll();
        // A remembered address would be used for the central data source in place of its table
        // row, so setOdbcOutsideStartUp() depends on this being empty.
        CredentialService::setRememberedServerAddress(QString());
        SessionContext::current().reset();
        // Nothing answers on port 1: a download that is not meant to succeed fails at once.
        pointFtpAt(1);
    }

    void cleanup()
    {
        // These objects outlive the case. QtTest calls cleanup() after a failed case as well, so
        // an open session or connection does not reach the next one.
        PdUpdate::instance().disconnect();
        Connections::instance().closeAll();
    }

    void cleanupTestCase()
    {
        m_ftp.reset();
        Settings::instance().reset();
    }

    // The expected number says where the last good address is found: 1 for the address file or for
    // no usable record, 3 and 4 for the backups, and 2 when it stands in none of them and has to
    // be tried by itself.
    void lastOkCount_data()
    {
        QTest::addColumn<QByteArray>("ok"); // "-": no file
        QTest::addColumn<QByteArray>("ctl");
        QTest::addColumn<QByteArray>("ctl2");
        QTest::addColumn<QByteArray>("ctl3");
        QTest::addColumn<int>("first");
        const QByteArray a = "10.0.0.1\r\n", b = "10.0.0.2\r\n", c = "10.0.0.3\r\n";
        QTest::newRow("no ok file") << QByteArray("-") << a << b << c << 1;
        QTest::newRow("empty ok file") << QByteArray("") << a << b << c << 1;
        QTest::newRow("ok file with comments only") << QByteArray("# none yet\r\n") << a << b << c << 1;
        QTest::newRow("ok = address file") << a << a << b << c << 1;
        QTest::newRow("ok = first backup") << b << a << b << c << 3;
        QTest::newRow("ok = second backup") << c << a << b << c << 4;
        // The files are compared in the order of the attempts and the first match counts, so an
        // address held twice gets the lower number.
        QTest::newRow("ok = address file and backup: address file wins") << b << b << b << c << 1;
        QTest::newRow("ok = both backups: first backup wins") << c << a << c << c << 3;
        QTest::newRow("ok elsewhere, 7 characters") << QByteArray("1.2.3.4") << a << b << c << 2;
        QTest::newRow("ok elsewhere, 6 characters") << QByteArray("1.2.34") << a << b << c << 1;
        QTest::newRow("ok elsewhere, no address files")
            << a << QByteArray("-") << QByteArray("-") << QByteArray("-") << 2;
        // The backup ends its lines with "\n" and the record with "\r\n", yet they match: line
        // ends are not part of the address.
        QTest::newRow("comments before the addresses are skipped")
            << QByteArray("# last good\r\n10.0.0.2\r\n") << a << QByteArray("#backup\n10.0.0.2\n") << c << 3;
        QTest::newRow("only the first non-comment line counts")
            << QByteArray("10.0.0.9\r\n10.0.0.2\r\n") << a << b << c << 2;
        // The address file holds a beginning of the recorded path, so a comparison by prefix would
        // answer 1; just the whole text of the first backup matches.
        QTest::newRow("embedded folders compare the same way")
            << QByteArray("/srv/ravo/db2\n") << QByteArray("/srv/ravo/db\n") << QByteArray("/srv/ravo/db2\n")
            << c << 3;
    }
    void lastOkCount()
    {
        QFETCH(QByteArray, ok);
        QFETCH(QByteArray, ctl);
        QFETCH(QByteArray, ctl2);
        QFETCH(QByteArray, ctl3);
        QFETCH(int, first);
        const QList<QPair<QString, QByteArray>> files{{kOk, ok}, {kCtl, ctl}, {kCtl2, ctl2}, {kCtl3, ctl3}};
        // "-" leaves the file out, while an empty value writes an empty file. The two are separate
        // cases for the record of the last good address.
        for (const auto &[path, bytes] : files)
            if (bytes != "-")
                writeLocal(path, bytes);
        QCOMPARE(NetworkBootstrap::getLastOkCnt(), first);
    }

    // In this table the two checks differ in a single row, the absolute folder: it is a fine
    // address for an embedded platform on this machine but means nothing coming from another one.
    void addressForms_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("host");   // accepted from the update server
        QTest::addColumn<bool>("usable"); // accepted from local files and the credential database
        QTest::newRow("IPv4") << "192.168.10.5" << true << true;
        QTest::newRow("host name") << "db-1.platform.example" << true << true;
        QTest::newRow("IPv6") << "fe80::1" << true << true;
        QTest::newRow("IPv6 with scope") << "fe80::1%eth0" << false << false;
        // "::" stands for a run of zero groups and may occur once in an IPv6 address; with two of
        // them the lengths of the runs could not be told.
        QTest::newRow("IPv6 with two gaps") << "fe80::1::2" << false << false;
        QTest::newRow("IPv6 ending in IPv4") << "::ffff:192.168.10.5" << true << true;
        QTest::newRow("absolute folder") << "/var/lib/ravo/db" << false << true;
        QTest::newRow("relative path") << "db/posdata" << false << false;
        QTest::newRow("blank inside") << "db host" << false << false;
        QTest::newRow("URL") << "http://db.example/" << false << false;
        QTest::newRow("user at host") << "me@db.example" << false << false;
        QTest::newRow("shell") << "db;reboot" << false << false;
        QTest::newRow("command substitution") << "$(reboot)" << false << false;
        QTest::newRow("label with a leading hyphen") << "-db.example" << false << false;
        QTest::newRow("empty label") << "db..example" << false << false;
        // The text begins like an absolute folder, so looking at the first character is not
        // enough. Written into the data-source file, the part after the break would become a
        // Driver line of its own.
        QTest::newRow("line break into the data-source file")
            << "/srv/db\nDriver=/tmp/x.so" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void addressForms()
    {
        QFETCH(QString, address);
        QFETCH(bool, host);
        QFETCH(bool, usable);
        QCOMPARE(NetworkBootstrap::isHostAddress(address), host);
        QCOMPARE(NetworkBootstrap::isUsableAddress(address), usable);
    }

    // The last address that worked is the first backup: after the address file, the search goes on
    // with the first backup and skips "dbsys_ip.ok".
    void staleOkFileSkipsToTheBackups_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void staleOkFileSkipsToTheBackups()
    {
        QFETCH(QString, engine);
        Platform platform(engine);
        // The comment line makes sure that the search itself skips comments, not just
        // getLastOkCnt().
        writeLocal(kCtl, "# credential server\r\n" + platform.unreachable(0).toLocal8Bit() + "\r\n");
        writeLocal(kCtl2, platform.otherAddress().toLocal8Bit() + "\r\n");
        writeLocal(kCtl3, platform.unreachable(1).toLocal8Bit() + "\r\n");
        writeLocal(kOk, platform.otherAddress().toLocal8Bit() + "\r\n");
        QCOMPARE(NetworkBootstrap::getLastOkCnt(), 3);

        // No answer is prepared, since a search that succeeds from the local files must not ask
        // anything; the empty list of texts below confirms it.
        ScriptedPrompter prompter;
        NetworkBootstrap bootstrap(prompter);
        QStringList statuses;
        const Outcome outcome = bootstrap.run([&](const QString &s) { statuses << s; });
        QCOMPARE(outcome, Outcome::Ready);
        QCOMPARE(prompter.texts, QStringList());
        // Attempt 2 is missing because the record repeats the first backup: trying it would mean
        // going to the same address twice, in attempts 2 and 3.
        QCOMPARE(attemptsOf(bootstrap),
                 (QList<QPair<int, QString>>{{1, platform.unreachable(0)}, {3, platform.otherAddress()}}));
        // What is remembered is the spelling that answered, "localhost" or the folder with "/.",
        // and not the one in the credential database's table.
        QCOMPARE(CredentialService::rememberedServerAddress(), platform.otherAddress());
        QCOMPARE(SessionContext::current().net_selector, QStringLiteral("2"));

        // The credential connection records what answered; the credential database's own addresses
        // replace the address files (the backups only when longer than 6 characters).
        QCOMPARE(NetworkBootstrap::firstAddressLine(kOk), platform.otherAddress());
        QCOMPARE(NetworkBootstrap::firstAddressLine(kCtl), platform.address());
        QCOMPARE(NetworkBootstrap::firstAddressLine(kCtl2), QStringLiteral("10.20.30.2"));
        QCOMPARE(NetworkBootstrap::firstAddressLine(kCtl3), QStringLiteral("10.20.30.3"));

        const DataSource credential = OdbcDataSources::read(QStringLiteral("dbsysv"));
        const DataSource central = OdbcDataSources::read(QStringLiteral("posdata"));
        const Settings &s = Settings::instance();
        if (platform.isPostgres()) {
            QCOMPARE(credential.kind, DataSource::Kind::PostgreSQL);
            QCOMPARE(credential.server, platform.otherAddress());
            QCOMPARE(credential.database, s.value(QStringLiteral("database/credential_database")));
            QCOMPARE(central.server, platform.otherAddress());
            QCOMPARE(central.port, s.intValue(QStringLiteral("database/server_port")));
            QCOMPARE(central.database, s.value(QStringLiteral("database/central_database")));
        } else {
            QCOMPARE(credential.kind, DataSource::Kind::SQLite);
            // The folder was given with "/." at its end, so the stored path may differ in text
            // from the expected one. The canonical form compares the files themselves.
            QCOMPARE(
                QFileInfo(credential.database).canonicalFilePath(),
                QFileInfo(QDir(platform.folder()).filePath(QStringLiteral("dbsys.db"))).canonicalFilePath());
            QCOMPARE(central.kind, DataSource::Kind::SQLite);
        }
        // The status shows the first three and last three characters of an address: "localhost"
        // becomes "loc-ost". Two attempts were made and one status came, for the address that
        // answered.
        const QString a = platform.otherAddress();
        QCOMPARE(statuses, QStringList{a.left(3) + QLatin1Char('-') + a.right(3)});

        // Start-up leaves the default key file and the local web folder behind.
        QVERIFY(localExists(QStringLiteral("c:\\pdoxusrs.net2")));
        QVERIFY(QFileInfo(WinPath::map(NetworkBootstrap::LocalWebDirectory)).isDir());
    }

    // The data sources are ordinary unixODBC entries that its own tools read and connect through.
    void dataSourcesServeUnixOdbcTools_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void dataSourcesServeUnixOdbcTools()
    {
        QFETCH(QString, engine);
        // Checked before the Platform is built, so no databases are made on a machine without the
        // tool.
        RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("odbcinst")).isEmpty(),
                     "unixODBC's odbcinst is not installed");
        Platform platform(engine);
        writeLocal(kCtl, platform.address().toLocal8Bit() + "\r\n");
        ScriptedPrompter prompter;
        NetworkBootstrap bootstrap(prompter);
        QCOMPARE(bootstrap.run(), Outcome::Ready);
        // The login asks for "gxpodb" later, with the address found here.
        QVERIFY(bootstrap.setOdbc(QStringLiteral("gxpodb")));
        QCOMPARE(prompter.texts, QStringList());

        // The tool is a separate process that inherits ODBCINI from init(), so it reads the
        // entries of this case and not the user's own.
        const QString listed =
            runTool(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-s")});
        for (const char *name : {"[dbsysv]", "[posdata]", "[gxpodb]"})
            QVERIFY2(listed.contains(QLatin1String(name)), qPrintable(listed));
        const QString posdata =
            runTool(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-s"),
                                                 QStringLiteral("-n"), QStringLiteral("posdata")});
        const QString gxpodb =
            runTool(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-s"),
                                                 QStringLiteral("-n"), QStringLiteral("gxpodb")});
        const Settings &s = Settings::instance();
        // The SQLite branch ends the case here, because the isql part further down logs in with a
        // name and password, which SQLite files do not have.
        if (!platform.isPostgres()) {
            QVERIFY2(posdata.contains(QStringLiteral("Driver=") +
                                      s.value(QStringLiteral("database/odbc_sqlite_driver"))),
                     qPrintable(posdata));
            QVERIFY2(posdata.contains(QStringLiteral("Database=") + platform.folder() +
                                      QStringLiteral("/posdata.db")),
                     qPrintable(posdata));
            QVERIFY2(gxpodb.contains(QStringLiteral("Database=") + platform.folder() +
                                     QStringLiteral("/gxpodb.db")),
                     qPrintable(gxpodb));
            // The search connects with credentials of its own and must not leave them in a plain
            // text file. Case is ignored because ODBC keywords may be written either way.
            QVERIFY2(!posdata.contains(QStringLiteral("Password"), Qt::CaseInsensitive), qPrintable(posdata));
            return;
        }
        QVERIFY2(posdata.contains(QStringLiteral("Driver=") +
                                  s.value(QStringLiteral("database/odbc_postgresql_driver"))),
                 qPrintable(posdata));
        QVERIFY2(posdata.contains(QStringLiteral("Servername=") + platform.address()), qPrintable(posdata));
        // The server comes from the search, but the database name comes from the settings and need
        // not be "gxpodb".
        QVERIFY2(gxpodb.contains(QStringLiteral("Database=") +
                                 s.value(QStringLiteral("database/gxpodb_database"))),
                 qPrintable(gxpodb));
        QVERIFY2(!posdata.contains(QStringLiteral("Password"), Qt::CaseInsensitive), qPrintable(posdata));

        RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("isql")).isEmpty(),
                     "unixODBC's isql is not installed");
        const QString password = QStringLiteral("Boot5trap9x");
        const QString login = platform.addLogin(password);
        // If isql does not start, runTool() leaves this value alone, and -1 then fails the check.
        int code = -1;
        // -b runs isql in batch mode. The fixed text in the answer shows that the query ran, and
        // the database name beside it shows that the entry leads to the central database and not
        // to another one on the server.
        const QString answer = runTool(QStringLiteral("isql"),
                                       {QStringLiteral("-b"), QStringLiteral("posdata"), login, password},
                                       "select current_database(), 'through-posdata'\n", &code);
        QVERIFY2(code == 0 && answer.contains(QStringLiteral("through-posdata")), qPrintable(answer));
        QVERIFY2(answer.contains(s.value(QStringLiteral("database/central_database"))), qPrintable(answer));
        // A server set up to accept any password would also have passed the check above. This
        // login must therefore fail, or the success proves nothing about the password.
        const QString refused = runTool(
            QStringLiteral("isql"),
            {QStringLiteral("-b"), QStringLiteral("posdata"), login, QStringLiteral("wrong-password")},
            "select 'through-posdata'\n", &code);
        QVERIFY2(!refused.contains(QStringLiteral("through-posdata")), qPrintable(refused));
    }

    // The operator's demo leaves what the portal needs: its first attempt reaches the platform.
    void demoPlatformIsFoundAtTheFirstAttempt_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void demoPlatformIsFoundAtTheFirstAttempt()
    {
        QFETCH(QString, engine);
        QTemporaryDir folder;
        DbUrl central, credentials;
        QString expected;
        // The settings are not changed for SQLite, so the files must bear the default database
        // names; the search is given the folder and finds them by those names.
        if (engine == QLatin1String("sqlite")) {
            central.kind = credentials.kind = DbUrl::Kind::SQLite;
            central.path = folder.filePath(QStringLiteral("posdata.db"));
            credentials.path = folder.filePath(QStringLiteral("dbsys.db"));
            expected = folder.path();
        } else {
            central = test::freshDatabase(engine, QStringLiteral("democ"));
            credentials = test::freshDatabase(engine, QStringLiteral("demow"));
            Settings &s = Settings::instance();
            s.set(QStringLiteral("database/central_database"), central.database);
            s.set(QStringLiteral("database/credential_database"), credentials.database);
            s.set(QStringLiteral("database/server_port"), QString::number(central.port));
            expected = central.host;
        }
        QString out, err;
        {
            QTextStream o(&out), e(&err);
            // The test writes no address file itself, so the address that the search finds further
            // down can come from nothing but this command.
            const int code = admin::runPlatformctl({QStringLiteral("demo"), QStringLiteral("--central"),
                                                    test::urlText(central), QStringLiteral("--credentials"),
                                                    test::urlText(credentials)},
                                                   o, e);
            QVERIFY2(code == 0, qPrintable(err));
        }
        QVERIFY2(err.isEmpty(), qPrintable(err)); // nothing left for the operator to set up

        ScriptedPrompter prompter;
        NetworkBootstrap bootstrap(prompter);
        QCOMPARE(bootstrap.run(), Outcome::Ready);
        QCOMPARE(prompter.texts, QStringList());
        // Exactly one attempt is allowed: a second entry would mean that the address left by the
        // demo did not work and a later step had to help out.
        QCOMPARE(attemptsOf(bootstrap), (QList<QPair<int, QString>>{{1, expected}}));
        const DataSource posdata = OdbcDataSources::read(QStringLiteral("posdata"));
        if (engine == QLatin1String("sqlite"))
            QCOMPARE(posdata.database, central.path);
        else
            QCOMPARE(posdata.server, expected);
    }

    // A PC never pointed at a platform gets one message saying what to do, not a search that ends in a
    // bare network error; anything that points it somewhere lets the search run as it always did.
    void firstStartIsRecognised_data()
    {
        // A keyword that picks the one thing to set up below; the empty value matches none of the
        // branches and leaves the PC untouched.
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("firstStart");
        QTest::newRow("nothing at all") << "" << true;
        QTest::newRow("address file") << "address file" << false;
        QTest::newRow("second address file") << "backup file" << false;
        QTest::newRow("last address that worked") << "ok file" << false;
        QTest::newRow("credential data source") << "data source" << false;
        QTest::newRow("update server of its own") << "ftp file" << false;
        QTest::newRow("update server in the settings") << "ftp setting" << false;
        QTest::newRow("update server setting on this PC") << "ftp loopback" << true;
        QTest::newRow("update server setting on this PC, IPv6") << "ftp loopback 6" << true;
        QTest::newRow("update server setting on this PC, IPv4 in IPv6") << "ftp loopback mapped" << true;
        // "fe80::1" ends in the same characters as "::1" but is another machine, so the loopback
        // test has to look at the whole address.
        QTest::newRow("update server setting, another IPv6 host") << "ftp host 6" << false;
    }
    void firstStartIsRecognised()
    {
        QFETCH(QString, given);
        QFETCH(bool, firstStart);
        // init() has set an update server on this PC. Resetting again lets the first row test the
        // default settings and not that value.
        Settings::instance().reset();
        if (given == QLatin1String("address file"))
            writeLocal(kCtl, "db.example.com\r\n");
        if (given == QLatin1String("backup file"))
            writeLocal(kCtl2, "db.example.com\r\n");
        if (given == QLatin1String("ok file"))
            writeLocal(kOk, "db.example.com\r\n");
        if (given == QLatin1String("data source"))
            QVERIFY(OdbcDataSources::writePostgreSQL(
                QStringLiteral("dbsysv"), QStringLiteral("db.example.com"), 5432, QStringLiteral("dbsys")));
        if (given == QLatin1String("ftp file"))
            writeLocal(QStringLiteral("c:\\ftp_ip.txt"), "ftp.example.com\r\n");
        if (given == QLatin1String("ftp setting"))
            Settings::instance().set(QStringLiteral("network/ftp_default_address"),
                                     QStringLiteral("ftp.example.com"));
        if (given == QLatin1String("ftp loopback"))
            Settings::instance().set(QStringLiteral("network/ftp_default_address"),
                                     QStringLiteral("127.0.0.1"));
        if (given == QLatin1String("ftp loopback 6"))
            Settings::instance().set(QStringLiteral("network/ftp_default_address"), QStringLiteral("::1"));
        if (given == QLatin1String("ftp loopback mapped"))
            Settings::instance().set(QStringLiteral("network/ftp_default_address"),
                                     QStringLiteral("::ffff:127.0.0.1"));
        if (given == QLatin1String("ftp host 6"))
            Settings::instance().set(QStringLiteral("network/ftp_default_address"),
                                     QStringLiteral("fe80::1"));
        QCOMPARE(NetworkBootstrap::isFirstStart(), firstStart);
    }

    // Nothing answers: the record of the last good address goes, the user is told, the program ends.
    void noAddressWorks_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void noAddressWorks()
    {
        QFETCH(QString, engine);
        Platform platform(engine);
        writeLocal(kCtl, platform.unreachable(0).toLocal8Bit() + "\r\n");
        writeLocal(kCtl2, platform.unreachable(1).toLocal8Bit() + "\r\n");
        // The record equals the first backup, so the search skips attempt 2 and goes from 1
        // straight to 3.
        writeLocal(kOk, platform.unreachable(1).toLocal8Bit() + "\r\n");
        ScriptedPrompter prompter;
        // "No" asks to try again, which sends the search on to attempt 5; "Yes" would end it
        // there, as yesToTheQuestionOpensTheWebSite() shows.
        prompter.answerNext(Prompter::No);
        NetworkBootstrap bootstrap(prompter);
        QCOMPARE(bootstrap.run(), Outcome::End);
        // Attempt 5 asks before it goes to the update server (which cannot be reached here) and then
        // reads the address file once more.
        QCOMPARE(prompter.texts,
                 (QStringList{QStringLiteral("無法取得平台正確的網路位址! 選擇 Yes-版本更新, No-再試一次!"),
                              QStringLiteral("對不起! 找不到網路位址, 無法連線! 請稍候再執行!")}));
        // There is no second backup file, so attempt 4 is recorded with an empty address. Attempt
        // 5 repeats the first address because its download failed and left the address file as it
        // was.
        QCOMPARE(attemptsOf(bootstrap), (QList<QPair<int, QString>>{{1, platform.unreachable(0)},
                                                                    {3, platform.unreachable(1)},
                                                                    {4, QString()},
                                                                    {5, platform.unreachable(0)}}));
        // The record goes because its address no longer answers, while the address file stays so
        // that the next start has somewhere to begin.
        QVERIFY(!localExists(kOk));
        QCOMPARE(NetworkBootstrap::firstAddressLine(kCtl), platform.unreachable(0));
    }

    // The credential server answers but its table names no address that is good enough.
    void credentialAddressesDecide_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("dbsys");   // "*": the platform's address
        QTest::addColumn<QString>("posdata"); // "*": the platform's address
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("texts");
        for (const QString &engine : test::engines()) {
            const QByteArray e = engine.toLatin1() + ": ";
            // One character short of the limit: the address has to be longer than 6 characters, so
            // "1.2.34" is refused although the server that sent it works.
            QTest::newRow((e + "dbsys address of 6 characters").constData())
                << engine << "1.2.34"
                << "*" << int(Outcome::End)
                << QStringList{QStringLiteral("對不起! 找不到網路位址, 無法連線! 請稍候再執行!")};
            QTest::newRow((e + "dbsys address not a host or folder").constData())
                << engine << "db host;x"
                << "*" << int(Outcome::End)
                << QStringList{QStringLiteral("對不起! 找不到網路位址, 無法連線! 請稍候再執行!")};
            // The credential server is found and accepted here, so the failure comes one step
            // later, at the central data source, with another message and no question.
            QTest::newRow((e + "empty posdata address").constData())
                << engine << "*"
                << "" << int(Outcome::End) << QStringList{QStringLiteral("網路異常(01)!無法執行!")};
            QTest::newRow((e + "posdata address present").constData())
                << engine << "*"
                << "10.1.2.3" << int(Outcome::Ready) << QStringList();
        }
    }
    void credentialAddressesDecide()
    {
        QFETCH(QString, engine);
        QFETCH(QString, dbsys);
        QFETCH(QString, posdata);
        QFETCH(int, outcome);
        QFETCH(QStringList, texts);
        Platform platform(engine);
        platform.setAddress(QStringLiteral("dbsys"),
                            dbsys == QLatin1String("*") ? platform.address() : dbsys);
        platform.setAddress(QStringLiteral("posdata"),
                            posdata == QLatin1String("*") ? platform.address() : posdata);
        writeLocal(kCtl, platform.address().toLocal8Bit() + "\r\n");
        // The first backup reaches the server as well, so a bad table row is met twice, at
        // attempts 1 and 3, before the search comes to its question.
        writeLocal(kCtl2, platform.address().toLocal8Bit() + "\r\n");
        ScriptedPrompter prompter;
        // Used by the rows that reach attempt 5; the others end before the question and leave the
        // answer unused.
        prompter.answerNext(Prompter::No);
        NetworkBootstrap bootstrap(prompter);
        QCOMPARE(int(bootstrap.run()), outcome);
        // The table lists just the final message. Rows that end with it have passed the question
        // first, so that text is put in front here.
        if (texts.value(0) == QStringLiteral("對不起! 找不到網路位址, 無法連線! 請稍候再執行!"))
            texts.prepend(QStringLiteral(
                "無法取得平台正確的網路位址! 選擇 Yes-版本更新, No-再試一次!")); // attempt 5 is reached
        QCOMPARE(prompter.texts, texts);
        // "posdata" takes the credential server's address once that is known, not its own row.
        QCOMPARE(OdbcDataSources::read(QStringLiteral("posdata")).exists(), outcome == int(Outcome::Ready));
        if (outcome == int(Outcome::Ready) && platform.isPostgres())
            QCOMPARE(OdbcDataSources::read(QStringLiteral("posdata")).server, platform.address());
    }

    // Data sources other than the central ones take their own row of the address table.
    void setOdbcOfOtherNames_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("row"); // "-": no row
        QTest::addColumn<bool>("written");
        for (const QString &engine : test::engines()) {
            const QByteArray e = engine.toLatin1() + ": ";
            QTest::newRow((e + "host").constData()) << engine << "10.7.7.7" << true;
            QTest::newRow((e + "no row").constData()) << engine << "-" << false;
            QTest::newRow((e + "empty address").constData()) << engine << "" << false;
            QTest::newRow((e + "line break into the data-source file").constData())
                << engine << "10.7.7.7\nDriver=/tmp/evil.so" << false;
        }
    }
    void setOdbcOfOtherNames()
    {
        QFETCH(QString, engine);
        QFETCH(QString, row);
        QFETCH(bool, written);
        Platform platform(engine);
        if (row != QLatin1String("-"))
            platform.setAddress(QStringLiteral("unix"), row);
        // The search has to succeed first, as setOdbc() reads the row through the credential
        // connection that run() leaves behind.
        writeLocal(kCtl, platform.address().toLocal8Bit() + "\r\n");
        ScriptedPrompter prompter;
        NetworkBootstrap bootstrap(prompter);
        QCOMPARE(bootstrap.run(), Outcome::Ready);
        QCOMPARE(bootstrap.setOdbc(QStringLiteral("unix")), written);
        QCOMPARE(prompter.texts,
                 written ? QStringList() : QStringList{QStringLiteral("網路異常(01)!無法執行!")});
        const DataSource ds = OdbcDataSources::read(QStringLiteral("unix"));
        QCOMPARE(ds.exists(), written);
        if (written) {
            // A host in the row gives a server entry on either engine, even when the platform
            // itself is a pair of SQLite files. The database takes the name of the data source.
            QCOMPARE(ds.server, row);
            QCOMPARE(ds.database, QStringLiteral("unix"));
        }
        // The raw file is searched because a stray line would not show in the parsed entry. The
        // file exists in each row, since run() has already written the entries for the platform.
        QFile ini(odbcIni());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("evil.so"));
    }

    // Without a remembered server the central data source comes from its own row too; no row at all
    // is the network error.
    void setOdbcOutsideStartUp()
    {
        Platform platform(QStringLiteral("sqlite"));
        ScriptedPrompter prompter;
        NetworkBootstrap bootstrap(prompter);
        // run() has not been called, so there is no credential connection to read the row from.
        QVERIFY(!bootstrap.setOdbc(QStringLiteral("posdata"))); // the credential database is not known yet
        QCOMPARE(prompter.texts, QStringList{QStringLiteral("網路異常(01)!無法執行!")});
        // With no address file at all and outside start-up nobody is asked: the download is tried.
        bootstrap.setAttempt(1);
        // This fails without adding a message, so the list below still holds the one from the
        // first call.
        QVERIFY(!bootstrap.setOdbc(QStringLiteral("dbsys")));
        QCOMPARE(prompter.texts, QStringList{QStringLiteral("網路異常(01)!無法執行!")});
        // The attempt is recorded even though it had no address: there is no local file, and the
        // download ends at once on port 1.
        QCOMPARE(attemptsOf(bootstrap), (QList<QPair<int, QString>>{{1, QString()}}));
    }

    // No address file at all: one question, then the address file from the update server.
    void missingFilesDownloadTheAddressFile_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void missingFilesDownloadTheAddressFile()
    {
        QFETCH(QString, engine);
        // Comes before the Platform so that a machine without the FTP server does not make
        // databases for nothing.
        needFtp();
        Platform platform(engine);
        // The update server can only name a host; the embedded platform has none to reach here.
        const QString host = platform.isPostgres() ? platform.address() : QStringLiteral("127.0.0.1");
        // On SQLite the served address is this machine, where a PostgreSQL server may well be
        // running. Port 1 makes the attempts fail whether or not there is one.
        if (!platform.isPostgres())
            Settings::instance().set(QStringLiteral("database/server_port"), QStringLiteral("1"));
        m_ftp->put(QStringLiteral("/usr/proj/dbsys_ip.ctl"), "# platform\r\n" + host.toLatin1() + "\r\n");

        ScriptedPrompter prompter;
        prompter.answerNext(Prompter::No);
        NetworkBootstrap bootstrap(prompter);
        const Outcome outcome = bootstrap.run();
        // The download happens inside attempt 1 and not after it, so the first entry already
        // carries the address from the update server.
        QCOMPARE(attemptsOf(bootstrap).value(0), qMakePair(1, host));
        // The question must come once per run on both engines, even when a later attempt downloads
        // again.
        QCOMPARE(prompter.texts.count(
                     QStringLiteral("無法取得平台正確的網路位址! 選擇 Yes-版本更新, No-再試一次!")),
                 1);
        QCOMPARE(prompter.texts.first(),
                 QStringLiteral("無法取得平台正確的網路位址! 選擇 Yes-版本更新, No-再試一次!"));
        if (platform.isPostgres()) {
            QCOMPARE(outcome, Outcome::Ready);
            QCOMPARE(attemptsOf(bootstrap).size(), 1);
            QCOMPARE(NetworkBootstrap::firstAddressLine(kOk), host);
        } else {
            // Every attempt fails; the second download (attempt 5) asks no more.
            QCOMPARE(outcome, Outcome::End);
            QCOMPARE(
                prompter.texts,
                (QStringList{QStringLiteral("無法取得平台正確的網路位址! 選擇 Yes-版本更新, No-再試一次!"),
                             QStringLiteral("對不起! 找不到網路位址, 無法連線! 請稍候再執行!")}));
            // The form of the address decides the kind of entry: a host gives a PostgreSQL one
            // although this platform is SQLite. It stays behind even though the connection failed.
            QCOMPARE(OdbcDataSources::read(QStringLiteral("dbsysv")).kind, DataSource::Kind::PostgreSQL);
            QCOMPARE(attemptsOf(bootstrap).last(), qMakePair(5, host));
        }
        // The downloaded file stays in place even when its address did not answer, unlike one that
        // names no host, which downloadedAddressMustBeAHost() covers.
        QCOMPARE(NetworkBootstrap::firstAddressLine(kCtl), host);
    }

    void yesToTheQuestionOpensTheWebSite()
    {
        needFtp();
        Platform platform(QStringLiteral("sqlite"));
        // A good file is on offer, so an address file that is still missing afterwards is due to
        // the answer and not to a failed download.
        m_ftp->put(QStringLiteral("/usr/proj/dbsys_ip.ctl"), "127.0.0.1\r\n");
        ScriptedPrompter prompter;
        prompter.answerNext(Prompter::Yes);
        NetworkBootstrap bootstrap(prompter);
        QCOMPARE(bootstrap.run(), Outcome::OpenWebAndEnd);
        QVERIFY(bootstrap.webUpdateRequested());
        QCOMPARE(prompter.texts,
                 QStringList{QStringLiteral("無法取得平台正確的網路位址! 選擇 Yes-版本更新, No-再試一次!")});
        // The question comes before the first address is taken, so a "Yes" leaves the list of
        // attempts empty.
        QVERIFY(bootstrap.attempts().isEmpty());
        QVERIFY(!localExists(kCtl));
        QVERIFY(!localExists(QStringLiteral("c:\\ftp_ip.txtk"))); // the update server was never asked
    }

    // A downloaded address file that names no host is not used, and it does not stay behind for the
    // next start either.
    void downloadedAddressMustBeAHost_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QByteArray>("localBefore"); // empty: no local address file
        QTest::newRow("folder path") << QByteArray("/var/lib/ravo/db\r\n") << QByteArray();
        QTest::newRow("blank inside") << QByteArray("db host\r\n") << QByteArray();
        QTest::newRow("shell characters") << QByteArray("127.0.0.1;reboot\r\n") << QByteArray();
        QTest::newRow("URL") << QByteArray("http://127.0.0.1/\r\n") << QByteArray();
        QTest::newRow("comments only") << QByteArray("# nothing\r\n") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x01\x02zz%%\r\n", 8) << QByteArray();
        QTest::newRow("local file kept at attempt 5")
            << QByteArray("/var/lib/ravo/db\r\n") << QByteArray("127.0.0.2\r\n");
    }
    void downloadedAddressMustBeAHost()
    {
        QFETCH(QByteArray, served);
        QFETCH(QByteArray, localBefore);
        needFtp();
        Platform platform(QStringLiteral("sqlite"));
        m_ftp->put(QStringLiteral("/usr/proj/dbsys_ip.ctl"), served);
        if (!localBefore.isEmpty())
            writeLocal(kCtl, localBefore);
        ScriptedPrompter prompter;
        prompter.answerNext(Prompter::No);
        NetworkBootstrap bootstrap(prompter);
        QCOMPARE(bootstrap.run(), Outcome::End);
        QCOMPARE(prompter.texts,
                 (QStringList{QStringLiteral("無法取得平台正確的網路位址! 選擇 Yes-版本更新, No-再試一次!"),
                              QStringLiteral("對不起! 找不到網路位址, 無法連線! 請稍候再執行!")}));
        QVERIFY(localExists(QStringLiteral("c:\\ftp_ip.txtk"))); // the download did take place
        // The address is empty here, whereas noAddressWorks() has the local one at attempt 5.
        // There the download failed and the old file was read again; here it worked but named no
        // host.
        QCOMPARE(attemptsOf(bootstrap).last(), qMakePair(5, QString()));
        // No attempt may have used a piece of the served text. Empty addresses are let through by
        // the second condition, because contains() is true for an empty value.
        for (const NetworkBootstrap::Attempt &a : bootstrap.attempts())
            QVERIFY2(!served.contains(a.address.toLatin1()) || a.address.isEmpty(), qPrintable(a.address));
        // For the rows without a local file this means that the refused download is gone again, as
        // a missing file reads as empty.
        QCOMPARE(readLocal(kCtl), localBefore);
        // An entry for the credential server may exist just where the local file gave an address
        // to try; a refused download must not create one.
        QVERIFY(!OdbcDataSources::read(QStringLiteral("dbsysv")).exists() || !localBefore.isEmpty());
    }
};

// The search and its prompter run without a window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestNetworkBootstrap)
#include "tst_networkbootstrap.moc"
