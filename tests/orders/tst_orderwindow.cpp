// The order window driven as a user drives it: a store's program leaves an order and its notice, the
// supplier finds it, types a wrong and then the right pick-up password, picks it up and prints it to the
// PDF folder; the slip comes back printed and picked up and the PDF shows it.

#include "OrdersFixture.h"
#include "SlipTestHelpers.h"

#include "admin/StoreSim.h"
#include "orders/OrderWindow.h"
#include "slips/SlipPrintWindow.h"
#include "orders/OrderProfiles.h"
#include "platform/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>

using namespace ravo;
using namespace ravo::orders;
using namespace ravo::slips;
using test::OrdersFixture;

namespace {

// Shared by both _data slots, so those tests run once for each row that addEngineRows adds. Qt
// Test wants the column declared before a row is added, and its name and type must match
// QFETCH(QString, engine) in the tests.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// Clicks `button` of the first visible printing window as soon as it is shown.
void onPrintWindow(const std::function<void(SlipPrintWindow *)> &action)
{
    // The action has to be registered before the click that opens the window, because the caller
    // has no chance to act once that click has started.
    test::whenShown<SlipPrintWindow>(action);
}

} // namespace

// Each test builds its own OrdersFixture before its OrderWindow, since the window finds its slips
// and notices in the fixture's data. endToEnd and navigationFollowsTheResult run per engine row;
// the other three run on sqlite alone.
class TestOrderWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endToEnd_data() { engineRows(); }
    void endToEnd();
    void navigationFollowsTheResult_data() { engineRows(); }
    void navigationFollowsTheResult();
    void pendingListFillsTheConditions();
    void keysAndCaptions();
    void gridsShowTheirColumnsWhole();

private:
    // One folder serves all rows of endToEnd, as the test object outlives them; the test therefore
    // empties it at the start of each run.
    QTemporaryDir m_pdfDir;
};

