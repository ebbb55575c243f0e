// The slip printing window: its checks, the work table with pages that follow the line numbers, the three
// layouts read back from their PDFs, and the marking that only a direct print of orders does.

#include "OrdersFixture.h"
#include "SlipTestHelpers.h"

#include "foundation/report/ReportOutput.h"
#include "foundation/report/ReportPaginator.h"
#include "foundation/report/ReportPreview.h"
#include "foundation/report/ReportRenderer.h"
#include "slips/SlipLayouts.h"
#include "slips/SlipPrintRules.h"
#include "slips/SlipPrintWindow.h"
#include "orders/OrderPickupRules.h"
#include "orders/OrderProfiles.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ravo;
using namespace ravo::orders;
using namespace ravo::slips;
using test::OrdersFixture;

namespace {

using Slip = OrdersFixture::Slip;

// Shared by the tests whose only variable is the database engine; their _data slots are one-line
// calls to this. The column has to be added before any row is, and its name must stay "engine"
// because each of those tests fetches it by that name.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

using test::pdfText;
using test::squeezed;

// Detail lines per page as the paginator places them.
class LineCounter : public ReportSink
{
public:
    // One entry for each page begun, in page order. The test compares the whole list, so a stray
    // empty page shows up as a trailing 0.
    QList<int> perPage;
    void beginPage(const ReportContext &) override { perPage << 0; }
    // Counts detail bands alone, so headers and footers never distort the figure. It relies on
    // beginPage() having run first: last() on an empty list is not allowed.
    void band(const ReportBand &band, qreal, const ReportContext &) override
    {
        if (band.kind() == ReportBand::Kind::Detail)
            ++perPage.last();
    }
};

// Leaves the upper slip number, the vendors, the dates and the reprint flag as PrintRange sets
// them. Tests that need a span of slips or another kind of selection fill those in afterwards. The
// defaults describe an order (code "P") on A4.
PrintRange rangeOf(const QString &store, const QString &slipNo, Paper paper = Paper::A4,
                   const QString &code = QStringLiteral("P"))
{
    PrintRange r;
    r.store = store;
    r.slipNoFrom = slipNo;
    r.paper = paper;
    r.slipCode = code;
    return r;
}

// Runs `action` on the first preview window that appears.
void onPreview(const std::function<void(ReportPreview *)> &action)
{
    // Must be called before the click that opens the preview. The caller reads the results of the
    // action straight after that click, so arming it later would miss the window.
    test::whenShown<ReportPreview>(action);
}

} // namespace

// Most tests follow one path: an OrdersFixture sets up the databases and slips, LocalTables
// creates the work table, SlipPrintRules::prepare() fills it, and workRows() feeds a layout that
// is paginated or written as a PDF. markPrinted() is a separate step after prepare(), which lets
// the tests check that selecting slips changes nothing centrally. The window tests drive the same
// checks through real clicks. Each data row builds its own fixture, so no row depends on what an
// earlier one marked.
class TestSlipPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pageMath_data();
    void pageMath();
    void paging_data();
    void paging();
    void refusals_data();
    void refusals();
    void reprintSelectsPrintedSlipsOnly_data();
    void reprintSelectsPrintedSlipsOnly();
    void workRowsCarryTheSlip_data() { engineRows(); }
    void workRowsCarryTheSlip();
    void orderAndReturnOfOneNumberStayApart_data() { engineRows(); }
    void orderAndReturnOfOneNumberStayApart();
    void marking_data();
    void marking();
    void failedMarkLeavesThatSlipOnly_data() { engineRows(); }
    void failedMarkLeavesThatSlipOnly();
    void previewMarksNothing_data();
    void previewMarksNothing();
    void directPrintMarksAndCloses_data() { engineRows(); }
    void directPrintMarksAndCloses();
    void refusalKeepsTheWindowOpen_data() { engineRows(); }
    void refusalKeepsTheWindowOpen();
    void lookUpsAndDateCompletion();
    void layoutTexts_data();
    void layoutTexts();
    void midCutEndAndTearLines();

private:
    // One folder for the whole run, deleted with the test object. The window tests point the
    // print/pdf_folder setting at it, and the layout tests write into it directly, so file names
    // must differ where a test still needs an earlier file.
    QTemporaryDir m_pdfDir;
};

// A failure here makes Qt Test skip the test functions altogether, which gives one clear message
// about the missing tool instead of a string of puzzling text mismatches.
void TestSlipPrint::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed to read the slips back");
}

// Each row feeds two independent calculations: seq goes to pageOfLine() and gives page, lines goes
// to pageCount() and gives pages. The two inputs need not agree with each other.
void TestSlipPrint::pageMath_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("seq");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    QTest::newRow("A4 line 20 on page 1") << int(Paper::A4) << 20 << 20 << 1 << 20 << 1;
    QTest::newRow("A4 line 21 on page 2") << int(Paper::A4) << 20 << 21 << 2 << 21 << 2;
    QTest::newRow("A4 line 25 of a 3-line slip") << int(Paper::A4) << 20 << 25 << 2 << 3 << 1;
    QTest::newRow("A5 line 7 on page 1") << int(Paper::A5) << 7 << 7 << 1 << 20 << 3;
    QTest::newRow("A5 line 8 on page 2") << int(Paper::A5) << 7 << 8 << 2 << 14 << 2;
    QTest::newRow("mid-cut line 15 on page 3") << int(Paper::MidCut) << 7 << 15 << 3 << 15 << 3;
}

