// The order and inquiry summaries: the slip list, the sums of the three forms, the slip-number list,
// the vendor-name look-ups, and the printed reports read back with pdftotext, on both engines.

#include "tests/salesinfo/SalesFixture.h"

#include "summaries/SlipSummary.h"
#include "summaries/SlipSummaryWindow.h"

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
using namespace ravo::summaries;
using test::SalesFixture;

namespace {

// The two item numbers used throughout. Cola sorts before Tea as text, which matches the row order
// the expected sums are written in.
const QString Cola = QStringLiteral("4710000000011");
const QString Tea = QStringLiteral("4710000000028");

// The defaults make one ordinary line: ten bottles of cola with no gift. A caller passing {{}}
// therefore gets a slip with that single line, while {} gives a slip with no lines at all.
struct Line
{
    QString item = Cola;
    double qty = 10;
    double gift = 0;
    QString unit = QStringLiteral("瓶");
    QString spec = QStringLiteral("600ml");
};

// A slip header and its lines; a picked-up slip has a get_date.
void slip(const SalesFixture &f, const QString &code, const QString &store, const QString &no,
          const QString &date, const QList<Line> &lines, const QString &getDate = QStringLiteral("1151212"),
          const QString &vendor = SalesFixture::Vendor)
{
    // Counts on through the whole run, across slips and fixtures, so no two slips made here share
    // a slip_id even when code, store and date are the same.
    static int id = 0;
    ++id;
    // An empty getDate is stored as a null rather than an empty string, and that is how a slip not
    // yet picked up looks to the list query.
    f.exec(QStringLiteral(
               "insert into epuslpm (bran_comp, slip_code, slip_id, slip_no, slip_date, fcty_no, get_date)"
               " values (:b, :c, :i, :n, :d, :v, :g)"),
           {{QStringLiteral("b"), store},
            {QStringLiteral("c"), code},
            {QStringLiteral("i"), id},
            {QStringLiteral("n"), no},
            {QStringLiteral("d"), date},
            {QStringLiteral("v"), vendor},
            {QStringLiteral("g"), getDate.isEmpty() ? QVariant() : QVariant(getDate)}});
    // Line numbers start again at 1 for each slip. The quantity goes to sug_qty and the gift to
    // sent_qty, and the expected sums add the two together.
    int seq = 0;
    for (const Line &l : lines) {
        // Specification and unit are each bound to two columns, item_spec with item_spec_2 and
        // unit_1 with unit_m, so the same text is found in either. Any item other than Cola is
        // given the tea name.
        f.exec(
            QStringLiteral(
                "insert into epuslip (bran_comp, slip_code, slip_id, slip_seq, slip_no, slip_date, fcty_no,"
                " item_no, item_nbname, item_spec, unit_1, item_spec_2, unit_m, sug_qty, sent_qty)"
                " values (:b, :c, :i, :s, :n, :d, :v, :item, :name, :spec, :unit, :spec, :unit, :q, :g)"),
            {{QStringLiteral("b"), store},
             {QStringLiteral("c"), code},
             {QStringLiteral("i"), id},
             {QStringLiteral("s"), ++seq},
             {QStringLiteral("n"), no},
             {QStringLiteral("d"), date},
             {QStringLiteral("v"), vendor},
             {QStringLiteral("item"), l.item},
             {QStringLiteral("name"),
              l.item == Cola ? QStringLiteral("黑松沙士") : QStringLiteral("麥香紅茶")},
             {QStringLiteral("spec"), l.spec},
             {QStringLiteral("unit"), l.unit},
             {QStringLiteral("q"), l.qty},
             {QStringLiteral("g"), l.gift}});
    }
}

// Links the three stores to the usual vendor. The tests that list slips call this first, because a
// slip is listed through its store's link to the supplier.
void links(const SalesFixture &f)
{
    for (const QString &s : {SalesFixture::StoreA, SalesFixture::StoreB, SalesFixture::StoreC})
        f.link(s, SalesFixture::Vendor, QString(), QString());
}

// Gives the indexes 0 to n - 1, so allRows(3) is {0, 1, 2}, which selects a whole candidate list;
// zero gives an empty list.
QList<int> allRows(int n)
{
    QList<int> rows;
    for (int i = 0; i < n; ++i)
        rows << i;
    return rows;
}

// The rows of a summary as "key|item|name|spec|unit|qty".
QStringList rowsOf(const SlipSummary::Result &r)
{
    QStringList out;
    // A summary that was refused or came out empty may carry no rows, and then compares as an
    // empty list instead of being dereferenced.
    if (!r.rows)
        return out;
    for (int i = 0; i < r.rows->rowCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << r.rows->value(i, c).toString();
        // The quantity goes through a double so that both engines give the same text: 12 and 12.0
        // both become "12", whatever numeric type the column arrived as.
        cells << QString::number(r.rows->value(i, 5).toDouble());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The PDF's lines as pdftotext lays them out, blanks inside a line squeezed to one.
QStringList pdfLines(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits at most 30 seconds. The exit state is not examined: if the program cannot start, the
    // output is empty and so is the returned list, which then fails the caller's contains()
    // checks.
    p.waitForFinished(30000);
    QStringList out;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            out << l.simplified();
    return out;
}

// Dates are seven digits, three for the year and two each for month and day, so 1151201 is the
// first day of month 12. Criteria left out stay empty and do not narrow the list.
SlipCriteria range(const QString &from, const QString &to, const QString &area = QString(),
                   const QString &head = QString(), const QString &vendor = QString())
{
    SlipCriteria c;
    c.dateFrom = from;
    c.dateTo = to;
    c.areaCode = area;
    c.headStore = head;
    c.vendor = vendor;
    return c;
}

// Shared by the _data slots that need nothing but the engine. The column has to exist before rows
// are added to it, so the order of the two calls matters.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

} // namespace

// Each database test builds its own fixture, so the slots do not depend on one another's slips. A
// slot with a _data partner runs once per row of it; movingBetweenLists has none and runs once, on
// SQLite.
class TestSlipSummary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void slipList_data() { engineRows(); }
    void slipList();
    void movingBetweenLists();
    void sums_data();
    void sums();
    void numberLines_data();
    void numberLines();
    void vendorNames_data() { engineRows(); }
    void vendorNames();
    void refusals_data() { engineRows(); }
    void refusals();
    void leftOverTempTable_data() { engineRows(); }
    void leftOverTempTable();
    void printedOrderSummary_data() { engineRows(); }
    void printedOrderSummary();
    void printedInquirySummary_data() { engineRows(); }
    void printedInquirySummary();

private:
    // Receives the PDFs of both printing tests. It is a member so that the folder outlives the
    // single slots, and it is removed together with the test object.
    QTemporaryDir m_pdfDir;
};

// Three picked-up order slips should be listed and three others should not. The same slips are
// then queried as inquiries, where one of the excluded ones becomes the sole result.
void TestSlipSummary::slipList()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("sumlist"));
    links(f);
    // This store is linked under the competitor instead of the supplier, so its slip below meets
    // the code, date and pick-up conditions and is kept out by the link alone.
    f.link(QStringLiteral("110104"), QStringLiteral("20002001"), QString(), QString(),
           SalesFixture::Competitor);
    slip(f, QStringLiteral("P"), SalesFixture::StoreA, QStringLiteral("110101000001"),
         QStringLiteral("1151201"), {{}});
    slip(f, QStringLiteral("P"), SalesFixture::StoreB, QStringLiteral("110102000001"),
         QStringLiteral("1151210"), {{}});
    // The oldest slip sits in the last store. The full range expects it in third place, which
    // shows that the list does not follow the slip date.
    slip(f, QStringLiteral("P"), SalesFixture::StoreC, QStringLiteral("110103000001"),
         QStringLiteral("1151031"), {{}});
    // Not picked up, an inquiry, and a slip of another supplier's link: never listed.
    slip(f, QStringLiteral("P"), SalesFixture::StoreA, QStringLiteral("110101000002"),
         QStringLiteral("1151202"), {{}}, QString());
    // Slip code "0" marks an inquiry and "P" an order. This slip is picked up and in range, so the
    // code is what keeps it out of the order list.
    slip(f, QStringLiteral("0"), SalesFixture::StoreA, QStringLiteral("110101000003"),
         QStringLiteral("1151202"), {{}});
    slip(f, QStringLiteral("P"), QStringLiteral("110104"), QStringLiteral("110104000001"),
         QStringLiteral("1151202"), {{}}, QStringLiteral("1151212"), QStringLiteral("20002001"));

    SlipSummary s(SummarySetup::orders(), f.central(), f.prompter);
    // Reads the candidates at the moment of the call, so one lambda serves after each query in the
    // loop.
    auto numbers = [&] {
        QStringList out;
        for (const SummarySlip &c : s.candidates())
            out << c.slip_no;
        return out;
    };
    struct Case
    {
        const char *why;
        SlipCriteria criteria;
        QStringList expected;
    };
    // The range 1151001 to 1151231 covers 31 + 30 + 31 = 92 days. Each later case adds one
    // criterion to it, so a wrong result points to that criterion.
    const QList<Case> cases{
        {"a range over 31 days is accepted",
         range(QStringLiteral("1151001"), QStringLiteral("1151231")),
         {"110101000001", "110102000001", "110103000001"}},
        {"the to-date defaults to the from-date",
         range(QStringLiteral("1151210"), QString()),
         {"110102000001"}},
        {"by customer area",
         range(QStringLiteral("1151001"), QStringLiteral("1151231"), QStringLiteral("02")),
         {"110102000001", "110103000001"}},
        {"by head store",
         range(QStringLiteral("1151001"), QStringLiteral("1151231"), QString(), SalesFixture::Head),
         {"110101000001", "110102000001", "110103000001"}},
        {"by another head store",
         range(QStringLiteral("1151001"), QStringLiteral("1151231"), QString(), QStringLiteral("120100")),
         {}},
        {"by vendor number",
         range(QStringLiteral("1151001"), QStringLiteral("1151231"), QString(), QString(),
               SalesFixture::Vendor2),
         {}},
    };
    for (const Case &c : cases) {
        // A working copy is needed because querySlips may write to the criteria it is given, while
        // the cases are const.
        SlipCriteria criteria = c.criteria;
        f.prompter.texts.clear();
        const SlipSummary::QueryOutcome outcome = s.querySlips(criteria, SalesFixture::Supplier);
        QVERIFY2(numbers() == c.expected, c.why);
        // An empty result is announced through the prompter, exactly once, whereas a filled list
        // reports its count through message(). Clearing the prompter before each query keeps an
        // earlier case's text from counting here.
        if (c.expected.isEmpty()) {
            QCOMPARE(outcome, SlipSummary::QueryOutcome::Empty);
            QCOMPARE(f.prompter.texts, QStringList{"查無資料!"});
        } else {
            QCOMPARE(outcome, SlipSummary::QueryOutcome::Listed);
            QCOMPARE(s.message(), QStringLiteral("共查詢訂單清冊 %1 筆!").arg(c.expected.size()));
        }
    }
    // The loop saw only the effect of the missing to-date. Here the caller's own object is read
    // afterwards, to show that the default is written back into it, where a window can display it.
    SlipCriteria defaulted = range(QStringLiteral("1151210"), QString());
    s.querySlips(defaulted, SalesFixture::Supplier);
    QCOMPARE(defaulted.dateTo, QStringLiteral("1151210"));

    // The inquiry summary lists the inquiry slips only.
    SlipSummary inquiries(SummarySetup::inquiries(), f.central(), f.prompter);
    SlipCriteria all = range(QStringLiteral("1151001"), QStringLiteral("1151231"));
    // Of the six slips, 110101000003 is the one with code "0", so this list and the order list
    // have nothing in common.
    inquiries.querySlips(all, SalesFixture::Supplier);
    QCOMPARE(inquiries.candidates().size(), 1);
    QCOMPARE(inquiries.candidates().first().slip_no, QStringLiteral("110101000003"));
    QCOMPARE(inquiries.candidates().first().bran_bname, QStringLiteral("好鄰居一店"));

    // A new list query also empties the selected list.
    inquiries.select({0});
    QCOMPARE(inquiries.selected().size(), 1);
    inquiries.querySlips(all, SalesFixture::Supplier);
    QVERIFY(inquiries.selected().isEmpty());
}

