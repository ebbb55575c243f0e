/*
 * Checks how ModuleLauncher starts programs, using stub programs that record each start, a
 * scripted prompter and a manual clock. Before a test or data row runs, the stubs, hand-off
 * folder, prompts, status texts and settings are cleared, since they are shared by the whole class
 * or process. A test then builds a logged-in launcher, calls launch() on a button found by its
 * caption, and compares the outcome, the state letter, the prompts and the status texts. Started
 * programs run as processes of their own, so the tests poll for their records before reading
 * arguments and working directory.
 */
#include "LaunchFixture.h"

#include "foundation/Clock.h"
#include "foundation/Prompter.h"
#include "foundation/credentials/ModuleArguments.h"
#include "lobby/launch/ModuleLauncher.h"
#include "platform/ConfigFile.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>

using namespace ravo;
using lobby::ModuleLauncher;
using Outcome = ModuleLauncher::Outcome;
using Kind = test::StubPrograms::Kind;

namespace {
const QString kUser = QStringLiteral("u1234567");
const QString kPassword = QStringLiteral("pa55word");
const QString kStarting = QStringLiteral("系統起動.網路安全驗證中...請稍待...");
const QString kChkCtl = QStringLiteral("c:\\chk.ctl");

// An unknown caption ends the whole run through qFatal, so callers can use the reference without a
// null check.
const ModuleLauncher::Button &buttonFor(const QString &caption)
{
    const ModuleLauncher::Button *b = ModuleLauncher::buttonByCaption(caption);
    if (!b)
        qFatal("no launch button %s", qPrintable(caption));
    return *b;
}

// What a module started with `arguments` reads, the way our modules read it.
ModuleArguments takeAsModule(const QStringList &arguments)
{
    // The first entry takes the place of the program name, so the real arguments begin at index 1,
    // as they do in main().
    QByteArrayList storage{QByteArrayLiteral("module")};
    for (const QString &a : arguments)
        storage << a.toLocal8Bit();
    // The pointers are collected only after storage is complete and stay valid because storage is
    // not changed before take() returns. The loop variable must be a reference: data() of a copy
    // would dangle after each pass.
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    // A C argv ends with a null pointer that argc does not count. Two arguments give a storage
    // size of 3 and four entries in argv.
    argv.push_back(nullptr);
    return ModuleArguments::take(int(storage.size()), argv.data());
}
} // namespace

// The launcher is given the addresses of m_prompter and m_clock, and its status handler captures
// this. Launchers are therefore locals of the tests, destroyed before these members.
class TestModuleLauncher : public QObject
{
    Q_OBJECT
private:
    test::StubPrograms m_stubs;
    // Serves both as the launcher's hand-off directory and as XDG_RUNTIME_DIR, so a file written
    // by the launcher lies where ModuleArguments accepts it.
    QTemporaryDir m_handOff;
    ScriptedPrompter m_prompter;
    ManualClock m_clock;
    QStringList m_status;

    // A new launcher for each test starts without a hold from an earlier one. What it gets here
    // passes the refusal checks; tests override single values afterwards.
    std::unique_ptr<ModuleLauncher> makeLauncher()
    {
        auto l = std::make_unique<ModuleLauncher>(&m_prompter, &m_clock);
        l->setUserId(kUser);
        l->setLoginPassword(kPassword);
        // The blanks around the version are deliberate: the expected arguments hold "v100.07.07",
        // so the launcher has to trim it.
        l->setPortalVersion(QStringLiteral(" v100.07.07 "));
        l->setLoggedIn(true);
        l->setHandOffDirectory(m_handOff.path());
        l->setStatusHandler([this](const QString &t) { m_status << t; });
        return l;
    }

