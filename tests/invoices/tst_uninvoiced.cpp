// The uninvoiced shipment list: which invoice records it lists, for which vendor number, the six sort
// orders, and the window's query strip, list and record area, on both engines.

#include "tests/salesinfo/SalesFixture.h"

#include "admin/DemoData.h"
#include "foundation/schema/SchemaBuilder.h"
#include "invoices/UninvoicedList.h"
#include "invoices/UninvoicedWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

using namespace ravo;
using namespace ravo::invoices;
using test::SalesFixture;

namespace {

// One invoice record whose defaults describe a record the list shows: not yet invoiced, type 2,
// not voided, not closed. A test sets the slip number and changes the field it is about, so a
// record that drops out does so for that field. The date stays empty unless a test sets it.
struct Invoice
{
    QString store = SalesFixture::StoreA;
    // This text in the number column is what marks a record as uninvoiced; whichRecords shows that
    // a real number takes the record off the list.
    QString invNo = QStringLiteral("未開");
    QString slipNo;
    QString vendor = SalesFixture::Vendor;
    QString type = QStringLiteral("2");
    // A QVariant, unlike the strings around it, so that the default is bound as NULL and the list
    // is also tried on records whose void code was never filled.
    QVariant cancel;
    QString closed;
    QString date;
    QString taxNo = QStringLiteral("12345678");
    QString receiver = SalesFixture::StoreA;
};

// Writes the record with fixed amounts that agree with each other, 1000 net plus 50 tax making
// 1050. The window test reads the 1050 back from the list.
void invoice(const SalesFixture &f, const Invoice &i)
{
    f.exec(QStringLiteral(
               "insert into ivmast (bran_comp, inv_no, slip_code, slip_no, fcty_no, inv_amt, share_amt,"
               " inv_net_amt, inv_tax_amt, inv_close_yn, inv_title, tax_code, invi_type, remark,"
               " inv_date, recv_bran_comp, tax_title, tax_no, cancel_yn)"
               " values (:b, :i, '1', :s, :v, 1050, 1050, 1000, 50, :c, '好鄰居股份有限公司', 'Y', :t,"
               " '發票未到', :d, :r, '大同食品股份有限公司', :x, :k)"),
           {{QStringLiteral("b"), i.store},
            {QStringLiteral("i"), i.invNo},
            {QStringLiteral("s"), i.slipNo},
            {QStringLiteral("v"), i.vendor},
            {QStringLiteral("c"), i.closed},
            {QStringLiteral("t"), i.type},
            {QStringLiteral("d"), i.date},
            {QStringLiteral("r"), i.receiver},
            {QStringLiteral("x"), i.taxNo},
            {QStringLiteral("k"), i.cancel}});
}

// The supplier is linked under both of its vendor numbers, the larger one first.
void links(const SalesFixture &f)
{
    // Store C thus carries both vendor numbers of the supplier, with the larger written first. A
    // lookup that took the first row found could return the wrong one.
    f.link(SalesFixture::StoreC, SalesFixture::Vendor2, QString(), QString());
    for (const QString &s : {SalesFixture::StoreA, SalesFixture::StoreB, SalesFixture::StoreC})
        f.link(s, SalesFixture::Vendor, QString(), QString());
    // The competitor gets a proper link too, so its invoice in whichRecords is left out for
    // belonging to another supplier and not for lacking a link.
    f.link(SalesFixture::StoreA, SalesFixture::CompetitorVendor, QString(), QString(),
           SalesFixture::Competitor);
}

// Slip numbers in the order the list holds them, so comparing the result checks the sort as well
// as the selection.
QStringList listed(const UninvoicedList &l)
{
    QStringList out;
    for (const QVariantMap &row : l.rows())
        out << Db::text(row.value(QStringLiteral("slip_no")));
    return out;
}

// Shared by the tests that need no column beyond the engine; sortOrders builds its own table.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

} // namespace

// Four tests work on UninvoicedList directly or on demo data, and one drives the window. Each runs
// on the engines given by its _data slot, with a fixture of its own, so no records pass from one
// row to the next.
class TestUninvoiced : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void whichRecords_data() { engineRows(); }
    void whichRecords();
    void noLink_data() { engineRows(); }
    void noLink();
    void sortOrders_data();
    void sortOrders();
    void window_data() { engineRows(); }
    void window();
    void demoShowsRecords_data() { engineRows(); }
    void demoShowsRecords();
};