// Works on three slips of one store, here called 1, 2 and 3 by their last digit. Lists are
// addressed by row index, and the calls build on each other, so their order cannot be changed
// freely.
void TestSlipSummary::movingBetweenLists()
{
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("summove"));
    links(f);
    for (const QString &no :
         {QStringLiteral("110101000001"), QStringLiteral("110101000002"), QStringLiteral("110101000003")})
        slip(f, QStringLiteral("P"), SalesFixture::StoreA, no, QStringLiteral("1151201"), {{}});
    SlipSummary s(SummarySetup::orders(), f.central(), f.prompter);
    SlipCriteria c = range(QStringLiteral("1151201"), QString());
    s.querySlips(c, SalesFixture::Supplier);

    QCOMPARE(s.select({}), 0);
    // The repeated 2 counts once. Both indexes refer to the list as it was before the call, so
    // slips 1 and 3 move and 2 stays. They arrive in list order, not in the order given.
    QCOMPARE(s.select({2, 0, 2}), 2);
    QCOMPARE(s.candidates().size(), 1);
    QCOMPARE(s.selected().first().slip_no, QStringLiteral("110101000001"));
    QCOMPARE(s.selected().last().slip_no, QStringLiteral("110101000003"));
    // Row 1 of the selected list is slip 3, so the candidates are 2 and 3 again and slip 1 remains
    // selected.
    QCOMPARE(s.moveBack({1}), 1);
    // Back in key order among the candidates.
    QCOMPARE(s.candidates().last().slip_no, QStringLiteral("110101000003"));
    // Drops slip 1 for good: the candidates still number two, and a new query would be needed to
    // see it again.
    s.removeSelected(0);
    QVERIFY(s.selected().isEmpty());
    QCOMPARE(s.candidates().size(), 2); // a removed slip does not return to the candidates
    s.select({0, 1});
    s.removeAll();
    QVERIFY(s.selected().isEmpty());
    QVERIFY(f.prompter.texts.isEmpty());
}

