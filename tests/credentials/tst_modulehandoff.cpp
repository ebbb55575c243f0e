/*
 * Checks how a login password reaches a module: as plain argument text, as text whose leading @ is
 * doubled, or as @ followed by the path of a one-time file. The in-process cases build an argv,
 * pass it to ModuleArguments::take, and compare the values returned, the argument bytes left
 * behind and what became of the file. The last case starts the real module with a right and a
 * wrong password and examines its stderr, its command line under /proc and the files on disk.
 * initTestCase must come first, since it sets the folders that both this process and the child
 * use.
 */
#include "tests/common/TestRequirements.h"
#include "CredentialFixture.h"

#include "foundation/credentials/ModuleArguments.h"
#include "platform/WinPath.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <unistd.h>
#include <vector>

using namespace ravo;

namespace {
// Both passwords are plain ASCII, so their local 8-bit and UTF-8 forms are the same bytes and a
// search for either form finds them.
const QString kRight = QStringLiteral("Rt5kq9Lm");
const QString kWrong = QStringLiteral("Wx3vn8Qp");

// Writable argument strings laid out like a process's own.
struct Argv
{
    // Works in two passes: the pointers are taken once storage has stopped growing, and data()
    // detaches each array so that the pointer leads to bytes owned here alone. Changing storage
    // later can leave pointers stale, and a copied Argv would still point into the original.
    explicit Argv(const QStringList &args)
    {
        for (const QString &a : args)
            storage.push_back(a.toLocal8Bit());
        for (QByteArray &s : storage)
            pointers.push_back(s.data());
    }
    // Counts the real arguments. No null pointer follows the last one, so readers have to stop at
    // argc.
    int argc() const { return int(pointers.size()); }
    char **argv() { return pointers.data(); }
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
};

// Stops at the first file holding the needle and puts its name in where, which stays untouched
// when nothing matches. A file that cannot be opened counts as no match.
bool anyFileContains(const QStringList &dirs, const QByteArray &needle, QString *where)
{
    for (const QString &dir : dirs) {
        // Hidden is needed for names that begin with a dot, which the iterator would otherwise
        // leave out.
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) {
                *where = f.fileName();
                return true;
            }
        }
    }
    return false;
}
} // namespace

class TestModuleHandOff : public QObject
{
    Q_OBJECT
private:
    // Both folders are removed with their contents when the test object is destroyed. They are
    // separate so that the home folder and the runtime folder can be told apart.
    QTemporaryDir m_home;
    QTemporaryDir m_handOff;
    // Empty until initTestCase has run, so environment() must not be used before that.
    QString m_root;

