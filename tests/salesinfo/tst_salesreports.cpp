// The authorised store selection and the reports over the selected stores: 28-day sales, monthly sales,
// item sales and stock, real-time sales quantities. Every case runs on each engine.

#include "SalesFixture.h"

#include "salesinfo/SalesReports.h"
#include "salesinfo/StoreSelection.h"

using namespace ravo;
using namespace ravo::salesinfo;
using test::SalesFixture;

namespace {

// Shared by the _data slots whose cases differ in nothing but the engine.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// Turns each link into "store/vendor number", the pair that tells links apart: one store can
// appear twice with different vendor numbers, as 110101 does in storeList().
QStringList stores(const QList<StoreLink> &links)
{
    QStringList out;
    for (const StoreLink &l : links)
        out << l.bran_comp + QLatin1Char('/') + l.fcty_no;
    return out;
}

// One column of every row, as text ("" for missing values, whole numbers without decimals).
QStringList column(const ReportSource &rows, const char *field)
{
    QStringList out;
    // The column is found by name, so the tests do not depend on the order of the fields in a
    // report.
    const int f = rows.fieldIndex(QLatin1String(field));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QVariant v = rows.value(r, f);
        // A missing value must stay apart from 0: sales28() expects an empty receipt quantity but
        // a stock of "0" where the grant is absent.
        if (!v.isValid() || v.isNull())
            out << QString();
        else if (v.typeId() == QMetaType::QString)
            out << v.toString();
        else
            out << QString::number(v.toDouble());
    }
    return out;
}

// The store name is left empty. itemStock() still expects names in its rows, so the report has to
// look them up itself rather than copy them from the link.
StoreLink linkOf(const QString &store, const QString &vendor = SalesFixture::Vendor)
{
    return {store, vendor, QString()};
}

} // namespace

// The first slots follow a link from the query through candidates to the selection. The report
// slots skip that path and pass hand-made links to SalesReports, which lets them test stores whose
// grant is absent or was withdrawn later. Each run has its own fixture, whose clock stands at 14
// December 2026 unless a test moves it.
class TestSalesReports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storeList_data();
    void storeList();
    void storeListRefusals_data();
    void storeListRefusals();
    void selectChecksTheGrant_data();
    void selectChecksTheGrant();
    void manyLinksIntoTheTempTable_data() { engineRows(); }
    void manyLinksIntoTheTempTable();
    void moveBackAndRemove_data() { engineRows(); }
    void moveBackAndRemove();
    void sales28_data() { engineRows(); }
    void sales28();
    void sales28SortAndRefusal_data() { engineRows(); }
    void sales28SortAndRefusal();
    void latestMonth_data();
    void latestMonth();
    void monthChecks_data();
    void monthChecks();
    void itemStock_data() { engineRows(); }
    void itemStock();
    void realTime_data() { engineRows(); }
    void realTime();
    void realTimeRefusals_data();
    void realTimeRefusals();
};

// The expected pairs are listed by store, then vendor number. The message column is the status
// text of the selection, which is filled for the sales-granted kind and empty for the other three.
void TestSalesReports::storeList_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");
    const int sales = int(StoreSelection::Kind::SalesGranted);
    const int any = int(StoreSelection::Kind::AnyLink);
    const int vendorLinks = int(StoreSelection::Kind::VendorLinks);
    const int itemData = int(StoreSelection::Kind::ItemData);
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1() + ": ";
        // StoreB has no sales grant; the head store has links like any store.
        QTest::newRow(
            (e + "head-store code lists its granted branches, never the head store itself").constData())
            << engine << sales << QString() << SalesFixture::Head << QString()
            << QStringList{"110101/20001001", "110101/20001002", "110103/20001001"}
            << QStringLiteral("共查詢訂單清冊 3 筆!");
        // The area narrows the vendor number's two granted branches, 110101 and 110103, to the one
        // in area 02.
        QTest::newRow((e + "area 02 and a vendor number").constData())
            << engine << sales << QStringLiteral("02") << QString() << SalesFixture::Vendor
            << QStringList{"110103/20001001"} << QStringLiteral("共查詢訂單清冊 1 筆!");
        // StoreB appears here although it lacks the sales grant, because this kind lists links
        // whatever their flags. The head store's own link is still left out.
        QTest::newRow((e + "item stock without a vendor number offers every link of the company").constData())
            << engine << any << QString() << QString() << QString()
            << QStringList{"110101/20001001", "110101/20001002", "110102/20001001", "110103/20001001"}
            << QString();
        // Listing StoreB is no leak of figures: the grant is tested later, when a row is selected,
        // as selectChecksTheGrant() shows.
        QTest::newRow((e + "real-time sales lists ungranted links of the vendor number too").constData())
            << engine << vendorLinks << QString() << QString() << SalesFixture::Vendor
            << QStringList{"110101/20001001", "110102/20001001", "110103/20001001"} << QString();
        // The one kind that offers the head store. StoreA and StoreB are linked to the same vendor
        // number and drop out because of their store type.
        QTest::newRow((e + "item data: store types 1 and 2 only, head store included").constData())
            << engine << itemData << QString() << QString() << SalesFixture::Vendor
            << QStringList{"110100/20001001", "110103/20001001"} << QString();
    }
}

