// The claim program's shell: the modules' start-up with its own values (its project row, the company
// connection check, the closing announcement), an old portal ending the start before any company
// connection, the menu as captioned with entries 1 and 2 opening the same claim window, the notice
// window, and every widget of the program's windows named for assistive tools.

#include "tests/sordesk/SordeskFixture.h"

#include "billdesk/BilldeskMainWindow.h"
#include "claims/ClaimPasswordWindow.h"
#include "claims/ClaimSlipWindow.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/dialogs/HelpWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace ravo;
using namespace ravo::billdesk;
using test::SordeskFixture;

namespace {

// Used by the tests that vary only by engine, so that each runs once per engine row. refusals_data
// crosses the engines with its own cases and therefore builds its rows itself.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// Fills the arguments directly, with no command line to parse. The default portal version passes
// the portal check; the "old portal" row passes an earlier one to be turned away.
ModuleArguments supplierArguments(const QString &portalVersion = SordeskFixture::PortalVersion)
{
    ModuleArguments a;
    a.userId = SordeskFixture::User;
    a.password = QStringLiteral("not used by the test logins");
    a.portalVersion = portalVersion;
    return a;
}

// Must run before the window is shown, because the start reads this row. The key is 'billdeskx',
// while the run log files the program as 'billdesk'. The version v.99.09.16 lies inside the span
// v.99.01.01 to v.99.12.31, so an unchanged row lets the start pass.
void addProject(SordeskFixture &f)
{
    f.exec(QStringLiteral("insert into ssproj (proj_id, curr_ver, begin_ver, end_ver, force_update, stop_run)"
                          " values ('billdeskx', 'v.99.09.16', 'v.99.01.01', 'v.99.12.31', 'Y', '')"));
}

// Call this before the click that opens a modal window: the click returns only once that window is
// closed, and the timer ticks inside the window's own event loop. The action therefore has to
// close the window, or the click would not return.
template <typename T> void whenShown(const std::function<void(T *)> &action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<T *>(w); window && window->isVisible()) {
                // Stopped before the action runs, so that events handled during the action can't
                // fire a second tick and run it again. deleteLater is needed because this code
                // runs inside the timer's own signal.
                timer->stop();
                timer->deleteLater();
                action(window);
                return;
            }
        }
    });
    timer->start();
}

// Widgets a user can reach without a name: what an assistive tool would meet unnamed.
QStringList unnamed(QWidget *root)
{
    // Collects one "class objectName" entry per failing widget, so an empty list means that all is
    // named and a failed comparison shows the culprits.
    QStringList out;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // A header is itself an item view by inheritance, so it has to be excluded explicitly.
        const bool reachable = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                               qobject_cast<QComboBox *>(w) || qobject_cast<QGroupBox *>(w) ||
                               (qobject_cast<QAbstractItemView *>(w) && !qobject_cast<QHeaderView *>(w));
        // Parts Qt builds inside its own widgets (a combo box's list, a menu bar's overflow button) are
        // named by them.
        QWidget *p = w->parentWidget();
        // Climbs from the parent up to, but not including, the root. The line edit inside an
        // editable combo box meets the combo box on the way and is skipped; one placed directly on
        // the root makes no step and is checked.
        bool inner = false;
        for (; p && p != root; p = p->parentWidget())
            inner = inner || qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractItemView *>(p) ||
                    qobject_cast<QMenuBar *>(p);
        if (!reachable || inner)
            continue;
        // Both names are required. An accessible name of spaces only counts as missing, since it
        // is trimmed first.
        if (w->accessibleName().trimmed().isEmpty() || w->objectName().isEmpty())
            out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    }
    return out;
}

} // namespace

class TestBilldesk : public QObject
{
    Q_OBJECT
private:
    // Throwaway home folder, deleted together with the test object.
    QTemporaryDir m_home;

private Q_SLOTS:
    // Runs once before the first row, so the ODBC file and the home folder are redirected before
    // any connection is opened.
    void initTestCase()
    {
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }
    // Qt Test calls this after each row, failed ones included, so a notice left open by one row
    // can't be taken for the next row's.
    void cleanup() { HelpWindow::closeCurrent(); }

    void startsWithItsOwnValues_data() { engineRows(); }
    void startsWithItsOwnValues();
    void refusals_data();
    void refusals();
    void menuAsCaptioned_data() { engineRows(); }
    void menuAsCaptioned();
    void everyWidgetIsNamed_data() { engineRows(); }
    void everyWidgetIsNamed();
};

