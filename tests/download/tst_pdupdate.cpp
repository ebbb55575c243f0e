#include "foundation/download/PdUpdate.h"
#include "platform/ConfigFile.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"
#include "tests/download/FtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>

using namespace ravo;

namespace {

// Takes the Windows path as PdUpdate uses it and maps it into the scratch tree. A missing file
// reads as empty, so localExists() is needed where the two differ.
QByteArray readLocal(const QString &windowsPath)
{
    QFile f(WinPath::map(windowsPath));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool localExists(const QString &windowsPath)
{
    return QFile::exists(WinPath::map(windowsPath));
}

// Uses mapForWriting() and not map(), because init() leaves the scratch tree without folders.
// Existing content is replaced.
void writeLocal(const QString &windowsPath, const QByteArray &bytes)
{
    QFile f(WinPath::mapForWriting(windowsPath));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The ending .invalid is reserved and never resolves, so a connection that succeeds cannot have
// used this name.
const QString kUnresolvable = QStringLiteral("no-such-host.invalid");

// Shared by collect(), which Qt calls as a plain function, and by the case that reads the lines.
// It keeps its content until it is cleared.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    logLines() << msg;
}

} // namespace

class TestPdUpdate : public QObject
{
    Q_OBJECT

    test::FtpTestServer m_server;
    QString m_root;

    // Writes the four values that make up a login. They stay in the singleton until they are set
    // again or reset, so a case must call this before connectFun() and init() must call it to undo
    // what the last case changed.
    void pointAt(int port, const QString &defaultAddress = QStringLiteral("127.0.0.1"))
    {
        Settings &s = Settings::instance();
        s.set(QStringLiteral("network/ftp_user"), m_server.user());
        s.set(QStringLiteral("network/ftp_password"), m_server.password());
        s.set(QStringLiteral("network/ftp_port"), QString::number(port));
        s.set(QStringLiteral("network/ftp_default_address"), defaultAddress);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = test::useScratchRoot();
        // Nothing here creates no-site.ini. The variable is set before the settings are reset and
        // first written.
        qputenv("RAVO_SETTINGS", QDir(m_root).filePath(QStringLiteral("no-site.ini")).toLocal8Bit());
        Settings::instance().reset();
        QString whyNot;
        RAVO_REQUIRE(m_server.start(&whyNot), qPrintable(whyNot));
        // The server's text files have CRLF ends, so a fetch in ASCII mode and an exact copy give
        // different bytes and a check can tell which one took place.
        m_server.put(QStringLiteral("/usr/proj/dbsys_ip.ctl"), "# credential server\r\n192.0.2.7\r\n");
        m_server.put(QStringLiteral("/usr/proj/pdoxusrs.net1"), "111\r\n");
        m_server.put(QStringLiteral("/usr/proj/pdoxusrs.net2"), "222\r\n");
        m_server.put(QStringLiteral("/usr/proj/pdoxusrs.net3"), "333\r\n");
        // Six bytes with a CRLF, a NUL and a lone LF. A line end conversion would drop the CR and
        // leave five.
        m_server.put(QStringLiteral("/usr/proj/zsordeskx.exe"), QByteArray("MZ\r\n\0\n", 6));
    }

    void init()
    {
        pointAt(m_server.port());
        // Each case starts from an empty local tree.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
    }

    // Most cases use an object of their own; this closes the shared instance, whose session would
    // otherwise outlive the case.
    void cleanup() { PdUpdate::instance().disconnect(); }

    void cleanupTestCase()
    {
        m_server.stop();
        Settings::instance().reset();
    }