void TestSalesReports::storeList()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QString, area);
    QFETCH(QString, head);
    QFETCH(QString, vendor);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    SalesFixture f(engine, QStringLiteral("storelist"));
    // The links cover the cases the kinds tell apart: the head store, two vendor numbers at one
    // store, a stock grant alone and a sales grant alone.
    f.link(SalesFixture::Head, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    f.link(SalesFixture::StoreA, SalesFixture::Vendor2, QStringLiteral("Y"), QString());
    f.link(SalesFixture::StoreB, SalesFixture::Vendor, QString(), QStringLiteral("Y"));
    f.link(SalesFixture::StoreC, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("N"));
    // A competitor's links at the same stores never show.
    f.link(SalesFixture::StoreA, SalesFixture::CompetitorVendor, QStringLiteral("Y"), QStringLiteral("Y"),
           SalesFixture::Competitor);

    StoreSelection selection(StoreSelection::Kind(kind), f.central(), f.prompter);
    QVERIFY(selection.queryStores({area, head, vendor}, SalesFixture::Supplier));
    QCOMPARE(stores(selection.candidates()), expected);
    // The count goes into message(), not to the prompter; the next check makes sure that a
    // successful query prompts nothing.
    QCOMPARE(selection.message(), message);
    QCOMPARE(f.prompter.texts, QStringList());
}

void TestSalesReports::storeListRefusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("message");
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1() + ": ";
        // A vendor number without links stands for "nothing granted". The text differs from the
        // item-data one further down in its blanks, and both are compared exactly.
        QTest::newRow((e + "no granted link").constData())
            << engine << int(StoreSelection::Kind::SalesGranted) << QStringLiteral("20009999")
            << QStringLiteral("查無[授權店家資料]!");
        QTest::newRow((e + "real-time sales without a vendor number").constData())
            << engine << int(StoreSelection::Kind::VendorLinks) << QString()
            << QStringLiteral("請輸入廠商編號!");
        QTest::newRow((e + "item data without a vendor number").constData())
            << engine << int(StoreSelection::Kind::ItemData) << QString()
            << QStringLiteral("請輸入廠商編號!");
        QTest::newRow((e + "item data: no link of that number").constData())
            << engine << int(StoreSelection::Kind::ItemData) << QStringLiteral("20009999")
            << QStringLiteral("查無 [ 授權店家資料 ] !");
    }
}

void TestSalesReports::storeListRefusals()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QString, vendor);
    QFETCH(QString, message);
    SalesFixture f(engine, QStringLiteral("storelistno"));
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    StoreSelection selection(StoreSelection::Kind(kind), f.central(), f.prompter);
    // Candidates of an earlier query go; the selection stays.
    selection.setSelected({linkOf(SalesFixture::StoreA)});
    // A failed query returns false and prompts once. It also empties the candidates, so rows of an
    // earlier query can't be selected by mistake, while the stores already chosen survive.
    QVERIFY(!selection.queryStores({QString(), QString(), vendor}, SalesFixture::Supplier));
    QCOMPARE(f.prompter.texts, QStringList{message});
    QVERIFY(selection.candidates().isEmpty());
    QCOMPARE(selection.selected().size(), 1);
}