// Lists the expected rows for each engine, kind of slip and form. The form travels as an int and
// is cast back to SummaryForm in sums(). Inquiries are tried with two forms, orders with three.
void TestSlipSummary::sums_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("inquiry");
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("expected");
    const int item = int(SummaryForm::ByItem), date = int(SummaryForm::ByDate),
              slipNo = int(SummaryForm::BySlip);
    // The fixture: slip 1 on 1151201 with cola 10 + gift 2 and tea 5 + 1; slip 2 on 1151202 with
    // cola 4 (for inquiries in "箱" and "24入") and cola 3 (for inquiries typed "瓶 " and " 600ml ").
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1();
        // Cola is (10 + 2) + 4 + 3 = 19 and tea 5 + 1 = 6. The key column holds "*" because a row
        // per item belongs to no single date or slip.
        QTest::newRow((e + ": orders per item: two dates are one row, gifts added").constData())
            << engine << false << item
            << QStringList{"*|4710000000011|黑松沙士|600ml|瓶|19", "*|4710000000028|麥香紅茶|600ml|瓶|6"};
        // The dates split the 19 colas into 12 for 1151201 and 4 + 3 = 7 for 1151202. The two cola
        // lines of the second slip still merge, as they share date and item.
        QTest::newRow((e + ": orders per date: two dates are two rows").constData())
            << engine << false << date
            << QStringList{"1151201|4710000000011|黑松沙士|600ml|瓶|12",
                           "1151201|4710000000028|麥香紅茶|600ml|瓶|6",
                           "1151202|4710000000011|黑松沙士|600ml|瓶|7"};
        // There is one slip per date in this data, so the quantities equal those per date and only
        // the key column differs.
        QTest::newRow((e + ": orders per slip").constData())
            << engine << false << slipNo
            << QStringList{"110101000001|4710000000011|黑松沙士|600ml|瓶|12",
                           "110101000001|4710000000028|麥香紅茶|600ml|瓶|6",
                           "110101000002|4710000000011|黑松沙士|600ml|瓶|7"};
        // The bottles are 12 + 3 = 15, because "瓶 " and " 600ml " are trimmed before grouping;
        // untrimmed, the 3 would be a row of its own. The 4 boxes stay apart, since adding boxes
        // to bottles would mean nothing.
        QTest::newRow((e + ": inquiries per item: other unit and spec are rows of their own, blanks trimmed")
                          .constData())
            << engine << true << item
            << QStringList{"*|4710000000011|黑松沙士|600ml|瓶|15", "*|4710000000011|黑松沙士|24入|箱|4",
                           "*|4710000000028|麥香紅茶|600ml|瓶|6"};
        QTest::newRow((e + ": inquiries per date: two dates are two rows").constData())
            << engine << true << date
            << QStringList{
                   "1151201|4710000000011|黑松沙士|600ml|瓶|12", "1151201|4710000000028|麥香紅茶|600ml|瓶|6",
                   "1151202|4710000000011|黑松沙士|600ml|瓶|3", "1151202|4710000000011|黑松沙士|24入|箱|4"};
    }
}