// Writes nine records, each standing for one rule, and expects four of them back. The vendor
// number is loaded first because the queries carry no supplier of their own.
void TestUninvoiced::whichRecords()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("uninv"));
    links(f);
    Invoice i;
    i.slipNo = QStringLiteral("110101000001"); // listed
    invoice(f, i);
    // The same variable is changed step by step for the next records, so store B, then type 1,
    // then the closed mark carry over until the reset.
    i.store = SalesFixture::StoreB;
    i.slipNo = QStringLiteral("110102000001"); // two-part, listed
    i.type = QStringLiteral("1");
    invoice(f, i);
    i.slipNo = QStringLiteral("110102000002"); // closed, still listed
    i.closed = QStringLiteral("Y");
    invoice(f, i);
    // This one still carries the closed mark of the record before. As that record is listed, it is
    // type 3 that keeps this one out.
    i.slipNo = QStringLiteral("110102000003"); // a receipt
    i.type = QStringLiteral("3");
    invoice(f, i);
    // Back to the defaults, so that nothing set for store B reaches the void cases.
    i = Invoice{};
    i.slipNo = QStringLiteral("110101000002"); // voided
    i.cancel = QStringLiteral("Y");
    invoice(f, i);
    i = Invoice{};
    i.slipNo = QStringLiteral("110101000003"); // blank void code: listed
    // N counts as not voided, just like the NULL of the default; the Y above takes its record off
    // the list.
    i.cancel = QStringLiteral("N");
    invoice(f, i);
    i = Invoice{};
    i.slipNo = QStringLiteral("110101000004"); // invoiced, open
    i.invNo = QStringLiteral("AB12345678");
    invoice(f, i);
    i = Invoice{};
    // The supplier is linked under this number as well, yet the record is not expected below: the
    // list works with the one number loadVendor returned.
    i.slipNo = QStringLiteral("110103000001"); // the supplier's second vendor number
    i.store = SalesFixture::StoreC;
    i.vendor = SalesFixture::Vendor2;
    invoice(f, i);
    i = Invoice{};
    i.slipNo = QStringLiteral("110101000005"); // another supplier's
    i.vendor = SalesFixture::CompetitorVendor;
    invoice(f, i);

    UninvoicedList l(f.central(), f.prompter);
    // Must come before the first query. Although Vendor2 was linked first, Vendor is the number
    // expected back.
    QCOMPARE(l.loadVendor(SalesFixture::Supplier), SalesFixture::Vendor);
    // An empty store or slip means that the condition is not given; why is printed when the case
    // fails.
    struct Case
    {
        const char *why;
        QString store, slip;
        QStringList expected;
    };
    // In 1101_2% the underscore stands for one character, so 110102000001 fits and 110101000001,
    // with a 1 in sixth place, does not. 110102000003 fits too but is a receipt. In the last case
    // %2 leaves just the store B slip that ends in 2.
    const QList<Case> cases{
        {"\"%\" lists every store",
         QStringLiteral("%"),
         QString(),
         {"110101000001", "110101000003", "110102000001", "110102000002"}},
        {"a store code without wildcard matches exactly",
         SalesFixture::StoreA,
         QString(),
         {"110101000001", "110101000003"}},
        {"wildcards in the slip number",
         QString(),
         QStringLiteral("1101_2%"),
         {"110102000001", "110102000002"}},
        {"both conditions", QStringLiteral("110102"), QStringLiteral("%2"), {"110102000002"}},
    };
    // The same list object answers the cases in turn, so each successful query has to replace the
    // rows of the one before.
    for (const Case &c : cases) {
        QCOMPARE(l.query(c.store, c.slip, UninvoicedList::Sort::SlipNo), UninvoicedList::Outcome::Found);
        QVERIFY2(listed(l) == c.expected, c.why);
    }
    QVERIFY(f.prompter.texts.isEmpty());

    // Two store codes begin with 1101, but without a wildcard the condition is compared as a whole
    // and matches neither.
    QCOMPARE(l.query(QStringLiteral("1101"), QString(), UninvoicedList::Sort::SlipNo),
             UninvoicedList::Outcome::NothingFound);
    // takeLast removes the message as it checks it, so the next check sees just what came after.
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("找不到任何資料 !"));
    // The earlier list stays.
    QCOMPARE(listed(l), QStringList{"110102000002"});
    // With both conditions empty the query is refused, with an outcome and a message different
    // from those for an empty result.
    QCOMPARE(l.query(QString(), QString(), UninvoicedList::Sort::SlipNo),
             UninvoicedList::Outcome::NeedCondition);
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("請輸入任一條件查詢 !"));
}