    // The address file wins when its first line holds an address; otherwise the default does. Each row
    // makes the other candidate unreachable, so a working session proves which one was used.
    void connectChoosesTheAddress_data()
    {
        QTest::addColumn<QByteArray>("addressFile"); // empty: no file
        QTest::addColumn<QString>("defaultAddress");
        QTest::addColumn<QString>("used");
        QTest::newRow("no address file: default")
            << QByteArray() << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
        // If the service skipped the empty line and read on, it would take the unresolvable name
        // and the connect would fail.
        QTest::newRow("empty first line: default, even with an address below")
            << QByteArray("\r\n" + kUnresolvable.toLatin1() + "\r\n") << QStringLiteral("127.0.0.1")
            << QStringLiteral("127.0.0.1");
        QTest::newRow("blank first line: default")
            << QByteArray("   \n") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1");
        // The recorded name must be "localhost" without the CR, so the line end is stripped before
        // the name is used.
        QTest::newRow("address in the first line")
            << QByteArray("localhost\r\n") << kUnresolvable << QStringLiteral("localhost");
        QTest::newRow("address without a line end")
            << QByteArray("127.0.0.1") << kUnresolvable << QStringLiteral("127.0.0.1");
    }
    void connectChoosesTheAddress()
    {
        QFETCH(QByteArray, addressFile);
        QFETCH(QString, defaultAddress);
        QFETCH(QString, used);
        pointAt(m_server.port(), defaultAddress);
        // An empty value means that no file is written at all, which is not the same start as a
        // file with an empty first line.
        if (!addressFile.isEmpty())
            writeLocal(PdUpdate::AddressFile, addressFile);
        PdUpdate service;
        QVERIFY2(service.connectFun(), qPrintable(service.errorString()));
        QVERIFY(service.isConnected());
        // The service records the address it connected to. This tells "localhost" from the numeric
        // loopback address, which a working session alone would not.
        QCOMPARE(readFirstLine(PdUpdate::UsedAddressFile), used);
        // The operator's file is never rewritten.
        QCOMPARE(localExists(PdUpdate::AddressFile), !addressFile.isEmpty());
        // Holds for the row without a file too, because readLocal() gives empty bytes then; the
        // existence check above covers the difference.
        QCOMPARE(readLocal(PdUpdate::AddressFile), addressFile);
    }