// Runs as one chain in which each stage needs the state the previous one left: notice present,
// slip queried, password refused, lines opened, slip printed. The prompter's texts pile up over
// the whole run, so a size that stays at 1 proves that no further message or question appeared
// after the refused password.
void TestOrderWindow::endToEnd()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("e2e"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    // Removes the folder itself along with its files, which is why mkpath follows. Without the
    // emptying, a second engine row would also find the PDF of the first, and the check for
    // exactly one file would fail.
    QDir(m_pdfDir.path()).removeRecursively();
    QDir().mkpath(m_pdfDir.path());
    f.setPrintLimit(500);
    test::seedItems(f, OrdersFixture::StoreA);

    // The store's program writes an order with its lines and its notice to the supplier.
    const QString slipNo = test::simulateOneSlip(f, QStringLiteral("P"));
    // Everything below looks the slip up by this number, so an empty one ends the test here rather
    // than in a misleading later check.
    QVERIFY(!slipNo.isEmpty());
    QCOMPARE(f.notices_of(QStringLiteral("P"), slipNo), 1);
    // The expected number of lines is read from the database, because the simulated order decides
    // it; the lines grid is compared with it later.
    const int lineCount = f.value(QStringLiteral("select count(*) from epuslip where slip_no = :n"),
                                  {{QStringLiteral("n"), slipNo}})
                              .toInt();
    QVERIFY(lineCount > 0);

    // Built after the order was written: the pending list is expected to hold its row as soon as
    // the window is up, without a click on the pending button.
    OrderWindow window;
    // A title unlike the default one, so that the later comparison with the printing window's
    // title shows that it was taken over from this window.
    window.setWindowTitle(QStringLiteral("[200010] 大同食品          配銷通路平台"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.pendingModel()->rowCount(), 1);
    QCOMPARE(window.pendingModel()->item(0, 0)->text(), OrdersFixture::StoreA);
    QCOMPARE(window.pendingModel()->item(0, 1)->text(), QStringLiteral("訂購單"));

    // Query by store code: Enter in the field runs it.
    QTest::keyClicks(window.storeField(), OrdersFixture::StoreA);
    QTest::keyClick(window.storeField(), Qt::Key_Return);
    QCOMPARE(window.pickupRules().resultCount(), 1);
    QCOMPARE(window.messageBar()->text(), QStringLiteral("計選出: 1 筆 "));
    QCOMPARE(window.headerField(QStringLiteral("slip_no"))->text(), slipNo);
    QCOMPARE(window.headerField(QStringLiteral("bran_comp"))->text(), OrdersFixture::StoreA);
    QCOMPARE(window.mode(), QStringLiteral("Q"));

    // Wrong password: refused, nothing shown, nothing changed.
    QTest::keyClicks(window.passwordField(), QStringLiteral("9999"));
    QTest::mouseClick(window.showLinesButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("取單密碼錯誤!")});
    QCOMPARE(window.linesModel()->rowCount(), 0);
    QCOMPARE(f.notices_of(QStringLiteral("P"), slipNo), 1);
    QCOMPARE(f.header(QStringLiteral("get_date"), OrdersFixture::StoreA, QStringLiteral("P"), slipNo),
             QString());
    // The refusal puts the cursor back in the password field, so the user can retype at once.
    QVERIFY(window.passwordField()->hasFocus());

    // The right one: lines shown, the store's notice gone.
    window.passwordField()->clear();
    // keyClicks adds to what the field already holds, so without the clear above the password
    // would be typed behind the refused 9999.
    QTest::keyClicks(window.passwordField(), OrdersFixture::Password);
    QTest::mouseClick(window.showLinesButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts.size(), 1);
    QCOMPARE(window.linesModel()->rowCount(), lineCount);
    // Opening the lines with the right password is what removes the notice; the same count was
    // still 1 after the wrong password.
    QCOMPARE(f.notices_of(QStringLiteral("P"), slipNo), 0);

    // Pick up and print straight to the (PDF) printer.
    QString printCaption;
    // Both locals are captured by reference and filled while the printing window is up. They are
    // compared straight after the click on the pick-up button, so that click must not return
    // before the printing window has been dealt with.
    bool fixedRange = false;
    onPrintWindow([&](SlipPrintWindow *print) {
        printCaption = print->windowTitle();
        fixedRange = print->storeField()->isReadOnly();
        QTest::mouseClick(print->printButton(), Qt::LeftButton);
    });
    QTest::mouseClick(window.pickUpButton(), Qt::LeftButton);
    QCOMPARE(printCaption, window.windowTitle());
    QVERIFY(fixedRange);
    // Printed, hence picked up: no confirmation asked.
    QCOMPARE(f.prompter.texts.size(), 1);
    QCOMPARE(f.header(QStringLiteral("print_ok"), OrdersFixture::StoreA, QStringLiteral("P"), slipNo),
             QStringLiteral("Y"));
    // Two clocks are involved: the pick-up date must be the server's day, while the pick-up time
    // below must equal the PC clock of the fixture.
    QCOMPARE(f.header(QStringLiteral("get_date"), OrdersFixture::StoreA, QStringLiteral("P"), slipNo),
             OrdersFixture::ServerToday);
    QCOMPARE(f.header(QStringLiteral("get_user"), OrdersFixture::StoreA, QStringLiteral("P"), slipNo),
             QStringLiteral("u0200010"));
    QCOMPARE(Db::dateTime(f.value(QStringLiteral("select get_time from epuslpm where slip_no = :n"),
                                  {{QStringLiteral("n"), slipNo}})),
             f.clock.pcNow());
    // No query is run in between: the open window must show the new header values and drop the
    // pending row by itself after the pick-up.
    QCOMPARE(window.headerField(QStringLiteral("get_date"))->text(), OrdersFixture::ServerToday);
    QCOMPARE(window.headerField(QStringLiteral("print_ok"))->text(), QStringLiteral("Y"));
    QCOMPARE(window.pendingModel()->rowCount(), 0);

    const QStringList pdfs = QDir(m_pdfDir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(pdfs.size(), 1);
    const QString text = test::pdfText(QDir(m_pdfDir.path()).filePath(pdfs.first()));
    QVERIFY2(text.contains(slipNo), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("客戶訂單明細表")));
    // Each line of the slip must appear in the PDF with both its item number and its name, as the
    // database holds them.
    for (const auto &rec :
         f.central().records(QStringLiteral("select item_no, item_nbname from epuslip where slip_no = :n"),
                             {{QStringLiteral("n"), slipNo}})) {
        QVERIFY2(text.contains(Db::text(rec.value(0))), qPrintable(Db::text(rec.value(0))));
        QVERIFY(text.contains(Db::text(rec.value(1))));
    }
    // The optional white space allows for gaps that text extraction may leave between the
    // characters. Together the two patterns ask for page 1 of 1.
    QVERIFY2(QRegularExpression(QStringLiteral("第\\s*1\\s*頁")).match(text).hasMatch(), qPrintable(text));
    QVERIFY(QRegularExpression(QStringLiteral("計\\s*1\\s*頁")).match(text).hasMatch());
    window.close();
}

