/*
 * Drives a real LaunchPanel through its buttons and checks the signals, messages, status texts and
 * child processes that result. Launches go to shell stubs, messages to a scripted prompter and
 * time to a manual clock, so a test reads the outcome instead of watching a screen. Modal dialogs
 * block the click that opens them, so their answers are armed beforehand with whenModal() or
 * replaced through setPasswordEntry(). The stubs, prompter, clock and database platforms are
 * shared by the tests; init() and cleanup() bring the shared state back between them.
 */
#include "LaunchFixture.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/credentials/PasswordDialog.h"
#include "foundation/dialogs/HelpText.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/dialogs/OptionChooser.h"
#include "foundation/schema/SchemaBuilder.h"
#include "lobby/launch/LaunchPanel.h"
#include "lobby/launch/PasswordConfirmDialog.h"
#include "platform/Settings.h"
#include "tests/credentials/CredentialFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace ravo;
using lobby::LaunchPanel;
using lobby::PasswordConfirmDialog;

namespace {
const QString kPleaseLogIn = QStringLiteral("請先登入!");
const QString kWrongPassword = QStringLiteral("登入密碼錯誤!");
const QString kStarting = QStringLiteral("系統起動.網路安全驗證中...請稍待...");

// Parent of the pending modal watchers; a test's cleanup drops the ones that never saw their window, so
// that they cannot act on a later test's windows with references into a finished test.
QObject &watchers()
{
    static QObject holder;
    return holder;
}

// Acts on the first modal window of type T once it is up (it may come after others in a chain).
template <typename T> void whenModal(std::function<void(T *)> action)
{
    // Polling is needed because the caller is about to block inside the dialog's own event loop,
    // where only events such as this timer still run. Arm it before the click that opens the
    // window.
    auto *timer = new QTimer(&watchers());
    QObject::connect(timer, &QTimer::timeout, &watchers(), [timer, action] {
        // The cast yields null for a window of another type or for none, so the timer simply keeps
        // ticking. That lets watchers for several dialogs of one chain be armed together.
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, because the action may process events and a further
            // tick would then act on the window twice.
            timer->stop();
            // Deferred, since the timer is still inside its own timeout signal here and owns the
            // connection that holds this lambda.
            timer->deleteLater();
            action(w);
        }
    });
    timer->start(20);
}

// Types `entry` into the next confirmation dialog and presses OK, or Cancel when `ok` is false.
// The text is typed in both cases, so a cancelled dialog can hold the right password.
void answerConfirmation(const QString &entry, bool ok = true)
{
    whenModal<PasswordConfirmDialog>([entry, ok](PasswordConfirmDialog *d) {
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("passwordEdit")), entry);
        QTest::mouseClick(
            d->findChild<QPushButton *>(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton")),
            Qt::LeftButton);
    });
}

void click(LaunchPanel &panel, const QString &caption)
{
    QPushButton *b = panel.button(caption);
    // A failed check leaves only this helper, not the calling test; returning here keeps the null
    // button from being clicked.
    QVERIFY2(b, qPrintable(caption));
    QTest::mouseClick(b, Qt::LeftButton);
}
} // namespace

// The members outlive the single test functions, so whatever a test leaves in them has to be
// cleared in init() or cleanup().
class TestLaunchPanel : public QObject
{
    Q_OBJECT
private:
    test::StubPrograms m_stubs;
    QTemporaryDir m_home;
    // Given to each panel's launcher as its hand-off directory; handedToSordesk() later reads the
    // file named on the stub's command line.
    QTemporaryDir m_handOff;
    ScriptedPrompter m_prompter;
    // Moves only when a test advances it, so the hold after a launch never runs out by itself.
    ManualClock m_clock;
    test::SharedPlatforms m_platforms;

    // Returns a shown panel that is already logged in. The password given here is both what the
    // launched modules receive and what the confirmation is compared with, so tests that log in
    // again must enter the same one.
    std::unique_ptr<LaunchPanel> makePanel(const QString &userId = QStringLiteral("u1234567"),
                                           const QString &password = QStringLiteral("pa55word"))
    {
        auto panel = std::make_unique<LaunchPanel>();
        panel->launcher().setUserId(userId);
        panel->launcher().setLoginPassword(password);
        panel->launcher().setPortalVersion(QStringLiteral("v100.07.07"));
        panel->launcher().setHandOffDirectory(m_handOff.path());
        panel->setLoggedIn(true);
        panel->show();
        return panel;
    }