// Runs the full path for one row of data: insert two slips, query them, select them all,
// summarize. Rows are compared as a whole list, so their order counts as well as their content.
void TestSlipSummary::sums()
{
    QFETCH(QString, engine);
    QFETCH(bool, inquiry);
    QFETCH(int, form);
    QFETCH(QStringList, expected);
    SalesFixture f(engine, QStringLiteral("sumsums"));
    links(f);
    const QString code = inquiry ? QStringLiteral("0") : QStringLiteral("P");
    slip(f, code, SalesFixture::StoreA, QStringLiteral("110101000001"), QStringLiteral("1151201"),
         {{Cola, 10, 2}, {Tea, 5, 1}});
    // Units and specifications matter only to the inquiry summary, and only it trims them.
    const Line box = inquiry ? Line{Cola, 4, 0, QStringLiteral("箱"), QStringLiteral("24入")} : Line{Cola, 4};
    const Line blanks =
        inquiry ? Line{Cola, 3, 0, QStringLiteral("瓶 "), QStringLiteral(" 600ml ")} : Line{Cola, 3};
    slip(f, code, SalesFixture::StoreA, QStringLiteral("110101000002"), QStringLiteral("1151202"),
         {box, blanks});
    SlipSummary s(inquiry ? SummarySetup::inquiries() : SummarySetup::orders(), f.central(), f.prompter);
    SlipCriteria c = range(QStringLiteral("1151201"), QStringLiteral("1151202"));
    QCOMPARE(s.querySlips(c, SalesFixture::Supplier), SlipSummary::QueryOutcome::Listed);
    // The sums cover the selected slips, not the candidates, so without this step summarize()
    // would refuse with NoSelection.
    s.select(allRows(int(s.candidates().size())));
    const SlipSummary::Result r = s.summarize(SummaryForm(form));
    QCOMPARE(r.outcome, SlipSummary::Result::Outcome::Ready);
    QCOMPARE(rowsOf(r), expected);
    // The number list does not depend on the form or the kind of slip. Both numbers fit one line,
    // each with three blanks before it.
    QCOMPARE(r.numberLines, QStringList{"   110101000001   110101000002"});
    QVERIFY(f.prompter.texts.isEmpty());
}

