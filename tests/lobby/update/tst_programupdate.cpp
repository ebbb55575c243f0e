/*
 * Runs the program update end to end against a local FTP server, with shell scripts as packages
 * and throwaway gpg keys to sign them. Setup publishes one good package and several bad ones. The
 * tests then drive the update directly, through its window, and through the portal's choice of
 * route. A script that runs leaves a marker file beside itself, so a test can tell a package that
 * was fetched from one that was executed. The tests share one PdUpdate instance, one scripted
 * prompter and one program directory, so they clear what they are about to check and disconnect
 * when done.
 */
#include "foundation/Prompter.h"
#include "foundation/download/PdUpdate.h"
#include "lobby/update/PortalUpdate.h"
#include "lobby/update/ProgramUpdate.h"
#include "lobby/update/UpdateWindow.h"
#include "platform/ProcessLauncher.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"
#include "tests/common/TestDatabases.h"
#include "tests/download/FtpTestServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ravo;
using namespace ravo::lobby;

namespace {

// A package that records that it ran, beside itself.
QByteArray stub(const char *name)
{
    // The path comes from $0, not from the working directory: stub("sordesk") leaves
    // ran-sordesk.txt in whatever directory the script itself was stored in.
    return QByteArray("#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran-") + name + ".txt\"\n";
}

// Batch mode and loopback pinentry keep gpg from opening a prompt that would hang an unattended
// run. The result is true only for exit code 0 within 60 seconds, and out is filled only then.
bool gpg(const QString &home, const QStringList &args, const QByteArray &input = {},
         QByteArray *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("gpg"), QStringList{QStringLiteral("--homedir"), home, QStringLiteral("--batch"),
                                               QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
                                               QStringLiteral("--passphrase"), QString()} +
                                       args);
    p.write(input);
    // Closing the channel gives gpg an end of input; without it a command that reads standard
    // input would wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

} // namespace

class TestProgramUpdate : public QObject
{
    Q_OBJECT

    test::FtpTestServer m_server;
    // Holds the signing key whose public half is exported to the update's keyring.
    QTemporaryDir m_gnupg;
    QTemporaryDir m_otherKey; // signs with a key the keyring does not hold
    QString m_root;
    ScriptedPrompter m_prompter;

    // Makes a detached signature with the key in the given home. The payload file there is
    // overwritten by each call, and the result stays empty when gpg fails.
    QByteArray sign(const QByteArray &bytes, const QString &home)
    {
        const QString file = QDir(home).filePath(QStringLiteral("payload"));
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        // The bytes must be flushed to disk before gpg, a separate process, reads the file.
        f.close();
        QByteArray sig;
        gpg(home, {QStringLiteral("--detach-sign"), QStringLiteral("-o"), QStringLiteral("-"), file}, {},
            &sig);
        return sig;
    }

    QString local(const QString &name) const
    {
        return QDir(WinPath::map(PdUpdate::ProgramDirectory)).filePath(name);
    }

    // Removes the packages and markers of earlier rows, since an old marker would look like a
    // package that had just run. The keyring lives in the same directory and goes with them, so it
    // is exported again once the directory exists.
    void clearProgramDirectory()
    {
        QDir(WinPath::map(PdUpdate::ProgramDirectory)).removeRecursively();
        QDir().mkpath(WinPath::map(PdUpdate::ProgramDirectory));
        exportKeyring();
    }