// A supplier without a link gets an empty vendor number, and its queries must then find nothing.
void TestUninvoiced::noLink()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("uninvnolink"));
    Invoice i;
    i.slipNo = QStringLiteral("110101000001");
    invoice(f, i);
    i.slipNo = QStringLiteral("110101000002");
    // This record has no vendor number either. It is there to show that an empty number loaded for
    // the supplier does not match an empty one in the table.
    i.vendor = QString();
    invoice(f, i);
    UninvoicedList l(f.central(), f.prompter);
    QCOMPARE(l.loadVendor(SalesFixture::Supplier), QString());
    // Tried with the wildcard and with the exact code of the store that holds both records.
    for (const QString &store : {QStringLiteral("%"), SalesFixture::StoreA}) {
        QCOMPARE(l.query(store, QString(), UninvoicedList::Sort::SlipNo),
                 UninvoicedList::Outcome::NothingFound);
        QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("找不到任何資料 !"));
    }
    QCOMPARE(l.count(), 0);
}

// The expected orders follow from the values sortOrders gives X, Y and Z. The sort is carried as
// an int in the table and turned back into the enum there.
void TestUninvoiced::sortOrders_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("sort");
    QTest::addColumn<QStringList>("expected");
    // Three records X, Y, Z of stores 110101, 110102, 110103 (see sortOrders); ties fall back to the
    // record key, which puts them in store order.
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1();
        // All three share one vendor number, so this row shows the fallback to the record key
        // alone. The invoice number row below does the same.
        QTest::newRow((e + ": 廠商編號").constData())
            << engine << int(UninvoicedList::Sort::Vendor) << QStringList{"X", "Y", "Z"};
        // The slip numbers end in 3 for X, 1 for Y and 2 for Z, which gives Y, Z, X.
        QTest::newRow((e + ": 進貨單號").constData())
            << engine << int(UninvoicedList::Sort::SlipNo) << QStringList{"Y", "Z", "X"};
        QTest::newRow((e + ": 發票號碼").constData())
            << engine << int(UninvoicedList::Sort::InvoiceNo) << QStringList{"X", "Y", "Z"};
        // Z is dated 1151201, X 1151202 and Y 1151203.
        QTest::newRow((e + ": 發票日期").constData())
            << engine << int(UninvoicedList::Sort::InvoiceDate) << QStringList{"Z", "X", "Y"};
        // The tax numbers begin with 1 for X, 2 for Z and 3 for Y.
        QTest::newRow((e + ": 來源統編").constData())
            << engine << int(UninvoicedList::Sort::TaxNo) << QStringList{"X", "Z", "Y"};
        // The receiving stores run against the owning stores: Z goes to store A, Y to store B and
        // X to store C.
        QTest::newRow((e + ": 收受店碼").constData())
            << engine << int(UninvoicedList::Sort::ReceivingStore) << QStringList{"Z", "Y", "X"};
    }
}

