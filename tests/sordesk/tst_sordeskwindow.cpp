// The supplier platform's main window: the menu exactly as captioned with the windows not built yet
// disabled, the start-up when it is shown, the real-time-information layout, the chooser, the idle
// notice's "繼續", the notice window and the check-out when it closes.

#include "SordeskFixture.h"

#include "foundation/credentials/ModuleArguments.h"
#include "foundation/dialogs/HelpText.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/dialogs/OptionChooser.h"
#include "foundation/sessionlog/RunControl.h"
#include "sordesk/SordeskMainWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

using namespace ravo;
using namespace ravo::sordesk;
using test::SordeskFixture;
using Target = SordeskMenu::Target;

namespace {

// The table of the one data-driven test: a single "engine" column, whose rows come from the shared
// helper so that the test runs once per database engine listed there.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// Built from the fixture's own constants, so the user and portal version handed to the window are
// the ones the fixture knows. Each test constructs its window from a fresh copy.
ModuleArguments supplierArguments()
{
    ModuleArguments a;
    a.userId = SordeskFixture::User;
    a.password = QStringLiteral("not used by the test logins");
    a.portalVersion = SordeskFixture::PortalVersion;
    return a;
}

// A work window that closes itself once shown and remembers how it was shown.
class FakeWorkWindow : public QDialog
{
public:
    // Values copied while the window is showing, so a test can check them after the window has
    // closed itself.
    struct Opening
    {
        QString caption;
        bool modal = false;
    };
    // Static because the windows are created by a factory inside the main window and the tests
    // never hold a pointer to them. It is emptied in cleanup(), so the counts in each test start
    // from zero.
    static inline QList<Opening> openings;
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        openings << Opening{windowTitle(), isModal()};
        // Closing is left to the event loop: accept() runs only after the show has finished, when
        // a modal loop is already running and can be ended. Without it, a click that opens this
        // window modally would never return to the test.
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

// Every call of the returned factory makes a new window owned by the parent passed in. Registering
// it for a target makes the menu treat that target as built.
SordeskMainWindow::WindowFactory fake()
{
    return [](QWidget *parent) -> QDialog * { return new FakeWorkWindow(parent); };
}

// Runs `action` on the first visible window of type T as soon as it is shown (inside its modal loop).
template <typename T> void whenShown(const std::function<void(T *)> &action)
{
    // On the heap because it has to outlive this call. Arm it before the click that opens the
    // window: a modal window holds that click until it is closed, so nothing after the click could
    // reach it.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // The top-level list also holds hidden widgets and windows of other types, so both the
            // cast and the visibility are checked; otherwise the action could run on a window that
            // is not open yet.
            if (auto *window = qobject_cast<T *>(w); window && window->isVisible()) {
                // Stopped before the action, which may close the window or run an event loop of
                // its own; a timer still running could fire the action a second time.
                timer->stop();
                // Deferred deletion, since the lambda running now belongs to a connection of this
                // very timer.
                timer->deleteLater();
                action(window);
                // Only the first match is handled. The list is a snapshot, and the action may have
                // closed windows that are still in it.
                return;
            }
        }
    });
    timer->start();
}

// Keys in the order of SordeskMenu::panels(), not in grid order, so expected lists must follow
// that order. Visibility is asked relative to the window, which leaves out only the buttons hidden
// themselves and gives the same answer whether or not the window is showing.
QList<QChar> visiblePanels(const SordeskMainWindow &window)
{
    QList<QChar> out;
    for (const SordeskMenu::Panel &p : SordeskMenu::panels()) {
        if (window.panelButton(p.key)->isVisibleTo(const_cast<SordeskMainWindow *>(&window)))
            out << p.key;
    }
    return out;
}

// Returns row first, then column, both counted from 0; {-1, -1} means that the button is not in
// the grid at all.
QPair<int, int> gridPosition(const SordeskMainWindow &window, QChar key)
{
    const int index = window.panelGrid()->indexOf(window.panelButton(key));
    if (index < 0)
        return {-1, -1};
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    window.panelGrid()->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return {row, column};
}

} // namespace

class TestSordeskWindow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