void TestSalesReports::selectChecksTheGrant_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("messages");
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1() + ": ";
        // StoreB passes on its stock grant alone. StoreC, with both flags empty, is refused by
        // name while the other rows of the same call go through.
        QTest::newRow((e + "sales or stock grant lets a row through").constData())
            << engine << int(StoreSelection::Kind::AnyLink)
            << QStringList{"110101/20001001", "110102/20001001"}
            << QStringList{"您未被授權讀取[ 110103 ]此店家之銷售或庫存資料"};
        // Of the same three links only StoreA holds the sales grant. Each refused store gets a
        // message of its own, in list order, and the wording names sales alone instead of sales or
        // stock.
        QTest::newRow((e + "real-time sales needs the sales grant").constData())
            << engine << int(StoreSelection::Kind::VendorLinks) << QStringList{"110101/20001001"}
            << QStringList{"您未被授權讀取[ 110102 ]此店家之銷售資料",
                           "您未被授權讀取[ 110103 ]此店家之銷售資料"};
    }
}

void TestSalesReports::selectChecksTheGrant()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, messages);
    SalesFixture f(engine, QStringLiteral("grant"));
    // StoreA has the sales grant alone, StoreB the stock grant alone, StoreC neither. An empty
    // flag counts as not granted, just like "N".
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QString());
    f.link(SalesFixture::StoreB, SalesFixture::Vendor, QStringLiteral("N"), QStringLiteral("Y"));
    f.link(SalesFixture::StoreC, SalesFixture::Vendor, QString(), QString());
    StoreSelection selection(StoreSelection::Kind(kind), f.central(), f.prompter);
    QVERIFY(selection.queryStores({QString(), QString(), SalesFixture::Vendor}, SalesFixture::Supplier));
    QCOMPARE(selection.candidates().size(), 3);

    // Selecting nothing is answered with a prompt and a count of 0, not silently ignored.
    QCOMPARE(selection.select({}), 0);
    QCOMPARE(f.prompter.texts, QStringList{"請先選取欲瀏覽之店碼"});
    f.prompter.texts.clear();
    selection.select({0, 1, 2});
    QCOMPARE(stores(selection.selected()), selected);
    QCOMPARE(f.prompter.texts, messages);
    // Rows that were let through leave the candidates, refused ones stay. With two accepted of
    // three, one candidate is left.
    QCOMPARE(selection.candidates().size(), 3 - selected.size());

    // A new query offers the pair again; selecting it once more does not list it twice.
    f.prompter.texts.clear();
    QVERIFY(selection.queryStores({QString(), QString(), SalesFixture::Vendor}, SalesFixture::Supplier));
    // Index 0 is StoreA's link again, which is already selected, so the selection must stay as it
    // was.
    selection.select({0});
    QCOMPARE(stores(selection.selected()), selected);
}

// 250 links are more than one short statement would carry, so this covers the filling of the table
// in bulk. Codes run from 200000 to 200249 and each has its own name, which makes a mixed-up value
// visible.
void TestSalesReports::manyLinksIntoTheTempTable()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("manylinks"));
    QList<StoreLink> links;
    for (int i = 0; i < 250; ++i)
        links << StoreLink{QStringLiteral("2%1").arg(i, 5, 10, QLatin1Char('0')), SalesFixture::Vendor,
                           QStringLiteral("店%1").arg(i)};
    // Filling, reading and dropping go through the same Db, because a temporary table exists only
    // for the connection that made it.
    const Db db = f.central();
    DbError e;
    QVERIFY2(StoreSelection::fillTempTable(db, QStringLiteral("tmp1"), links, &e), qPrintable(e.detail()));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from tmp1")).toInt(), 250);
    // Rows 1, 10 and 100 of a statement keep their own values.
    for (int i : {1, 10, 100, 101, 110, 249})
        QCOMPARE(Db::text(db.scalar(QStringLiteral("select bran_bname from tmp1 where bran_comp = :b"),
                                    {{QStringLiteral("b"), links.at(i).bran_comp}})),
                 links.at(i).bran_bname);
    StoreSelection::dropTempTable(db, QStringLiteral("tmp1"));
    // The query has to fail once the table is gone, which shows that dropTempTable() really
    // removed it.
    QVERIFY(!db.exec(QStringLiteral("select count(*) from tmp1")));
}