    // Starts from the caller's environment, so search paths and the like still reach the child,
    // and then overrides what would lead it to the user's own settings.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RAVO_ROOT"), m_root);
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_handOff.path());
        env.insert(QStringLiteral("ODBCINI"), m_home.filePath(QStringLiteral("odbc.ini")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The tests follow the module by its stderr, so the info messages of these two categories
        // are switched on here, replacing rules inherited from the caller.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ravo.login.info=true\nravo.sordesk.info=true"));
        return env;
    }

    // Starts the module and waits until it has read its arguments and tried the login.
    bool start(QProcess &process, const QString &userId, const QString &argument2)
    {
        process.setProcessEnvironment(environment());
        process.setProgram(QStringLiteral(RAVO_SORDESKX));
        // QProcess puts the program itself in front, so argument2 arrives as argv[2], the place
        // where the in-process cases also put the password.
        process.setArguments({userId, argument2, QStringLiteral("x"), QStringLiteral("T"),
                              QStringLiteral("x"), QStringLiteral("v100.07.07")});
        process.start();
        // Returns as soon as the process runs, or after ten seconds without success. How far the
        // login got is learned from waitForStderr.
        return process.waitForStarted(10000);
    }

    // Gathers stderr until the text appears, the process ends or 30 seconds pass. It returns all
    // it has read in each case, so the caller must check for the text itself and can also check
    // that other messages are absent.
    static QByteArray waitForStderr(QProcess &process, const QByteArray &text)
    {
        QByteArray seen;
        QElapsedTimer timer;
        timer.start();
        while (!seen.contains(text) && timer.elapsed() < 30000) {
            // The wait watches the current read channel, which is standard output unless changed.
            // Text on stderr alone does not end it, so the short slice limits the delay before the
            // next look to about 200 ms.
            process.waitForReadyRead(200);
            seen += process.readAllStandardError();
            if (process.state() != QProcess::Running) {
                // Output may have come in between the read above and the end of the process, and a
                // last read keeps it.
                seen += process.readAllStandardError();
                break;
            }
        }
        return seen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = test::useScratchRoot();
        // These calls change the test's own process, so that code called directly sees the same
        // folders as the child gets from environment().
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        // The private runtime folder, where the portal puts its one-time files.
        qputenv("XDG_RUNTIME_DIR", m_handOff.path().toLocal8Bit());
    }

    void handOffContentKeepsNoPasswordInClear()
    {
        // Content written by handOffContent must come back unchanged. Content without its opening
        // mark is taken as a typed password, of which the first line counts and the \r\n is cut
        // off.
        const QByteArray content = ModuleArguments::handOffContent(kRight);
        QVERIFY(!content.contains(kRight.toUtf8()));
        QCOMPARE(ModuleArguments::passwordFromHandOff(content), kRight);
        QCOMPARE(ModuleArguments::passwordFromHandOff(QByteArrayLiteral("typed by hand\r\nsecond line")),
                 QStringLiteral("typed by hand"));
        // Once the mark is there, a rest that cannot be decoded gives an empty password; the text
        // is not used as a typed one.
        QCOMPARE(ModuleArguments::passwordFromHandOff(QByteArrayLiteral("ravo-handoff-1:broken")), QString());
    }

    void plainPasswordIsScrubbedFromTheArguments()
    {
        Argv args({QStringLiteral("sordeskx"), QStringLiteral("f0000001"), kRight, QStringLiteral("x"),
                   QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("v100.07.07")});
        const ModuleArguments taken = ModuleArguments::take(args.argc(), args.argv());
        QCOMPARE(taken.userId, QStringLiteral("f0000001"));
        QCOMPARE(taken.password, kRight);
        QCOMPARE(taken.portalVersion, QStringLiteral("v100.07.07"));
        QVERIFY(!taken.passwordFromFile);
        // strstr stops at the first zero byte and so sees just the start of the argument; the next
        // check covers the remaining bytes.
        QVERIFY(std::strstr(args.argv()[2], "Rt5") == nullptr);
        // The eight characters of kRight become one * and seven zero bytes, in place and without
        // changing the length. The size 8 is given because the constructor would otherwise stop at
        // the first zero.
        QCOMPARE(args.storage[2], QByteArray("*\0\0\0\0\0\0\0", 8));
        QCOMPARE(QByteArray(args.argv()[1]), QByteArray("f0000001"));
    }

    void oneTimeFile_data()
    {
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("expected");
        // An empty expected value also means refusal: oneTimeFile derives from it whether the file
        // must remain and whether a problem must be reported.
        QTest::newRow("owner only: read and deleted") << int(QFile::ReadOwner | QFile::WriteOwner) << kRight;
        QTest::newRow("readable by others: refused and left alone")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther) << QString();
        QTest::newRow("read-only: refused and left alone") << int(QFile::ReadOwner) << QString();
    }
    void oneTimeFile()
    {
        QFETCH(int, permissions);
        QFETCH(QString, expected);
        const QString argument = ModuleArguments::writeHandOffFile(kRight, m_handOff.path());
        QVERIFY(argument.startsWith(QLatin1Char('@')));
        const QString path = argument.mid(1);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // The permissions given by writeHandOffFile are checked here, before the row's own
        // permissions replace them.
        QVERIFY(QFile::permissions(path) & QFile::ReadOwner);
        QCOMPARE(int(QFile::permissions(path) & others), 0);
        QVERIFY(QFile::setPermissions(path, QFile::Permissions(permissions)));
        Argv args({QStringLiteral("billdeskx"), QStringLiteral("f0000001"), argument});
        const ModuleArguments taken = ModuleArguments::take(args.argc(), args.argv());
        QCOMPARE(taken.password, expected);
        // True for refused files too, as it tells which form the argument had and not whether
        // reading worked.
        QVERIFY(taken.passwordFromFile);
        // An accepted file is gone after one use, while a refused one is still there.
        QCOMPARE(QFile::exists(path), expected.isEmpty());
        QCOMPARE(taken.handOffProblem.isEmpty(), !expected.isEmpty());
        // Clears away a refused file; after an accepted one there is nothing left to remove and
        // the result does not matter.
        QFile::remove(path);
    }

    // Only the portal's own kind of file in the private runtime folder is ever read or deleted.
    void otherFilesAreNeitherReadNorDeleted_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("a file of the user elsewhere") << "elsewhere";
        QTest::newRow("another name in the runtime folder") << "name";
        QTest::newRow("a second link to a file") << "hardlink";
    }
    void otherFilesAreNeitherReadNorDeleted()
    {
        QFETCH(QString, where);
        QTemporaryDir elsewhere;
        QString path;
        if (where == QLatin1String("elsewhere")) {
            // The file comes from the regular writer, so its folder is what sets it apart from an
            // accepted one.
            path = ModuleArguments::writeHandOffFile(kRight, elsewhere.path()).mid(1);
        } else if (where == QLatin1String("name")) {
            path = m_handOff.filePath(QStringLiteral("thesis.txt"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("years of work");
            f.close();
            // Owner read and write is what oneTimeFile shows to be accepted, so the permissions
            // cannot be the reason for the refusal.
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        } else {
            const QString precious = elsewhere.filePath(QStringLiteral("precious"));
            QFile f(precious);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("years of work");
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
            path = m_handOff.filePath(QStringLiteral("ravo-login-AbCd1234"));
            // A hard link shares content and permissions with precious but raises its link count
            // to two. Both temporary folders must be on one file system, or link() fails and the
            // case with it.
            QCOMPARE(::link(QFile::encodeName(precious).constData(), QFile::encodeName(path).constData()), 0);
        }
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        Argv args({QStringLiteral("sordeskx"), QStringLiteral("f0000001"), QLatin1Char('@') + path});
        const ModuleArguments taken = ModuleArguments::take(args.argc(), args.argv());
        QCOMPARE(taken.password, QString());
        QVERIFY(!taken.handOffProblem.isEmpty());
        // Opening by name again proves that the file still exists under this path; the comparison
        // then proves that its content is the same.
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        QFile::remove(path);
    }

    void doubleAtStandsForAPasswordBeginningWithAt()
    {
        // The first @ is dropped and the rest is the password itself, so @@ab12 gives @ab12 and no
        // file is looked for. The argument is wiped like a plain one.
        Argv args({QStringLiteral("sordeskx"), QStringLiteral("f0000001"), QStringLiteral("@@ab12")});
        const ModuleArguments taken = ModuleArguments::take(args.argc(), args.argv());
        QCOMPARE(taken.password, QStringLiteral("@ab12"));
        QVERIFY(!taken.passwordFromFile);
        QVERIFY(std::strstr(args.argv()[2], "ab12") == nullptr);
    }

    void linkIsNeitherFollowedNorDeleted()
    {
        const QString target = m_handOff.filePath(QStringLiteral("precious"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        const QString link = m_handOff.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(target, link));
        Argv args({QStringLiteral("sordeskx"), QStringLiteral("f0000001"), QLatin1Char('@') + link});
        QCOMPARE(ModuleArguments::take(args.argc(), args.argv()).password, QString());
        QVERIFY(QFile::exists(target));
        // Checks the link itself, since QFile::exists would follow it and tell about the target.
        QVERIFY(QFileInfo(link).isSymLink());
    }

    void moduleKeepsThePasswordOffItsCommandLine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("fromFile");
        for (const QString &engine : test::engines()) {
            QTest::addRow("%s: plain", qPrintable(engine)) << engine << false;
            QTest::addRow("%s: one-time file", qPrintable(engine)) << engine << true;
        }
    }
    void moduleKeepsThePasswordOffItsCommandLine()
    {
        QFETCH(QString, engine);
        QFETCH(bool, fromFile);
        test::CredentialPlatform platform(engine, QStringLiteral("module"));
        const QString userId = platform.uniqueUserId(QLatin1Char('f'));
        platform.addUser({userId, kRight, QString(), QStringLiteral("Db5ecret9"), {}, QStringLiteral("Y")});
        // A server that lets everyone in would accept kWrong too, and the second half of this test
        // could not be judged.
        RAVO_REQUIRE(platform.serverChecksPasswords(userId), "the PostgreSQL test server trusts every login (start it with scripts/pg-test-server.sh)");

        // In file mode a call writes a file, so each start calls this once and keeps the result to
        // look for that same path afterwards.
        auto argument = [&](const QString &password) {
            return fromFile ? ModuleArguments::writeHandOffFile(password, m_handOff.path()) : password;
        };

        // The right password: the module connects and goes on to its start-up checks, which this
        // bare platform (no project rows) refuses after the login.
        {
            QProcess module;
            const QString arg = argument(kRight);
            QVERIFY(start(module, userId, arg));
            const QByteArray err = waitForStderr(module, "start-up refused:");
            QVERIFY2(err.contains("start-up refused:"), err.constData());
            QVERIFY2(!err.contains("central database login failed"), err.constData());
            QVERIFY2(!err.contains(QStringLiteral("連接資料庫(DBS0)失敗").toUtf8()), err.constData());
            if (fromFile)
                QVERIFY(!QFile::exists(arg.mid(1)));
            // The module is ended by force and then waited for, so that the QProcess is not
            // destroyed while its process still runs.
            module.kill();
            module.waitForFinished(10000);
        }

        // A wrong one: the module waits in its message, and its command line shows no password.
        {
            QProcess module;
            const QString arg = argument(kWrong);
            QVERIFY(start(module, userId, arg));
            const QByteArray err = waitForStderr(module, "central database login failed");
            QVERIFY2(err.contains("login values taken from the command line"), err.constData());
            // The process must still be alive here, because /proc gives no command line for one
            // that has ended.
            QVERIFY2(module.state() == QProcess::Running, err.constData());
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(module.processId()));
            QVERIFY(cmdline.open(QIODevice::ReadOnly));
            const QByteArray line = cmdline.readAll();
            // Finding the user id shows that the real arguments were read, without which the
            // missing password would prove nothing. The arguments are separated by zero bytes,
            // which do not stop QByteArray::contains.
            QVERIFY(line.contains(userId.toUtf8()));
            QVERIFY2(!line.contains(kWrong.toUtf8()), line.constData());
            QVERIFY(!err.contains(kWrong.toUtf8()));
            if (fromFile)
                QVERIFY(!QFile::exists(arg.mid(1)));
            module.kill();
            module.waitForFinished(10000);
        }

        QString where;
        // Runs after both starts, so it covers whatever either of them left in the three folders.
        // On failure the message is the name of the file found.
        for (const QString &password : {kRight, kWrong})
            QVERIFY2(!anyFileContains({m_root, m_home.path(), m_handOff.path()}, password.toUtf8(), &where),
                     qPrintable(where));
    }
};

// A core application is enough here, as windows are opened by the child process alone.
QTEST_GUILESS_MAIN(TestModuleHandOff)
#include "tst_modulehandoff.moc"