// Checks the captions before show() and again after it, because showing the window is what runs
// the start.
void TestBilldesk::startsWithItsOwnValues()
{
    QFETCH(QString, engine);
    SordeskFixture f(engine, QStringLiteral("billdesk"));
    addProject(f);
    // Set to 'Y' so that the empty value expected in the session further down proves the column
    // was not read, not merely that it was empty.
    f.exec(QStringLiteral("update ssuser set mail_box_yn = 'Y'"));
    // Until it is shown, the window has only its fixed captions: the title does not yet carry a
    // company, an operator or a database.
    BilldeskMainWindow window(supplierArguments());
    QCOMPARE(window.windowTitle(), QStringLiteral("billdeskForm 應收帳請款作業"));
    QCOMPARE(window.titleLabel()->text(), QStringLiteral("應收帳款請款作業"));
    QCOMPARE(window.versionLabel()->text(), QStringLiteral("v.99.09.16"));
    window.show();
    // On failure the refusal text is printed, which tells which check ended the start.
    QVERIFY2(window.started(), qPrintable(window.refusal()));
    // The closing announcement, and nothing else.
    QCOMPARE(f.prompter.texts.size(), 1);
    // Only the ending is compared, so whatever precedes the line break is left open.
    QVERIFY(f.prompter.texts.first().endsWith(
        QStringLiteral("\n您是否已經申請認證了 ? 若尚未申請 , 請盡速向您的客戶申請辦理!")));
    QCOMPARE(window.windowTitle(),
             QStringLiteral("[200010] 大同食品股份有限公司           應收帳請款作業   (操作人員: "
                            "u0200010 姓名:王小明) (DBS:posdata)"));
    const SessionContext &ctx = SessionContext::current();
    QCOMPARE(ctx.system_title, QStringLiteral(" 應收帳請款作業 "));
    QCOMPARE(ctx.mail_box_yn, QString()); // the claim program does not read it
    QVERIFY(Connections::instance().isOpen(Connections::DBS));
    QCOMPARE(Db::text(f.value(QStringLiteral("select prog_id from ssulog where id_no = :i"),
                              {{QStringLiteral("i"), ctx.log_id}})),
             QStringLiteral("billdesk"));
    QCOMPARE(Db::text(f.value(QStringLiteral("select remark from ssulog where id_no = :i"),
                              {{QStringLiteral("i"), ctx.log_id}})),
             QStringLiteral(" 應收帳請款作業  v.99.09.16"));
    // The same user may not run it twice; sordeskx is another program.
    const int logId = ctx.log_id;
    // ctx refers to the live session, so the log number was copied first and the lookup below does
    // not depend on what closing does to the session.
    window.close();
    QCOMPARE(Db::text(f.value(QStringLiteral("select check_out from ssulog where id_no = :i"),
                              {{QStringLiteral("i"), logId}})),
             QStringLiteral("Y"));
}

// Each row gives a change to the data, a portal version, whether the company login works, the
// single message expected and whether the company connection was opened by then.
void TestBilldesk::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("portal");
    QTest::addColumn<bool>("companyLogin");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("companyOpened");
    for (const QString &engine : test::engines()) {
        // The engine is put before the row name to keep names distinct across engines. The
        // messages are Chinese and are read as UTF-8; the other texts are plain ASCII.
        auto row = [&](const char *name, const char *setup, const char *portal, bool companyLogin,
                       const char *message, bool companyOpened) {
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)))
                << engine << QString::fromLatin1(setup) << QString::fromLatin1(portal) << companyLogin
                << QString::fromUtf8(message) << companyOpened;
        };
        // v100.07.06 is just below v100.07.07, the version with which the other rows get past this
        // check.
        row("old portal", "", "v100.07.06", true, "您的主畫面版本過舊! 請先更新主畫面,再進入本作業.", false);
        row("no project row", "delete from ssproj where proj_id = 'billdeskx'", "v100.07.07", true,
            "對不起!專案代碼錯誤!(billdeskx)", false);
        row("suspended", "update ssproj set stop_run = 'Y' where proj_id = 'billdeskx'", "v100.07.07", true,
            "對不起!本系統暫停使用!", false);
        // The program is v.99.09.16, so moving the beginning of the allowed span to v.99.10.01
        // leaves it too old.
        row("too old", "update ssproj set begin_ver = 'v.99.10.01' where proj_id = 'billdeskx'", "v100.07.07",
            true, "對不起! 版本過舊,無法執行! 請立即 【版本更新】!", false);
        row("unknown user", "delete from ssuser", "v100.07.07", true, "對不起!您無法使用本系統.", false);
        row("company connection refused", "", "v100.07.07", false, "連接資料庫(DBS)失敗!", false);
        // "earlier" is a marker and not SQL: refusals() turns it into a logged run on another
        // computer. This is the one refusal that comes after the company connection is open, hence
        // the final true.
        row("running elsewhere", "earlier", "v100.07.07", true,
            "警告! 目前有相同使用者正在執行本系統!\r      其電腦名稱為 pc-other\r      "
            "(相同使用者同時段僅能執行1個相同功能)\r"
            "      (如果您是因為斷訊,則請10分鐘後再進入)\r      請先退出再執行!\r      (請於 09:38:00 後再進入)",
            true);
    }
}