// The rows need no engine column, because numberLines is a static function of the numbers alone
// and touches no database.
void TestSlipSummary::numberLines_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << QStringList{} << QStringList{};
    // A number takes 3 blanks and 12 characters, 15 in all, so four make 4 x 15 = 60 and the line
    // is closed.
    QTest::newRow("four numbers fill a line of 60, the fifth starts the next")
        << QStringList{"110101000001", "110101000002", "110101000003", "110101000004", "110101000005"}
        << QStringList{"   110101000001   110101000002   110101000003   110101000004", "   110101000005"};
    // The fourth number has 11 characters, so the line stands at 15 + 15 + 15 + 14 = 59. That is
    // under 60, so the fifth number is still added and the line ends at 74. The limit is tested
    // before adding, not after.
    QTest::newRow("a line of exactly 59 characters still takes one more")
        << QStringList{"110101000001", "110101000002", "110101000003",
                       "11010100004",  "110101000005", "110101000006"}
        << QStringList{"   110101000001   110101000002   110101000003   11010100004   110101000005",
                       "   110101000006"};
}

void TestSlipSummary::numberLines()
{
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, expected);
    QCOMPARE(SlipSummary::numberLines(numbers), expected);
}

// One vendor number is stored under two store groups with different names, so the name that comes
// back tells which group was read.
void TestSlipSummary::vendorNames()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("sumvendor"));
    f.vendorName(QStringLiteral("814001"), SalesFixture::Vendor, QStringLiteral("大同八一四"));
    f.vendorName(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("大同一一零"));
    SlipSummary orders(SummarySetup::orders(), f.central(), f.prompter);
    SlipSummary inquiries(SummarySetup::inquiries(), f.central(), f.prompter);

    // The order summary reads the vendor master of the configured group, whatever the head store.
    QCOMPARE(orders.vendorName(SalesFixture::Vendor, SalesFixture::Head), QStringLiteral("大同八一四"));
    // The group is the first four digits of a store code: 1101 matches store 110101, and 8140
    // matches 814001. Changing the setting takes effect on an existing summary object.
    Settings::instance().set(QStringLiteral("orders/summary_vendor_group"), QStringLiteral("1101"));
    QCOMPARE(orders.vendorName(SalesFixture::Vendor, QString()), QStringLiteral("大同一一零"));
    // The settings object is shared by the whole process and this slot runs once per engine. The
    // first check above needs 8140 in force, so the value is put back.
    Settings::instance().set(QStringLiteral("orders/summary_vendor_group"), QStringLiteral("8140"));
    // The inquiry summary reads the head store's group, and every store's when it is empty.
    QCOMPARE(inquiries.vendorName(SalesFixture::Vendor, SalesFixture::Head), QStringLiteral("大同一一零"));
    QCOMPARE(inquiries.vendorName(SalesFixture::Vendor, QStringLiteral("814000")),
             QStringLiteral("大同八一四"));
    // With no head store both names qualify and neither is preferred, so the check asks just for a
    // name. An unknown group, in the next check, gives an empty string.
    QVERIFY(!inquiries.vendorName(SalesFixture::Vendor, QString()).isEmpty());
    QCOMPARE(inquiries.vendorName(SalesFixture::Vendor, QStringLiteral("999900")), QString());
    QCOMPARE(orders.storeShortName(SalesFixture::StoreB), QStringLiteral("好鄰居二店"));
    // An entry is the area code with the name directly after it, while the area criterion takes
    // the code alone, such as "02".
    QCOMPARE(orders.areaEntries(), (QStringList{"01北區", "02南區"}));
}