private Q_SLOTS:
    // Runs once before all tests. The environment is process-wide, so it is pointed at the
    // temporary directory before any fixture or window exists, which keeps the user's own home and
    // ODBC settings out of the tests.
    void initTestCase()
    {
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
        test::useScratchRoot();
    }
    // Runs after every test and every data row, also after a failed one. Window factories are
    // static and would otherwise carry a fake over into the next test's window.
    void cleanup()
    {
        for (Target t : {Target::PickupPassword, Target::VendorItems, Target::OrderReports})
            SordeskMainWindow::setWindowFactory(t, {});
        FakeWorkWindow::openings.clear();
        HelpWindow::closeCurrent();
    }

    // Qt Test runs the slots in the order declared here. This one comes first and so sees the
    // window factories before cleanup() or chooserOpensOnlyBuiltWindows() empties any of them.
    void menuAsCaptioned();
    void chooserEntriesAsCaptioned();
    // Qt Test finds the data table by the "_data" suffix, so the two names must change together.
    void startsWhenShownAndChecksOutAtExit_data() { engineRows(); }
    void startsWhenShownAndChecksOutAtExit();
    void refusalEndsTheProgram();
    void realTimeLayout();
    void chooserOpensOnlyBuiltWindows();
    void panelSixIsNoActivity();
    void timerPasses();
    void noticeWindow();
};

void TestSordeskWindow::menuAsCaptioned()
{
    // No fixture and no show(): captions, enabled states, grid and timer must all be ready from
    // the constructor alone.
    SordeskMainWindow window(supplierArguments());
    // The spaces at the start or end of some captions are part of the expected button text; only
    // the accessible name is compared trimmed.
    const QList<std::tuple<QChar, QString, bool>> expected{
        {QLatin1Char('1'), QStringLiteral("1.客戶訂單查詢取單確認"), true},
        {QLatin1Char('2'), QStringLiteral("2.客戶訂單相關報表列印"), false},
        {QLatin1Char('3'), QStringLiteral("3.補貨建議表及單據輸入"), true},
        {QLatin1Char('4'), QStringLiteral("4.客戶詢價單回報作業  "), true},
        {QLatin1Char('5'), QStringLiteral("5.公司檔及取單密碼修改"), true},
        {QLatin1Char('6'), QStringLiteral("6.客戶廠商單品資料查詢"), true},
        {QLatin1Char('7'), QStringLiteral(" 7.客戶單品報價輸入"), false},
        {QLatin1Char('8'), QStringLiteral(" 8.市場客戶即時銷售資訊"), true},
        {QLatin1Char('9'), QStringLiteral(" 9.未附發票出貨明細表"), false},
        {QLatin1Char('A'), QStringLiteral("A.聯合採購配送單簽認※"), true},
    };
    // The loop below walks the expected list only, so this is what catches an added panel.
    QCOMPARE(SordeskMenu::panels().size(), expected.size());
    for (const auto &[key, caption, enabled] : expected) {
        QPushButton *b = window.panelButton(key);
        QVERIFY2(b, qPrintable(QString(key)));
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->objectName(), QStringLiteral("panel") + key);
        QCOMPARE(b->accessibleName(), caption.trimmed());
        // Panels without a built window are shown, disabled.
        QVERIFY2(b->isEnabled() == enabled, qPrintable(caption));
    }
    QCOMPARE(window.noticeButton()->text(), QStringLiteral("系統異動通告"));
    QCOMPARE(window.exitButton()->text(), QStringLiteral("離開"));
    QVERIFY(window.noticeButton()->isEnabled());
    QVERIFY(window.exitButton()->isEnabled());
    QCOMPARE(window.versionLabel()->text(), QStringLiteral("v100.06.27"));
    QVERIFY(window.runTimer()->isActive());
    QCOMPARE(window.runTimer()->interval(), 1000);

    // The full layout: 1 to 5 down the left, 6 to A down the right.
    for (const SordeskMenu::Panel &p : SordeskMenu::panels()) {
        // The position follows from the index in the key string: "7" has index 6, giving row 6 % 5
        // = 1 and column 6 / 5 = 1, while "A" has index 9 and lands in row 4, column 1.
        const int i = QStringLiteral("123456789A").indexOf(p.key);
        QCOMPARE(gridPosition(window, p.key), qMakePair(i % 5, i / 5));
    }
}