void TestBilldesk::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, setup);
    QFETCH(QString, portal);
    QFETCH(bool, companyLogin);
    QFETCH(QString, message);
    QFETCH(bool, companyOpened);
    SordeskFixture f(engine, QStringLiteral("billdeskno"));
    addProject(f);
    // The project row is already in place here, so the SQL of a case can alter or delete it. An
    // empty setup leaves the data as the fixture made it.
    if (setup == QLatin1String("earlier"))
        f.earlierRun(5, 61, 2, QString(), QStringLiteral("billdesk"));
    else if (!setup.isEmpty())
        f.exec(setup);
    // Replaced before show(), since the connection is attempted during the start. Returning
    // nullopt means there is no login to connect with.
    if (!companyLogin)
        Connections::instance().setLoginHandler(Connections::DBS,
                                                [](const QString &) { return std::nullopt; });
    BilldeskMainWindow window(supplierArguments(portal));
    window.show();
    QVERIFY(window.refused());
    QCOMPARE(window.refusal(), message);
    // The whole list is compared, so a second message after the refusal would fail too.
    QCOMPARE(f.prompter.texts, QStringList{message});
    QCOMPARE(Connections::instance().isOpen(Connections::DBS), companyOpened);
    // A refused start logs no run. The count of 1 in the "earlier" case is the row planted above.
    QCOMPARE(f.value(QStringLiteral("select count(*) from ssulog where prog_id = 'billdesk'")).toInt(),
             setup == QLatin1String("earlier") ? 1 : 0);
}