    void updateWindowFallbackComesBeforeTheDefault()
    {
        pointAt(m_server.port(), kUnresolvable);
        // The order is address file, then the argument, then the default setting. With no file and
        // an unresolvable default, the argument is what comes back.
        QCOMPARE(PdUpdate::serverAddress(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
        PdUpdate service;
        QVERIFY(service.connectFun(QStringLiteral("127.0.0.1")));
        service.disconnect();
        writeLocal(PdUpdate::AddressFile, "localhost\n");
        // Now the file exists and beats the argument, which is made unresolvable to show that it
        // is passed over.
        QCOMPARE(PdUpdate::serverAddress(kUnresolvable), QStringLiteral("localhost"));
    }

    void secondConnectWhileOpenDoesNothing()
    {
        PdUpdate service;
        QVERIFY(service.connectFun());
        QCOMPARE(readFirstLine(PdUpdate::UsedAddressFile), QStringLiteral("127.0.0.1"));
        // Changes what the next connect would choose while the session is open. The refused call
        // must not record "localhost", since the session still runs on the old address.
        writeLocal(PdUpdate::AddressFile, "localhost\n");
        QVERIFY(!service.connectFun());
        QVERIFY(service.isConnected());
        QCOMPARE(readFirstLine(PdUpdate::UsedAddressFile), QStringLiteral("127.0.0.1"));
        service.disconnect();
        // Only after the disconnect is the address file read again, so the same object now moves
        // to "localhost".
        QVERIFY(service.connectFun());
        QCOMPARE(readFirstLine(PdUpdate::UsedAddressFile), QStringLiteral("localhost"));
    }

    void failedConnectRecordsNothing_data()
    {
        QTest::addColumn<bool>("wrongPassword");
        QTest::newRow("nothing listens") << false;
        QTest::newRow("wrong password") << true;
    }
    void failedConnectRecordsNothing()
    {
        QFETCH(bool, wrongPassword);
        RAVO_REQUIRE(!wrongPassword || m_server.hasPasswordLogin(), "no password login on this machine");
        // init() has already set a working login, so each row spoils one value and the failure has
        // a single cause.
        if (wrongPassword)
            Settings::instance().set(QStringLiteral("network/ftp_password"), QStringLiteral("not-it"));
        else
            pointAt(m_server.closedPort());
        PdUpdate service;
        QVERIFY(!service.connectFun());
        QVERIFY(!service.isConnected());
        // The address is recorded only after a login that worked, so the file never names a server
        // that was merely tried.
        QVERIFY(!localExists(PdUpdate::UsedAddressFile));
        // The server does hold this file, so the download fails for want of a session. The next
        // check makes sure that no empty key file is left behind.
        QVERIFY(!service.downloadFun(QStringLiteral("pdoxusrs.net2")));
        QVERIFY(!localExists(PdUpdate::keyFilePath(QStringLiteral("2"))));
    }

    void downloadFunNeedsASessionAndPlainNames()
    {
        PdUpdate service;
        QVERIFY(!service.downloadFun(QStringLiteral("pdoxusrs.net1")));
        QVERIFY(service.connectFun());
        QVERIFY(service.downloadFun(QStringLiteral("pdoxusrs.net1")));
        // The CRLF survives here, while downloadKeyFile() below turns the same server file into
        // "111\n". The two ways of fetching differ in their transfer mode.
        QCOMPARE(readLocal(QStringLiteral("c:\\pdoxusrs.net1")), QByteArray("111\r\n"));
        // Names that climb with either kind of slash, an empty name and a bare ".." are all
        // refused. A refusal does not cost the session.
        for (const QString &name :
             {QStringLiteral("../pdoxusrs.net1"), QStringLiteral("..\\x"), QString(), QStringLiteral("..")})
            QVERIFY2(!service.downloadFun(name), qPrintable(name));
        QVERIFY(service.isConnected());
    }

    void downloadDbsysIp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("fetched in ASCII mode") << QStringLiteral("dbsys_ip.ctl") << true << true;
        QTest::newRow("missing on the server") << QStringLiteral("dbsys_ip9.ctl") << true << false;
        QTest::newRow("server unreachable") << QStringLiteral("dbsys_ip.ctl") << false << false;
    }
    void downloadDbsysIp()
    {
        QFETCH(QString, name);
        QFETCH(bool, reachable);
        QFETCH(bool, fetched);
        if (!reachable)
            pointAt(m_server.closedPort());
        const QString target = PdUpdate::ProgramDirectory + name;
        // The earlier copy differs from the server's text, so the check below shows both a real
        // replacement and an untouched file after a failure.
        writeLocal(target, "10.9.9.9\r\n");
        PdUpdate service;
        QCOMPARE(service.downloadDbsysIp(name), fetched);
        // downloadDbsysIp() opens and closes its own session. It has to be closed after a failed
        // fetch too, because connectFun() refuses to run while one is open.
        QVERIFY(!service.isConnected());
        // On success the CRLF ends arrive as LF. On failure the old copy keeps its exact bytes,
        // CRLF included.
        QCOMPARE(readLocal(target),
                 fetched ? QByteArray("# credential server\n192.0.2.7\n") : QByteArray("10.9.9.9\r\n"));
        // The session is closed, so a new connection opens at once.
        if (reachable)
            QVERIFY(service.connectFun());
    }

    void downloadKeyFile_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("file"); // empty: nothing may be fetched
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("selector 1") << QStringLiteral("1") << QStringLiteral("c:\\pdoxusrs.net1")
                                    << QByteArray("111\n");
        QTest::newRow("selector 2") << QStringLiteral("2") << QStringLiteral("c:\\pdoxusrs.net2")
                                    << QByteArray("222\n");
        QTest::newRow("selector 3") << QStringLiteral("3") << QStringLiteral("c:\\pdoxusrs.net3")
                                    << QByteArray("333\n");
        // Here an unknown selector is an error, while keyFilePath() and writeDefaultKeyFile() take
        // it as 2. A shared lookup would have to keep that difference.
        QTest::newRow("unknown selector fetches nothing") << QStringLiteral("4") << QString() << QByteArray();
        QTest::newRow("empty selector fetches nothing") << QString() << QString() << QByteArray();
    }
    void downloadKeyFile()
    {
        QFETCH(QString, selector);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        PdUpdate service;
        QCOMPARE(service.downloadKeyFile(selector), !file.isEmpty());
        QVERIFY(!service.isConnected());
        // The pattern covers all key files and names that start like them, so a wrong number
        // fetched or a partial copy left over is found along with the expected file.
        const QStringList keyFiles =
            QDir(m_root).entryList({QStringLiteral("pdoxusrs.net*")}, QDir::Files | QDir::Hidden);
        if (file.isEmpty()) {
            QVERIFY(keyFiles.isEmpty());
            // There is no path to read in these rows; the empty directory is the whole result.
            return;
        }
        QCOMPARE(keyFiles.size(), 1);
        QCOMPARE(readLocal(file), content);
    }

    void failedKeyDownloadKeepsTheKeyFile()
    {
        writeLocal(QStringLiteral("c:\\pdoxusrs.net2"), "previous key\r\n");
        // The server's tree is shared by all cases, so the file taken away here is put back at the
        // end with the same content.
        m_server.remove(QStringLiteral("/usr/proj/pdoxusrs.net2"));
        PdUpdate service;
        QVERIFY(!service.downloadKeyFile(QStringLiteral("2")));
        QVERIFY(!service.isConnected());
        QCOMPARE(readLocal(QStringLiteral("c:\\pdoxusrs.net2")), QByteArray("previous key\r\n"));
        m_server.put(QStringLiteral("/usr/proj/pdoxusrs.net2"), "222\r\n");
    }