void TestSordeskWindow::chooserEntriesAsCaptioned()
{
    auto entries = [](char key) { return SordeskMenu::entryCaptions(*SordeskMenu::panel(QLatin1Char(key))); };
    QCOMPARE(entries('3'), (QStringList{QStringLiteral("補貨建議表"), QStringLiteral("補貨建議單維護"),
                                        QStringLiteral("不選擇")}));
    QCOMPARE(entries('4'),
             (QStringList{QStringLiteral("客戶詢價單取單、列印"), QStringLiteral("客戶詢價單彙總表列印"),
                          QStringLiteral("客戶詢價單回報輸入(數量,單位,新價格)"),
                          QStringLiteral("出貨單列印"), QStringLiteral("不選擇")}));
    QCOMPARE(entries('5'), (QStringList{QStringLiteral("公司一般資料修正"), QStringLiteral("取單密碼修改"),
                                        QStringLiteral("公司註冊資料異動申請"), QStringLiteral("不選擇")}));
    QCOMPARE(entries('8'),
             (QStringList{QStringLiteral("28天銷售資料查詢"), QStringLiteral("月份銷售資料查詢"),
                          QStringLiteral("廠商單品-銷售、庫存一覽表"), QStringLiteral("廠商單品銷售排行榜"),
                          QStringLiteral("即時銷售量查詢"), QStringLiteral("不選擇")}));
    for (char key : {'1', '2', '6', '7', '9', 'A'})
        QVERIFY(!SordeskMenu::panel(QLatin1Char(key))->usesChooser());
}

void TestSordeskWindow::startsWhenShownAndChecksOutAtExit()
{
    QFETCH(QString, engine);
    // The fixture comes before the window because start-up, run by show(), already needs its
    // database, clock and prompter.
    SordeskFixture f(engine, QStringLiteral("win"));
    SordeskMainWindow window(supplierArguments());
    QSignalSpy ended(&window, &SordeskMainWindow::programEnded);
    window.show();
    // Checked straight after show() without running the event loop, so start-up has to finish
    // inside show().
    QVERIFY2(window.started(), qPrintable(window.refusal()));
    QVERIFY(!window.refused());
    QCOMPARE(ended.count(), 0);
    QVERIFY(f.prompter.texts.isEmpty());
    QCOMPARE(window.windowTitle(),
             QStringLiteral("[200010] 大同食品股份有限公司           配銷通路平台   (操作人員: u0200010 "
                            "姓名:王小明) (DBS:posdata)"));
    QCOMPARE(window.titleLabel()->text(), QStringLiteral("配銷通路平台"));
    QVERIFY(window.statusLabel()->text().isEmpty());
    QCOMPARE(visiblePanels(window).size(), 10);
    const int logId = SessionContext::current().log_id;
    QVERIFY(logId > 0);

    // Showing again does not start a second run.
    window.hide();
    window.show();
    QCOMPARE(f.value(QStringLiteral("select count(*) from ssulog")).toInt(), 1);

    // Moves the clock past the start time, so the end time compared below can only have been
    // written at check-out.
    f.clock.advanceSecs(42);
    QTest::mouseClick(window.exitButton(), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QVERIFY(!window.runTimer()->isActive());
    const auto row =
        f.setup().records(QStringLiteral("select check_out, end_time from ssulog where id_no = :id"),
                          {{QStringLiteral("id"), logId}});
    QCOMPARE(Db::text(row.front().value(0)), QStringLiteral("Y"));
    QCOMPARE(Db::dateTime(row.front().value(1)), f.clock.pcNow());
}

void TestSordeskWindow::refusalEndsTheProgram()
{
    SordeskFixture f(QStringLiteral("sqlite"), QStringLiteral("refuse"));
    // Set before show(), because that is when the start-up check reads it.
    f.exec(QStringLiteral("update ssproj set stop_run = 'Y' where proj_id = 'sordeskx'"));
    SordeskMainWindow window(supplierArguments());
    QSignalSpy ended(&window, &SordeskMainWindow::programEnded);
    window.show();
    QVERIFY(window.refused());
    QCOMPARE(window.refusal(), QStringLiteral("對不起!本系統暫停使用!"));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("對不起!本系統暫停使用!")});
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.first().first().toInt(), 1);
    // Waits with the event loop running, since the window may close only after show() has
    // returned.
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(!window.runTimer()->isActive());
    // A refused run leaves no row in the log, so there is nothing to check out either.
    QCOMPARE(f.value(QStringLiteral("select count(*) from ssulog")).toInt(), 0);
}