void TestUninvoiced::sortOrders()
{
    QFETCH(QString, engine);
    QFETCH(int, sort);
    QFETCH(QStringList, expected);
    SalesFixture f(engine, QStringLiteral("uninvsort"));
    links(f);
    // Turns slip numbers back into the letters of the table. A slip not known here would give an
    // empty string and fail the comparison.
    const QHash<QString, QString> names{{QStringLiteral("P00000000003"), QStringLiteral("X")},
                                        {QStringLiteral("P00000000001"), QStringLiteral("Y")},
                                        {QStringLiteral("P00000000002"), QStringLiteral("Z")}};
    Invoice x;
    x.store = SalesFixture::StoreA;
    x.slipNo = QStringLiteral("P00000000003");
    x.date = QStringLiteral("1151202");
    x.taxNo = QStringLiteral("10000000");
    x.receiver = SalesFixture::StoreC;
    Invoice y;
    y.store = SalesFixture::StoreB;
    y.slipNo = QStringLiteral("P00000000001");
    y.date = QStringLiteral("1151203");
    y.taxNo = QStringLiteral("30000000");
    y.receiver = SalesFixture::StoreB;
    Invoice z;
    z.store = SalesFixture::StoreC;
    z.slipNo = QStringLiteral("P00000000002");
    z.date = QStringLiteral("1151201");
    z.taxNo = QStringLiteral("20000000");
    z.receiver = SalesFixture::StoreA;
    // Written in reverse store order, so that a tie left in the order of insertion would come out
    // as Z, Y, X and be noticed.
    for (const Invoice &i : {z, y, x})
        invoice(f, i);
    UninvoicedList l(f.central(), f.prompter);
    l.loadVendor(SalesFixture::Supplier);
    QCOMPARE(l.query(QStringLiteral("%"), QString(), UninvoicedList::Sort(sort)),
             UninvoicedList::Outcome::Found);
    QStringList got;
    for (const QString &slip : listed(l))
        got << names.value(slip);
    QCOMPARE(got, expected);
}

// Two records are enough to tell the first from the last: the one of store A has a date, the one
// of store B has the close code P.
void TestUninvoiced::window()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("uninvwin"));
    links(f);
    Invoice a;
    a.slipNo = QStringLiteral("110101000001");
    a.date = QStringLiteral("1151201");
    invoice(f, a);
    Invoice b;
    b.store = SalesFixture::StoreB;
    b.slipNo = QStringLiteral("110102000001");
    b.closed = QStringLiteral("P");
    invoice(f, b);

    // The window is built without arguments, yet its messages arrive in the fixture's prompter, so
    // the fixture has to exist before it.
    UninvoicedWindow w;
    w.show();
    // The mode is 0 until a query succeeds, and Q afterwards.
    QCOMPARE(w.mode(), QStringLiteral("0"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("programMarkLabel"))->text(), QStringLiteral("< oe038 >"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("titleLabel"))->text(),
             QStringLiteral("未附發票進貨明細表"));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("userLabel"))->text(), QStringLiteral("u0200010"));
    QVERIFY(w.sortChoice(UninvoicedList::Sort::SlipNo)->isChecked());
    QStringList sorts;
    // Relies on the six sort values being numbered 0 to 5 in the order of the captions checked
    // next.
    for (int i = 0; i < 6; ++i)
        sorts << w.sortChoice(UninvoicedList::Sort(i))->text();
    QCOMPARE(sorts, (QStringList{"廠商編號", "進貨單號", "發票號碼", "發票日期", "來源統編", "收受店碼"}));
    QStringList headers;
    for (int c = 0; c < w.model()->columnCount(); ++c)
        headers << w.model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"進貨單號", "廠商編號", "發票號碼", "總計金額", "分配金額", "發票日期",
                                   "稅別", "來源統編", "收受店碼", "發票買受人抬頭", "結案碼"}));
    QCOMPARE(w.navigatorButton(0)->text(), QStringLiteral("首筆"));
    QCOMPARE(w.navigatorButton(3)->text(), QStringLiteral("末筆"));

    // Find with both conditions empty asks for one, just as the list does without a window.
    QTest::mouseClick(w.findButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("請輸入任一條件查詢 !"));

    // Return in the store field starts the query like the Find button. The first record is then
    // shown in the record area without a further click.
    QTest::keyClicks(w.storeCondition(), QStringLiteral("%"));
    QTest::keyClick(w.storeCondition(), Qt::Key_Return);
    QCOMPARE(w.model()->rowCount(), 2);
    QCOMPARE(w.mode(), QStringLiteral("Q"));
    QCOMPARE(w.statusPanel()->text(), QStringLiteral("共找到 2 筆 !"));
    QCOMPARE(w.model()->item(0, 0)->text(), QStringLiteral("110101000001"));
    QCOMPARE(w.model()->item(0, 3)->text(), QStringLiteral("1050"));
    QCOMPARE(w.recordField(QStringLiteral("slip_no"))->text(), QStringLiteral("110101000001"));
    QCOMPARE(w.recordField(QStringLiteral("inv_date"))->text(), QStringLiteral("1151201"));
    QCOMPARE(w.recordField(QStringLiteral("tax_title"))->text(), QStringLiteral("大同食品股份有限公司"));
    QVERIFY(w.recordField(QStringLiteral("remark"))->isReadOnly());
    // Button 3 goes to the last record, so the record area must change from store A to store B.
    QTest::mouseClick(w.navigatorButton(3), Qt::LeftButton);
    QCOMPARE(w.recordField(QStringLiteral("bran_comp"))->text(), SalesFixture::StoreB);
    QCOMPARE(w.recordField(QStringLiteral("inv_close_yn"))->text(), QStringLiteral("P"));

    // A second query that finds nothing leaves the list on screen.
    w.storeCondition()->setText(QStringLiteral("9999%"));
    QTest::mouseClick(w.findButton(), Qt::LeftButton);
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("找不到任何資料 !"));
    QCOMPARE(w.model()->rowCount(), 2);
    // The record area stays where it was as well: still on the last record, not back on the first.
    QCOMPARE(w.recordField(QStringLiteral("bran_comp"))->text(), SalesFixture::StoreB);
    // Expected messages were taken out one by one above, so anything left here is a message nobody
    // asked for.
    QVERIFY(f.prompter.texts.isEmpty());
}