// The paper travels through the data table as an int and is cast back here. perPage is first
// checked against linesPerPage() and then used as the input of the other two functions, so a wrong
// capacity fails at the first comparison.
void TestSlipPrint::pageMath()
{
    QFETCH(int, paper);
    QFETCH(int, perPage);
    QFETCH(int, seq);
    QFETCH(int, page);
    QFETCH(int, lines);
    QFETCH(int, pages);
    QCOMPARE(SlipPrintRules::linesPerPage(Paper(paper)), perPage);
    QCOMPARE(SlipPrintRules::pageOfLine(seq, perPage), page);
    QCOMPARE(SlipPrintRules::pageCount(lines, perPage), pages);
}

// pageNos holds the expected page_no of each work row, in row order; linesPerSheet holds what the
// paginator should really put on each sheet. Keeping them apart shows whether the stored page
// numbers and the physical pages agree.
void TestSlipPrint::paging_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("paper");
    QTest::addColumn<QList<int>>("seqs");
    QTest::addColumn<QList<int>>("pageNos");
    QTest::addColumn<int>("totalPage");
    QTest::addColumn<QList<int>>("linesPerSheet");
    QList<int> twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << i;
    QList<int> a5Pages;
    // Rounds i / 7 up in integer arithmetic: 7 gives 13 / 7 = 1, 8 gives 14 / 7 = 2 and 20 gives
    // 26 / 7 = 3. Over twenty lines that is 7, 7 and 6 lines per page.
    for (int i = 1; i <= 20; ++i)
        a5Pages << (i + 6) / 7;
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " 20 lines on one A4 sheet"))
            << e << int(Paper::A4) << twenty << QList<int>(20, 1) << 1 << QList<int>{20};
        QTest::newRow(qPrintable(e + " 20 lines on three A5 sheets"))
            << e << int(Paper::A5) << twenty << a5Pages << 3 << QList<int>{7, 7, 6};
        QTest::newRow(qPrintable(e + " 20 lines on three mid-cut forms"))
            << e << int(Paper::MidCut) << twenty << a5Pages << 3 << QList<int>{7, 7, 6};
        // Line numbers decide the page, so 1 and 2 stay on page 1 and 25 moves to page 2, although
        // three lines would fit on one sheet. total_page is computed from the three lines and
        // stays 1, while the paginator makes two sheets of 2 and 1 lines.
        QTest::newRow(qPrintable(e + " line 25 after a gap goes to page 2"))
            << e << int(Paper::A4) << QList<int>{1, 2, 25} << QList<int>{1, 1, 2} << 1 << QList<int>{2, 1};
    }
}