void TestSordeskWindow::realTimeLayout()
{
    SordeskFixture f(QStringLiteral("sqlite"), QStringLiteral("layout"));
    // Written before the window is created and shown, so that start-up finds the switch and takes
    // the real-time layout.
    SordeskFixture::writeSwitchFile(QStringLiteral("1"));
    SordeskMainWindow window(supplierArguments());
    window.show();
    QVERIFY2(window.started(), qPrintable(window.refusal()));
    QVERIFY(window.realTimeLayout());
    QCOMPARE(visiblePanels(window),
             (QList<QChar>{QLatin1Char('3'), QLatin1Char('8'), QLatin1Char('9'), QLatin1Char('A')}));
    QVERIFY(window.noticeButton()->isVisible());
    QVERIFY(window.exitButton()->isVisible());
    // 3 in 1's place, 8 beside it, 9 below 3; A stays where it was.
    QCOMPARE(gridPosition(window, QLatin1Char('3')), qMakePair(0, 0));
    QCOMPARE(gridPosition(window, QLatin1Char('8')), qMakePair(0, 1));
    QCOMPARE(gridPosition(window, QLatin1Char('9')), qMakePair(1, 0));
    QCOMPARE(gridPosition(window, QLatin1Char('A')), qMakePair(4, 1));

    QLabel *title = window.titleLabel();
    QCOMPARE(title->text(), QStringLiteral("通路即時資訊"));
    // Style colours reach the palette only when the widget is polished; reading it earlier could
    // give the defaults.
    title->ensurePolished();
    QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    QCOMPARE(title->palette().color(QPalette::Window), QColor(Qt::blue));
    QVERIFY(window.windowTitle().contains(QStringLiteral("           通路即時資訊   (操作人員: ")));
    window.close();
}

void TestSordeskWindow::chooserOpensOnlyBuiltWindows()
{
    SordeskFixture f(QStringLiteral("sqlite"), QStringLiteral("chooser"));
    // Of panel 5 only the pick-up passwords are built here.
    SordeskMainWindow::setWindowFactory(Target::CompanyData, {});
    // Factories are set before the window is constructed, since the enabled states are checked
    // right after construction.
    SordeskMainWindow::setWindowFactory(Target::RegistrationChange, {});
    SordeskMainWindow::setWindowFactory(Target::PickupPassword, fake());
    // Panel 4 without its inquiry windows has nothing built.
    SordeskMainWindow::setWindowFactory(Target::InquiryPickup, {});
    SordeskMainWindow::setWindowFactory(Target::InquiryReply, {});
    SordeskMainWindow window(supplierArguments());
    // One built entry is enough to open the panel's chooser.
    QVERIFY(window.panelButton(QLatin1Char('5'))->isEnabled());
    QVERIFY(!window.panelButton(QLatin1Char('4'))->isEnabled());
    window.show();
    QVERIFY(window.started());

    QString chooserTitle;
    QStringList shownEntries;
    QList<bool> enabled;
    // Arms the answer for the next chooser and returns at once. The index is therefore captured by
    // value, while the results go by reference into locals that live until the test ends.
    auto pick = [&](int index) {
        whenShown<OptionChooser>([&, index](OptionChooser *chooser) {
            chooserTitle = chooser->windowTitle();
            shownEntries.clear();
            enabled.clear();
            for (int i = 0; i < chooser->options().size(); ++i) {
                auto *radio = chooser->findChild<QRadioButton *>(QStringLiteral("option%1").arg(i));
                shownEntries << radio->text();
                enabled << radio->isEnabled();
            }
            chooser->chooseIndex(index);
        });
    };

    f.clock.advanceSecs(90);
    pick(1);
    QTest::mouseClick(window.panelButton(QLatin1Char('5')), Qt::LeftButton);
    QCOMPARE(chooserTitle, QStringLiteral("功能項選擇"));
    QCOMPARE(shownEntries, SordeskMenu::entryCaptions(*SordeskMenu::panel(QLatin1Char('5'))));
    // Index 1 is the faked pick-up password window and index 3 is "不選擇", which needs no window;
    // the emptied entries 0 and 2 are listed but disabled.
    QCOMPARE(enabled, (QList<bool>{false, true, false, true}));
    QCOMPARE(FakeWorkWindow::openings.size(), 1);
    // The fake sets no title of its own, so this caption must have come from the main window.
    QCOMPARE(FakeWorkWindow::openings.first().caption, window.windowTitle());
    QVERIFY(FakeWorkWindow::openings.first().modal);
    QCOMPARE(SessionContext::current().last_click_time, f.clock.pcNow());

    // "不選擇" opens nothing.
    pick(3);
    QTest::mouseClick(window.panelButton(QLatin1Char('5')), Qt::LeftButton);
    QCOMPARE(FakeWorkWindow::openings.size(), 1);
    window.close();
}

