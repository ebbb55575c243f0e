// The six sales windows driven as a user would: fields, the store grids, print to the PDF folder, and the
// printed report read back with pdftotext. Every control carries a name for tests and screen readers.

#include "SalesFixture.h"

#include "salesinfo/ItemRankingWindow.h"
#include "salesinfo/ItemStockWindow.h"
#include "salesinfo/MonthlySalesWindow.h"
#include "salesinfo/RealTimeSalesWindow.h"
#include "salesinfo/Sales28Window.h"
#include "salesinfo/VendorItemsWindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace ravo;
using namespace ravo::salesinfo;
using test::SalesFixture;

namespace {

// The barcodes have 13 digits. In the report text a barcode directly follows the six-digit store
// code, so 1101014710000000011 is store 110101 followed by Cola.
const QString Cola = QStringLiteral("4710000000011");
const QString Tea = QStringLiteral("4710000000028");

// Three branches selling two items under the supplier's first vendor number.
void salesData(const SalesFixture &f)
{
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    // An empty last argument withholds the stock grant. StoreB still gets a stock of 10 below, but
    // itemStock() expects its stock column to print 0.
    f.link(SalesFixture::StoreB, SalesFixture::Vendor, QStringLiteral("Y"), QString());
    f.link(SalesFixture::StoreC, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    // A link with neither grant. vendorItems() relies on it to have StoreC refused under the
    // second vendor number.
    f.link(SalesFixture::StoreC, SalesFixture::Vendor2, QString(), QString());
    f.vendorName(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("大同食品"));
    // Only 01001001 gets a category name. Tea is filed under 01001002, so the report check for Tea
    // ends at the category code.
    f.category(QStringLiteral("05"), QStringLiteral("01001001"), QStringLiteral("碳酸飲料"),
               QStringLiteral("01001"));
    for (const QString &s : {SalesFixture::StoreA, SalesFixture::StoreB, SalesFixture::StoreC}) {
        f.item(s, Cola, QStringLiteral("黑松沙士"));
        f.item(s, Tea, QStringLiteral("麥香紅茶"), SalesFixture::Vendor, QStringLiteral("01001002"));
        f.periodSales(s, Cola, 30);
        f.periodSales(s, Tea, 12);
        f.monthSales(QStringLiteral("11511"), s, Cola, 33);
        f.stock(s, Cola, 10);
        f.stock(s, Tea, 5);
        f.upload(s, Cola, SalesFixture::Today, 3);
    }
    // Only StoreA receives goods, so only its Cola line shows a last receipt of 24 on 1151205.
    f.receipt(SalesFixture::StoreA, Cola, 24, QStringLiteral("1151205"));
}

// The order matters: the query fills the candidate grid, selectAll() marks its rows, and the
// select button moves them across. "All" means all that the window's current fields let through,
// so set the area or vendor before calling this.
void chooseAllStores(SalesWindow &w)
{
    QTest::mouseClick(w.selectionPanel()->queryButton(), Qt::LeftButton);
    w.selectionPanel()->candidateGrid()->selectAll();
    QTest::mouseClick(w.selectionPanel()->selectButton(), Qt::LeftButton);
}

// Returns the text of the printed report, or an empty string when nothing was printed. Tests
// therefore compare with QString() to prove a refusal, and check the prompter's message to learn
// the reason.
QString printed(SalesWindow &w)
{
    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    if (w.lastOutcome() != ReportOutcome::PrintedDirectly || w.lastPdf().isEmpty())
        return QString();
    return test::pdfText(w.lastPdf());
}

// Checks the controls at every depth below the window body. QVERIFY2 returns only from this
// helper: a missing name marks the running test as failed, but the caller carries on with its next
// line.
void checkNames(SalesWindow &w)
{
    for (QWidget *child : w.body()->findChildren<QWidget *>()) {
        if (qobject_cast<QPushButton *>(child) || qobject_cast<QLineEdit *>(child) ||
            qobject_cast<QLabel *>(child) || qobject_cast<QComboBox *>(child) ||
            qobject_cast<QRadioButton *>(child) || qobject_cast<QGroupBox *>(child) ||
            qobject_cast<QTableWidget *>(child)) {
            // The object name is checked first because the next check uses it to say which control
            // failed. Here only the class name is available for the message.
            QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
            QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
        }
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Each test builds its own fixture,
// data and window, so none depends on an earlier one; the PDF folder is all they share.
class TestSalesWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sales28();
    void monthly();
    void itemStock();
    void ranking();
    void realTime();
    void vendorItems();

private:
    // Lives as long as the test object and is deleted with it, so a report can still be read back
    // after its window has printed it.
    QTemporaryDir m_pdfDir;
};

// When this slot fails, Qt Test runs none of the window tests, so a missing tool shows up as one
// clear message instead of a failed text check in each test.
void TestSalesWindows::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed to read the reports back");
}

void TestSalesWindows::sales28()
{
    // The fixture is declared before the window, so the window is destroyed first, while the
    // fixture still exists. The other tests keep the same order.
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("win28"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    salesData(f);
    Sales28Window w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("28天銷售資料查詢"));
    QCOMPARE(w.previewButton()->text(), QStringLiteral(" 瀏   灠 (&V)"));
    QCOMPARE(w.areaBox()->count(), 3);
    QCOMPARE(w.areaBox()->itemText(2), QStringLiteral("02南區"));
    checkNames(w);

    // Printing with candidates but nothing selected is refused.
    QTest::mouseClick(w.selectionPanel()->queryButton(), Qt::LeftButton);
    QCOMPARE(w.selectionPanel()->candidateGrid()->rowCount(), 3);
    QCOMPARE(w.messageLabel()->text(), QStringLiteral("共查詢訂單清冊 3 筆!"));
    QCOMPARE(printed(w), QString());
    // Comparing the whole list also proves that no other message has appeared since the fixture
    // was built.
    QCOMPARE(f.prompter.texts, QStringList{"請先選出要瀏覽之店碼!"});

    w.headStoreField()->setText(SalesFixture::Head);
    QCOMPARE(w.headStoreNameLabel()->text(), QStringLiteral("好鄰居總部"));
    // Area 01 narrows the next query to StoreA, whereas the first query, with the box untouched,
    // listed all three stores.
    w.areaBox()->setCurrentIndex(1);
    chooseAllStores(w);
    QCOMPARE(w.selectionPanel()->selectedGrid()->rowCount(), 1);
    QCOMPARE(w.selectionPanel()->selectedGrid()->item(0, 0)->text(), SalesFixture::StoreA);
    const QString text = printed(w);
    QVERIFY2(text.contains(QStringLiteral("<<28天銷售資料>>")), qPrintable(text));
    // Column values are joined without blanks. Cola's 3024101151205 reads as sold 30, last receipt
    // 24, stock 10, receipt date 1151205. Tea has no receipt, so its 125 is sold 12 and stock 5.
    for (const char *part :
         {"<oe033a>", "客戶商區：01北區", "總店店碼：110100好鄰居總部",
          "有效銷售日期:1151116~1151213(期間28天)", "(本庫存量僅供參考,實際仍以店家庫存為準)",
          "分店碼單品條碼品名規格單位期間銷售量最近進貨量參考庫存最近進貨日期",
          "1101014710000000011黑松沙士600ml瓶3024101151205", "1101014710000000028麥香紅茶600ml瓶125"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
}

void TestSalesWindows::monthly()
{
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("winmonth"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    salesData(f);
    MonthlySalesWindow w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("月份銷售資料查詢"));
    QCOMPARE(w.monthField()->text(), QStringLiteral("11511"));
    checkNames(w);
    chooseAllStores(w);
    // Four digits instead of five. The stores are already selected, so the month is the only thing
    // left to refuse.
    w.monthField()->setText(QStringLiteral("1151"));
    QCOMPARE(printed(w), QString());
    QCOMPARE(f.prompter.texts, QStringList{"月份 長度錯誤 !"});
    w.monthField()->setText(QStringLiteral("11511"));
    w.byStoreButton()->setChecked(true);
    const QString text = printed(w);
    // The quantity now comes from the month figures: 33 for 11511, not the 30 of the 28-day
    // period. The heading is expected to end the month at day 28.
    for (const char *part : {"<oe037a>", "<<月份銷售資料>>", "有效銷售日期:1151101~1151128",
                             "月份分店碼單品條碼", "115111101014710000000011黑松沙士600ml瓶3324101151205",
                             "115111101024710000000011黑松沙士600ml瓶330"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    // The day count belongs to the 28-day report's heading, where sales28() expects it.
    QVERIFY(!text.contains(QStringLiteral("(期間28天)")));
}

void TestSalesWindows::itemStock()
{
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("winstock"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    salesData(f);
    ItemStockWindow w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("廠商單品-銷售、庫存一覽表"));
    checkNames(w);
    w.vendorField()->setText(SalesFixture::Vendor);
    chooseAllStores(w);
    QCOMPARE(w.selectionPanel()->selectedGrid()->rowCount(), 3);
    const QString text = printed(w);
    // Three stores: three lines and a subtotal; StoreB has no stock grant.
    for (const char *part :
         {"<oe035>", "廠商編號:20001001", "廠商名稱:大同食品", "參考期間:1151116至1151213",
          "(本月累計銷售資料累計至昨日為止)", "條碼簡稱規格單位店碼店名稱本月累計銷售量本日銷售量參考庫存",
          "4710000000011黑松沙士600ml瓶110101好鄰居一店3037", "110102好鄰居二店3030", "110103好鄰居三店3037",
          "合計:90914", "4710000000028麥香紅茶600ml瓶110101好鄰居一店1205", "合計:36010"})
        QVERIFY2(text.contains(QString::fromUtf8(part)),
                 qPrintable(QString::fromUtf8(part) + QLatin1Char('\n') + text));
}

void TestSalesWindows::ranking()
{
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("winrank"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    salesData(f);
    ItemRankingWindow w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("廠商單品銷售排行榜"));
    QCOMPARE(w.countField()->text(), QStringLiteral("500"));
    checkNames(w);
    w.storeField()->setText(SalesFixture::StoreA);
    QCOMPARE(w.dateFromField()->text(), QStringLiteral("1151116"));
    QCOMPARE(w.dateToField()->text(), QStringLiteral("1151213"));
    w.vendorField()->setText(SalesFixture::Vendor);
    QCOMPARE(w.vendorNameLabel()->text(), QStringLiteral("大同食品"));
    const QString text = printed(w);
    // Vendor number, vendor name and sales amount are printed as asterisks. The rest of the Cola
    // line reads rank 1, quantity 30.0, rank 1, masked amount, rank 1, score 90.0.
    for (const char *part :
         {"<oe036a>", "廠商單品銷售排行榜", "查詢店碼:110101好鄰居一店", "分析日期起:1151116迄:1151213",
          "店總銷售品項計:2項", "附註:總分80分以上為暢銷商品,80分以下為非暢銷商品",
          "條碼名稱規格單位廠商編號廠商名稱排行銷售量排行銷售額排行總分",
          "4710000000011黑松沙士600ml瓶********************130.01*******190.0"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    // The window shows the vendor name on screen, but neither the name nor the number may appear
    // anywhere in the printed report.
    QVERIFY(!text.contains(QStringLiteral("大同食品")));
    QVERIFY(!text.contains(SalesFixture::Vendor));

    // A store code that does not exist is refused when the cursor leaves it.
    w.storeField()->setText(QStringLiteral("999999"));
    // setText() does not emit editingFinished, so the test emits it to stand for the cursor
    // leaving the field.
    emit w.storeField()->editingFinished();
    QCOMPARE(f.prompter.texts.last(), QStringLiteral("店碼 錯誤!"));
    QCOMPARE(w.storeField()->text(), QString());
}

void TestSalesWindows::realTime()
{
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("winreal"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    salesData(f);
    // A second sales day for StoreA only. These arguments come out as a quantity of 4 on the
    // report, beside the 3 that each store has for today.
    f.upload(SalesFixture::StoreA, Cola, QStringLiteral("1151213"), 2, 2);
    RealTimeSalesWindow w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("即時銷售量查詢"));
    QCOMPARE(w.dateFromField()->text(), SalesFixture::Today);
    QCOMPARE(w.dateToField()->text(), SalesFixture::Today);
    checkNames(w);
    // With no vendor number the query itself is refused, so the vendor must be filled in before
    // chooseAllStores().
    QTest::mouseClick(w.selectionPanel()->queryButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts, QStringList{"請輸入廠商編號!"});
    w.vendorField()->setText(SalesFixture::Vendor);
    chooseAllStores(w);
    // Moves the start back so that both days are covered. The total is 4 + 3 + 3 + 3 = 13.
    w.dateFromField()->setText(QStringLiteral("1151213"));
    QString text = printed(w);
    for (const char *part :
         {"<oe039>", "即時銷售量一覽表", "廠商編號:20001001", "(本銷售量僅供參考,實際仍以店家銷售為準)",
          "條碼簡稱店碼店名稱日期最後時間銷售數量", "4710000000011黑松沙士110101好鄰居一店115121309304",
          "合計:13"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    // The summary drops the date and time columns and adds up the days per store, so StoreA shows
    // 4 + 3 = 7 while the total stays 13.
    w.summaryButton()->setChecked(true);
    text = printed(w);
    for (const char *part :
         {"<oe039b>", "條碼簡稱店碼店名稱銷售數量", "4710000000011黑松沙士110101好鄰居一店7", "合計:13"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
}

void TestSalesWindows::vendorItems()
{
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("winitems"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    salesData(f);
    VendorItemsWindow w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("客戶廠商單品基本資料查詢"));
    checkNames(w);
    // The window has no help key.
    QVERIFY(!w.keyAction(1) || !w.keyAction(1)->isVisible());
    // The head store (type 1) carries the item under the second vendor number; StoreC's link of that
    // number has no grant at all.
    f.link(SalesFixture::Head, SalesFixture::Vendor2, QStringLiteral("Y"), QString());
    f.item(SalesFixture::Head, Cola, QStringLiteral("黑松沙士"), SalesFixture::Vendor2);
    w.vendorField()->setText(SalesFixture::Vendor2);
    QTest::mouseClick(w.selectionPanel()->queryButton(), Qt::LeftButton);
    // The query lists both the head store and StoreC, although StoreC has no grant. Grants are
    // checked only when rows are selected.
    QCOMPARE(w.selectionPanel()->candidateGrid()->rowCount(), 2);
    w.selectionPanel()->candidateGrid()->selectAll();
    QTest::mouseClick(w.selectionPanel()->selectButton(), Qt::LeftButton);
    // Refusing one store does not stop the others: the head store is still selected, and its sales
    // grant alone is enough.
    QCOMPARE(f.prompter.texts, QStringList{"您未被授權讀取[ 110103 ]此店家之銷售或庫存資料"});
    QCOMPARE(w.selectionPanel()->selectedGrid()->rowCount(), 1);
    // Cola was added without a category argument and is reported under 01001001, so this filter
    // keeps it.
    w.classFromField()->setText(QStringLiteral("01001001"));
    QString text = printed(w);
    // The heading names the company's first vendor number, not the one typed.
    for (const char *part : {"<oe042>", "客戶廠商單品基本資料", "廠商編號:20001001", "廠商名稱:大同食品",
                             "店碼店名稱條碼簡稱規格單位分類編號分類名稱廠商貨號",
                             "110100好鄰居總部4710000000011黑松沙士600ml瓶01001001碳酸飲料DT-0011"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    QVERIFY(!text.contains(SalesFixture::Vendor2));

    w.vendorField()->setText(SalesFixture::Vendor);
    chooseAllStores(w);
    // Tea is in 01001002, and the last check needs it in the report, so the category filter is
    // emptied first.
    w.classFromField()->clear();
    w.byCategoryButton()->setChecked(true);
    text = printed(w);
    QVERIFY2(
        text.contains(QStringLiteral("110103好鄰居三店4710000000011黑松沙士600ml瓶01001001碳酸飲料DT-0011")),
        qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("110103好鄰居三店4710000000028麥香紅茶600ml瓶01001002")));
}

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSalesWindows)
#include "tst_saleswindows.moc"