// Checks the paging twice: first as prepare() stores it in the work rows, then as the paginator
// breaks the same rows into sheets.
void TestSlipPrint::paging()
{
    QFETCH(QString, engine);
    QFETCH(int, paper);
    QFETCH(QList<int>, seqs);
    QFETCH(QList<int>, pageNos);
    QFETCH(int, totalPage);
    QFETCH(QList<int>, linesPerSheet);
    OrdersFixture f(engine, QStringLiteral("spg"));
    // Well above the line counts used here. A missing limit counts as zero and would refuse the
    // run before any paging took place.
    f.setPrintLimit(500);
    Slip s;
    s.no = QStringLiteral("110101000001");
    s.seqs = seqs;
    f.slip(s);
    SlipPrintRules rules(orderPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    // The work table has to exist before rules.prepare() writes to it. Its definition depends on
    // the dialect of the local database, which is why it is asked for with f.local() and not with
    // the central one.
    QVERIFY(tables.prepare({SlipPrintRules::workTable(orderPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    PrintRange r = rangeOf(s.store, s.no, Paper(paper));
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    QCOMPARE(rules.workRowCount(), int(seqs.size()));
    const auto rows = rules.workRows();
    QList<int> gotPages;
    // total_page and cnt describe the slip as a whole and are repeated on each of its rows;
    // page_no belongs to the single line. Collecting page_no in row order also pins the order in
    // which the rows come back.
    for (int i = 0; i < rows->rowCount(); ++i) {
        gotPages << rows->value(i, rows->fieldIndex(QStringLiteral("page_no"))).toInt();
        QCOMPARE(rows->value(i, rows->fieldIndex(QStringLiteral("total_page"))).toInt(), totalPage);
        QCOMPARE(rows->value(i, rows->fieldIndex(QStringLiteral("cnt"))).toInt(), int(seqs.size()));
    }
    QCOMPARE(gotPages, pageNos);

    const auto layout = SlipLayouts::build(orderPrintProfile(), Paper(paper), QStringLiteral("P"), false);
    LineCounter counter;
    // No PDF is needed to see where the pages break: the paginator hands its bands to any
    // ReportSink, and the counter just tallies them.
    ReportPaginator(*layout, *rows).run(counter);
    QCOMPARE(counter.perPage, linesPerSheet);
}

// Each row makes prepare() stop at one particular check. An upper date alone does not count as a
// range, 1151340 fails because there is no month 13, and 11512 is too short to be a full date.
void TestSlipPrint::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("slipNo");
    QTest::addColumn<QString>("dateFrom");
    QTest::addColumn<QString>("dateTo");
    // A QVariant so that a missing limit can be told from a limit of zero when the fixture stores
    // it. Both end the same way: the message speaks of 0 lines and the run is refused.
    QTest::addColumn<QVariant>("limit");
    QTest::addColumn<int>("outcome");
    // "*" means that exactly one message must appear but its wording is not compared; the two date
    // rows use it.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus"); // -1: none
    const QVariant none;
    // Empty differs from Refused: the input was acceptable but selected nothing. The last row has
    // a limit of 0 and still ends as Empty, because zero lines do not exceed a limit of zero.
    const int refused = int(SlipPrintRules::Outcome::Refused), empty = int(SlipPrintRules::Outcome::Empty);
    for (const QString &e : test::engines()) {
        auto row = [&e](const char *name) {
            // Returns a pointer because a plain auto return type would drop the reference and try
            // to copy the row, which QTestData does not allow. The row belongs to the test table,
            // so the pointer outlives the lambda.
            return &QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name)));
        };
        *row("no store") << e << ""
                         << "110101000001"
                         << ""
                         << "" << QVariant(500) << refused << QStringLiteral("請輸入店碼")
                         << int(SlipPrintRules::Field::Store);
        *row("no range") << e << "110101"
                         << ""
                         << ""
                         << "1151231" << QVariant(500) << refused << QStringLiteral("請輸入訂單編號或廠商編號或日期") << -1;
        *row("bad from date") << e << "110101"
                              << ""
                              << "1151340"
                              << "" << QVariant(500) << refused << "*"
                              << int(SlipPrintRules::Field::DateFrom);
        *row("bad to date") << e << "110101"
                            << ""
                            << "1151201"
                            << "11512" << QVariant(500) << refused << "*"
                            << int(SlipPrintRules::Field::DateTo);
        *row("limit zero refuses a run with lines")
            << e << "110101"
            << "110101000001"
            << ""
            << "" << QVariant(0) << refused << QStringLiteral("筆數超過0筆 請縮小列印範圍") << -1;
        *row("missing limit refuses a run with lines")
            << e << "110101"
            << "110101000001"
            << ""
            << "" << none << refused << QStringLiteral("筆數超過0筆 請縮小列印範圍") << -1;
        *row("three lines over a limit of two")
            << e << "110101"
            << "110101000001"
            << ""
            << "" << QVariant(2) << refused << QStringLiteral("筆數超過2筆 請縮小列印範圍") << -1;
        *row("nothing in the range") << e << "110101"
                                     << "110101000099"
                                     << ""
                                     << "" << QVariant(0) << empty << QStringLiteral("無資料可列印")
                                     << -1;
    }
}

// Besides the outcome and its message, this checks the side effects of a refusal: which field gets
// the focus, whether the reprint tick is cleared, and that neither the work table nor the slip has
// changed.
void TestSlipPrint::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, store);
    QFETCH(QString, slipNo);
    QFETCH(QString, dateFrom);
    QFETCH(QString, dateTo);
    QFETCH(QVariant, limit);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(int, focus);
    OrdersFixture f(engine, QStringLiteral("srf"));
    f.setPrintLimit(limit);
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    SlipPrintRules rules(orderPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(orderPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    QList<SlipPrintRules::Field> focused;
    // The lambda writes to a local list, which works because prepare() is called in this function
    // and the connection ends when rules goes out of scope. Both this and the spy below must be in
    // place before prepare() runs, or the signals would be lost.
    connect(&rules, &SlipPrintRules::focusRequested, this,
            [&focused](SlipPrintRules::Field w) { focused << w; });
    QSignalSpy reprintCleared(&rules, &SlipPrintRules::reprintCleared);
    PrintRange r = rangeOf(store, slipNo);
    r.dateFrom = dateFrom;
    r.dateTo = dateTo;
    r.reprint = false;
    QCOMPARE(int(rules.prepare(r)), outcome);
    // One refusal gives one message. A second text would mean that checking went on after the
    // first failed check.
    QCOMPARE(f.prompter.texts.size(), 1);
    if (message != QLatin1String("*"))
        QCOMPARE(f.prompter.texts.first(), message);
    // Counts the requests before looking at the first, so a refusal that should leave the focus
    // alone fails here if any field asks for it.
    QCOMPARE(focused.size(), focus < 0 ? 0 : 1);
    if (focus >= 0)
        QCOMPARE(int(focused.first()), focus);
    // Only going over the line limit clears the reprint tick. Missing input, bad dates and an
    // empty result leave it as it was, and the message prefix is what tells the cases apart here.
    QCOMPARE(reprintCleared.count(), message.startsWith(QStringLiteral("筆數超過")) ? 1 : 0);
    // No rows may stay behind in the local work table, not even when the limit was exceeded and
    // matching lines therefore did exist.
    QCOMPARE(f.local().scalar(QStringLiteral("select count(*) from oe022t1")).toInt(), 0);
    QCOMPARE(f.header(QStringLiteral("print_ok"), s.store, s.code, s.no), QString());
}

// The flag is a filter in both directions: ticked selects the slip that was printed before,
// cleared selects the one that was not. It does not widen the selection to both.
void TestSlipPrint::reprintSelectsPrintedSlipsOnly_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QString>("expected");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " reprint ticked")) << e << true << "110101000001";
        QTest::newRow(qPrintable(e + " reprint cleared")) << e << false << "110101000002";
    }
}

