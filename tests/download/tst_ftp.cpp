/*
 * Checks the Ftp client against a real server on loopback: the bytes that land on disk, the
 * refusals, and the state a session is left in afterwards. The server starts once in
 * initTestCase() and serves the whole run, while each case makes its own Ftp object and fetches
 * into the shared directory m_local. Local names therefore have to differ between cases where a
 * file must be absent at the end. LogCapture swaps Qt's message handler for the password case
 * alone.
 */
#include "tests/common/TestRequirements.h"
#include "platform/Ftp.h"
#include "tests/download/FtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;

namespace {

// Gives empty bytes both for an empty file and for one that cannot be opened, so a case that must
// tell them apart also asks QFile::exists().
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Collects every message the process logs while it lives.
struct LogCapture
{
    // Static because Qt takes a plain function pointer as its message handler, which has no object
    // to write to. The constructor empties the list, so two captures must not be alive together.
    static inline QStringList lines;
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg) { lines << msg; }
    QtMessageHandler previous;
    LogCapture()
    {
        lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("ravo.ftp*=true"));
        previous = qInstallMessageHandler(handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
};

} // namespace

class TestFtp : public QObject
{
    Q_OBJECT

    test::FtpTestServer m_server;
    QTemporaryDir m_local;

    QString local(const QString &name) const { return QDir(m_local.path()).filePath(name); }