    // Gives bare names without the folder, so callers must join them with m_handOff. Hidden files
    // are not listed, as QDir::Files alone leaves them out.
    QStringList handOffFiles() const { return QDir(m_handOff.path()).entryList(QDir::Files); }

private Q_SLOTS:
    // QtTest calls this before each test function and again for each data row, so counts of starts
    // and files belong to one row. The clock is not set back, which is why the tests work with
    // differences.
    void init()
    {
        // The modules take one-time files only from the private runtime folder.
        qputenv("XDG_RUNTIME_DIR", m_handOff.path().toLocal8Bit());
        // reset() comes first, then the three stubs are written anew, because rows remove them or
        // replace them with broken ones. Our own modules lie there without an extension, the other
        // maker's program with ".exe".
        m_stubs.reset();
        m_stubs.write(QStringLiteral("sordeskx"));
        m_stubs.write(QStringLiteral("billdeskx"));
        m_stubs.write(QStringLiteral("masterdeskx.exe"));
        // A one-time file left by a row that failed midway would otherwise break the checks that
        // the folder is empty.
        for (const QString &f : handOffFiles())
            QFile::remove(QDir(m_handOff.path()).filePath(f));
        QFile::remove(WinPath::map(kChkCtl));
        m_prompter.texts.clear();
        m_status.clear();
        // Settings is one object for the process: a password list or module folder set by one row
        // would otherwise decide the next.
        Settings::instance().reset();
    }