void TestSlipPrint::reprintSelectsPrintedSlipsOnly()
{
    QFETCH(QString, engine);
    QFETCH(bool, reprint);
    QFETCH(QString, expected);
    OrdersFixture f(engine, QStringLiteral("srp"));
    f.setPrintLimit(500);
    Slip printed;
    printed.no = QStringLiteral("110101000001");
    printed.printOk = QStringLiteral("Y");
    f.slip(printed);
    Slip fresh;
    // The second slip needs an id and a number of its own, since the first keeps the fixture's
    // default id.
    fresh.id = 2;
    fresh.no = QStringLiteral("110101000002");
    f.slip(fresh);
    SlipPrintRules rules(orderPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(orderPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    // Selecting by date with no slip number puts both slips within the range, so the reprint flag
    // alone decides which of them is found.
    PrintRange r = rangeOf(OrdersFixture::StoreA, QString());
    r.dateFrom = QStringLiteral("1151210");
    r.reprint = reprint;
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    const auto rows = rules.workRows();
    // A slip contributes one work row per line. The set reduces them to distinct slip numbers, so
    // the comparison does not depend on the number of lines.
    QSet<QString> slips;
    for (int i = 0; i < rows->rowCount(); ++i)
        slips << rows->value(i, rows->fieldIndex(QStringLiteral("slip_no"))).toString();
    QCOMPARE(slips, QSet<QString>{expected});
}

// Follows one slip from the central tables into the work rows and checks the values the layouts
// draw on: store, vendor, item, amounts, people and remark. The vendor and date selection is used
// here in place of a slip number.
void TestSlipPrint::workRowsCarryTheSlip()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("swr"));
    f.setPrintLimit(500);
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    SlipPrintRules rules(orderPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(orderPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    PrintRange r = rangeOf(QString(), QString());
    r.store = s.store;
    r.vendorFrom = OrdersFixture::Vendor;
    r.dateFrom = QStringLiteral("1151210");
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    // prepare() takes the range by reference and completes it: an upper bound left open is set to
    // the lower one, so a single vendor or a single day needs just the "from" value. Callers see
    // the completed range afterwards.
    QCOMPARE(r.vendorTo, OrdersFixture::Vendor);
    QCOMPARE(r.dateTo, QStringLiteral("1151210"));
    const auto rows = rules.workRows();
    QCOMPARE(rows->rowCount(), 3);
    auto at = [&rows](int row, const char *field) {
        return rows->value(row, rows->fieldIndex(QString::fromLatin1(field)));
    };
    QCOMPARE(at(0, "slip_no").toString(), s.no);
    QCOMPARE(at(0, "bran_bname").toString(), QStringLiteral("好鄰居一店"));
    QCOMPARE(at(0, "bran_addr").toString(), QStringLiteral("台北市中山區南京東路一段1號"));
    QCOMPARE(at(0, "fcty_name").toString(), QStringLiteral("大同食品股份有限公司"));
    QCOMPARE(at(0, "pay_way").toString(), QStringLiteral("M"));
    QCOMPARE(at(0, "invi_type").toString(), QStringLiteral("2"));
    QCOMPARE(at(0, "trans_way").toString(), QStringLiteral("P"));
    QCOMPARE(at(0, "item_bname").toString(), QStringLiteral("純麥土司1"));
    QCOMPARE(at(1, "item_bname").toString(), QStringLiteral("土司2")); // no second short name
    QCOMPARE(at(0, "item_spec").toString(), QStringLiteral("12入"));
    // The unit price keeps its decimals in the work table; only the line amounts below are rounded
    // to whole numbers.
    QCOMPARE(at(0, "in_amt").toDouble(), 18.5);
    // Whole amounts, halves away from zero: 100.5 -> 101, 201 -> 201, 301.5 -> 302.
    QCOMPARE(at(0, "sub_amt").toDouble(), 101.0);
    QCOMPARE(at(1, "sub_amt").toDouble(), 201.0);
    QCOMPARE(at(2, "sub_amt").toDouble(), 302.0);
    QCOMPARE(at(1, "sent_yn").toString(), QStringLiteral("Y"));
    QCOMPARE(at(1, "sent_qty").toDouble(), 1.0);
    QCOMPARE(at(0, "guser_name").toString(), QStringLiteral("王小明"));
    QCOMPARE(at(0, "gbran_comp").toString(), OrdersFixture::Supplier);
    QCOMPARE(at(0, "buyer").toString(), QStringLiteral("u1110101"));
    QCOMPARE(at(0, "remark").toString(), QStringLiteral("請於上午送達"));
    QCOMPARE(at(0, "app_yymm").toString(), QStringLiteral("11512"));
}

// A slip number is unique only together with its slip code. The two slips get different line
// counts, 3 and 2, so a selection that ignored the code would show up as 5 rows.
void TestSlipPrint::orderAndReturnOfOneNumberStayApart()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("soa"));
    f.setPrintLimit(500);
    Slip order;
    order.no = QStringLiteral("110101000001");
    f.slip(order);
    // Copies store, number, vendor and date from the order, so that the code and the lines are the
    // sole differences between the two.
    Slip ret = order;
    ret.code = QStringLiteral("4");
    ret.seqs = {1, 2};
    f.slip(ret);
    SlipPrintRules rules(orderPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(orderPrintProfile(), f.local().dialect())}, nullptr, nullptr));

    PrintRange r = rangeOf(order.store, order.no, Paper::A4, QStringLiteral("4"));
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    QCOMPARE(rules.workRowCount(), 2);
    QCOMPARE(rules.workRows()->value(0, rules.workRows()->fieldIndex(QStringLiteral("total_page"))).toInt(),
             1);
    // cnt must be 2 as well: counting by number alone would add the order's three lines and give
    // 5, even if the rows themselves had been selected correctly.
    QCOMPARE(rules.workRows()->value(0, rules.workRows()->fieldIndex(QStringLiteral("cnt"))).toInt(), 2);
    // Printing the return never marks the order that shares its number.
    QCOMPARE(rules.markPrinted(OrdersFixture::ServerToday), 0);
    QCOMPARE(f.header(QStringLiteral("print_ok"), order.store, QStringLiteral("P"), order.no), QString());
    QCOMPARE(f.header(QStringLiteral("print_ok"), order.store, QStringLiteral("4"), order.no), QString());

    // Uses the same rules object again. prepare() has to replace the earlier work rows, otherwise
    // the return's two lines would still be there and the count would be 5 instead of 3.
    r = rangeOf(order.store, order.no);
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    QCOMPARE(rules.workRowCount(), 3);
}

