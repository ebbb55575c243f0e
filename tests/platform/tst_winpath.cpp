/*
 * Checks how Windows paths map to files below a root folder: the drive letter is dropped, names
 * become lower case, separators become single slashes, and ".." segments vanish. The root is state
 * of the whole process, so init sets it afresh before each case and row, and cleanupTestCase
 * clears it at the end.
 */
#include "platform/WinPath.h"

#include <QTest>

using namespace ravo;

class TestWinPath : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { WinPath::setRootForProcess(QStringLiteral("/srv/ravo")); }
    void cleanupTestCase() { WinPath::setRootForProcess(QString()); }

    void map_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pub directory") << "c:\\ravo\\pub\\" << "/srv/ravo/ravo/pub/";
        QTest::newRow("drive letter case") << "C:\\ravo\\pub\\x.txt" << "/srv/ravo/ravo/pub/x.txt";
        QTest::newRow("name case") << "c:\\ravo\\pub\\proj\\Dbnavi.txt" << "/srv/ravo/ravo/pub/proj/dbnavi.txt";
        QTest::newRow("work dir spellings agree") << "C:\\ravo\\RavoPc\\" << "/srv/ravo/ravo/ravopc/";
        QTest::newRow("suffix case") << "c:\\ravo\\ravopc\\oe103t1.DB" << "/srv/ravo/ravo/ravopc/oe103t1.db";
        QTest::newRow("file at the drive root") << "c:\\chk.ctl" << "/srv/ravo/chk.ctl";
        QTest::newRow("other drive letter") << "d:\\chk.ctl" << "/srv/ravo/chk.ctl";
        QTest::newRow("forward slashes") << "c:/ravo/pub/a.txt" << "/srv/ravo/ravo/pub/a.txt";
        QTest::newRow("doubled separators") << "c:\\ravo\\\\pub\\a.txt" << "/srv/ravo/ravo/pub/a.txt";
        // Just a segment that is exactly ".." is dropped: "oe.." stays as an ordinary name, and
        // the two after it vanish instead of climbing.
        QTest::newRow("dot-dot cannot leave the root") << "c:\\ravo\\ravopc\\oe..\\..\\..\\etc\\passwd"
                                                       << "/srv/ravo/ravo/ravopc/oe../etc/passwd";
        QTest::newRow("plain dot-dot segments dropped") << "c:\\..\\..\\x" << "/srv/ravo/x";
    }

    void map()
    {
        QFETCH(QString, windows);
        QFETCH(QString, expected);
        QCOMPARE(WinPath::map(windows), expected);
    }

    void rootFromEnvironment()
    {
        // Clears the root that init has set, so that RAVO_ROOT is consulted.
        WinPath::setRootForProcess(QString());
        qputenv("RAVO_ROOT", "/tmp/some-root/");
        // The root's trailing slash must not be doubled.
        QCOMPARE(WinPath::map(QStringLiteral("c:\\chk.ctl")), QStringLiteral("/tmp/some-root/chk.ctl"));
        qunsetenv("RAVO_ROOT");
        QVERIFY(WinPath::root().endsWith(QStringLiteral("/ravo")));
    }
};

QTEST_GUILESS_MAIN(TestWinPath)
#include "tst_winpath.moc"