// Goes through the refusals in the order a user could meet them: dates first, then the missing
// selection, then a selection without lines. takeLast() removes each text, so the next check
// cannot match an old one.
void TestSlipSummary::refusals()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("sumrefuse"));
    links(f);
    // A picked-up slip without lines lists, but sums to nothing.
    slip(f, QStringLiteral("P"), SalesFixture::StoreA, QStringLiteral("110101000001"),
         QStringLiteral("1151201"), {});
    SlipSummary s(SummarySetup::orders(), f.central(), f.prompter);

    // The default works in one direction: a missing to-date is taken from the from-date, but a
    // missing from-date is refused even when the to-date is filled.
    SlipCriteria none = range(QString(), QStringLiteral("1151201"));
    QCOMPARE(s.querySlips(none, SalesFixture::Supplier), SlipSummary::QueryOutcome::NeedDate);
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("請輸入 單據日期!"));
    // Month 13 is refused at the from-date and, below, day 32 at the to-date. The outcomes differ,
    // so a caller can tell which field is wrong.
    SlipCriteria bad = range(QStringLiteral("1151301"), QString());
    QCOMPARE(s.querySlips(bad, SalesFixture::Supplier), SlipSummary::QueryOutcome::BadDateFrom);
    SlipCriteria badTo = range(QStringLiteral("1151201"), QStringLiteral("1151232"));
    QCOMPARE(s.querySlips(badTo, SalesFixture::Supplier), SlipSummary::QueryOutcome::BadDateTo);
    f.prompter.texts.clear();

    // No query has succeeded so far, so nothing can have been selected and the summary is refused.
    QCOMPARE(s.summarize(SummaryForm::ByItem).outcome, SlipSummary::Result::Outcome::NoSelection);
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("請先選出要彙總之訂單!"));
    SlipCriteria c = range(QStringLiteral("1151201"), QString());
    s.querySlips(c, SalesFixture::Supplier);
    s.select({0});
    // The slip passed listing and selection, so the lack of lines shows up here, with an outcome
    // and a text different from those of a missing selection.
    QCOMPARE(s.summarize(SummaryForm::ByItem).outcome, SlipSummary::Result::Outcome::Empty);
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("無資料可列印"));
}

void TestSlipSummary::leftOverTempTable()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("sumtemp"));
    links(f);
    slip(f, QStringLiteral("P"), SalesFixture::StoreA, QStringLiteral("110101000001"),
         QStringLiteral("1151201"), {{}});
    // A table of the same name left behind by a run cut short, with other columns.
    const SqlDialect &d = f.central().dialect();
    // The single junk column fits none of the summary's statements, so the summary succeeds only
    // if it replaces the table instead of reusing it.
    f.exec(d.createTempTable(QStringLiteral("oe023tmp1"), QStringLiteral("junk ") + d.textType(3)));
    {
        // The inner block ends the life of the summary before the last check, which is about what
        // its closing leaves behind.
        SlipSummary s(SummarySetup::orders(), f.central(), f.prompter);
        SlipCriteria c = range(QStringLiteral("1151201"), QString());
        s.querySlips(c, SalesFixture::Supplier);
        s.select({0});
        QCOMPARE(s.summarize(SummaryForm::ByItem).outcome, SlipSummary::Result::Outcome::Ready);
        // The second form has to build the table again right after the first, so leftovers of the
        // summary's own previous call are covered too.
        QCOMPARE(s.summarize(SummaryForm::ByDate).outcome, SlipSummary::Result::Outcome::Ready);
        // On the server the table lives only inside the summary's transaction (a transaction pooler
        // may give the next statement another server session); on SQLite until the summary closes.
        QCOMPARE(f.central().run(QStringLiteral("select count(*) from oe023tmp1")), engine == QLatin1String("sqlite"));
    }
    // Gone when the summary closes.
    QVERIFY(!f.central().run(QStringLiteral("select count(*) from oe023tmp1")));
}