    void packagesComeOverInBinary()
    {
        PdUpdate service;
        QVERIFY(service.connectFun());
        // These bytes would be changed by a line end conversion, so the mode is set before the
        // fetch.
        service.setMode(Ftp::Mode::Binary);
        QVERIFY(service.fetch(PdUpdate::ControlDirectory, QStringLiteral("zsordeskx.exe"),
                              PdUpdate::ProgramDirectory));
        // The local tree was empty at the start, so the service has to make the folders of the
        // program directory itself.
        QCOMPARE(readLocal(QStringLiteral("c:\\ravo\\pub\\proj\\zsordeskx.exe")),
                 QByteArray("MZ\r\n\0\n", 6));
        QVERIFY(!service.fetch(PdUpdate::ControlDirectory, QStringLiteral("zlobbyx.exe"),
                               PdUpdate::ProgramDirectory));
        // A package missing on the server must not leave an empty file that could pass for a
        // download. The session stays open for the next name.
        QVERIFY(!localExists(QStringLiteral("c:\\ravo\\pub\\proj\\zlobbyx.exe")));
        QVERIFY(service.isConnected());
    }

    void defaultKeyFile_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("file");
        QTest::newRow("selector 1") << QStringLiteral("1") << QStringLiteral("c:\\pdoxusrs.net1");
        QTest::newRow("selector 2") << QStringLiteral("2") << QStringLiteral("c:\\pdoxusrs.net2");
        QTest::newRow("selector 3") << QStringLiteral("3") << QStringLiteral("c:\\pdoxusrs.net3");
        QTest::newRow("unknown selector counts as 2")
            << QStringLiteral("7") << QStringLiteral("c:\\pdoxusrs.net2");
        QTest::newRow("empty selector counts as 2") << QString() << QStringLiteral("c:\\pdoxusrs.net2");
    }
    void defaultKeyFile()
    {
        QFETCH(QString, selector);
        QFETCH(QString, file);
        // The key comes from the settings, so a value set just for this case shows that it is
        // written through and not built in.
        Settings::instance().set(QStringLiteral("login/default_key_string"), QStringLiteral("314159"));
        QCOMPARE(PdUpdate::keyFilePath(selector), file);
        QVERIFY(PdUpdate::writeDefaultKeyFile(selector));
        QCOMPARE(readFirstLine(file), QStringLiteral("314159"));
        // An existing key file, even an empty one, is the user's and stays as it is.
        writeLocal(file, "");
        // True means that a key file is in place, not that one was written: the call succeeds here
        // although it leaves the empty file alone.
        QVERIFY(PdUpdate::writeDefaultKeyFile(selector));
        QCOMPARE(readLocal(file), QByteArray());
        // Drops the key set above. The FTP values are written again at once, so the settings are
        // ready for use after the reset.
        Settings::instance().reset();
        pointAt(m_server.port());
    }

    void passwordNeverLogged()
    {
        // Without a local user any distinctive text will do, as the case only searches for it and
        // does not need it to log in.
        const QString secret =
            m_server.hasPasswordLogin() ? m_server.password() : QStringLiteral("Zq7secretW9");
        Settings::instance().set(QStringLiteral("network/ftp_password"), secret);
        logLines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("ravo.*=true"));
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        QStringList errors;
        {
            // Takes the service through a missing file, a wrong password and a closed port, the
            // paths that produce messages. Results are not checked, as they may depend on whether
            // the server has a password login.
            PdUpdate service;
            service.connectFun();
            service.downloadFun(QStringLiteral("missing"));
            errors << service.errorString();
            service.disconnect();
            // Contains the secret as its beginning, so a message quoting the wrong password is
            // caught by the same search.
            Settings::instance().set(QStringLiteral("network/ftp_password"), secret + QStringLiteral("x"));
            service.connectFun();
            errors << service.errorString();
            Settings::instance().set(QStringLiteral("network/ftp_port"),
                                     QString::number(m_server.closedPort()));
            service.connectFun();
            errors << service.errorString();
        }
        // Put back before the checks, because a failing QVERIFY returns at once and would leave
        // collect() installed for what follows.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        // Guards the loop below against passing with an empty log.
        QVERIFY(!logLines().isEmpty());
        for (const QString &line : logLines() + errors)
            QVERIFY2(!line.contains(secret), qPrintable(line));
        // Nor is it in any file the service wrote.
        for (const QString &f : QDir(m_root).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!readLocal(QStringLiteral("c:\\") + f).contains(secret.toUtf8()), qPrintable(f));
    }
};

QTEST_GUILESS_MAIN(TestPdUpdate)
#include "tst_pdupdate.moc"