void TestSalesReports::moveBackAndRemove()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("moveback"));
    for (const QString &s : {SalesFixture::StoreA, SalesFixture::StoreB, SalesFixture::StoreC})
        f.link(s, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    StoreSelection selection(StoreSelection::Kind::SalesGranted, f.central(), f.prompter);
    QVERIFY(selection.queryStores({}, SalesFixture::Supplier));
    // select() returns the number of rows taken over, and with all three granted no candidate is
    // left.
    QCOMPARE(selection.select({0, 1, 2}), 3);
    QVERIFY(selection.candidates().isEmpty());

    QCOMPARE(selection.moveBack({}), 0);
    QCOMPARE(f.prompter.texts, QStringList{"請先選取資料"});
    // Positions refer to the selected list, where index 1 is StoreB. The link returns to the
    // candidates and the others keep their order.
    QCOMPARE(selection.moveBack({1}), 1);
    QCOMPARE(stores(selection.candidates()), QStringList{"110102/20001001"});
    QCOMPARE(stores(selection.selected()), (QStringList{"110101/20001001", "110103/20001001"}));
    // Removes by position as well: index 0 is StoreA, since StoreB has already gone back.
    selection.removeSelected(0);
    QCOMPARE(stores(selection.selected()), QStringList{"110103/20001001"});
    selection.removeAll();
    QVERIFY(selection.selected().isEmpty());
}

void TestSalesReports::sales28()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("sales28"));
    const QString item1 = QStringLiteral("4710000000011"), item2 = QStringLiteral("4710000000028");
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    // Sales grant without stock grant: this store's sales print, its stock does not.
    f.link(SalesFixture::StoreB, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("N"));
    for (const QString &s : {SalesFixture::StoreA, SalesFixture::StoreB}) {
        f.item(s, item1, QStringLiteral("黑松沙士"));
        f.item(s, item2, QStringLiteral("麥香紅茶"));
        // Quantities are the same in both stores, so any difference between their lines comes from
        // the grants and the receipts.
        f.periodSales(s, item1, 28);
        f.periodSales(s, item2, 14);
        f.stock(s, item1, 40);
        f.stock(s, item2, 12);
    }
    // Two open receipts of one item: the line takes the latest of them.
    f.receipt(SalesFixture::StoreA, item1, 24, QStringLiteral("1151201"), QString());
    f.receipt(SalesFixture::StoreA, item1, 48, QStringLiteral("1151208"));
    // A closed receipt (it has a next receipt date) is not the latest.
    f.receipt(SalesFixture::StoreA, item2, 99, QStringLiteral("1151210"), QStringLiteral("1151212"));

    SalesReports reports(f.central(), f.prompter, f.clock);
    const ReportResult r = reports.sales28({linkOf(SalesFixture::StoreA), linkOf(SalesFixture::StoreB)},
                                           SalesReports::Sort::ByItem);
    QCOMPARE(r.outcome, ReportResult::Outcome::Ready);
    QCOMPARE(column(*r.rows, "item_no"), (QStringList{item1, item1, item2, item2}));
    QCOMPARE(column(*r.rows, "bran_comp"), (QStringList{SalesFixture::StoreA, SalesFixture::StoreB,
                                                        SalesFixture::StoreA, SalesFixture::StoreB}));
    QCOMPARE(column(*r.rows, "sale_qty"), (QStringList{"28", "28", "14", "14"}));
    // StoreB has no stock grant: its reference stock is 0.
    QCOMPARE(column(*r.rows, "baln_qty"), (QStringList{"40", "0", "12", "0"}));
    // StoreA's first item shows 48 from 1151208, not the older 24. The second item's receipt of 99
    // is closed and StoreB has none, so those three lines stay empty rather than 0.
    QCOMPARE(column(*r.rows, "in_qty"), (QStringList{"48", "", "", ""}));
    QCOMPARE(column(*r.rows, "slip_date"), (QStringList{"1151208", "", "", ""}));
    QCOMPARE(column(*r.rows, "item_bname"), (QStringList{"黑松沙士", "黑松沙士", "麥香紅茶", "麥香紅茶"}));
    // The period comes from the sales rows: 16 November to 13 December is 15 + 13 = 28 days,
    // ending the day before the fixture's current day.
    QCOMPARE(r.startDate, QStringLiteral("1151116"));
    QCOMPARE(r.endDate, QStringLiteral("1151213"));
    QVERIFY(f.prompter.texts.isEmpty());
}