    // The password the last start of sordeskx was handed.
    QString handedToSordesk(int starts)
    {
        // QTRY_COMPARE leaves its function with a bare return, which a function returning QString
        // can't contain, hence the lambda. After a timeout the code below still runs; value() then
        // yields an empty start instead of reading out of range.
        [&] { QTRY_COMPARE(m_stubs.starts(QStringLiteral("sordeskx")).size(), starts); }();
        const QStringList args = m_stubs.starts(QStringLiteral("sordeskx")).value(starts - 1).arguments;
        // The second argument has to be "@" plus a file path: "@/tmp/x" is opened as "/tmp/x".
        // Anything else counts as a password passed openly on the command line.
        if (!args.value(1).startsWith(QLatin1Char('@')))
            return QStringLiteral("<in clear>");
        QFile f(args.value(1).mid(1));
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<no file>");
        return ModuleArguments::passwordFromHandOff(f.readAll());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points ODBC and the home directory into a temporary directory, so the tests neither read
        // nor change the settings of the user running them.
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        Prompter::setCurrent(&m_prompter);
        Clock::setCurrent(&m_clock);
        LoginSetup::installCredentialLogin();
    }
    void init()
    {
        test::forgetLogins();
        // reset() empties the program directory, so the stub has to be written after it, anew for
        // each test.
        m_stubs.reset();
        m_stubs.write(QStringLiteral("sordeskx"));
        // The tests compare the complete list of messages, so one left from an earlier test would
        // make the next fail.
        m_prompter.texts.clear();
        Settings::instance().reset();
    }
    void cleanup()
    {
        // Runs after a failed test too, which is when a watcher is most likely to be left over.
        // Plain deletion is fine here, as no timer is in the middle of its signal.
        qDeleteAll(watchers().findChildren<QTimer *>());
        HelpWindow::closeCurrent();
        HelpText::setHelpFamily(QString());
    }
    void cleanupTestCase()
    {
        // The platforms are let go before the connections are closed beneath them.
        m_platforms.clear();
        Connections::instance().closeAll();
        // The prompter and the clock are members of this object, so the global pointers must not
        // outlive it.
        Prompter::setCurrent(nullptr);
        Clock::setCurrent(nullptr);
    }

    void everyButtonWithItsCaption()
    {
        auto panel = makePanel();
        const QStringList captions{QStringLiteral("配銷通路平台"),      QStringLiteral("通路即時資訊"),
                                   QStringLiteral("應收帳請款作業"),    QStringLiteral("基本資料管理"),
                                   QStringLiteral("進 出 貨 管理"),     QStringLiteral("應收帳款管理"),
                                   QStringLiteral("應付帳款管理"),      QStringLiteral("盤點管理系統"),
                                   QStringLiteral("系統安全管理"),      QStringLiteral("銷  售  分  析"),
                                   QStringLiteral("月結帳作業"),        QStringLiteral("E-mail信箱"),
                                   QStringLiteral("變更密碼/我的帳號"), QStringLiteral("系統異動通告"),
                                   QStringLiteral("企業e化遠景"),       QStringLiteral("公司簡介"),
                                   QStringLiteral("認證碼註冊"),        QStringLiteral("網路寄單之"),
                                   QStringLiteral("版本更新"),          QStringLiteral("&0離開"),
                                   QStringLiteral("暫時登出")};
        // Collects the object names in a set: a name used twice would leave fewer entries than
        // there are captions.
        QSet<QString> names;
        for (const QString &caption : captions) {
            QPushButton *b = panel->button(caption);
            QVERIFY2(b, qPrintable(caption));
            QCOMPARE(b->text(), caption);
            // The ampersand only marks the keyboard shortcut, so "&0離開" has to be announced as
            // "0離開".
            QCOMPARE(b->accessibleName(), QString(caption).remove(QLatin1Char('&')));
            QVERIFY(!b->objectName().isEmpty());
            names << b->objectName();
        }
        QCOMPARE(names.size(), captions.size());
        // Together with the lookups above, this proves that the panel has no push button beyond
        // those in the list.
        QCOMPARE(panel->findChildren<QPushButton *>().size(), captions.size());

        // The mailbox window is not there yet: the button waits for it.
        QPushButton *mailbox = panel->button(QStringLiteral("E-mail信箱"));
        QVERIFY(!mailbox->isEnabled());
        QSignalSpy mailboxSpy(panel.get(), &LaunchPanel::mailboxRequested);
        panel->setMailboxAvailable(true);
        QTest::mouseClick(mailbox, Qt::LeftButton);
        QCOMPARE(mailboxSpy.size(), 1);
    }

