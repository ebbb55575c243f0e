/*
 * Checks how windows look and what they remember: grid column widths, the columns a proxy model
 * lets through, the colours of read-only fields, window position and message box titles. The width
 * and position cases work in pairs: a first widget is changed, then a second one attached under
 * the same key must come up with the stored value. Both rely on initTestCase(), which Qt Test runs
 * first and which points RAVO_SETTINGS at a scratch folder. The title case works on process-wide
 * state instead and sets it anew for each data row.
 */
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/workwindow/GridColumns.h"
#include "foundation/workwindow/ReadOnlyLook.h"
#include "foundation/workwindow/VisibleColumnsModel.h"
#include "foundation/workwindow/WindowPlacement.h"
#include "foundation/workwindow/WindowState.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ravo;

namespace {

// The parent owns the model, so it goes with its view. The header labels are more than captions
// here: the stored widths are looked up by them.
QStandardItemModel *lineModel(QObject *parent)
{
    auto *m = new QStandardItemModel(0, 3, parent);
    m->setHorizontalHeaderLabels(
        {QStringLiteral("單品條碼"), QStringLiteral("品 名"), QStringLiteral("進價")});
    m->appendRow({new QStandardItem(QStringLiteral("4710000000013")),
                  new QStandardItem(QStringLiteral("土司")), new QStandardItem(QStringLiteral("1234.5"))});
    return m;
}

} // namespace

class TestWindowLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test skip the cases, so none of them runs without
        // the scratch folder.
        QVERIFY(m_dir.isValid());
        // The window state lives beside the site settings file: here, in a scratch folder.
        qputenv("RAVO_SETTINGS", m_dir.filePath(QStringLiteral("site.ini")).toLocal8Bit());
    }

    void columnsFitAndKeepTheUsersWidths()
    {
        QTableView view;
        view.setObjectName(QStringLiteral("linesGrid"));
        view.resize(600, 200);
        view.setModel(lineModel(&view));
        GridColumns::attach(&view, QStringLiteral("t01.linesGrid"), QStringLiteral("品 名"));
        view.show();
        // The width sum below is compared with the viewport, whose width is settled only once the
        // window has been laid out on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QFontMetrics metrics(view.font());
        // The content sets the lower limit: the thirteen digits of the bar code, measured in the
        // view's own font, must fit without being cut.
        QVERIFY(view.columnWidth(0) >= metrics.horizontalAdvance(QStringLiteral("4710000000013")));
        QVERIFY(view.columnWidth(2) >= metrics.horizontalAdvance(QStringLiteral("1234.5")));
        // The name column takes the rest of the width.
        QCOMPARE(view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2), view.viewport()->width());

        // The user drags the bar code column wider: the next grid of the same key opens so.
        view.horizontalHeader()->resizeSection(0, 250);
        // The width has to be in the store right after the resize, while the first view is still
        // open. It is filed under the grid's key and then the header label.
        QCOMPARE(WindowState::columnWidths(QStringLiteral("t01.linesGrid")).value(QStringLiteral("單品條碼")),
                 250);
        QTableView again;
        again.resize(600, 200);
        again.setModel(lineModel(&again));
        // This view is never shown, so the 250 must be applied by attach() itself and not by a
        // later show or layout.
        GridColumns::attach(&again, QStringLiteral("t01.linesGrid"), QStringLiteral("品 名"));
        QCOMPARE(again.columnWidth(0), 250);
        // Another grid keeps its own widths.
        QTableView other;
        other.setModel(lineModel(&other));
        GridColumns::attach(&other, QStringLiteral("t02.linesGrid"));
        // The headers are the same as in the first grid, so only the key t02 keeps the stored 250
        // from being applied here.
        QVERIFY(other.columnWidth(0) < 250);
    }

    void wideResultsShowOnlyTheirColumns()
    {
        // A query reads whole rows; the grid, and a screen reader with it, gets only the shown columns.
        QStandardItemModel source(2, 4);
        source.setHorizontalHeaderLabels({QStringLiteral("bran_comp"), QStringLiteral("slip_id"),
                                          QStringLiteral("slip_no"), QStringLiteral("nde_amt")});
        source.setData(source.index(0, 3), 630.0);
        // Each pair is a source header and the caption to show for it. The source columns 2 and 3
        // become the columns 0 and 1, and the two unlisted ones drop out.
        VisibleColumnsModel visible({{QStringLiteral("slip_no"), QStringLiteral("單據號碼")},
                                     {QStringLiteral("nde_amt"), QStringLiteral("合計")}});
        visible.setSourceModel(&source);
        QCOMPARE(visible.columnCount(), 2);
        QCOMPARE(visible.headerData(0, Qt::Horizontal).toString(), QStringLiteral("單據號碼"));
        QCOMPARE(visible.headerData(1, Qt::Horizontal).toString(), QStringLiteral("合計"));
        QCOMPARE(visible.rowCount(), 2);
        // Index (0, 1) maps to source (0, 3), which holds the number 630.0, and a number is to
        // stand on the right. The mask leaves out a vertical flag that may come with the role.
        QCOMPARE(visible.index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));

        QTableView view;
        view.setModel(&visible);
        QAccessible::setActive(true);
        // Qt's accessible table takes its column count from the model, so columns merely hidden in
        // the view would still count as 4. Taking them out in the proxy gives 2.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(iface && iface->tableInterface());
        QCOMPARE(iface->tableInterface()->columnCount(), 2);
    }

    void readOnlyFieldsLookReadOnly()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        auto *shown = new QLineEdit(&window);
        shown->setReadOnly(true);
        layout->addWidget(edit);
        layout->addWidget(shown);
        ReadOnlyLook::follow(&window);
        const QColor entry = window.palette().color(QPalette::Base);
        const QColor background = window.palette().color(QPalette::Window);
        // If the style used one colour for both roles, the comparisons below would hold without
        // any work by follow(), so the case needs them to differ.
        QVERIFY(entry != background);
        QCOMPARE(shown->palette().color(QPalette::Base), background);
        QCOMPARE(edit->palette().color(QPalette::Base), entry);
        // The look follows the state both ways.
        edit->setReadOnly(true);
        shown->setReadOnly(false);
        // follow() is not called again: setReadOnly() alone must swap the two colours.
        QCOMPARE(edit->palette().color(QPalette::Base), background);
        QCOMPARE(shown->palette().color(QPalette::Base), entry);
    }

    void windowsOpenWholeCentredThenWhereTheyWereLeft()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QString caption = QStringLiteral("[200010] 統香食品股份有限公司          配銷通路平台  "
                                               "(操作人員: u0200010 姓名:王小明) (DBS:posdata)");
        {
            // The inner scope destroys the first window, so the second one can know the place only
            // from what was stored under the key "placed".
            QWidget window;
            window.setWindowTitle(caption);
            auto *layout = new QHBoxLayout(&window);
            layout->addWidget(new QPushButton(QStringLiteral("1.客戶訂單查詢取單確認"), &window));
            WindowPlacement::manage(&window, QStringLiteral("placed"));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
            // The caption is far longer than the button's text, so the layout alone would not make
            // the window this wide.
            QVERIFY(window.width() >= metrics.horizontalAdvance(caption));
            // Halving odd and even sizes in whole pixels can shift a centre slightly, hence the
            // tolerance of 2.
            QVERIFY(qAbs(window.geometry().center().x() - area.center().x()) <= 2);
            QVERIFY(qAbs(window.geometry().center().y() - area.center().y()) <= 2);
            // The new place is well away from the centre, so a window that was merely centred
            // again would fail the last comparison. The window is hidden, not closed, so storing
            // the place cannot depend on a close event.
            window.move(area.left() + 40, area.top() + 30);
            window.hide();
        }
        QWidget again;
        again.setWindowTitle(caption);
        WindowPlacement::manage(&again, QStringLiteral("placed"));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.pos(), QPoint(area.left() + 40, area.top() + 30));
    }

    // The rows fix the order of choice: the caller's title first, then the system title with its
    // outer blanks trimmed, then the program's title.
    void messageBoxesCarryTheProgramsTitle_data()
    {
        QTest::addColumn<QString>("systemTitle");
        QTest::addColumn<QString>("callerTitle");
        QTest::addColumn<QString>("shown");
        QTest::newRow("after the start-up: system_title") << " 配銷通路平台 "
                                                          << ""
                                                          << "配銷通路平台";
        QTest::newRow("before the start-up: the program's title") << ""
                                                                  << ""
                                                                  << "凱泓宇--商流協作共享網";
        QTest::newRow("a caption the caller names") << " 配銷通路平台 "
                                                    << "客戶訂單查詢/取單(含退貨單)"
                                                    << "客戶訂單查詢/取單(含退貨單)";
    }
    void messageBoxesCarryTheProgramsTitle()
    {
        QFETCH(QString, systemTitle);
        QFETCH(QString, callerTitle);
        QFETCH(QString, shown);
        Prompter::setProgramTitle(QStringLiteral("凱泓宇--商流協作共享網"));
        SessionContext::current().system_title = systemTitle;
        QString seen;
        // show() blocks in the message box's own event loop, so the timer is queued beforehand and
        // fires inside that loop. It notes the title and accepts the box; without the accept,
        // show() would not return.
        QTimer::singleShot(0, [&seen] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    seen = box->windowTitle();
                    box->accept();
                }
            }
        });
        WidgetPrompter().show(QStringLiteral("找不到資料"), Prompter::Ok, Prompter::Information, callerTitle);
        QCOMPARE(seen, shown);
        // Both titles are process-wide, so they are emptied again for whatever runs next.
        SessionContext::current().system_title.clear();
        Prompter::setProgramTitle(QString());
    }

private:
    // Lives as long as the test object, so the settings folder outlasts the single cases and is
    // deleted at the end.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