void TestSalesReports::sales28SortAndRefusal()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("sales28sort"));
    const QString item1 = QStringLiteral("4710000000011"), item2 = QStringLiteral("4710000000028");
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    f.link(SalesFixture::StoreB, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    for (const QString &s : {SalesFixture::StoreA, SalesFixture::StoreB})
        for (const QString &i : {item1, item2}) {
            f.item(s, i, QStringLiteral("黑松沙士"));
            f.periodSales(s, i, 5);
        }
    SalesReports reports(f.central(), f.prompter, f.clock);
    // Names and quantities are equal throughout, so store and item number alone decide the order:
    // here the store first, then the item.
    const ReportResult r = reports.sales28({linkOf(SalesFixture::StoreA), linkOf(SalesFixture::StoreB)},
                                           SalesReports::Sort::ByStore);
    QCOMPARE(column(*r.rows, "bran_comp"), (QStringList{SalesFixture::StoreA, SalesFixture::StoreA,
                                                        SalesFixture::StoreB, SalesFixture::StoreB}));
    QCOMPARE(column(*r.rows, "item_no"), (QStringList{item1, item2, item1, item2}));

    // No stores is a refusal, checked before any data is read for; a store without data, further
    // down, is a run that ends Empty. Callers can tell the two apart by outcome and by text.
    const ReportResult none = reports.sales28({}, SalesReports::Sort::ByItem);
    QCOMPARE(none.outcome, ReportResult::Outcome::Refused);
    QCOMPARE(f.prompter.texts, QStringList{"請先選出要瀏覽之店碼!"});
    f.prompter.texts.clear();
    const ReportResult empty = reports.sales28({linkOf(SalesFixture::StoreC)}, SalesReports::Sort::ByItem);
    QCOMPARE(empty.outcome, ReportResult::Outcome::Empty);
    QCOMPARE(f.prompter.texts, QStringList{"無資料可列印"});
}

// Months are a Republic of China year and a two-digit month, so 11512 is December 2026. The
// expected values agree with going back 30 days from today: 31 December gives 1 December, 1 March
// gives 30 January, 14 December gives 14 November.
void TestSalesReports::latestMonth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("month");
    QTest::newRow("on the 31st the month is the current month")
        << QDate(2026, 12, 31) << QStringLiteral("11512");
    QTest::newRow("on 1 March it is January") << QDate(2027, 3, 1) << QStringLiteral("11601");
    QTest::newRow("mid-month it is the month before") << QDate(2026, 12, 14) << QStringLiteral("11511");
    QTest::newRow("early January it is the December before") << QDate(2027, 1, 5) << QStringLiteral("11512");
}

void TestSalesReports::latestMonth()
{
    QFETCH(QDate, today);
    QFETCH(QString, month);
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("month"));
    // The clock is moved before latestMonth() is called, as the month is worked out from it.
    f.clock.setServerNow(QDateTime(today, QTime(9, 0)));
    SalesReports reports(f.central(), f.prompter, f.clock);
    QCOMPARE(reports.latestMonth(), month);
}