    // Exports from m_gnupg only, which is what makes a signature from m_otherKey one by an unknown
    // key. The file is closed when f goes out of scope, so the keyring is complete before an
    // update reads it.
    void exportKeyring()
    {
        QByteArray keyring;
        QVERIFY(gpg(m_gnupg.path(), {QStringLiteral("--export")}, {}, &keyring));
        QFile f(WinPath::mapForWriting(QStringLiteral("c:\\ravo\\pub\\proj\\update-keyring.gpg")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(keyring);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = test::useScratchRoot();
        qputenv("RAVO_SETTINGS", QDir(m_root).filePath(QStringLiteral("no-site.ini")).toLocal8Bit());
        Settings::instance().reset();
        Prompter::setCurrent(&m_prompter);
        RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("gpg")).isEmpty(), "gpg");
        RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("gpgv")).isEmpty(), "gpgv");
        QString whyNot;
        RAVO_REQUIRE(m_server.start(&whyNot), qPrintable(whyNot));
        // Both keys carry the same user id, so only the key itself tells the accepted signer from
        // the unknown one.
        for (QTemporaryDir *home : {&m_gnupg, &m_otherKey})
            QVERIFY(gpg(home->path(),
                        {QStringLiteral("--quick-gen-key"), QStringLiteral("Update <update@example.invalid>"),
                         QStringLiteral("ed25519"), QStringLiteral("sign"), QStringLiteral("never")}));
        Settings &s = Settings::instance();
        s.set(QStringLiteral("network/ftp_user"), m_server.user());
        s.set(QStringLiteral("network/ftp_password"), m_server.password());
        s.set(QStringLiteral("network/ftp_port"), QString::number(m_server.port()));
        s.set(QStringLiteral("network/ftp_default_address"), QStringLiteral("127.0.0.1"));
        // The code that toggleConnection must be given to connect; wrongCodeNeverConnects offers a
        // different one.
        s.set(QStringLiteral("network/update_window_code"), QStringLiteral("735"));
        s.set(QStringLiteral("network/update_keyring"),
              QStringLiteral("c:\\ravo\\pub\\proj\\update-keyring.gpg"));

        const QByteArray sordesk = stub("sordesk");
        m_server.put(QStringLiteral("/usr/proj/zsordeskx.exe"), sordesk);
        m_server.put(QStringLiteral("/usr/proj/zsordeskx.exe.sig"), sign(sordesk, m_gnupg.path()));
        // No signature at all.
        m_server.put(QStringLiteral("/usr/proj/zbilldeskx.exe"), stub("billdesk"));
        // Signed by a key the operator's keyring does not hold.
        m_server.put(QStringLiteral("/usr/proj/zmasterdeskx.exe"), stub("masterdesk"));
        m_server.put(QStringLiteral("/usr/proj/zmasterdeskx.exe.sig"),
                     sign(stub("masterdesk"), m_otherKey.path()));
        // A signature of the whole package beside a package cut short.
        const QByteArray recv = stub("recvdesk") + QByteArray(4000, '#') + "\n";
        // The script is 56 bytes and the padding 4001, so half of the 4057 bytes still holds the
        // whole script followed by part of a comment line. The cut package could therefore run and
        // leave its marker, and the absence of the marker means it was refused rather than broken.
        m_server.put(QStringLiteral("/usr/proj/zrecvdeskx.exe"), recv.left(recv.size() / 2));
        m_server.put(QStringLiteral("/usr/proj/zrecvdeskx.exe.sig"), sign(recv, m_gnupg.path()));
        // Signed, but its contents changed after signing.
        m_server.put(QStringLiteral("/usr/proj/zpaydeskx.exe"), stub("paydesk") + "echo changed\n");
        m_server.put(QStringLiteral("/usr/proj/zpaydeskx.exe.sig"), sign(stub("paydesk"), m_gnupg.path()));
        const QByteArray portal = stub("lobby");
        m_server.put(QStringLiteral("/usr/proj/zlobbyx.exe"), portal);
        m_server.put(QStringLiteral("/usr/proj/zlobbyx.exe.sig"), sign(portal, m_gnupg.path()));
    }

    void cleanupTestCase()
    {
        // The prompter is a member of this object, so the global pointer must not outlive it.
        Prompter::setCurrent(nullptr);
        // gpg starts a background agent for each home; these are stopped so that they do not
        // outlive the temporary directories.
        for (QTemporaryDir *home : {&m_gnupg, &m_otherKey})
            QProcess::execute(QStringLiteral("gpgconf"),
                              {QStringLiteral("--homedir"), home->path(), QStringLiteral("--kill"),
                               QStringLiteral("gpg-agent")});
    }

    // The position in this list is the number that download() and choose() take, and it differs
    // from the number in the caption: position 7 is captioned 15 and has no package, position 15
    // is captioned 16 and is the portal itself.
    void entriesInOrder()
    {
        const auto &e = ProgramUpdate::entries();
        QCOMPARE(e.size(), 16);
        QCOMPARE(e.at(0).caption, QStringLiteral("01. 配 銷 通 路 平 台 系 統"));
        QCOMPARE(e.at(0).package, QStringLiteral("zsordeskx.exe"));
        QCOMPARE(e.at(7).caption, QStringLiteral("15."));
        QVERIFY(e.at(7).package.isEmpty());
        QCOMPARE(e.at(10).package, QStringLiteral("ztradedeskx.exe"));
        QCOMPARE(e.at(15).caption, QStringLiteral("16.主畫面                  "));
        QCOMPARE(e.at(15).package, QStringLiteral("zlobbyx.exe"));
    }

    // Each row names an entry by position, the outcome as an int, and the marker its package would
    // leave. For refused rows the marker is the file that must not appear.
    void download_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("package");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("ranFile");
        using D = ProgramUpdate::Download;
        QTest::newRow("signed package runs") << 0 << "zsordeskx.exe" << int(D::Started) << "ran-sordesk.txt";
        QTest::newRow("missing signature") << 1 << "zbilldeskx.exe" << int(D::Refused) << "ran-billdesk.txt";
        QTest::newRow("signed by an unknown key")
            << 2 << "zmasterdeskx.exe" << int(D::Refused) << "ran-masterdesk.txt";
        QTest::newRow("truncated download") << 3 << "zrecvdeskx.exe" << int(D::Refused) << "ran-recvdesk.txt";
        QTest::newRow("changed after signing")
            << 4 << "zpaydeskx.exe" << int(D::Refused) << "ran-paydesk.txt";
        // Setup puts nothing under this name, so the fetch itself fails before there is anything
        // to verify.
        QTest::newRow("no such package on the server")
            << 10 << "ztradedeskx.exe" << int(D::Refused) << "ran-tradedesk.txt";
        QTest::newRow("entry without a package") << 7 << "" << int(D::Nothing) << "";
        QTest::newRow("portal's own package")
            << 15 << "zlobbyx.exe" << int(D::PortalReplaced) << "ran-lobby.txt";
    }
    void download()
    {
        QFETCH(int, entry);
        QFETCH(QString, package);
        QFETCH(int, outcome);
        QFETCH(QString, ranFile);
        clearProgramDirectory();
        m_prompter.texts.clear();
        ProgramUpdate update(PdUpdate::instance(), m_prompter);
        QStringList started;
        // Records the request and still launches the program, so a row can check both what was
        // asked to start and that it really ran.
        update.setRunner([&started](const QString &program, const QString &dir) {
            started << QFileInfo(program).fileName();
            return runProgram(program, {}, dir);
        });
        bool checkedOut = false;
        update.setCheckOut([&checkedOut] { checkedOut = true; });
        QCOMPARE(update.toggleConnection(QStringLiteral("735")), ProgramUpdate::Connection::Connected);
        const auto result = update.download(entry);
        // Disconnects before the comparisons, because a failed one returns at once and would leave
        // the shared connection open for the next row.
        update.toggleConnection(QStringLiteral("735"));
        QCOMPARE(int(result), outcome);
        const bool runs = outcome == int(ProgramUpdate::Download::Started) ||
                          outcome == int(ProgramUpdate::Download::PortalReplaced);
        // Only replacing the portal's own package calls for a check-out; an ordinary package
        // starts without one.
        QCOMPARE(checkedOut, outcome == int(ProgramUpdate::Download::PortalReplaced));
        if (runs) {
            // The package runs as a separate process, so its marker may appear some time after
            // download() has returned.
            QCOMPARE(started, QStringList{package});
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(local(ranFile)), 10000);
            QVERIFY(m_prompter.texts.isEmpty());
        } else {
            QVERIFY(started.isEmpty());
            // A refusal gives exactly one message, whatever its cause; an entry without a package
            // gives none.
            QCOMPARE(m_prompter.texts, outcome == int(ProgramUpdate::Download::Refused)
                                           ? QStringList{QStringLiteral("對不起! 無最新的版本可更新")}
                                           : QStringList());
            // Nothing of a refused package stays behind, under its name or a temporary one.
            const QStringList left = QDir(WinPath::map(PdUpdate::ProgramDirectory)).entryList(QDir::Files);
            QCOMPARE(left, QStringList{QStringLiteral("update-keyring.gpg")});
            // Gives a package that was started by mistake time to write its marker before the
            // check for its absence.
            QTest::qWait(300);
            if (!ranFile.isEmpty())
                QVERIFY(!QFile::exists(local(ranFile)));
        }
    }

    void wrongCodeNeverConnects()
    {
        ProgramUpdate update(PdUpdate::instance(), m_prompter);
        m_prompter.texts.clear();
        QCOMPARE(update.toggleConnection(QStringLiteral("000")), ProgramUpdate::Connection::WrongCode);
        QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("密碼錯誤!")});
        QVERIFY(!update.isConnected());
    }

    void windowEnablesDownloadOnChoice()
    {
        ProgramUpdate update(PdUpdate::instance(), m_prompter);
        UpdateWindow w(QStringLiteral("凱泓宇--商流協作共享網"), update);
        QVERIFY(!w.entryList()->isEnabled());
        QVERIFY(!w.downloadButton()->isEnabled());
        // The code is held, masked, and never shown.
        QCOMPARE(w.codeField()->echoMode(), QLineEdit::Password);
        // Nothing is typed first: the click alone connects, with the code the window already
        // holds.
        QTest::mouseClick(w.connectButton(), Qt::LeftButton);
        QCOMPARE(w.statusText(), QStringLiteral("連線成功"));
        QVERIFY(w.entryList()->isEnabled());
        QCOMPARE(w.connectButton()->text(), QStringLiteral("斷    線"));
        const auto radios = w.entryList()->findChildren<QRadioButton *>();
        QCOMPARE(radios.size(), 16);
        // An entry without a package still enables the button; the click fetches nothing.
        clearProgramDirectory();
        // Entry 7 is the one without a package. After the click the directory still holds just the
        // keyring, and the button is disabled again.
        w.choose(7);
        QVERIFY(w.downloadButton()->isEnabled());
        QTest::mouseClick(w.downloadButton(), Qt::LeftButton);
        QCOMPARE(QDir(WinPath::map(PdUpdate::ProgramDirectory)).entryList(QDir::Files),
                 QStringList{QStringLiteral("update-keyring.gpg")});
        QVERIFY(!w.downloadButton()->isEnabled());
        // The same button disconnects, which also frees the shared connection for the tests that
        // follow.
        QTest::mouseClick(w.connectButton(), Qt::LeftButton);
        QVERIFY(!update.isConnected());
    }

    void routes_data()
    {
        QTest::addColumn<bool>("specialPc");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("windowOpened");
        QTest::addColumn<QStringList>("asked");
        // This PC is asked nothing, so the answer in the row is not used.
        QTest::newRow("ordinary PC never opens the FTP window")
            << false << int(Prompter::No) << false << QStringList();
        QTest::newRow("special PC choosing the web site")
            << true << int(Prompter::Yes) << false
            << QStringList{QStringLiteral("是否經由網站更新? Yes-網站, No-Unix")};
        QTest::newRow("special PC choosing the server")
            << true << int(Prompter::No) << true
            << QStringList{QStringLiteral("是否經由網站更新? Yes-網站, No-Unix")};
    }
    void routes()
    {
        QFETCH(bool, specialPc);
        QFETCH(int, answer);
        QFETCH(bool, windowOpened);
        QFETCH(QStringList, asked);
        m_prompter.texts.clear();
        // An answer is queued only where a question is expected, so none is left over for a later
        // row.
        if (specialPc)
            m_prompter.answerNext(Prompter::Answer(answer));
        bool opened = false, web = false, closing = false, ended = false;
        clearProgramDirectory();
        // The update window is modal and holds run() until it closes, so the clicks have to come
        // from a timer that fires inside the window's own event loop.
        QTimer watch;
        // On the update server the operator takes the portal's own package.
        connect(&watch, &QTimer::timeout, this, [&opened] {
            auto *w = qobject_cast<UpdateWindow *>(QApplication::activeModalWidget());
            if (!w || opened)
                return;
            // Set before the clicks so that a later timeout does not operate the window a second
            // time.
            opened = true;
            // Connecting comes first because the entry list is disabled until then.
            QTest::mouseClick(w->connectButton(), Qt::LeftButton);
            w->choose(15);
            QTest::mouseClick(w->downloadButton(), Qt::LeftButton);
            // A window still open here would keep run() from returning and hang the test.
            if (w->isVisible())
                w->reject();
        });
        watch.start(50);
        // The hooks only set flags, so the test neither opens a browser nor ends its own process.
        PortalUpdate::Hooks hooks;
        hooks.openWebSite = [&web] { return web = true; };
        hooks.closeSoon = [&closing] { closing = true; };
        hooks.checkOutAndEnd = [&ended] { ended = true; };
        PortalUpdate::run(nullptr, specialPc, hooks);
        watch.stop();
        QCOMPARE(opened, windowOpened);
        // Both routes without the window, the ordinary PC and the special PC answering Yes, open
        // the web site and ask the portal to close soon.
        QCOMPARE(web, !windowOpened);
        QCOMPARE(closing, !windowOpened);
        // The portal's own package ran and the portal is told to check out and end.
        QCOMPARE(ended, windowOpened);
        if (windowOpened)
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(local(QStringLiteral("ran-lobby.txt"))), 10000);
        QVERIFY(!PdUpdate::instance().isConnected());
        // Also shows that the download in the window raised no message, since the question is the
        // only text recorded.
        QCOMPARE(m_prompter.texts, asked);
    }

    // Creates an empty key file first, so that its absence afterwards is the work of the reset.
    void manualResetDeletesTheKeyFile()
    {
        const QString keyFile = WinPath::mapForWriting(QStringLiteral("c:\\pdoxusrs.net2"));
        QFile f(keyFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        m_prompter.texts.clear();
        PortalUpdate::manualReset();
        QVERIFY(!QFile::exists(keyFile));
        QCOMPARE(m_prompter.texts,
                 QStringList{QStringLiteral("設定完畢.請自行將程式解壓縮到c:\\ravo\\pub\\proj\\")});
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestProgramUpdate)
#include "tst_programupdate.moc"