    // Each row pairs a caption with the one signal its click may emit, written with SIGNAL() so
    // that it can be compared as text.
    void buttonsThatHandOver_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("企業e化遠景") << "企業e化遠景" << QByteArray(SIGNAL(textFileRequested(QString)));
        QTest::newRow("版本更新") << "版本更新" << QByteArray(SIGNAL(updateRequested()));
        QTest::newRow("&0離開") << "&0離開" << QByteArray(SIGNAL(exitRequested()));
    }
    void buttonsThatHandOver()
    {
        QFETCH(QString, caption);
        QFETCH(QByteArray, signal);
        auto panel = makePanel();
        // The order matters below: textFileRequested has to stay first, because spies[0] is read
        // for its argument.
        const QList<QByteArray> all{SIGNAL(textFileRequested(QString)),
                                    SIGNAL(updateRequested()),
                                    SIGNAL(exitRequested()),
                                    SIGNAL(authCodeRegistrationRequested()),
                                    SIGNAL(companyChangeRequestRequested()),
                                    SIGNAL(mailboxRequested())};
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const QByteArray &s : all)
            spies.push_back(std::make_unique<QSignalSpy>(panel.get(), s.constData()));
        click(*panel, caption);
        // Checks the silent signals as well as the expected one. For "版本更新" the six counts have to
        // be 0, 1, 0, 0, 0, 0.
        for (size_t i = 0; i < all.size(); ++i)
            QCOMPARE(spies[i]->size(), all.at(qsizetype(i)) == signal ? 1 : 0);
        if (signal.contains("textFileRequested"))
            QCOMPARE(spies[0]->first().first().toString(),
                     QStringLiteral("c:\\ravo\\pub\\proj\\企業e化遠景.txt"));
        QVERIFY(m_prompter.texts.isEmpty());
    }

    void companyProfileOpensOnlyAWebSite_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.test/ravo/" << true;
        QTest::newRow("http") << "http://example.test/" << true;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("a program") << "/usr/bin/xterm" << false;
        QTest::newRow("another scheme") << "smb://server/share/run.exe" << false;
        QTest::newRow("no host") << "http:///x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void companyProfileOpensOnlyAWebSite()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        // Set before the panel is built, so the address is in place whenever the panel reads it.
        Settings::instance().set(QStringLiteral("network/web_address"), address);
        auto panel = makePanel();
        QList<QUrl> urls;
        // Takes the place of the real opener, so no browser starts and each address handed over is
        // kept for the comparison.
        panel->setUrlOpener([&](const QUrl &u) {
            urls << u;
            return true;
        });
        click(*panel, QStringLiteral("公司簡介"));
        QCOMPARE(urls, opened ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
    }

    // Covers the hold after a launch: a second click during it starts nothing, and expireLaunch()
    // ends it only once enough time has passed on the clock.
    void launchButtonReportsItsStatus()
    {
        auto panel = makePanel();
        QSignalSpy status(panel.get(), &LaunchPanel::statusTextChanged);
        click(*panel, QStringLiteral("配銷通路平台"));
        click(*panel, QStringLiteral("配銷通路平台"));
        // Two clicks but one status change, so the second click was swallowed before it could
        // report anything.
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), kStarting);
        // The manual clock has not moved yet, so the hold must still stand; six seconds later the
        // same call ends it and clears the status text.
        QVERIFY(!panel->expireLaunch());
        m_clock.advanceSecs(6);
        QVERIFY(panel->expireLaunch());
        QCOMPARE(status.size(), 2);
        QCOMPARE(status.last().first().toString(), QString());
        QCOMPARE(handedToSordesk(1), QStringLiteral("pa55word"));
        // Real time, not the manual clock: a wrongly started second stub needs a moment to write
        // its record before the count of one means anything.
        QTest::qWait(200);
        QCOMPARE(m_stubs.allStarts(), 1);
    }

    // Walks one panel through logging out, a refused launch, a wrong password, a cancelled dialog
    // and finally a successful login. Each step starts from the state the one before it left.
    void temporaryLogOut()
    {
        auto panel = makePanel();
        QPushButton *toggle = panel->button(QStringLiteral("暫時登出"));
        QSignalSpy changes(panel.get(), &LaunchPanel::loggedInChanged);

        // Logging out asks for no password, so no answer is armed here; the same button then
        // serves for logging in.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->text(), QStringLiteral("登入←"));
        QCOMPARE(toggle->accessibleName(), QStringLiteral("登入←"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.last().first().toBool(), false);
        click(*panel, QStringLiteral("配銷通路平台"));
        QCOMPARE(m_prompter.texts, QStringList{kPleaseLogIn});
        // Ends any hold the refused click may have left, so that it can't swallow the launch at
        // the end of the test.
        m_clock.advanceSecs(6);
        panel->expireLaunch();

        m_prompter.texts.clear();
        // One character short of "pa55word", so a comparison of prefixes would be caught. The
        // answer is armed first because the click returns only after the dialog has closed.
        answerConfirmation(QStringLiteral("pa55wor"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(m_prompter.texts, QStringList{kWrongPassword});
        QCOMPARE(toggle->text(), QStringLiteral("登入←"));

        m_prompter.texts.clear();
        // The right password is typed but the dialog is cancelled, which has to count as no
        // attempt: no login and no message.
        answerConfirmation(QStringLiteral("pa55word"), false);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(m_prompter.texts.isEmpty());
        QCOMPARE(toggle->text(), QStringLiteral("登入←"));
        // Still the single change from logging out; neither the wrong password nor the cancelled
        // dialog may announce one.
        QCOMPARE(changes.size(), 1);

        answerConfirmation(QStringLiteral("pa55word"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(m_prompter.texts.isEmpty());
        QCOMPARE(toggle->text(), QStringLiteral("暫時登出"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.last().first().toBool(), true);
        click(*panel, QStringLiteral("配銷通路平台"));
        // Waiting for exactly one start, with the password in it, also shows that the launch
        // refused while logged out is not among the records.
        QCOMPARE(handedToSordesk(1), QStringLiteral("pa55word"));
    }

    void noLoginPasswordLetsNobodyIn()
    {
        // A panel shown before any login: an empty entry must not equal the empty login password.
        auto panel = makePanel(QStringLiteral("u1234567"), QString());
        panel->setLoggedIn(false);
        // An optional holding an empty string means OK was pressed on an empty field; a cancelled
        // dialog would be an optional without a value.
        panel->setPasswordEntry([](QWidget *) { return std::optional<QString>(QString()); });
        panel->toggleLogin();
        QVERIFY(!panel->isLoggedIn());
        QCOMPARE(m_prompter.texts, QStringList{kWrongPassword});
    }

    void confirmationDialog()
    {
        PasswordConfirmDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("登入密碼 確認"));
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->accessibleName(), QStringLiteral("登入密碼："));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("passwordLabel"));
        QCOMPARE(label->text(), QStringLiteral("登入密碼："));
        QCOMPARE(label->buddy(), edit);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("passwordHintLabel"))->text(),
                 QStringLiteral("(登入主畫面之密碼)"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(),
                 QStringLiteral("Cancel"));

        // The blank inside the entry has to come back unchanged. The answer is armed before ask(),
        // which blocks until the dialog is closed.
        answerConfirmation(QStringLiteral("abc 12"));
        QCOMPARE(PasswordConfirmDialog::ask(), std::optional<QString>(QStringLiteral("abc 12")));
        answerConfirmation(QStringLiteral("abc"), false);
        // Cancelling gives an optional without a value even though "abc" was typed, so callers can
        // tell it from an empty entry.
        QCOMPARE(PasswordConfirmDialog::ask(), std::optional<QString>());
    }

    // The match is exact: case, length and trailing blanks count. The last row is the exception to
    // plain equality, since two empty strings are equal and still must not match.
    void confirmationRule_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << "Ab12"
                              << "Ab12" << true;
        QTest::newRow("case differs") << "ab12"
                                      << "Ab12" << false;
        QTest::newRow("prefix only") << "Ab1"
                                     << "Ab12" << false;
        QTest::newRow("trailing blank") << "Ab12 "
                                        << "Ab12" << false;
        QTest::newRow("empty entry") << ""
                                     << "Ab12" << false;
        QTest::newRow("no login password") << ""
                                           << "" << false;
    }
    void confirmationRule()
    {
        QFETCH(QString, entry);
        QFETCH(QString, login);
        QFETCH(bool, matches);
        QCOMPARE(PasswordConfirmDialog::matches(entry, login), matches);
    }

    void passwordGuardedButtons_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("entry"); // "<cancel>": the dialog is cancelled
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        // Two captions with three cases each give six rows. The wrong entry is the right password
        // plus one character, the opposite of the shortened one used for logging in again.
        for (const char *c : {"認證碼註冊", "網路寄單之"}) {
            QTest::addRow("%s: right password", c) << c << "pa55word" << true << "";
            QTest::addRow("%s: wrong password", c) << c << "pa55wordx" << false << "登入密碼錯誤!";
            QTest::addRow("%s: cancelled", c) << c << "<cancel>" << false << "";
        }
    }
    void passwordGuardedButtons()
    {
        QFETCH(QString, caption);
        QFETCH(QString, entry);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        auto panel = makePanel();
        // Replaces the dialog with a fixed answer, so no modal window has to be watched;
        // "<cancel>" becomes an optional without a value.
        panel->setPasswordEntry([entry](QWidget *) {
            return entry == QLatin1String("<cancel>") ? std::optional<QString>()
                                                      : std::optional<QString>(entry);
        });
        // The same signal is expected from both captions, so this one spy serves all rows.
        QSignalSpy spy(panel.get(), &LaunchPanel::authCodeRegistrationRequested);
        click(*panel, caption);
        QCOMPARE(spy.size(), opens ? 1 : 0);
        QCOMPARE(m_prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void accountNeedsALogin()
    {
        auto panel = makePanel();
        panel->setLoggedIn(false);
        bool chooserShown = false;
        // This watcher is expected never to fire. It refers to a local variable, so cleanup() has
        // to delete it before another test shows a chooser.
        whenModal<OptionChooser>([&](OptionChooser *c) {
            chooserShown = true;
            c->reject();
        });
        click(*panel, QStringLiteral("變更密碼/我的帳號"));
        QCOMPARE(m_prompter.texts, QStringList{kPleaseLogIn});
        // Lets the 20 ms watcher tick several times, so a chooser that opened only after the click
        // returned would be noticed too.
        QTest::qWait(100);
        QVERIFY(!chooserShown);
    }

    // Choices are positions in the chooser's list, counted from 0. Position 0, the password
    // change, opens a further dialog and is exercised in the tests below.
    void accountChooser_data()
    {
        QTest::addColumn<int>("choice"); // -1: closed without a choice
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<QString>("message");
        QTest::newRow("change request, right password") << 1 << "pa55word" << true << "";
        QTest::newRow("change request, wrong password") << 1 << "x" << false << "登入密碼錯誤!";
        QTest::newRow("離開") << 2 << "" << false << "";
        QTest::newRow("closed") << -1 << "" << false << "";
    }
    void accountChooser()
    {
        QFETCH(int, choice);
        QFETCH(QString, entry);
        QFETCH(bool, requested);
        QFETCH(QString, message);
        auto panel = makePanel();
        // Counts the password requests, to show that leaving or closing the chooser never asks for
        // one.
        int asked = 0;
        panel->setPasswordEntry([&](QWidget *) {
            ++asked;
            return std::optional<QString>(entry);
        });
        QStringList offered;
        // The references to locals hold because the click below returns only after the chooser is
        // closed. The options are copied first, while the chooser still exists.
        whenModal<OptionChooser>([&](OptionChooser *c) {
            offered = c->options();
            if (choice < 0)
                c->reject();
            else
                c->chooseIndex(choice);
        });
        QSignalSpy spy(panel.get(), &LaunchPanel::companyChangeRequestRequested);
        click(*panel, QStringLiteral("變更密碼/我的帳號"));
        QCOMPARE(offered, (QStringList{QStringLiteral("變更密碼"), QStringLiteral("公司註冊資料異動申請"),
                                       QStringLiteral("離開")}));
        // Only the change request at position 1 asks for the password, and just once, even if the
        // entry turns out wrong.
        QCOMPARE(asked, choice == 1 ? 1 : 0);
        QCOMPARE(spy.size(), requested ? 1 : 0);
        QCOMPARE(m_prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // Runs once for each database engine that addEngineRows() supplies.
    void passwordChangeReachesTheNextLaunch_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void passwordChangeReachesTheNextLaunch()
    {
        QFETCH(QString, engine);
        test::CredentialPlatform &platform = m_platforms.get(engine);
        // The platform is shared by the tests that use the same engine, so a fixed user id could
        // collide with one added earlier.
        const QString userId = platform.uniqueUserId(QLatin1Char('p'));
        platform.addUser({userId,
                          QStringLiteral("pass1"),
                          QString(),
                          QStringLiteral("Db5ecret9"),
                          {},
                          QStringLiteral("Y"),
                          false});
        // Uses the password just stored for the user, so the panel and the database agree before
        // the change.
        auto panel = makePanel(userId, QStringLiteral("pass1"));

        // Goes through the whole chain: chooser, password dialog, three entries, then OK or Close.
        // Both watchers are armed before the click, and each waits for its own window type, so the
        // second can't act on the chooser.
        auto changeTo = [&](const QString &newPassword, bool save) {
            whenModal<OptionChooser>([](OptionChooser *c) { c->chooseIndex(0); });
            whenModal<PasswordDialog>([=](PasswordDialog *d) {
                QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("oldPasswordEdit")),
                                 QStringLiteral("pass1"));
                QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("newPasswordEdit")), newPassword);
                QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("confirmPasswordEdit")),
                                 newPassword);
                QTest::mouseClick(d->findChild<QPushButton *>(save ? QStringLiteral("okButton")
                                                                   : QStringLiteral("closeButton")),
                                  Qt::LeftButton);
                // If the dialog refused the entries it is still open, and without reject() the
                // click that opened it would never return.
                if (d->isVisible())
                    d->reject(); // refused: the messages tell why
            });
            click(*panel, QStringLiteral("變更密碼/我的帳號"));
        };

        // Left without saving: the modules keep getting the old password.
        changeTo(QStringLiteral("new2pw"), false);
        QVERIFY(m_prompter.texts.isEmpty());
        // Closing the dialog after typing a valid new password must leave the launcher untouched.
        QCOMPARE(panel->launcher().loginPassword(), QStringLiteral("pass1"));

        changeTo(QStringLiteral("new2pw"), true);
        QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("密碼修改成功.")});
        // Checked on the same panel without a new login: saving has to update the launcher's copy
        // as well as the database.
        QCOMPARE(panel->launcher().loginPassword(), QStringLiteral("new2pw"));
        click(*panel, QStringLiteral("配銷通路平台"));
        QCOMPARE(handedToSordesk(1), QStringLiteral("new2pw"));
        // The re-login after a temporary log-out takes the new password too.
        m_clock.advanceSecs(6);
        // Without advancing the clock and expiring, the hold from the launch above would still be
        // in force.
        panel->expireLaunch();
        // The panel is logged in, so this call logs out and needs no entry; the next two try to
        // log in, first with the old password and then with the new one.
        panel->toggleLogin();
        panel->setPasswordEntry([](QWidget *) { return std::optional<QString>(QStringLiteral("pass1")); });
        m_prompter.texts.clear();
        panel->toggleLogin();
        QVERIFY(!panel->isLoggedIn());
        panel->setPasswordEntry([](QWidget *) { return std::optional<QString>(QStringLiteral("new2pw")); });
        panel->toggleLogin();
        QVERIFY(panel->isLoggedIn());
    }

    // Follows a user whose launches are blocked until the password is changed, and shows that the
    // change lifts the block on the same panel without a new login.
    void aDefaultPasswordChangedUnblocksLaunching_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void aDefaultPasswordChangedUnblocksLaunching()
    {
        QFETCH(QString, engine);
        test::CredentialPlatform &platform = m_platforms.get(engine);
        const QString userId = platform.uniqueUserId(QLatin1Char('d'));
        platform.addUser({userId,
                          QStringLiteral("52839406"),
                          QStringLiteral("Y"),
                          QStringLiteral("Db5ecret9"),
                          {},
                          QString(),
                          false});
        auto panel = makePanel(userId, QStringLiteral("52839406"));
        // The click must produce only the message; the count at the end of the test relies on no
        // stub having been started here.
        click(*panel, QStringLiteral("配銷通路平台"));
        QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("您必須變更密碼後才可開始使用本系統!")});
        m_prompter.texts.clear();

        // The password change stays open to a blocked user.
        whenModal<OptionChooser>([](OptionChooser *c) { c->chooseIndex(0); });
        whenModal<PasswordDialog>([](PasswordDialog *d) {
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("oldPasswordEdit")),
                             QStringLiteral("52839406"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("newPasswordEdit")),
                             QStringLiteral("mine42"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("confirmPasswordEdit")),
                             QStringLiteral("mine42"));
            // On success the dialog closes itself; the check after it only matters for a refused
            // change, which would otherwise block the test forever.
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
            if (d->isVisible())
                d->reject(); // refused: the messages tell why
        });
        click(*panel, QStringLiteral("變更密碼/我的帳號"));
        QCOMPARE(m_prompter.texts, QStringList{QStringLiteral("密碼修改成功.")});
        // Clears whatever hold the blocked click may have left before the launch is tried again.
        m_clock.advanceSecs(6);
        panel->expireLaunch();
        click(*panel, QStringLiteral("配銷通路平台"));
        // The first recorded start already carries the new password, so the blocked click can't
        // have launched the module with the old one.
        QCOMPARE(handedToSordesk(1), QStringLiteral("mine42"));
    }

    void systemNotices_data()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }
    void systemNotices()
    {
        QFETCH(QString, engine);
        // An empty database for each engine, so the row inserted below is the only notice the
        // button can find.
        const DbUrl url = test::freshDatabase(engine, QStringLiteral("notices"));
        {
            // Lives in its own block so that this handle is gone before the connection is removed
            // at the end; Qt expects a connection to be unused by then.
            const Db db = test::openOrFail(url, Connections::DBS0);
            DbError e;
            // Creates the tables of the central schema first, as the insert below needs ssprog to
            // exist.
            QVERIFY2(schema::SchemaBuilder(db, schema::central()).upgrade(&e), qPrintable(e.detail()));
            // Fills all three texts, so that the hidden buttons checked below can't be explained
            // by missing content.
            QVERIFY(db.run(QStringLiteral("insert into ssprog (program_id, hlp_desc, hlp_desc2, hlp_desc3)"
                                          " values ('msg_vman', :a, :b, :c)"),
                           {{QStringLiteral("a"), QStringLiteral("本週六系統維護")},
                            {QStringLiteral("b"), QStringLiteral("操作")},
                            {QStringLiteral("c"), QStringLiteral("規則")}}));
        }
        auto panel = makePanel();
        click(*panel, QStringLiteral("系統異動通告"));
        // The help window doesn't block the click, so it is fetched afterwards through current()
        // instead of being watched for.
        HelpWindow *help = HelpWindow::current();
        QVERIFY(help);
        QCOMPARE(help->windowTitle(), QStringLiteral("(msg_vman) 系統異動通告 "));
        // The family is the program id without its "msg_" prefix: "msg_vman" gives "vman". It is
        // global state, which cleanup() sets back to empty.
        QCOMPARE(HelpText::helpFamily(), QStringLiteral("vman"));
        QCOMPARE(help->shownText(), QStringLiteral("本週六系統維護"));
        // Only the first text belongs to a notice; the buttons for the other two exist but must
        // stay hidden although both texts are stored.
        QVERIFY(!help->findChild<QPushButton *>(QStringLiteral("instructionsButton"))->isVisible());
        QVERIFY(!help->findChild<QPushButton *>(QStringLiteral("storeRulesButton"))->isVisible());
        // Closed before the connection goes away, so the window isn't left open over a removed
        // database.
        HelpWindow::closeCurrent();
        QSqlDatabase::removeDatabase(Connections::DBS0);
    }
};

// Creates the QApplication the widgets need and runs the slots. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestLaunchPanel)
#include "tst_launchpanel.moc"