    // The tail column holds what follows the first two arguments, the user and the one-time file.
    // An empty chkCtl means that the launch writes no layout file.
    void ownModulesGetTheOneTimeFile_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("stub");
        QTest::addColumn<QString>("chkCtl");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("配銷通路平台: layout 0, arguments 1-6")
            << "配銷通路平台"
            << "sordeskx"
            << "0"
            << QStringList{QStringLiteral("x"), QStringLiteral("T"), QStringLiteral("x"),
                           QStringLiteral("v100.07.07")};
        // The extra "2" makes this the longer command line: 2 leading arguments plus a tail of 5
        // give 7, where the other rows have 2 + 4 = 6.
        QTest::newRow("通路即時資訊: layout 1, arguments 1-7")
            << "通路即時資訊"
            << "sordeskx"
            << "1"
            << QStringList{QStringLiteral("x"), QStringLiteral("T"), QStringLiteral("x"),
                           QStringLiteral("v100.07.07"), QStringLiteral("2")};
        QTest::newRow("應收帳請款作業: no layout file")
            << "應收帳請款作業"
            << "billdeskx"
            << ""
            << QStringList{QStringLiteral("x"), QStringLiteral("T"), QStringLiteral("x"),
                           QStringLiteral("v100.07.07")};
    }
    // Follows one hand-off from both ends: first the launcher's view, then the arguments the stub
    // recorded, and last the module's view by reading the one-time file. Reading consumes the
    // file, so its path and permissions have to be checked before that.
    void ownModulesGetTheOneTimeFile()
    {
        QFETCH(QString, caption);
        QFETCH(QString, stub);
        QFETCH(QString, chkCtl);
        QFETCH(QStringList, tail);
        // A layout file left by an earlier start must not survive a start that writes none.
        QVERIFY(writeOnlyLine(kChkCtl, QStringLiteral("left")));

        auto launcher = makeLauncher();
        QCOMPARE(launcher->launch(buttonFor(caption)), Outcome::Started);
        QCOMPARE(launcher->launchState(), QStringLiteral("S"));
        // The manual clock has not been moved since the launch, so the times can be compared
        // exactly.
        QCOMPARE(launcher->launchTime(), m_clock.pcNow());
        QCOMPARE(m_status, QStringList{kStarting});
        QCOMPARE(readFirstLine(kChkCtl), chkCtl.isEmpty() ? QStringLiteral("left") : chkCtl);

        // The stub records its start from another process, some time after launch() has returned,
        // so the count is polled instead of read once.
        QTRY_COMPARE(m_stubs.starts(stub).size(), 1);
        const test::StubPrograms::Start start = m_stubs.starts(stub).first();
        // Both sides are made canonical because a temporary folder may be reached through a
        // symbolic link and then differ only in spelling.
        QCOMPARE(QDir(start.workingDirectory).canonicalPath(), QDir(m_stubs.programs()).canonicalPath());
        const QStringList args = start.arguments;
        // The size is checked before at() is used; a failing QCOMPARE leaves the function, so the
        // indexes below stay in range.
        QCOMPARE(args.size(), 2 + tail.size());
        QCOMPARE(args.at(0), kUser);
        QCOMPARE(args.mid(2), tail);
        // Command lines can be seen in process listings, so the password may not appear in an
        // argument, not even as part of a longer one.
        for (const QString &a : args)
            QVERIFY2(!a.contains(kPassword), qPrintable(a));

        // A leading "@" marks the second argument as the path of the one-time file instead of the
        // password; mid(1) cuts the mark off to get the path.
        QVERIFY(args.at(1).startsWith(QLatin1Char('@')));
        const QString handOff = args.at(1).mid(1);
        QCOMPARE(QFileInfo(handOff).absolutePath(), QDir(m_handOff.path()).absolutePath());
        // testAnyFlags is true if either bit is set, so read access for the group alone already
        // fails the check.
        QVERIFY2(!QFile(handOff).permissions().testAnyFlags(QFile::ReadGroup | QFile::ReadOther),
                 "the one-time file is readable by others");
        const ModuleArguments read = takeAsModule(args);
        QCOMPARE(read.userId, kUser);
        QCOMPARE(read.password, kPassword);
        QCOMPARE(read.portalVersion, QStringLiteral("v100.07.07"));
        // One read uses the file up: after take() it must be gone from the disk.
        QVERIFY(!QFile::exists(handOff));
    }

    // With a session code set, the fourth argument is "Q"; the own modules above show "T" in that
    // place, where no code was set.
    void otherMakersGetTheirCommandLine()
    {
        auto launcher = makeLauncher();
        launcher->setSessionCode(QStringLiteral("Q"));
        QCOMPARE(launcher->launch(buttonFor(QStringLiteral("基本資料管理"))), Outcome::Started);
        QTRY_COMPARE(m_stubs.starts(QStringLiteral("masterdeskx.exe")).size(), 1);
        // Their interface takes the password itself; it is outside this system.
        QCOMPARE(m_stubs.starts(QStringLiteral("masterdeskx.exe")).first().arguments,
                 (QStringList{kUser, kPassword, QStringLiteral("x"), QStringLiteral("Q"), QStringLiteral("x"),
                              QStringLiteral("v100.07.07")}));
        // init() emptied the hand-off folder and removed the layout file, so finding neither here
        // shows that this launch wrote neither.
        QVERIFY(handOffFiles().isEmpty());
        QVERIFY(!QFile::exists(WinPath::map(kChkCtl)));
    }

    void argumentsAreNeverSplitOrExpanded()
    {
        // A password with blanks and shell characters arrives as one argument: no shell is involved.
        const QString odd = QStringLiteral("a b;$HOME'");
        auto launcher = makeLauncher();
        launcher->setLoginPassword(odd);
        QCOMPARE(launcher->launch(buttonFor(QStringLiteral("基本資料管理"))), Outcome::Started);
        QTRY_COMPARE(m_stubs.starts(QStringLiteral("masterdeskx.exe")).size(), 1);
        // value(1) gives an empty string if the stub recorded fewer arguments, so a short command
        // line fails the comparison instead of asserting.
        QCOMPARE(m_stubs.starts(QStringLiteral("masterdeskx.exe")).first().arguments.value(1), odd);
    }

    // Walks one hold through its limit on the manual clock: at 5 seconds it still stands, at 6 it
    // can be cleared. Ignored clicks must leave no trace, so starts, status texts and prompts are
    // counted at the end.
    void secondClickWithinFiveSecondsIsIgnored()
    {
        auto launcher = makeLauncher();
        const auto &sordesk = buttonFor(QStringLiteral("配銷通路平台"));
        QCOMPARE(launcher->launch(sordesk), Outcome::Started);
        QCOMPARE(launcher->launch(sordesk), Outcome::Ignored);
        // The hold covers every button, not only the one pressed.
        QCOMPARE(launcher->launch(buttonFor(QStringLiteral("基本資料管理"))), Outcome::Ignored);

        m_clock.advanceSecs(5);
        // expire() tells whether it cleared a hold. Exactly 5 seconds is not yet enough, so it
        // returns false and the state stays "S".
        QVERIFY(!launcher->expire());
        QCOMPARE(launcher->launchState(), QStringLiteral("S"));
        QCOMPARE(launcher->launch(sordesk), Outcome::Ignored);

        m_clock.advanceSecs(1);
        QVERIFY(launcher->expire());
        QCOMPARE(launcher->launchState(), QStringLiteral("K"));
        // With the hold already gone there is nothing to clear, so true is reported once per hold.
        QVERIFY(!launcher->expire());
        QCOMPARE(launcher->launch(sordesk), Outcome::Started);

        QTRY_COMPARE(m_stubs.starts(QStringLiteral("sordeskx")).size(), 2);
        // Gives a wrongly started third process time to record itself; without the wait the total
        // could be read too early. allStarts() also covers the other maker's stub, whose click was
        // ignored.
        QTest::qWait(300);
        QCOMPARE(m_stubs.allStarts(), 2);
        QCOMPARE(m_status, (QStringList{kStarting, kStarting}));
        QVERIFY(m_prompter.texts.isEmpty());
    }

    // launch() does not look at the elapsed time itself. Even 60 seconds later the click is
    // ignored until expire() has been called, so whoever owns the launcher must keep calling it.
    void theHoldLastsUntilTheTimerClearsIt()
    {
        auto launcher = makeLauncher();
        const auto &sordesk = buttonFor(QStringLiteral("配銷通路平台"));
        QCOMPARE(launcher->launch(sordesk), Outcome::Started);
        m_clock.advanceSecs(60);
        QCOMPARE(launcher->launch(sordesk), Outcome::Ignored);
        QVERIFY(launcher->expire());
        QCOMPARE(launcher->launch(sordesk), Outcome::Started);
        QTRY_COMPARE(m_stubs.starts(QStringLiteral("sordeskx")).size(), 2);
    }

    // In the defaults column an empty text keeps the shipped list, "must change" is a marker that
    // sets the one-time flag instead of a setting, and other text becomes the comma-separated
    // list.
    void refusalsBlockEveryLaunch_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("defaults"); // empty: the shipped setting
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        const QString mustChange = QStringLiteral("您必須變更密碼後才可開始使用本系統!");
        const int defaultPassword = int(Outcome::DefaultPassword);
        for (const char *p : {"52839406", "7391", "8057"})
            QTest::addRow("shipped default %s", p) << p << "" << true << defaultPassword << mustChange;
        QTest::newRow("the list comes from the settings")
            << "abcd9"
            << "abcd9,1111" << true << defaultPassword << mustChange;
        // kPassword launches in the other tests, so being logged out is the only reason for this
        // refusal.
        QTest::newRow("logged out") << kPassword << QString() << false << int(Outcome::LoggedOut)
                                    << QStringLiteral("請先登入!");
        // A one-time password of a reset (use_temp_yn "Y"), whatever its value.
        QTest::newRow("one-time password") << "Xq7pLm2k"
                                           << "must change" << true << defaultPassword << mustChange;
    }
    // Tries the same refusal on each button in turn. A refused click also starts the hold, so it
    // has to be cleared before the next button; otherwise that one would answer Ignored and show
    // no message.
    void refusalsBlockEveryLaunch()
    {
        QFETCH(QString, password);
        QFETCH(QString, defaults);
        QFETCH(bool, loggedIn);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        // The marker must not reach the settings, where it would be taken as a password list.
        const bool oneTime = defaults == QLatin1String("must change");
        if (!defaults.isEmpty() && !oneTime)
            Settings::instance().set(QStringLiteral("login/default_passwords"), defaults);
        auto launcher = makeLauncher();
        launcher->setLoginPassword(password);
        launcher->setPasswordMustChange(oneTime);
        launcher->setLoggedIn(loggedIn);
        for (const ModuleLauncher::Button &b : ModuleLauncher::buttons()) {
            m_prompter.texts.clear();
            QCOMPARE(int(launcher->launch(b)), outcome);
            QCOMPARE(m_prompter.texts, QStringList{message});
            // 6 seconds is the first whole second past the limit, so expire() has a hold to clear
            // here and must return true.
            m_clock.advanceSecs(6);
            QVERIFY(launcher->expire());
        }
        QVERIFY(handOffFiles().isEmpty());
        // A process started by mistake gets time to record itself before the zero is checked.
        QTest::qWait(200);
        QCOMPARE(m_stubs.allStarts(), 0);
    }

    // "73910" begins with the default "7391" but is not equal to it, so only whole passwords may
    // match. In the second row the configured list takes the place of the shipped one, so "7391"
    // is no longer refused.
    void nonDefaultPasswordsLaunch_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("defaults");
        QTest::newRow("a default with one more digit") << "73910"
                                                       << "";
        QTest::newRow("a shipped default the site removed") << "7391"
                                                            << "52839406";
    }
    // Reading the password back through the one-time file shows that it also reaches the module
    // unchanged.
    void nonDefaultPasswordsLaunch()
    {
        QFETCH(QString, password);
        QFETCH(QString, defaults);
        if (!defaults.isEmpty())
            Settings::instance().set(QStringLiteral("login/default_passwords"), defaults);
        auto launcher = makeLauncher();
        launcher->setLoginPassword(password);
        QCOMPARE(launcher->launch(buttonFor(QStringLiteral("配銷通路平台"))), Outcome::Started);
        QTRY_COMPARE(m_stubs.starts(QStringLiteral("sordeskx")).size(), 1);
        QCOMPARE(takeAsModule(m_stubs.starts(QStringLiteral("sordeskx")).first().arguments).password,
                 password);
    }

    // The message names the program with ".exe" even for our own modules, whose file has no
    // extension. The kind is an int because -1, for no file, has no counterpart in Kind.
    void failedStartTellsAndClears_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("stub");
        QTest::addColumn<int>("kind"); // -1: no file at all
        QTest::addColumn<QString>("message");
        const QString sordesk = QStringLiteral("無法啟動程式: sordeskx.exe");
        QTest::newRow("own module missing") << "配銷通路平台"
                                            << "sordeskx" << -1 << sordesk;
        QTest::newRow("own module not executable") << "配銷通路平台"
                                                   << "sordeskx" << int(Kind::NotExecutable) << sordesk;
        QTest::newRow("own module cannot be run") << "通路即時資訊"
                                                  << "sordeskx" << int(Kind::BrokenInterpreter) << sordesk;
        QTest::newRow("other maker's program missing")
            << "進 出 貨 管理"
            << "tradedeskx.exe" << -1 << "無法啟動程式: tradedeskx.exe";
        QTest::newRow("other maker's program not executable")
            << "基本資料管理"
            << "masterdeskx.exe" << int(Kind::NotExecutable) << "無法啟動程式: masterdeskx.exe";
    }
    // Covers both halves of a failure: the user is told and the state returns to "K" at once, then
    // a working stub is put in place and the same launcher must start it without expire().
    void failedStartTellsAndClears()
    {
        QFETCH(QString, caption);
        QFETCH(QString, stub);
        QFETCH(int, kind);
        QFETCH(QString, message);
        m_stubs.remove(stub);
        if (kind >= 0)
            m_stubs.write(stub, Kind(kind));

        auto launcher = makeLauncher();
        QCOMPARE(launcher->launch(buttonFor(caption)), Outcome::Failed);
        QCOMPARE(m_prompter.texts, QStringList{message});
        QCOMPARE(launcher->launchState(), QStringLiteral("K"));
        // The empty second text wipes the starting message, which would otherwise stay in the
        // status line after the failure.
        QCOMPARE(m_status, (QStringList{kStarting, QString()}));
        // The password must not stay behind for a program that never came to read it.
        QVERIFY2(handOffFiles().isEmpty(), qPrintable(handOffFiles().join(QLatin1Char(' '))));

        // Nothing is held: the next click starts at once, without the timer.
        m_stubs.write(stub);
        QCOMPARE(launcher->launch(buttonFor(caption)), Outcome::Started);
        QTRY_COMPARE(m_stubs.starts(stub).size(), 1);
    }

    // An installed system keeps our programs in /usr/bin beside the portal, not in the program folder.
    void installedModulesAreFoundOutsideTheProgramFolder_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("stub");
        QTest::addColumn<bool>("inProgramFolder");
        QTest::addColumn<QString>("installedIn"); // "setting", "portal" or "" (nowhere else)
        QTest::addColumn<QString>("startedFrom"); // "program folder", "installed" or "" (not started)
        QTest::newRow("program folder first") << "配銷通路平台"
                                              << "sordeskx" << true << "setting"
                                              << "program folder";
        QTest::newRow("folder of the setting") << "應收帳請款作業"
                                               << "billdeskx" << false << "setting"
                                               << "installed";
        QTest::newRow("beside the portal") << "配銷通路平台"
                                           << "sordeskx" << false << "portal"
                                           << "installed";
        QTest::newRow("other makers only in the program folder") << "基本資料管理"
                                                                 << "masterdeskx.exe" << false << "setting"
                                                                 << "";
    }
    // Places one copy in the program folder, elsewhere, or both, and checks which is chosen. Where
    // the name is the same, both copies could satisfy the count of starts, so the path from
    // resolveProgram() decides.
    void installedModulesAreFoundOutsideTheProgramFolder()
    {
        QFETCH(QString, caption);
        QFETCH(QString, stub);
        QFETCH(bool, inProgramFolder);
        QFETCH(QString, installedIn);
        QFETCH(QString, startedFrom);
        QTemporaryDir installed;
        // The test executable's own folder plays the portal's folder, since applicationDirPath()
        // gives the folder of the running program.
        const QString folder =
            installedIn == QLatin1String("portal") ? QCoreApplication::applicationDirPath() : installed.path();
        if (installedIn == QLatin1String("setting"))
            Settings::instance().set(QStringLiteral("paths/module_folder"), folder);
        // The installed copy records into its own file, so the two copies can be told apart.
        const QString installedName = stub.endsWith(QLatin1String(".exe")) ? stub.chopped(4) : stub;
        m_stubs.remove(stub);
        if (inProgramFolder)
            m_stubs.write(stub);
        m_stubs.write(installedName, Kind::Recording, folder);
        // The folder of the test executable is not temporary: a stub left there would be found by
        // later rows. The guard also runs when a failing check or the early return leaves the
        // function.
        const auto cleanUp = qScopeGuard([&] {
            if (installedIn == QLatin1String("portal"))
                QFile::remove(QDir(folder).filePath(installedName));
        });

        auto launcher = makeLauncher();
        const Outcome outcome = launcher->launch(buttonFor(caption));
        // The installed copy is named "masterdeskx", without ".exe", and lies in the configured
        // folder, yet it must not be taken for another maker's program.
        if (startedFrom.isEmpty()) {
            QCOMPARE(outcome, Outcome::Failed);
            QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("無法啟動程式: masterdeskx.exe")});
            return;
        }
        QCOMPARE(outcome, Outcome::Started);
        const QString expected = startedFrom == QLatin1String("installed")
                                     ? QDir(folder).filePath(installedName)
                                     : QDir(ModuleLauncher::programDirectory()).filePath(stub);
        // Only our own modules get this far. "sordeskx.exe" is asked for and resolves to the file
        // "sordeskx", in whichever folder the row expects.
        QCOMPARE(ModuleLauncher::resolveProgram(stub + QStringLiteral(".exe")), expected);
        QTRY_COMPARE(m_stubs.starts(installedName).size(), 1);
        // Wherever the program lies, it works in the program folder, as it always did.
        QCOMPARE(QDir(m_stubs.starts(installedName).first().workingDirectory).canonicalPath(),
                 QDir(m_stubs.programs()).canonicalPath());
    }
};

// Needs no display, but creates the QCoreApplication that applicationDirPath() depends on.
QTEST_GUILESS_MAIN(TestModuleLauncher)
#include "tst_modulelauncher.moc"