// Marking needs both conditions: the slip is an order, and it has not been printed before. The
// rows break one condition at a time.
void TestSlipPrint::marking_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("printedBefore");
    QTest::addColumn<bool>("marked");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " order")) << e << "P" << false << true;
        QTest::newRow(qPrintable(e + " order printed before")) << e << "P" << true << false;
        QTest::newRow(qPrintable(e + " return slip")) << e << "4" << false << false;
    }
}

// Calls markPrinted() directly after prepare(), without printing anything, to test the marking
// rule on its own. The return value is the number of slips newly marked.
void TestSlipPrint::marking()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(bool, printedBefore);
    QFETCH(bool, marked);
    OrdersFixture f(engine, QStringLiteral("smk"));
    f.setPrintLimit(500);
    Slip s;
    s.code = code;
    s.no = QStringLiteral("110101000001");
    // The older pick-up date makes an overwrite visible: if a reprint marked the slip again,
    // get_date would change from 1151101 to the server's date.
    if (printedBefore) {
        s.printOk = QStringLiteral("Y");
        s.getDate = QStringLiteral("1151101");
    }
    f.slip(s);
    SlipPrintRules rules(orderPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(orderPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    PrintRange r = rangeOf(s.store, s.no, Paper::A4, code);
    // Has to match the state of the slip. With the flag cleared, a slip printed before would not
    // be selected, and the marking rule would never be reached.
    r.reprint = printedBefore;
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    QCOMPARE(rules.markPrinted(OrdersFixture::ServerToday), marked ? 1 : 0);
    QVERIFY(f.prompter.texts.isEmpty());
    if (marked) {
        QCOMPARE(f.header(QStringLiteral("print_ok"), s.store, code, s.no), QStringLiteral("Y"));
        // The date is the one passed to markPrinted(), while the time two lines below comes from
        // the PC clock. The two sources are separate, and swapping one for the other would break
        // this test.
        QCOMPARE(f.header(QStringLiteral("get_date"), s.store, code, s.no), OrdersFixture::ServerToday);
        QCOMPARE(f.header(QStringLiteral("get_user"), s.store, code, s.no), QStringLiteral("u0200010"));
        // Needs no where clause because this fixture holds a single slip.
        QCOMPARE(Db::dateTime(f.value(QStringLiteral("select get_time from epuslpm"))), f.clock.pcNow());
    } else {
        // Compares with the values the slip was created with, not with empty strings, so the row
        // for a slip printed before proves that its old mark and date survive.
        QCOMPARE(f.header(QStringLiteral("print_ok"), s.store, code, s.no), s.printOk);
        QCOMPARE(f.header(QStringLiteral("get_date"), s.store, code, s.no), s.getDate);
    }
}

// Slips are marked one by one, and a failure is confined to its own slip. The refused slip sits in
// the middle on purpose of the range, so slip 3 shows that the loop carries on after the error.
void TestSlipPrint::failedMarkLeavesThatSlipOnly()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("smf"));
    f.setPrintLimit(500);
    for (int i = 1; i <= 3; ++i) {
        Slip s;
        s.id = i;
        s.no = QStringLiteral("11010100000%1").arg(i);
        f.slip(s);
    }
    f.refuseUpdatesOf(QStringLiteral("110101000002"));
    SlipPrintRules rules(orderPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(orderPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    PrintRange r = rangeOf(OrdersFixture::StoreA, QStringLiteral("110101000001"));
    // Without an upper number the run would not be certain to cover all three slips, and the count
    // of 2 below depends on that.
    r.slipNoTo = QStringLiteral("110101000003");
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    // Three slips selected, one refused, so 2 are reported as marked, together with a single error
    // message.
    QCOMPARE(rules.markPrinted(OrdersFixture::ServerToday), 2);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("列印碼更新失敗")});
    for (const char *no : {"110101000001", "110101000003"})
        QCOMPARE(f.header(QStringLiteral("print_ok"), OrdersFixture::StoreA, QStringLiteral("P"),
                          QLatin1String(no)),
                 QStringLiteral("Y"));
    QCOMPARE(f.header(QStringLiteral("print_ok"), OrdersFixture::StoreA, QStringLiteral("P"),
                      QStringLiteral("110101000002")),
             QString());
    // The date must be missing along with the print mark. A slip with one but not the other would
    // look half picked up.
    QCOMPARE(f.header(QStringLiteral("get_date"), OrdersFixture::StoreA, QStringLiteral("P"),
                      QStringLiteral("110101000002")),
             QString());
}

void TestSlipPrint::previewMarksNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("printFromPreview");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " preview closed")) << e << false;
        QTest::newRow(qPrintable(e + " printed from the preview")) << e << true;
    }
}