// Fills a database with the demo data and checks that each supplier in it has something to see in
// this list.
void TestUninvoiced::demoShowsRecords()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("uninvdemo"));
    // The credentials live in a second database, which has to be brought up to its schema before
    // the demo can be written.
    const Db credentials = test::openOrFail(test::freshDatabase(engine, QStringLiteral("uninvdemocred")),
                                            QStringLiteral("democredentials"));
    DbError e;
    // The demo writes as the operator does, and every supplier's list is read past the companies'
    // separation, which each supplier's own login would keep it inside.
    QVERIFY2(schema::SchemaBuilder(credentials, schema::credentials()).upgrade(&e), qPrintable(e.detail()));
    admin::DemoOptions options;
    // The demo is dated by the fixture's clock and not by the real date.
    options.today = f.clock.serverNow().date();
    admin::DemoResult result;
    {
        // The demo writes to two databases, so each has its own transaction. Both are committed
        // before the lists are read.
        Transaction a(f.owner());
        Transaction b(credentials);
        QVERIFY2(admin::fillDemo(f.owner(), credentials, options, &result, &e), qPrintable(e.detail()));
        QVERIFY(a.commit());
        QVERIFY(b.commit());
    }
    const auto suppliers =
        f.owner().records(QStringLiteral("select distinct comp_no from fctycomp order by comp_no"));
    // Without this check an empty result would let the loop below pass without testing anything.
    QVERIFY(!suppliers.empty());
    for (const QSqlRecord &s : suppliers) {
        const QString supplier = Db::text(s.value(0));
        UninvoicedList l(f.owner(), f.prompter);
        const QString vendor = l.loadVendor(supplier);
        QCOMPARE(l.query(QStringLiteral("%"), QString(), UninvoicedList::Sort::SlipNo),
                 UninvoicedList::Outcome::Found);
        const QStringList slips = listed(l);
        // The demo slip numbers are a prefix followed by the vendor number. For each supplier the
        // IV1 record must be listed, while IV2 and IV3 must stay out.
        QVERIFY2(slips.contains(QStringLiteral("IV1") + vendor), qPrintable(supplier));
        QVERIFY(!slips.contains(QStringLiteral("IV2") + vendor));
        QVERIFY(!slips.contains(QStringLiteral("IV3") + vendor));
    }
    QVERIFY(f.prompter.texts.isEmpty());
}

QTEST_MAIN(TestUninvoiced)
#include "tst_uninvoiced.moc"