void TestSlipSummary::printedOrderSummary()
{
    QFETCH(QString, engine);
    RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) reads the printed reports back");
    SalesFixture f(engine, QStringLiteral("sumprint"));
    // Tells the printing code where to put its PDF; lastPdf() then names the file to read back.
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    links(f);
    // Makes five slips dated 1151201 to 1151205 with ten colas each. The first also has 2 as a
    // gift, so the total is 5 x 10 + 2 = 52.
    for (int n = 1; n <= 5; ++n)
        slip(f, QStringLiteral("P"), SalesFixture::StoreA, QStringLiteral("11010100000%1").arg(n),
             QStringLiteral("115120%1").arg(n), {{Cola, 10, n == 1 ? 2.0 : 0.0}});

    // The area box is checked before any query is made, so the window has read the areas by then
    // and the fixture must already exist.
    OrderSummaryWindow w;
    w.show();
    QCOMPARE(w.slipListButton()->text(), QStringLiteral("訂單清冊查詢(&Q)"));
    QCOMPARE(w.previewButton()->text(), QStringLiteral(" 瀏   灠 (&V)"));
    QCOMPARE(w.formChoice(SummaryForm::ByItem)->text(), QStringLiteral("單品別數量總表"));
    QVERIFY(w.formChoice(SummaryForm::ByItem)->isChecked());
    QCOMPARE(w.areaBox()->itemText(1), QStringLiteral("01北區"));
    // Walks through the nested children as well. Kinds of widget outside this list, such as plain
    // containers, are passed over; the others need both an object name and an accessible name.
    for (QWidget *child : w.body()->findChildren<QWidget *>()) {
        if (qobject_cast<QPushButton *>(child) || qobject_cast<QLineEdit *>(child) ||
            qobject_cast<QLabel *>(child) || qobject_cast<QComboBox *>(child) ||
            qobject_cast<QRadioButton *>(child) || qobject_cast<QGroupBox *>(child) ||
            qobject_cast<QTableWidget *>(child)) {
            QVERIFY2(!child->objectName().isEmpty(), child->metaObject()->className());
            QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
        }
    }

    // Printing before anything is selected is refused.
    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("請先選出要彙總之訂單!"));

    // Setting the text is enough to look up the store name; no key press or change of focus is
    // needed.
    w.headStoreField()->setText(SalesFixture::Head);
    QCOMPARE(w.headStoreNameLabel()->text(), QStringLiteral("好鄰居總部"));
    w.areaBox()->setCurrentIndex(1);
    QTest::keyClicks(w.dateFromField(), QStringLiteral("1151201"));
    QTest::keyClicks(w.dateToField(), QStringLiteral("1151231"));
    QTest::mouseClick(w.slipListButton(), Qt::LeftButton);
    // All five slips belong to StoreA, which lies in area 01 and under this head store, so the
    // criteria keep them all while also giving the report headings something to print.
    QCOMPARE(w.candidateGrid()->rowCount(), 5);
    QCOMPARE(w.candidateGrid()->item(0, 1)->text(), QStringLiteral("好鄰居一店"));
    QCOMPARE(w.messageLabel()->text(), QStringLiteral("共查詢訂單清冊 5 筆!"));
    w.candidateGrid()->selectAll();
    QTest::mouseClick(w.selectButton(), Qt::LeftButton);
    QCOMPARE(w.selectedGrid()->rowCount(), 5);
    QCOMPARE(w.candidateGrid()->rowCount(), 0);

    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    QCOMPARE(w.lastOutcome(), ReportOutcome::PrintedDirectly);
    // The expected texts have no blanks between cells, so one string covers a whole row: item,
    // name, specification, 52 and unit. A column out of place would break the match.
    const QString byItem = test::pdfText(w.lastPdf());
    for (const char *expected :
         {"<oe023a>", "單品別數量總表", "客戶商區：01北區", "總店店碼：110100好鄰居總部",
          "單據日期:1151201~1151231", "列印日期:", "列印時間:", "列印頁次:", "單品條碼", "品名", "規格",
          "數量", "單位", "4710000000011黑松沙士600ml52瓶", "訂單號碼如下："})
        QVERIFY2(byItem.contains(QString::fromUtf8(expected)), expected);
    // Four numbers fill the first line of the list; the fifth begins the next.
    const QStringList lines = pdfLines(w.lastPdf());
    QVERIFY2(lines.contains(QStringLiteral("110101000001 110101000002 110101000003 110101000004")),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.contains(QStringLiteral("110101000005")));

    // The selection survives printing, so the other forms print from the same five slips without a
    // new query. Slip 1 shows 10 + 2 = 12 and slip 5 shows 10.
    w.formChoice(SummaryForm::ByDate)->setChecked(true);
    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    const QString byDate = test::pdfText(w.lastPdf());
    for (const char *expected :
         {"<oe023b>", "日期別單品項總表", "單據日期:1151201~1151231", "11512014710000000011黑松沙士600ml12瓶",
          "11512054710000000011黑松沙士600ml10瓶"})
        QVERIFY2(byDate.contains(QString::fromUtf8(expected)), expected);

    w.formChoice(SummaryForm::BySlip)->setChecked(true);
    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    const QString bySlip = test::pdfText(w.lastPdf());
    for (const char *expected :
         {"<oe023c>", "單號別單品項總表", "單據編號", "1101010000014710000000011黑松沙士600ml12瓶"})
        QVERIFY2(bySlip.contains(QString::fromUtf8(expected)), expected);
    // The one expected refusal was taken out above, so any text left here would be an unexpected
    // message from a query or a print.
    QVERIFY(f.prompter.texts.isEmpty());
}