// An empty months list marks a refusal. The fixture's clock makes 11511 the latest month allowed.
void TestSalesReports::monthChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("months");
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1() + ": ";
        QTest::newRow((e + "4 characters").constData())
            << engine << QStringLiteral("1151") << QStringLiteral("月份 長度錯誤 !") << QStringList();
        QTest::newRow((e + "6 characters").constData())
            << engine << QStringLiteral("115111") << QStringLiteral("月份 長度錯誤 !") << QStringList();
        QTest::newRow((e + "after the default month").constData())
            << engine << QStringLiteral("11512") << QStringLiteral("您輸入的月份 不可 大於上個月份( 11511 )!")
            << QStringList();
        // The limit itself is allowed; only a later month is refused.
        QTest::newRow((e + "the default month").constData())
            << engine << QStringLiteral("11511") << QString() << QStringList{"11511"};
        QTest::newRow((e + "an earlier month").constData())
            << engine << QStringLiteral("11510") << QString() << QStringList{"11510"};
    }
}

void TestSalesReports::monthChecks()
{
    QFETCH(QString, engine);
    QFETCH(QString, month);
    QFETCH(QString, message);
    QFETCH(QStringList, months);
    SalesFixture f(engine, QStringLiteral("monthcheck"));
    const QString item = QStringLiteral("4710000000011");
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    f.item(SalesFixture::StoreA, item, QStringLiteral("黑松沙士"));
    f.stock(SalesFixture::StoreA, item, 7);
    // Each month's quantity is its own number, 10, 11 or 12, so the printed quantity tells which
    // month was read. December has data too, so its refusal comes from the month check and not
    // from missing rows.
    for (const QString &m : {QStringLiteral("11510"), QStringLiteral("11511"), QStringLiteral("11512")})
        f.monthSales(m, SalesFixture::StoreA, item, m.right(2).toDouble());
    SalesReports reports(f.central(), f.prompter, f.clock);
    const ReportResult r = reports.monthly({linkOf(SalesFixture::StoreA)}, month, SalesReports::Sort::ByItem);
    QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    // A refused run has no rows to look at, so the case ends here.
    if (months.isEmpty()) {
        QCOMPARE(r.outcome, ReportResult::Outcome::Refused);
        return;
    }
    QCOMPARE(column(*r.rows, "sale_ym"), months);
    QCOMPARE(column(*r.rows, "sale_qty"), QStringList{QString::number(month.right(2).toInt())});
    // Stock is not kept by month in this fixture: the same 7 prints beside whichever month was
    // asked for.
    QCOMPARE(column(*r.rows, "baln_qty"), QStringList{"7"});
}

