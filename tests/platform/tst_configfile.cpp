/*
 * Checks how control files and key=value files are read back: which lines count, what an absent or
 * odd file yields, and how much of a large file is taken in. The cases share one temporary folder,
 * which initTestCase installs as the root for mapped Windows paths before the first case runs, so
 * names on c: and the ravo/pub folder land inside it. A case puts its file there, directly or
 * through writeConfig, and then asks the reading functions for it.
 */
#include "platform/ConfigFile.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ravo;

class TestConfigFile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;

    // An empty name gives ravo/pub/.txt, the file that readConfigValue reads when its own name
    // argument is empty. Truncate drops what an earlier row left, and f closes at the end of the
    // scope, so the text is on disk before the caller reads.
    void writeConfig(const QByteArray &content, const QString &name = QString())
    {
        QDir().mkpath(m_root.filePath(QStringLiteral("ravo/pub")));
        QFile f(m_root.filePath(QStringLiteral("ravo/pub/") + name + QStringLiteral(".txt")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private Q_SLOTS:
    void initTestCase() { WinPath::setRootForProcess(m_root.path()); }

    // A control file that is a device, a FIFO or huge must neither hang nor spin the program.
    void controlFilesAreReadBoundedAndOnlyWhenRegular()
    {
        QDir().mkpath(m_root.filePath(QStringLiteral("c")));
        const QString zero = m_root.filePath(QStringLiteral("pdoxusrs.net1"));
        // QFile::link and mkfifo both refuse a name that already exists.
        QFile::remove(zero);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        QElapsedTimer timer;
        timer.start();
        // /dev/zero has neither an end nor a line break, so a reader waiting for one of them would
        // loop.
        QCOMPARE(readFirstLine(QStringLiteral("c:\\pdoxusrs.net1")), QString());
        QVERIFY(!readControlFile(zero).has_value());

        const QString fifo = m_root.filePath(QStringLiteral("pdoxusrs.net2"));
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Nobody writes to this FIFO, and a plain blocking open for reading would wait for a
        // writer.
        QCOMPARE(readFirstLine(QStringLiteral("c:\\pdoxusrs.net2")), QString());

        QDir().mkpath(m_root.filePath(QStringLiteral("ravo/pub")));
        QFile big(m_root.filePath(QStringLiteral("ravo/pub/.txt")));
        QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The 204800 bytes without a line break push vs=late beyond the 65536 that are read, so
        // the key is not found.
        big.write(QByteArray(200 * 1024, 'x'));
        big.write("\nvs=late\n");
        big.close();
        QCOMPARE(ravo::readConfigValue(QString(), QStringLiteral("vs")), QString());
        QCOMPARE(readControlFile(big.fileName())->size(), 64 * 1024);
        // Catches slow reads; after one that blocks for good, control would not get here.
        QVERIFY(timer.elapsed() < 5000);
        QFile::remove(big.fileName());
    }

    // A key is the text before the first = with its blanks, and the value is the rest of the line.
    // A null and an empty QString compare equal, so rows expecting "" do not tell a missing key
    // from an empty value.
    void readConfigValue_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain value") << QByteArray("vs=abc\r\n") << "vs" << "abc";
        QTest::newRow("empty value after =") << QByteArray("vs=\r\nvuser_id=u1\r\n") << "vs" << "";
        QTest::newRow("line starting with = is skipped") << QByteArray("=vs=1\nvs=2\n") << "vs" << "2";
        QTest::newRow("only = line gives nothing") << QByteArray("=vs\n") << "=vs" << "";
        QTest::newRow("blank before = belongs to the key") << QByteArray("vs =1\n") << "vs" << "";
        QTest::newRow("key with its blank matches") << QByteArray("vs =1\n") << "vs " << "1";
        QTest::newRow("blanks after = are kept") << QByteArray("vs= 1 \n") << "vs" << " 1 ";
        QTest::newRow("split at the first =") << QByteArray("dbs_pwd=a=b\n") << "dbs_pwd" << "a=b";
        QTest::newRow("later line wins") << QByteArray("vs=1\nvs=2\n") << "vs" << "2";
        QTest::newRow("keys are case-sensitive") << QByteArray("VS=1\n") << "vs" << "";
        QTest::newRow("line without = ignored") << QByteArray("vs\nvs=x\n") << "vs" << "x";
        QTest::newRow("last line without line end") << QByteArray("vs=1\ndbs_user=u001user") << "dbs_user"
                                                    << "u001user";
        QTest::newRow("missing key") << QByteArray("a=1\n") << "vs" << "";
    }

    void readConfigValue()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeConfig(content);
        // The qualifier is needed: inside the class the bare name finds this test slot.
        QCOMPARE(ravo::readConfigValue(QString(), key), expected);
    }

    void missingFileGivesEmpty()
    {
        QCOMPARE(ravo::readConfigValue(QStringLiteral("nosuchfile"), QStringLiteral("vs")), QString());
    }

    void namedFileIsReadFromPub()
    {
        writeConfig("k=v\n", QStringLiteral("other"));
        QCOMPARE(ravo::readConfigValue(QStringLiteral("other"), QStringLiteral("k")), QStringLiteral("v"));
    }

    void firstLineAndOnlyLine()
    {
        QVERIFY(writeOnlyLine(QStringLiteral("c:\\ftp_ip.txtk"), QStringLiteral("10.1.2.3")));
        QCOMPARE(readFirstLine(QStringLiteral("C:\\FTP_IP.TXTK")), QStringLiteral("10.1.2.3"));
        // The new text must replace the old one; overwriting just its first byte would read back
        // as x0.1.2.3.
        QVERIFY(writeOnlyLine(QStringLiteral("c:\\ftp_ip.txtk"), QStringLiteral("x")));
        QCOMPARE(readFirstLine(QStringLiteral("c:\\ftp_ip.txtk")), QStringLiteral("x"));
        QCOMPARE(readFirstLine(QStringLiteral("c:\\missing.ctl")), QString());
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