    // Hides QObject::connect inside this class. It passes on the result of connectToHost(), so the
    // reason for a failure is left in ftp.errorString().
    bool connect(Ftp &ftp)
    {
        return ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port(), m_server.user(),
                                 m_server.password());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString whyNot;
        RAVO_REQUIRE(m_server.start(&whyNot), qPrintable(whyNot));
        // The explicit length keeps what follows the embedded NUL. The literal has nine
        // characters, and its closing NUL is the tenth byte, which is why later checks expect a
        // size of 10.
        m_server.put(QStringLiteral("/usr/proj/bytes.bin"), QByteArray("a\r\nb\nc\0d\r", 10));
    }

    void cleanupTestCase() { m_server.stop(); }

    void binaryFetchCopiesTheBytes()
    {
        Ftp ftp;
        QVERIFY2(connect(ftp), qPrintable(ftp.errorString()));
        QVERIFY(ftp.isConnected());
        QCOMPARE(ftp.mode(), Ftp::Mode::Binary);
        QVERIFY2(ftp.get(QStringLiteral("/usr/proj/bytes.bin"), local(QStringLiteral("bytes.bin"))),
                 qPrintable(ftp.errorString()));
        QCOMPARE(readAll(local(QStringLiteral("bytes.bin"))), QByteArray("a\r\nb\nc\0d\r", 10));
        ftp.disconnect();
        QVERIFY(!ftp.isConnected());
    }

    void asciiModeConvertsLineEnds_data()
    {
        QTest::addColumn<QByteArray>("onServer");
        QTest::addColumn<QByteArray>("ascii");
        QTest::newRow("server CRLF lines arrive as local lines")
            << QByteArray("10.0.0.1\r\n# backup\r\n") << QByteArray("10.0.0.1\n# backup\n");
        // Eight bytes become six: the two CRLF pairs each lose their CR, and the line that already
        // ends in LF stays as it is.
        QTest::newRow("mixed line ends all become local")
            << QByteArray("a\r\nb\nc\r\n") << QByteArray("a\nb\nc\n");
        QTest::newRow("local lines stay") << QByteArray("x\ny\n") << QByteArray("x\ny\n");
        QTest::newRow("empty file") << QByteArray() << QByteArray();
    }
    void asciiModeConvertsLineEnds()
    {
        QFETCH(QByteArray, onServer);
        QFETCH(QByteArray, ascii);
        m_server.put(QStringLiteral("/usr/proj/text.ctl"), onServer);
        Ftp ftp;
        QVERIFY2(connect(ftp), qPrintable(ftp.errorString()));
        ftp.setMode(Ftp::Mode::Ascii);
        QVERIFY2(ftp.get(QStringLiteral("/usr/proj/text.ctl"), local(QStringLiteral("a.ctl"))),
                 qPrintable(ftp.errorString()));
        // For the empty row readAll() alone would prove nothing, as a missing file reads as empty
        // too.
        QVERIFY(QFile::exists(local(QStringLiteral("a.ctl"))));
        QCOMPARE(readAll(local(QStringLiteral("a.ctl"))), ascii);
        // The same session switches back to an exact copy.
        ftp.setMode(Ftp::Mode::Binary);
        QVERIFY(ftp.get(QStringLiteral("/usr/proj/text.ctl"), local(QStringLiteral("b.ctl"))));
        QCOMPARE(readAll(local(QStringLiteral("b.ctl"))), onServer);
    }

    void oneSessionAtATime()
    {
        Ftp ftp;
        QVERIFY(connect(ftp));
        QVERIFY(!connect(ftp));
        // The different port matters: had this call replaced the session's data before being
        // refused, port() below would return the closed one.
        QVERIFY(!ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.closedPort(), m_server.user(),
                                   m_server.password()));
        // The refused second login left the first session as it was.
        QVERIFY(ftp.isConnected());
        QCOMPARE(ftp.port(), m_server.port());
        QVERIFY(ftp.get(QStringLiteral("/usr/proj/bytes.bin"), local(QStringLiteral("again.bin"))));
        ftp.disconnect();
        QVERIFY(!ftp.get(QStringLiteral("/usr/proj/bytes.bin"), local(QStringLiteral("after.bin"))));
        QVERIFY(!QFile::exists(local(QStringLiteral("after.bin"))));
        // The same object can log in again once disconnect() has ended its first session.
        QVERIFY(connect(ftp));
    }

    void failedTransferKeepsTheLocalFileAndTheSession()
    {
        const QString target = local(QStringLiteral("keep.ctl"));
        writeFile(target, "previous copy\n");
        Ftp ftp;
        QVERIFY(connect(ftp));
        QVERIFY(!ftp.get(QStringLiteral("/usr/proj/missing.ctl"), target));
        QVERIFY(!ftp.errorString().isEmpty());
        QCOMPARE(readAll(target), QByteArray("previous copy\n"));
        // Hidden files are listed as well, so a partial download left beside the target under a
        // name starting with keep.ctl would show up here.
        const QStringList leftovers =
            QDir(m_local.path()).entryList({QStringLiteral("keep.ctl*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(leftovers, QStringList{QStringLiteral("keep.ctl")});
        QVERIFY(ftp.isConnected());
        QVERIFY(ftp.get(QStringLiteral("/usr/proj/bytes.bin"), target));
        QCOMPARE(readAll(target).size(), 10);
    }

    void unreachableOrRefusedServer_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<bool>("wrongPassword");
        QTest::newRow("nothing listens") << QStringLiteral("127.0.0.1") << true << false;
        QTest::newRow("wrong password") << QStringLiteral("127.0.0.1") << false << true;
        // Port, user and password are right in this row and the next, so only the form of the host
        // text can cause the refusal.
        QTest::newRow("host text carrying a path") << QStringLiteral("127.0.0.1/usr") << false << false;
        QTest::newRow("host text carrying a user") << QStringLiteral("x@127.0.0.1") << false << false;
        QTest::newRow("empty host") << QString() << false << false;
    }
    void unreachableOrRefusedServer()
    {
        QFETCH(QString, host);
        QFETCH(bool, closedPort);
        QFETCH(bool, wrongPassword);
        // Anonymous access has no password to get wrong, so that row needs the local user.
        RAVO_REQUIRE(!wrongPassword || m_server.hasPasswordLogin(), "no password login on this machine");
        Ftp ftp;
        ftp.setTimeouts(5, 5);
        const QString password =
            wrongPassword ? QStringLiteral("Wrong-%1").arg(m_server.password()) : m_server.password();
        QVERIFY(!ftp.connectToHost(host, closedPort ? m_server.closedPort() : m_server.port(),
                                   m_server.user(), password));
        QVERIFY(!ftp.isConnected());
        QVERIFY(!ftp.errorString().isEmpty());
        // A failed login must leave the object free for a good one, not stuck as if a session were
        // open.
        QVERIFY(connect(ftp));
    }

    void remotePathCannotClimb()
    {
        Ftp ftp;
        QVERIFY(connect(ftp));
        // Without the dots this path leads to a file the server does hold, so the failure comes
        // from the refused ".." and not from a missing file.
        QVERIFY(!ftp.get(QStringLiteral("/usr/proj/../proj/bytes.bin"), local(QStringLiteral("c.bin"))));
        // FTP commands end at a line break, so this name, if sent as it is, would put a second
        // command on the control connection.
        QVERIFY(!ftp.get(QStringLiteral("/usr/proj/x\r\nDELE y"), local(QStringLiteral("c.bin"))));
        QVERIFY(!QFile::exists(local(QStringLiteral("c.bin"))));
    }

    void passwordNeverLogged()
    {
        RAVO_REQUIRE(m_server.hasPasswordLogin(), "no password login on this machine");
        LogCapture capture;
        QStringList errors;
        {
            Ftp ftp;
            // The wrong password is the real one with a letter added. It still contains the real
            // one, so the search below also catches a message that quotes the failed attempt.
            QVERIFY(!ftp.connectToHost(QStringLiteral("127.0.0.1"), m_server.port(), m_server.user(),
                                       m_server.password() + QStringLiteral("x")));
            errors << ftp.errorString();
            QVERIFY(connect(ftp));
            QVERIFY(!ftp.get(QStringLiteral("/usr/proj/none"), local(QStringLiteral("none"))));
            errors << ftp.errorString();
        }
        // With no captured lines the loop below would pass without having checked the log. The Ftp
        // object is gone by now, so messages from its destruction are in the list too.
        QVERIFY(!capture.lines.isEmpty());
        for (const QString &line : capture.lines + errors)
            QVERIFY2(!line.contains(m_server.password()), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestFtp)
#include "tst_ftp.moc"