void TestSalesReports::itemStock()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("itemstock"));
    const QString item1 = QStringLiteral("4710000000011"), item2 = QStringLiteral("4710000000028");
    // Three grant patterns: both, stock alone, sales alone. Sales and stock of the first item are
    // set alike in all three stores, so the differences expected below stem from the grants and
    // from today's uploads.
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    f.link(SalesFixture::StoreB, SalesFixture::Vendor, QStringLiteral("N"), QStringLiteral("Y"));
    f.link(SalesFixture::StoreC, SalesFixture::Vendor, QStringLiteral("Y"), QString());
    for (const QString &s : {SalesFixture::StoreA, SalesFixture::StoreB, SalesFixture::StoreC}) {
        f.item(s, item1, QStringLiteral("黑松沙士"));
        f.periodSales(s, item1, 20);
        f.stock(s, item1, 10);
    }
    // This item has sales but no stock row and no upload. It is expected to print 0 in both
    // columns, not an empty value.
    f.item(SalesFixture::StoreA, item2, QStringLiteral("麥香紅茶"));
    f.periodSales(SalesFixture::StoreA, item2, 6);
    // StoreA sold 3 today (in two uploads, one of a 2-pack), StoreB 4; yesterday's upload does not count.
    f.upload(SalesFixture::StoreA, item1, SalesFixture::Today, 1);
    // One sold unit of a 2-pack counts as 2, which with the single piece before makes today's 3.
    f.upload(SalesFixture::StoreA, item1, SalesFixture::Today, 1, 2, QStringLiteral("1000"));
    f.upload(SalesFixture::StoreB, item1, SalesFixture::Today, 4);
    // Dated the day before the fixture's current day. If it were counted, StoreA would show 12
    // sold today instead of 3.
    f.upload(SalesFixture::StoreA, item1, QStringLiteral("1151213"), 9);

    SalesReports reports(f.central(), f.prompter, f.clock);
    const ReportResult r = reports.itemStock(
        {linkOf(SalesFixture::StoreA), linkOf(SalesFixture::StoreB), linkOf(SalesFixture::StoreC)});
    QCOMPARE(r.outcome, ReportResult::Outcome::Ready);
    // Sorted by item, then store, so the stores of one item stand together; the blanking of
    // repeated item columns below relies on that.
    QCOMPARE(column(*r.rows, "item_no"), (QStringList{item1, item1, item1, item2}));
    QCOMPARE(column(*r.rows, "bran_comp"), (QStringList{SalesFixture::StoreA, SalesFixture::StoreB,
                                                        SalesFixture::StoreC, SalesFixture::StoreA}));
    // The item's columns print on its first line only.
    QCOMPARE(column(*r.rows, "item_no2"), (QStringList{item1, "", "", item2}));
    QCOMPARE(column(*r.rows, "item_bname"), (QStringList{"黑松沙士", "", "", "麥香紅茶"}));
    QCOMPARE(column(*r.rows, "bran_bname"),
             (QStringList{"好鄰居一店", "好鄰居二店", "好鄰居三店", "好鄰居一店"}));
    // 10 on hand with 3 sold today: 7; no sales grant: 0 period sales, today's still shown; no stock grant:
    // 0.
    QCOMPARE(column(*r.rows, "today_qty"), (QStringList{"3", "4", "0", "0"}));
    // Stock less today's sales: 10 - 3 = 7 at StoreA and 10 - 4 = 6 at StoreB. StoreC has 10 in
    // stock but no stock grant, so it shows 0.
    QCOMPARE(column(*r.rows, "on_hand_qty"), (QStringList{"7", "6", "0", "0"}));
    // StoreB's 20 is hidden as 0 for want of the sales grant, while its line and its stock still
    // print.
    QCOMPARE(column(*r.rows, "sale_qty"), (QStringList{"20", "0", "20", "6"}));
    QCOMPARE(r.startDate, QStringLiteral("1151116"));
}

void TestSalesReports::realTime()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("realtime"));
    const QString item1 = QStringLiteral("4710000000011"), item2 = QStringLiteral("4710000000028");
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QString());
    f.link(SalesFixture::StoreB, SalesFixture::Vendor, QStringLiteral("N"), QStringLiteral("Y"));
    for (const QString &s : {SalesFixture::StoreA, SalesFixture::StoreB})
        for (const QString &i : {item1, item2})
            f.item(s, i, QStringLiteral("黑松沙士"));
    // Sold quantity, pack size, then the time of day: 3 packs of 2 on 12 December.
    f.upload(SalesFixture::StoreA, item1, QStringLiteral("1151212"), 3, 2, QStringLiteral("2130"));
    f.upload(SalesFixture::StoreA, item1, SalesFixture::Today, 5, 1, QStringLiteral("0930"));
    f.upload(SalesFixture::StoreA, item2, SalesFixture::Today, 2, 1, QStringLiteral("0930"));
    // Lies before the first date of the range. Had it slipped in, the summary for this store and
    // item would be 61 instead of 11.
    f.upload(SalesFixture::StoreA, item1, QStringLiteral("1151201"), 50, 1);
    // StoreB lost its sales grant after it was selected: its lines print with 0.
    f.upload(SalesFixture::StoreB, item1, SalesFixture::Today, 7, 1, QStringLiteral("1000"));

    SalesReports reports(f.central(), f.prompter, f.clock);
    // Built by hand, which skips the grant check that select() makes; the report has to test the
    // grant again by itself.
    const QList<StoreLink> selected{linkOf(SalesFixture::StoreA), linkOf(SalesFixture::StoreB)};

    SalesReports::RealTimeRange range;
    // Both ends belong to the range: the expected rows include uploads of 1151212 and of the
    // current day.
    range.dateFrom = QStringLiteral("1151212");
    range.dateTo = SalesFixture::Today;
    ReportResult r = reports.realTime(selected, range);
    QCOMPARE(r.outcome, ReportResult::Outcome::Ready);
    QCOMPARE(column(*r.rows, "item_no"), (QStringList{item1, item1, item1, item2}));
    // Within an item the lines run by date, then store, which puts StoreA before StoreB on
    // 1151214.
    QCOMPARE(column(*r.rows, "datx"), (QStringList{"1151212", "1151214", "1151214", "1151214"}));
    QCOMPARE(column(*r.rows, "bran_comp"), (QStringList{SalesFixture::StoreA, SalesFixture::StoreA,
                                                        SalesFixture::StoreB, SalesFixture::StoreA}));
    // 3 sold in 2-packs count 6.
    QCOMPARE(column(*r.rows, "sale_qty"), (QStringList{"6", "5", "0", "2"}));

    range.summary = true;
    r = reports.realTime(selected, range);
    // The two days of StoreA's first item fold into one line, 6 + 5 = 11, so four detail lines
    // become three.
    QCOMPARE(column(*r.rows, "item_no"), (QStringList{item1, item1, item2}));
    QCOMPARE(column(*r.rows, "bran_comp"),
             (QStringList{SalesFixture::StoreA, SalesFixture::StoreB, SalesFixture::StoreA}));
    // The summary adds all days in the range per store and item.
    QCOMPARE(column(*r.rows, "sale_qty"), (QStringList{"11", "0", "2"}));

    // One barcode: the empty "to" takes the "from".
    range.summary = false;
    range.itemFrom = item2;
    r = reports.realTime(selected, range);
    // realTime() fills the empty end in the caller's own range, so a range used again still holds
    // the barcode limits of the previous run.
    QCOMPARE(range.itemTo, item2);
    QCOMPARE(column(*r.rows, "item_no"), QStringList{item2});

    // Default dates: today's uploads only.
    range = {};
    // Both dates are set to the current day by the test itself, through the same clock that the
    // reports use.
    range.dateFrom = range.dateTo = reports.todayRoc();
    r = reports.realTime(selected, range);
    // Today's three uploads are left; the 6 pieces of 12 December fall out.
    QCOMPARE(column(*r.rows, "datx"), (QStringList{"1151214", "1151214", "1151214"}));
    // Nothing was cleared in between, so this covers all four runs above.
    QVERIFY(f.prompter.texts.isEmpty());
}