// Runs the real window with a preview, once just closed and once printed from. In both cases the
// slip must stay unmarked; only the direct print button marks it.
void TestSlipPrint::previewMarksNothing()
{
    QFETCH(QString, engine);
    QFETCH(bool, printFromPreview);
    OrdersFixture f(engine, QStringLiteral("spv"));
    // Settings is shared by the whole process, so the folder stays set after this test. Each
    // window test that prints sets it again and therefore does not depend on the order of the
    // tests.
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    f.setPrintLimit(500);
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    SlipPrintWindow window(orderPrintProfile());
    OrderPickupRules::PrintRequest request{
        s.store, s.no, s.vendor, s.date, QStringLiteral("P"), false, OrdersFixture::ServerToday};
    // Opening for a request fills in the range and fixes the store, hence the read-only check
    // below. The caller's title replaces the window's own one.
    window.openFor(request, QStringLiteral("主畫面標題"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("主畫面標題"));
    QVERIFY(window.storeField()->isReadOnly());
    int pages = 0;
    // The preview is handled inside the click further down, so this action has to close it;
    // otherwise the test would never get past the click. pages is captured by reference and starts
    // at 0, which fails the later comparison if no preview appears.
    onPreview([&pages, printFromPreview](ReportPreview *preview) {
        pages = preview->pageCount();
        if (printFromPreview)
            preview->printReport();
        preview->close();
    });
    QTest::mouseClick(window.previewButton(), Qt::LeftButton);
    QCOMPARE(pages, 1);
    QCOMPARE(window.lastOutcome(),
             printFromPreview ? ReportOutcome::PrintedFromPreview : ReportOutcome::PreviewedOnly);
    // True even when the preview was closed without printing, so this must not be read as "the
    // slip was marked". lastOutcome() tells the cases apart.
    QVERIFY(window.printedSomething());
    // Polls instead of checking once, because the window may need the event loop to finish
    // closing.
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(f.header(QStringLiteral("print_ok"), s.store, s.code, s.no), QString());
    QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), QString());
}

// The counterpart of the preview test: the same slip and request, but through the print button.
// This is the path that writes the print mark and the pick-up date, and then closes the window.
void TestSlipPrint::directPrintMarksAndCloses()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("sdp"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    f.setPrintLimit(500);
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    SlipPrintWindow window(orderPrintProfile());
    window.openFor({s.store, s.no, s.vendor, s.date, QStringLiteral("P"), false, OrdersFixture::ServerToday},
                   QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Index 1 is A5, so the paper box has to keep its order. The change is made after openFor(),
    // as a user would make it.
    window.paperBox()->setCurrentIndex(1); // A5
    QTest::mouseClick(window.printButton(), Qt::LeftButton);
    QCOMPARE(window.lastOutcome(), ReportOutcome::PrintedDirectly);
    QVERIFY(QFile::exists(window.lastPdf()));
    QVERIFY(window.lastPdf().contains(QStringLiteral("oe022a")));
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(f.header(QStringLiteral("print_ok"), s.store, s.code, s.no), QStringLiteral("Y"));
    QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), OrdersFixture::ServerToday);
    // Reads the file back, since an existing PDF could still be blank or hold another report. The
    // title shows that the order layout was used.
    QVERIFY(squeezed(pdfText(window.lastPdf())).contains(QStringLiteral("客戶訂單明細表")));
}

// A refused run must leave the window usable for another try: still visible, the print button
// enabled again and nothing reported as printed.
void TestSlipPrint::refusalKeepsTheWindowOpen()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("srk"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    f.setPrintLimit(0);
    Slip s;
    s.no = QStringLiteral("110101000001");
    // The slip must count as printed because the request asks for a reprint. Otherwise nothing
    // would be selected, and the outcome would be "no data" instead of the limit message.
    s.printOk = QStringLiteral("Y");
    f.slip(s);
    SlipPrintWindow window(orderPrintProfile());
    window.openFor({s.store, s.no, s.vendor, s.date, QStringLiteral("P"), true, OrdersFixture::ServerToday},
                   QString());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.reprintBox()->isChecked());
    QTest::mouseClick(window.printButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("筆數超過0筆 請縮小列印範圍")});
    // The tick came from the request and is cleared by the refusal, which is the window's reaction
    // to the reprintCleared signal tested above.
    QVERIFY(!window.reprintBox()->isChecked());
    QVERIFY(window.isVisible());
    QVERIFY(window.printButton()->isEnabled());
    QVERIFY(!window.printedSomething());
    window.close();
}

void TestSlipPrint::lookUpsAndDateCompletion()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("slu"));
    // Adds this vendor to the store's own master, where the fixture's default vendor is not found.
    // The "to" field can then show both a miss and a hit.
    f.vendorMaster(OrdersFixture::StoreA, QStringLiteral("20001002"), QStringLiteral("大同冷凍食品"));
    SlipPrintWindow window(orderPrintProfile());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("客戶訂單或退貨單明細列印"));
    auto label = [&window](const char *name) {
        // Finds labels by object name, so renaming one in the window makes findChild() return null
        // and this line crash instead of failing politely.
        return window.findChild<QLabel *>(QLatin1String(name))->text();
    };
    // Five of the six characters must not bring up a name yet; the look-up answers when the code
    // is complete. Typing in two steps shows that the label follows the text while it is being
    // entered.
    QTest::keyClicks(window.storeField(), QStringLiteral("11010"));
    QCOMPARE(label("storeNameLabel"), QString());
    QTest::keyClicks(window.storeField(), QStringLiteral("1"));
    QCOMPARE(label("storeNameLabel"), QStringLiteral("好鄰居一店"));
    // "from" from the platform's vendor master, "to" from the store's own.
    QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("vendorFromField")), OrdersFixture::Vendor);
    QCOMPARE(label("vendorFromNameLabel"), QStringLiteral("大同食品"));
    auto *vendorTo = window.findChild<QLineEdit *>(QStringLiteral("vendorToField"));
    QTest::keyClicks(vendorTo, OrdersFixture::Vendor);
    // The same code that has just given a name in the "from" field gives none here, which proves
    // that the two fields read different masters.
    QCOMPARE(label("vendorToNameLabel"), QString());
    vendorTo->clear();
    QTest::keyClicks(vendorTo, QStringLiteral("20001002"));
    QCOMPARE(label("vendorToNameLabel"), QStringLiteral("大同冷凍"));
    auto *dateFrom = window.findChild<QLineEdit *>(QStringLiteral("dateFromField"));
    // A six-digit date has a two-digit year. Return completes it to seven digits with a leading
    // zero, 951231 becoming 0951231, so that it compares correctly with dates such as 1151210.
    QTest::keyClicks(dateFrom, QStringLiteral("951231"));
    QTest::keyClick(dateFrom, Qt::Key_Return);
    QCOMPARE(dateFrom->text(), QStringLiteral("0951231"));
    // The position matters as much as the count, since other tests choose the paper by index.
    QCOMPARE(window.paperBox()->count(), 3);
    QCOMPARE(window.paperBox()->itemText(2), QStringLiteral("中一刀"));
    QCOMPARE(window.previewButton()->text(), QStringLiteral(" 瀏    灠 (&V)"));
    QCOMPARE(window.printButton()->text(), QStringLiteral(" 列    印 (&P)"));
    window.close();
}