void TestSlipSummary::printedInquirySummary()
{
    QFETCH(QString, engine);
    RAVO_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) reads the printed reports back");
    SalesFixture f(engine, QStringLiteral("sumprintinq"));
    Settings::instance().set(QStringLiteral("print/pdf_folder"), m_pdfDir.path());
    links(f);
    // Bottles come to 10 + 2 + 6 = 18 over both slips, and the 4 boxes stay a row of their own. By
    // date, the bottles split into 12 and 6.
    slip(f, QStringLiteral("0"), SalesFixture::StoreB, QStringLiteral("110102000001"),
         QStringLiteral("1151201"),
         {{Cola, 10, 2}, {Cola, 4, 0, QStringLiteral("箱"), QStringLiteral("24入")}});
    slip(f, QStringLiteral("0"), SalesFixture::StoreB, QStringLiteral("110102000002"),
         QStringLiteral("1151203"), {{Cola, 6, 0}});

    InquirySummaryWindow w;
    w.show();
    QCOMPARE(w.slipListButton()->text(), QStringLiteral("詢價單清冊查詢(&Q)"));
    QCOMPARE(w.candidateGrid()->horizontalHeaderItem(2)->text(), QStringLiteral("詢價單號碼"));
    QTest::keyClicks(w.dateFromField(), QStringLiteral("1151201"));
    // Return in the from-date does two things: it fills the to-date with the same day and runs the
    // query. The slip of 1151203 lies outside that day, so one row appears.
    QTest::keyClick(w.dateFromField(), Qt::Key_Return);
    QCOMPARE(w.dateToField()->text(), QStringLiteral("1151201"));
    QCOMPARE(w.candidateGrid()->rowCount(), 1);
    // Overwrites the default that Return filled in, which widens the range to both slips.
    w.dateToField()->setText(QStringLiteral("1151203"));
    QTest::mouseClick(w.slipListButton(), Qt::LeftButton);
    QCOMPARE(w.candidateGrid()->rowCount(), 2);
    w.candidateGrid()->selectAll();
    QTest::mouseClick(w.selectButton(), Qt::LeftButton);

    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    QCOMPARE(w.lastOutcome(), ReportOutcome::PrintedDirectly);
    const QString byItem = test::pdfText(w.lastPdf());
    for (const char *expected :
         {"<oe063a>", "單品別數量總表", "4710000000011黑松沙士24入4箱", "4710000000011黑松沙士600ml18瓶",
          "詢價單號碼如下：", "110102000001110102000002"})
        QVERIFY2(byItem.contains(QString::fromUtf8(expected)), expected);

    w.formChoice(SummaryForm::ByDate)->setChecked(true);
    QTest::mouseClick(w.printButton(), Qt::LeftButton);
    const QString byDate = test::pdfText(w.lastPdf());
    for (const char *expected :
         {"<oe063b>", "日期別單品項總表", "單據日期:1151201~1151203", "11512014710000000011黑松沙士600ml12瓶",
          "11512034710000000011黑松沙士600ml6瓶"})
        QVERIFY2(byDate.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(f.prompter.texts.isEmpty());
}

// Supplies main() with the application object that the windows need. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSlipSummary)
#include "tst_slipsummary.moc"