void TestSordeskWindow::panelSixIsNoActivity()
{
    SordeskFixture f(QStringLiteral("sqlite"), QStringLiteral("six"));
    SordeskMainWindow::setWindowFactory(Target::VendorItems, fake());
    SordeskMainWindow::setWindowFactory(Target::OrderReports, fake());
    SordeskMainWindow window(supplierArguments());
    window.show();
    QVERIFY(window.started());
    const QDateTime started = SessionContext::current().last_click_time;
    // Without this step the old and new click times would be equal, and neither comparison below
    // would prove anything.
    f.clock.advanceSecs(120);
    QTest::mouseClick(window.panelButton(QLatin1Char('6')), Qt::LeftButton);
    QCOMPARE(FakeWorkWindow::openings.size(), 1);
    // Panel 6 opened its window but left the click time at its start-up value; panel 2 below does
    // move it, so the exception is limited to panel 6.
    QCOMPARE(SessionContext::current().last_click_time, started);
    QTest::mouseClick(window.panelButton(QLatin1Char('2')), Qt::LeftButton);
    QCOMPARE(FakeWorkWindow::openings.size(), 2);
    QCOMPARE(SessionContext::current().last_click_time, f.clock.pcNow());
    window.close();
}

void TestSordeskWindow::timerPasses()
{
    SordeskFixture f(QStringLiteral("sqlite"), QStringLiteral("tick"));
    SordeskMainWindow window(supplierArguments());
    window.show();
    QVERIFY(window.started());

    // "繼續" on the idle notice clears the status label; the timer goes on.
    window.statusLabel()->setText(QStringLiteral("上次的訊息"));
    f.noticeAnswer = 0;
    // Exactly the limit, not a second more: the notice is already due when the idle time equals
    // stop_sec. onTimer() is called directly, so the test need not wait for a real tick.
    f.clock.advanceSecs(SessionContext::current().stop_sec);
    window.onTimer();
    QCOMPARE(f.notices, QStringList{QStringLiteral("逾時:本功能已經逾時使用!\r\n即將自動關閉.")});
    QVERIFY(window.statusLabel()->text().isEmpty());
    QVERIFY(window.runTimer()->isActive());

    // A failing stamp shows the driver's message; the timer goes on, so the stamps resume.
    f.exec(QStringLiteral("alter table ssulog rename to ssulog_gone"));
    f.clock.advanceSecs(60);
    f.noticeAnswer = 1;
    window.onTimer();
    QVERIFY(window.runTimer()->isActive());
    QVERIFY(!f.prompter.texts.isEmpty());
    QVERIFY2(f.prompter.texts.last().contains(QStringLiteral("ssulog")), qPrintable(f.prompter.texts.last()));
    // Renamed back before close(), because the check-out writes to this table.
    f.exec(QStringLiteral("alter table ssulog_gone rename to ssulog"));
    window.close();
}

void TestSordeskWindow::noticeWindow()
{
    SordeskFixture f(QStringLiteral("sqlite"), QStringLiteral("notice"));
    // The two columns get different texts, so the comparison further down shows that the notice
    // displays hlp_desc and not hlp_desc2.
    f.exec(QStringLiteral("insert into ssprog (program_id, hlp_desc, hlp_desc2) values ('msg_voe', :a, :b)"),
           {{QStringLiteral("a"), QStringLiteral("12月20日起系統維護")},
            {QStringLiteral("b"), QStringLiteral("操作")}});
    SordeskMainWindow window(supplierArguments());
    window.show();
    QVERIFY(window.started());
    f.clock.advanceSecs(30);
    QTest::mouseClick(window.noticeButton(), Qt::LeftButton);
    HelpWindow *help = HelpWindow::current();
    QVERIFY(help);
    QCOMPARE(help->windowTitle(), QStringLiteral("(msg_voe) 系統異動通告 "));
    QCOMPARE(HelpText::helpFamily(), QStringLiteral("voe"));
    QCOMPARE(help->shownText(), QStringLiteral("12月20日起系統維護"));
    // "操作說明" and "店家自訂規則" are hidden on the notice.
    for (const char *name : {"instructionsButton", "storeRulesButton"}) {
        auto *b = help->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(b, name);
        // Asked relative to the help window, so it tests whether the button itself is hidden
        // rather than whether the window is on screen.
        QVERIFY2(!b->isVisibleTo(help), name);
    }
    QCOMPARE(SessionContext::current().last_click_time, f.clock.pcNow());
    // Leaving the menu takes the notice with it.
    window.close();
    QVERIFY(!HelpWindow::current());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSordeskWindow)
#include "tst_sordeskwindow.moc"