void TestBilldesk::menuAsCaptioned()
{
    QFETCH(QString, engine);
    SordeskFixture f(engine, QStringLiteral("billdeskmenu"));
    addProject(f);
    BilldeskMainWindow window(supplierArguments());
    window.show();
    QVERIFY(window.started());
    // Captions are compared whole, padding spaces included. The blank panels are enabled as well,
    // so their doing nothing has to be tested by a click further down.
    const QList<std::tuple<QString, QString, bool>> expected{
        {QStringLiteral("panel1"), QStringLiteral("1.請款單輸入             "), true},
        {QStringLiteral("panel2"), QStringLiteral("2.請款單進度查詢         "), true},
        {QStringLiteral("panel3"), QStringLiteral("3.請款單網路批次郵寄     "), true},
        {QStringLiteral("panel5"), QStringLiteral("5.請款密碼修改           "), true},
        {QStringLiteral("panel6"), QStringLiteral("  6.未附發票出貨明細表"), true},
        {QStringLiteral("blankPanel1"), QString(), true},
        {QStringLiteral("blankPanel2"), QString(), true},
        {QStringLiteral("blankPanel3"), QString(), true},
    };
    for (const auto &[name, caption, enabled] : expected) {
        QPushButton *b = window.panelButton(name);
        QVERIFY2(b, qPrintable(name));
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->isEnabled(), enabled);
    }
    QCOMPARE(window.noticeButton()->text(), QStringLiteral("系統異動通告"));
    QCOMPARE(window.exitButton()->text(), QStringLiteral("離開"));

    // Entries 1 and 2 open the same window with the main caption, modally; only 2 in progress-query
    // mode, where there is no add, edit, void, save or cancel.
    struct Seen
    {
        // Filled while the window is open and compared after it has closed. For panel2 the default
        // false already matches the hidden keys, so only `reached` and `progress` show that the
        // values were really read.
        bool progress = false;
        QString caption;
        bool modal = false;
        bool addKey = false, editKey = false, voidKey = false, save = false, cancel = false;
    };
    for (const auto &[name, progress] :
         {std::pair{QStringLiteral("panel1"), false}, std::pair{QStringLiteral("panel2"), true}}) {
        Seen seen;
        bool reached = false;
        // Only collects values: a failing QCOMPARE in here would leave the lambda before reject()
        // and keep the modal window open. Capturing locals by reference works because the click
        // below blocks until the window closes.
        whenShown<claims::ClaimSlipWindow>([&](claims::ClaimSlipWindow *w) {
            seen.progress = w->claimRules().progressQuery();
            seen.caption = w->windowTitle();
            seen.modal = w->isModal();
            seen.addKey = w->keyAction(2)->isVisible();
            seen.editKey = w->keyAction(3)->isVisible();
            seen.voidKey = w->keyAction(4)->isVisible();
            seen.save = w->saveButton()->isVisibleTo(w);
            seen.cancel = w->cancelButton()->isVisibleTo(w);
            reached = true;
            w->reject();
        });
        const QDateTime before = SessionContext::current().last_click_time;
        // Moves the test clock on so that the click's time is later than `before` and not equal to
        // it.
        f.clock.advanceSecs(5);
        QTest::mouseClick(window.panelButton(name), Qt::LeftButton);
        QVERIFY(reached);
        QVERIFY(SessionContext::current().last_click_time > before);
        QCOMPARE(seen.progress, progress);
        QCOMPARE(seen.caption, window.windowTitle());
        QVERIFY(seen.modal);
        // All five are shown for panel1, where progress is false, and hidden for panel2.
        for (bool shown : {seen.addKey, seen.editKey, seen.voidKey, seen.save, seen.cancel})
            QCOMPARE(shown, !progress);
    }
    // An uncaptioned panel does nothing.
    const QDateTime before = SessionContext::current().last_click_time;
    // The clock moves here too, so an unchanged click time means that the click was ignored, not
    // that time stood still.
    f.clock.advanceSecs(5);
    QTest::mouseClick(window.panelButton(QStringLiteral("blankPanel1")), Qt::LeftButton);
    QCOMPARE(SessionContext::current().last_click_time, before);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The notice: the help of "msg_bdk" under its title, without the two extra buttons.
    QTest::mouseClick(window.noticeButton(), Qt::LeftButton);
    // The click returns with the notice still open, so it can be examined here without whenShown.
    HelpWindow *help = HelpWindow::current();
    QVERIFY(help);
    QCOMPARE(help->windowTitle(), QStringLiteral("(msg_bdk) 系統異動通告 "));
    // The button must first be found, so a renamed one fails the test and does not pass as hidden.
    for (const char *hidden : {"instructionsButton", "storeRulesButton"}) {
        auto *b = help->findChild<QPushButton *>(QLatin1String(hidden));
        QVERIFY(b);
        QVERIFY(!b->isVisibleTo(help));
    }
    // Closing the main window has to take the open notice with it.
    window.close();
    QVERIFY(!HelpWindow::current());
}

void TestBilldesk::everyWidgetIsNamed()
{
    QFETCH(QString, engine);
    SordeskFixture f(engine, QStringLiteral("billdesknames"));
    addProject(f);
    BilldeskMainWindow window(supplierArguments());
    window.show();
    QVERIFY(window.started());
    // Checked before the other windows exist: they are created as children of this one, and their
    // widgets would be counted here as well.
    QCOMPARE(unnamed(&window).join(QLatin1Char(',')), QString());
    for (bool progress : {false, true}) {
        // Both modes are walked, because they show different controls. show() returns at once,
        // unlike a modal run, so the widgets can be inspected in line.
        claims::ClaimSlipWindow slip(progress, &window);
        slip.show();
        QCOMPARE(unnamed(&slip).join(QLatin1Char(',')), QString());
        slip.reject();
    }
    claims::ClaimPasswordWindow password(&window);
    password.show();
    QCOMPARE(unnamed(&password).join(QLatin1Char(',')), QString());
    password.reject();
    window.close();
}

// Supplies main() with the QApplication that widgets need. The .moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestBilldesk)
#include "tst_billdesk.moc"