// The dates must have seven digits each. Unlike an empty last barcode, an empty second date is not
// filled from the first but refused.
void TestSalesReports::realTimeRefusals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("withStores");
    QTest::addColumn<QString>("message");
    QTest::newRow("no store selected") << "1151214"
                                       << "1151214" << false << "請先選出要瀏覽之店碼!";
    QTest::newRow("short first date") << "115121"
                                      << "1151214" << true << "請輸入完整的開始日期 ! 長度必須為 7 碼 !";
    QTest::newRow("empty second date") << "1151214"
                                       << "" << true << "請輸入完整的結束日期 ! 長度必須為 7 碼 !";
    // Complete dates with no upload between them pass the checks and end in the no-data message.
    QTest::newRow("nothing uploaded") << "1140101"
                                      << "1140102" << true << "無資料可列印";
}

void TestSalesReports::realTimeRefusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, withStores);
    QFETCH(QString, message);
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("realtimeno"));
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QString());
    f.item(SalesFixture::StoreA, QStringLiteral("4710000000011"), QStringLiteral("黑松沙士"));
    // An upload on the current day exists, so the row without stores, which asks for exactly that
    // day, is stopped by its check and not by a lack of data.
    f.upload(SalesFixture::StoreA, QStringLiteral("4710000000011"), SalesFixture::Today, 1);
    SalesReports reports(f.central(), f.prompter, f.clock);
    SalesReports::RealTimeRange range;
    range.dateFrom = from;
    range.dateTo = to;
    const ReportResult r = reports.realTime(
        withStores ? QList<StoreLink>{linkOf(SalesFixture::StoreA)} : QList<StoreLink>{}, range);
    // The rows mix refused and empty runs, so the shared check is that no report came out; the
    // exact text then tells which rule applied.
    QVERIFY(r.outcome != ReportResult::Outcome::Ready);
    QCOMPARE(f.prompter.texts, QStringList{message});
}

QTEST_MAIN(TestSalesReports)
#include "tst_salesreports.moc"