// Lists texts that must and must not be found in each finished PDF. The A4 and A5 sheets share the
// header, line and footer lists, so a text added there is demanded of both.
void TestSlipPrint::layoutTexts_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    const QStringList sheetHeader{"單據號碼",
                                  "110101000001",
                                  "單據日期",
                                  "1151210",
                                  "客戶店別",
                                  "110101",
                                  "好鄰居一店",
                                  "台北市中山區南京東路一段1號",
                                  "02-2345678",
                                  "FAX",
                                  "02-2345679",
                                  "廠商編號",
                                  "20001001",
                                  "大同食品股份有限公司",
                                  "新北市板橋區文化路二段5號",
                                  "02-8765432",
                                  "02-8765433",
                                  "公司碼",
                                  "200010",
                                  "帳期",
                                  "11512",
                                  "單品條碼",
                                  "廠商貨號",
                                  "品名",
                                  "規格",
                                  "單位",
                                  "箱包",
                                  "裝量",
                                  "數量",
                                  "進價",
                                  "折扣",
                                  "折價",
                                  "小計",
                                  "贈量"};
    const QStringList sheetLines{"4710000000001", "DT-1",  "純麥土司1",    "12入", "箱",
                                 "4710000000002", "土司2", "4710000000003"};
    // 604 is the sum of the rounded line amounts, 101 + 201 + 302. Adding first and rounding
    // afterwards would give 603, so this text also guards the order of the two steps. With one
    // page, page total and running total are equal.
    const QStringList sheetFooter{"付款方式",     "月結",        "訂貨",    "使用",     "票據",    "發票二聯",
                                  "發票三聯",     "收據",        "交易",    "方式",     "可退",    "買斷",
                                  "寄售",         "本頁合計604", "累計604", "第1頁",    "計1頁",   "備註：",
                                  "請於上午送達", "列印人員",    "王小明",  "輸入人員", "u1110101"};
    QTest::newRow("A4 order, reprint")
        << int(Paper::A4) << "P" << true
        << QStringList{"客戶訂單明細表", "重印"} + sheetHeader + sheetLines + sheetFooter
        << QStringList{"18.5"};
    // The return has to carry its own title and not the order's. Being a first print, it must also
    // lack the reprint mark that the A4 row requires.
    QTest::newRow("A5 return") << int(Paper::A5) << "4" << false
                               << QStringList{"退貨單明細表"} + sheetHeader + sheetLines + sheetFooter
                               << QStringList{"重印", "客戶訂單明細表"};
    // This form is a reprint too, yet the reprint mark is expected to be absent: unlike the A4
    // sheet, the mid-cut form does not show it. Three lines fit on one form, so the "continued"
    // text must be missing and the end line present.
    QTest::newRow("mid-cut order") << int(Paper::MidCut) << "P" << true
                                   << QStringList{"客戶訂單明細表",
                                                  "單據別:",
                                                  "1訂購單",
                                                  "單號:",
                                                  "110101000001",
                                                  "日期:",
                                                  "1151210",
                                                  "客戶編號:",
                                                  "110101",
                                                  "好鄰居一店",
                                                  "地址:",
                                                  "台北市中山區南京東路一段1號",
                                                  "電話:",
                                                  "02-2345678",
                                                  "FAX:",
                                                  "公司碼:",
                                                  "200010",
                                                  "廠商編號:",
                                                  "20001001",
                                                  "大同食品股份有限公司",
                                                  "新北市板橋區文化路二段5號",
                                                  "第1頁",
                                                  "計1頁",
                                                  "單品條碼",
                                                  "貨號",
                                                  "品名",
                                                  "規格",
                                                  "單位",
                                                  "箱裝量",
                                                  "數量",
                                                  "單價",
                                                  "折扣",
                                                  "折價",
                                                  "小計",
                                                  "贈量",
                                                  "成本",
                                                  "售價",
                                                  "毛利%",
                                                  "贈4710000000002",
                                                  "DT-1",
                                                  "純麥土司1",
                                                  "合計:",
                                                  "604",
                                                  "累計:",
                                                  "付款方式:",
                                                  "月結",
                                                  "發票別:",
                                                  "發票三聯",
                                                  "交易方式:",
                                                  "買斷",
                                                  "列印:",
                                                  "王小明",
                                                  "輸入人員:",
                                                  "u1110101",
                                                  "訂貨方式:",
                                                  "簽註:",
                                                  "請於上午送達",
                                                  "*****印表結束*****"}
                                   << QStringList{"重印", "接續下頁", "18.5"};
}