// Slip i gets i lines, so the row count of the lines grid tells which slip is shown: 1, 2 or 3
// rows for numbers ending in 1, 2 or 3. This catches a header that moves on while the lines stay
// behind.
void TestOrderWindow::navigationFollowsTheResult()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("nav"));
    for (int i = 1; i <= 3; ++i) {
        OrdersFixture::Slip s;
        s.id = i;
        s.no = QStringLiteral("11010100000%1").arg(i);
        // Makes i places and then numbers them from 1; for i = 3 the list becomes 1, 2, 3.
        s.seqs = QList<int>(i, 0);
        for (int n = 0; n < i; ++n)
            s.seqs[n] = n + 1;
        f.slip(s);
    }
    OrderWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The percent sign works as a wildcard: the seven digits before it are common to all three
    // slip numbers, so all three are selected.
    QTest::keyClicks(window.slipNoField(), QStringLiteral("1101010%"));
    QTest::mouseClick(window.queryPanelButton(), Qt::LeftButton);
    QCOMPARE(window.pickupRules().resultCount(), 3);
    // The result opens on its first slip, where the backward keys 6 and 7 have nowhere to go and
    // the forward keys 8 and 9 do.
    QVERIFY(!window.keyAction(6)->isEnabled());
    QVERIFY(!window.keyAction(7)->isEnabled());
    QVERIFY(window.keyAction(8)->isEnabled());
    QVERIFY(window.keyAction(9)->isEnabled());

    QTest::keyClicks(window.passwordField(), OrdersFixture::Password);
    QTest::mouseClick(window.showLinesButton(), Qt::LeftButton);
    QCOMPARE(window.linesModel()->rowCount(), 1);
    window.keyAction(8)->trigger();
    QCOMPARE(window.headerField(QStringLiteral("slip_no"))->text(), QStringLiteral("110101000002"));
    // Once opened, the lines follow the moves without another password entry or click.
    QCOMPARE(window.linesModel()->rowCount(), 2);
    window.keyAction(9)->trigger();
    QCOMPARE(window.headerField(QStringLiteral("slip_no"))->text(), QStringLiteral("110101000003"));
    QCOMPARE(window.linesModel()->rowCount(), 3);
    QVERIFY(!window.keyAction(8)->isEnabled());
    QVERIFY(window.keyAction(6)->isEnabled());
    // Only the slip whose lines were opened with the password lost its notice.
    QCOMPARE(f.notices_of(QStringLiteral("P"), QStringLiteral("110101000001")), 0);
    QCOMPARE(f.notices_of(QStringLiteral("P"), QStringLiteral("110101000003")), 1);

    QTest::mouseClick(window.hideLinesButton(), Qt::LeftButton);
    QCOMPARE(window.linesModel()->rowCount(), 0);
    // Goes from the third slip straight to the first. The lines were hidden before the move, and
    // moving must not bring them back.
    window.keyAction(6)->trigger();
    QCOMPARE(window.headerField(QStringLiteral("slip_no"))->text(), QStringLiteral("110101000001"));
    QCOMPARE(window.linesModel()->rowCount(), 0);

    // An empty query refuses and keeps the result.
    window.slipNoField()->clear();
    QTest::mouseClick(window.queryPanelButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請輸入任一條件查詢")});
    QVERIFY(window.storeField()->hasFocus());
    QCOMPARE(window.pickupRules().resultCount(), 3);
    window.close();
}

