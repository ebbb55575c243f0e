/*
 * Checks that runProgram hands arguments to a program without a shell in between, and that it
 * reports a program it cannot start.
 */
#include "platform/ProcessLauncher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ravo;

class TestProcessLauncher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void argumentsArriveUntouched()
    {
        QTemporaryDir dir;
        // A shell would split this name, expand $HOME and run the command after ";".
        const QString name = QStringLiteral("a b;touch pwned $HOME 'q'");
        qint64 pid = 0;
        QVERIFY(runProgram(QStringLiteral("touch"), {name}, dir.path(), &pid));
        QVERIFY(pid > 0);
        // runProgram may return while touch is still at work, so the check polls until the file
        // appears.
        QTRY_VERIFY(QFile::exists(dir.filePath(name)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
    }

    void missingProgramReportsFailure()
    {
        QVERIFY(!runProgram(QStringLiteral("/nonexistent/program"), {}, QString()));
    }
};

QTEST_GUILESS_MAIN(TestProcessLauncher)
#include "tst_processlauncher.moc"