// Goes all the way from the slip to the text of the PDF. It checks whether texts are there, not
// where they stand, so moving a field within a layout does not break it.
void TestSlipPrint::layoutTexts()
{
    QFETCH(int, paper);
    QFETCH(QString, code);
    QFETCH(bool, reprint);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("slt"));
    f.setPrintLimit(500);
    Slip s;
    s.code = code;
    s.no = QStringLiteral("110101000001");
    // Keeps the slip in line with the reprint flag used for the selection; if they disagreed,
    // prepare() would find nothing.
    s.printOk = reprint ? QStringLiteral("Y") : QString();
    f.slip(s);
    SlipPrintRules rules(orderPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(orderPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    PrintRange r = rangeOf(s.store, s.no, Paper(paper), code);
    r.reprint = reprint;
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    const auto rows = rules.workRows();
    // The layout gets the code and the reprint flag itself, because title and reprint mark are
    // decided when it is built and not read from the rows.
    const auto layout = SlipLayouts::build(orderPrintProfile(), Paper(paper), code, reprint);
    // Named after the paper alone. That is enough while each data row uses a different paper; two
    // rows with the same one would write to the same file.
    const QString pdf = QDir(m_pdfDir.path()).filePath(QStringLiteral("layout-%1.pdf").arg(paper));
    QString error;
    QVERIFY2(ReportRenderer(*layout, *rows).writePdf(pdf, &error), qPrintable(error));
    const QString text = squeezed(pdfText(pdf));
    // The expected text is squeezed in the same way as the PDF text, so differences in spacing do
    // not count. The full page text is part of the failure message, as the missing word alone says
    // little.
    for (const QString &p : present)
        QVERIFY2(text.contains(squeezed(p)), qPrintable(p + QStringLiteral(" missing in: ") + text));
    for (const QString &a : absent)
        QVERIFY2(!text.contains(squeezed(a)), qPrintable(a + QStringLiteral(" present in: ") + text));
}

// Prints two slips in one run on the 7-line form. Nine lines take pages 1 and 2, the single line
// of the second slip takes page 3, and each page is read back separately.
void TestSlipPrint::midCutEndAndTearLines()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("smc"));
    f.setPrintLimit(500);
    Slip s;
    s.no = QStringLiteral("110101000001");
    s.seqs = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    f.slip(s);
    // A second slip printed in the same run keeps its own pages and sums.
    Slip t;
    t.id = 2;
    t.no = QStringLiteral("110101000002");
    t.seqs = {1};
    f.slip(t);
    SlipPrintRules rules(orderPrintProfile(), f.central(), f.local(), f.prompter, f.clock);
    LocalTables tables;
    QVERIFY(tables.prepare({SlipPrintRules::workTable(orderPrintProfile(), f.local().dialect())}, nullptr, nullptr));
    PrintRange r = rangeOf(s.store, QStringLiteral("110101000001"), Paper::MidCut);
    // The upper number brings the second slip into the run; the checks on page 3 depend on it.
    r.slipNoTo = QStringLiteral("110101000002");
    QCOMPARE(rules.prepare(r), SlipPrintRules::Outcome::Ready);
    const auto rows = rules.workRows();
    const auto layout = SlipLayouts::build(orderPrintProfile(), Paper::MidCut, QStringLiteral("P"), false);
    const QString pdf = QDir(m_pdfDir.path()).filePath(QStringLiteral("midcut.pdf"));
    QVERIFY(ReportRenderer(*layout, *rows).writePdf(pdf));
    const QString p1 = squeezed(pdfText(pdf, 1)), p2 = squeezed(pdfText(pdf, 2)),
                  p3 = squeezed(pdfText(pdf, 3));
    // A form with more to come carries both the "continued" line and the warning not to tear it
    // off. The last form of a slip carries the end line instead, and the warning must be gone.
    QVERIFY2(p1.contains(QStringLiteral("*****接續下頁*****")), qPrintable(p1));
    QVERIFY(p1.contains(QStringLiteral("**接續下頁請勿撕開**")));
    QVERIFY2(p1.contains(QStringLiteral("第1頁計2頁")), qPrintable(p1));
    QVERIFY2(p2.contains(QStringLiteral("*****印表結束*****")), qPrintable(p2));
    QVERIFY(!p2.contains(QStringLiteral("請勿撕開")));
    QVERIFY(p2.contains(QStringLiteral("第2頁計2頁")));
    // Page 2 of slip 1: lines 8 and 9 (804 + 904.5 -> 905), running sum over all nine lines.
    QVERIFY2(p2.contains(QStringLiteral("合計:1709")), qPrintable(p2));
    QVERIFY(p2.contains(QStringLiteral("累計:4525")));
    QVERIFY(p3.contains(QStringLiteral("110101000002")));
    QVERIFY(p3.contains(QStringLiteral("第1頁計1頁")));
    // The running sum starts again with the new slip. Carried over from the first one, it would
    // read 4525 + 101 = 4626, and the page number above would likewise not return to 1.
    QVERIFY(p3.contains(QStringLiteral("累計:101")));
    QVERIFY(p3.contains(QStringLiteral("*****印表結束*****")));
}

// Supplies main() with the application object that the window tests need. The .moc file is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestSlipPrint)
#include "tst_slipprint.moc"