// The slip uses StoreB and type code 4, unlike the StoreA and P that a fixture slip has by
// default, so the conditions can match only if they were really taken from the pending row.
void TestOrderWindow::pendingListFillsTheConditions()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("pnd"));
    OrdersFixture::Slip s;
    s.store = OrdersFixture::StoreB;
    s.code = QStringLiteral("4");
    s.no = QStringLiteral("110102000001");
    f.slip(s);
    OrderWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.pendingModel()->rowCount(), 1);
    QCOMPARE(window.pendingModel()->item(0, 1)->text(), QStringLiteral("退貨單"));
    window.takePendingStore(0);
    QCOMPARE(window.storeField()->text(), OrdersFixture::StoreB);
    QCOMPARE(window.typeBox()->currentText(), QStringLiteral("退貨單"));
    QTest::keyClick(window.storeField(), Qt::Key_Return);
    QCOMPARE(window.pickupRules().resultCount(), 1);
    // The caption chosen in the type box has to be turned back into the code 4 for the query to
    // find this slip.
    QCOMPARE(window.pickupRules().currentType(), QStringLiteral("4"));

    // A slip keyed meanwhile shows after ↓待取單店碼.
    OrdersFixture::Slip t;
    t.no = QStringLiteral("110101000001");
    f.slip(t);
    // The new slip went straight into the database, past the open window, so the click has to read
    // the list again: the rows go from 1 to 2.
    QTest::mouseClick(window.pendingButton(), Qt::LeftButton);
    QCOMPARE(window.pendingModel()->rowCount(), 2);
    window.close();
}

void TestOrderWindow::keysAndCaptions()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("key"));
    OrderWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("客戶訂單查詢/取單(含退貨單)"));
    for (int key : {2, 3, 4})
        QVERIFY(!window.keyAction(key)->isVisible());
    for (int key : {1, 6, 7, 8, 9, 12})
        QVERIFY(window.keyAction(key)->isVisible());
    QCOMPARE(window.keyAction(12)->text(), QStringLiteral("F12離開&0"));
    QCOMPARE(window.exitButton()->text(), QStringLiteral("離開(&X)"));
    QCOMPARE(window.pickUpButton()->text(), QStringLiteral("取單列印"));
    QCOMPARE(window.pendingButton()->text(), QStringLiteral("↓待取單店碼"));
    // The order of the entries is checked as well as their text: index 0 is the order, index 1 the
    // return.
    QCOMPARE(window.typeBox()->itemText(0), QStringLiteral("訂購單"));
    QCOMPARE(window.typeBox()->itemText(1), QStringLiteral("退貨單"));
    QCOMPARE(window.passwordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(window.passwordField()->maxLength(), 8);
    QCOMPARE(window.storeField()->maxLength(), 6);
    QCOMPARE(window.vendorField()->maxLength(), 8);
    QCOMPARE(window.passwordField()->accessibleName(), QStringLiteral("取單密碼"));
    // Nothing queried yet: only 查詢 is usable; the slip buttons wait for a query that finds slips.
    const QList<QPushButton *> slipButtons{window.showLinesButton(), window.hideLinesButton(),
                                           window.exportButton(), window.pickUpButton()};
    // The same four buttons are checked three times: disabled before a query, enabled after one
    // that finds a slip, disabled after one that finds none.
    for (QPushButton *b : slipButtons)
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    QVERIFY(window.queryPanelButton()->isEnabled());
    // The rules still refuse without a slip, whoever calls them.
    window.pickUpAndPrint();
    window.showLines();
    window.exportExchangeFile();
    // Calling the methods directly gets past the disabled buttons. The texts are listed in the
    // order of the three calls, and each call has its own wording.
    QCOMPARE(f.prompter.texts,
             (QStringList{QStringLiteral("請先查詢再列印!"), QStringLiteral("請先查詢,再顯示明細!"),
                          QStringLiteral("請先查詢!")}));
    // Emptied so that the comparison after the failing query sees that query's message alone.
    f.prompter.texts.clear();

    OrdersFixture::Slip slip;
    slip.no = QStringLiteral("110101000001");
    f.slip(slip);
    window.storeField()->setText(OrdersFixture::StoreA);
    QTest::mouseClick(window.queryPanelButton(), Qt::LeftButton);
    for (QPushButton *b : slipButtons)
        QVERIFY2(b->isEnabled(), qPrintable(b->text()));
    // A query that finds nothing disables them again.
    window.storeField()->setText(OrdersFixture::StoreB);
    QTest::mouseClick(window.queryPanelButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("找不到資料")});
    for (QPushButton *b : slipButtons)
        QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
    window.close();
}

void TestOrderWindow::gridsShowTheirColumnsWhole()
{
    // The result grid offers the seven columns it shows, under their captions, and no others; the
    // lines grid gives a 13-digit bar code and the amounts their whole width, the name column the rest.
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("grid"));
    OrdersFixture::Slip slip;
    slip.no = QStringLiteral("110101000001");
    f.slip(slip);
    // There is no where clause, so every line in the table changes; the fixture holds just this
    // one slip. The values are long on purpose, to put the column widths to the test.
    f.exec(f.owner(), QStringLiteral("update epuslip set item_no = '4710000000013', in_amt = 1234.5,"
                                       " sub_amt = 123456.5"));
    // The second argument receives the print requests; an empty function stands in because nothing
    // is printed here.
    OrderWindow window(nullptr, [](const OrderPickupRules::PrintRequest &) {});
    window.resize(1100, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.storeField()->setText(OrdersFixture::StoreA);
    window.passwordField()->setText(OrdersFixture::Password);
    // The order matters: showLines refuses unless a query has found a slip, and it needs the
    // password set above.
    window.query();
    window.showLines();
    // Lets waiting layout and resize events run, so that the widths measured below are the final
    // ones.
    QCoreApplication::processEvents();

    QAbstractItemModel *result = window.resultGrid()->model();
    QStringList captions;
    for (int c = 0; c < result->columnCount(); ++c)
        captions << result->headerData(c, Qt::Horizontal).toString();
    // The count rules out extra columns, while the loop looks the captions up without regard to
    // their position.
    QCOMPARE(captions.size(), 7);
    for (const QString &caption : {QStringLiteral("店碼"), QStringLiteral("單據號碼"), QStringLiteral("單據日期"),
                                   QStringLiteral("供應商編號"), QStringLiteral("是否已列印"), QStringLiteral("取單日期")})
        QVERIFY2(captions.contains(caption), qPrintable(captions.join(QLatin1Char(','))));

    QTableView *lines = window.linesGrid();
    QAbstractItemModel *model = lines->model();
    const QFontMetrics metrics(lines->font());
    auto column = [model](const QString &caption) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        // A missing caption makes the checks fail rather than crash: column -1 gives an invalid
        // index with empty text and a width of 0, and 0 is less than the 0 + 6 that fits asks for.
        return -1;
    };
    // Compares the column's width with the text measured in the grid's own font, plus 6 pixels of
    // margin; a text 90 pixels wide needs a column of at least 96.
    auto fits = [&](const QString &caption, int row) {
        const int c = column(caption);
        const QString text = model->index(row, c).data().toString();
        return lines->columnWidth(c) >= metrics.horizontalAdvance(text) + 6;
    };
    QCOMPARE(model->index(0, column(QStringLiteral("單品條碼"))).data().toString(), QStringLiteral("4710000000013"));
    for (const QString &caption : {QStringLiteral("單品條碼"), QStringLiteral("品 名"), QStringLiteral("進價"),
                                   QStringLiteral("小計")})
        QVERIFY2(fits(caption, 0), qPrintable(caption));
    // The mask drops the other alignment flags, so right-aligned text passes whether or not it is
    // also centred vertically.
    QCOMPARE(model->index(0, column(QStringLiteral("進價"))).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
             int(Qt::AlignRight));
    // The name column takes what the others leave of the grid's width.
    int used = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        used += lines->columnWidth(c);
    // Allows the columns to fall 2 pixels short of the visible width: with a viewport of 1000, a
    // sum of 998 passes and 997 fails.
    QVERIFY2(used >= lines->viewport()->width() - 2, qPrintable(QStringLiteral("%1 of %2").arg(used).arg(lines->viewport()->width())));
    window.close();
}

// Supplies main with the QApplication that the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestOrderWindow)
#include "tst_orderwindow.moc"
