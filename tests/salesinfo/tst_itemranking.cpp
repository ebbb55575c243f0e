// The item sales ranking: the link check (grant and company), the typed values that only ever travel as
// bound values, the item count, the fresh-goods codes and the masked columns. Every case runs on each engine.

#include "SalesFixture.h"

#include "salesinfo/ItemRanking.h"

#include <QSet>

#include <cmath>

using namespace ravo;
using namespace ravo::salesinfo;
using test::SalesFixture;

namespace {

QStringList column(const ReportSource &rows, const char *field)
{
    QStringList out;
    const int f = rows.fieldIndex(QLatin1String(field));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QVariant v = rows.value(r, f);
        out << (v.typeId() == QMetaType::QString ? v.toString() : QString::number(v.toDouble()));
    }
    return out;
}

// 800 ranked items of the supplier's vendor number at StoreA, plus fresh-goods codes ranked best of all,
// and the competitor's items at the same store.
void rankedStore(SalesFixture &f)
{
    const Db db = f.owner();
    // The two flags are the sales grant and the stock grant, in that order. StoreA has both,
    // StoreB the stock grant alone, and StoreC gets no link, which is what the refusal rows build
    // on.
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QStringLiteral("Y"));
    f.link(SalesFixture::StoreB, SalesFixture::Vendor, QStringLiteral("N"), QStringLiteral("Y"));
    f.link(SalesFixture::StoreA, SalesFixture::CompetitorVendor, QStringLiteral("Y"), QStringLiteral("Y"),
           SalesFixture::Competitor);
    f.vendorName(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("大同食品"));
    f.vendorName(SalesFixture::StoreA, SalesFixture::CompetitorVendor, QStringLiteral("對手食品"));
    db.transaction();
    // Writes an item's master row and its ranking row. The spec is stored with blanks around it so
    // that ranking() can check for the trimmed "1入".
    auto add = [&](const QString &item, const QString &vendor, int rank, double qty) {
        f.exec(QStringLiteral("insert into imitem (bran_comp, item_no, item_bname, item_spec, unit_1)"
                              " values (:s, :i, :n, ' 1入 ', '個')"),
               {{QStringLiteral("s"), SalesFixture::StoreA},
                {QStringLiteral("i"), item},
                {QStringLiteral("n"), QStringLiteral("品項") + item.right(4)}});
        // Total score and amount share the rank passed in; the quantity rank is 1001 - rank. Item
        // 1 has rank 3 and quantity rank 998, item 800 has 802 and 199, so the key decides which
        // end of the list comes first.
        f.exec(QStringLiteral(
                   "insert into powrsa (bran_comp, item_no, fcty_no, start_date, end_date, sale_qty,"
                   " s_sale_qty, sale_amt, s_sale_amt, total_expt, s_total_expt, turnover, s_turnover)"
                   " values (:s, :i, :v, '1151116', '1151213', :q, :rq, :amt, :ra, :t, :rt, 1.25, 3)"),
               {{QStringLiteral("s"), SalesFixture::StoreA},
                {QStringLiteral("i"), item},
                {QStringLiteral("v"), vendor},
                {QStringLiteral("q"), qty},
                // Quantity ranks run the other way round from the total score's.
                {QStringLiteral("rq"), 1001 - rank},
                {QStringLiteral("amt"), qty * 30},
                {QStringLiteral("ra"), rank},
                {QStringLiteral("t"), 100.0 - rank / 10.0},
                {QStringLiteral("rt"), rank}});
    };
    // Ranks start at i + 2, leaving 1 and 2 to the fresh-goods codes. The .04 gives the rounding
    // something to cut: item 1 holds 999.04 and prints 999.
    for (int i = 1; i <= 800; ++i)
        add(QStringLiteral("471%1").arg(i, 10, 10, QLatin1Char('0')), SalesFixture::Vendor, i + 2,
            1000.04 - i);
    // By quantity these two rank 1000 and 999, behind the 800 others. Their absence therefore
    // counts in the cases by total score and by amount, where they would otherwise take the first
    // places.
    add(QStringLiteral("2000000000015"), SalesFixture::Vendor, 1, 5000);
    add(QStringLiteral("2000000000022"), SalesFixture::Vendor, 2, 4000);
    add(QStringLiteral("4729999999999"), SalesFixture::CompetitorVendor, 1, 9999);
    db.commit();
}

// The defaults make a request that succeeds on rankedStore(): a granted pair and exactly the
// stored period. Dates are seven digits, a Republic of China year, month and day, so 1151116 is 16
// November 2026.
ItemRanking::Request request(const QString &store = SalesFixture::StoreA,
                             const QString &vendor = SalesFixture::Vendor)
{
    ItemRanking::Request r;
    r.store = store;
    r.vendor = vendor;
    r.dateFrom = QStringLiteral("1151116");
    r.dateTo = QStringLiteral("1151213");
    return r;
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner. Each run builds and fills its own
// SalesFixture, runs ItemRanking on the central connection, then compares the outcome, the rows
// and the texts collected by the prompter. itemCount() fixes the engine to SQLite; the other slots
// take it from the row.
class TestItemRanking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ranking_data();
    void ranking();
    void refusals_data();
    void refusals();
    void injectionChangesNothing_data();
    void injectionChangesNothing();
    void itemCount_data();
    void itemCount();
    void lookUps_data();
    void lookUps();
};

void TestItemRanking::ranking_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("rows");
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1() + ": ";
        QTest::newRow((e + "default 500 of 800 by total score").constData())
            << engine << int(ItemRanking::Key::TotalScore) << QStringLiteral("500")
            << QStringLiteral("4710000000001") << QStringLiteral("4710000000500") << 500;
        // Item 800 has quantity rank 199 and item 301 has 698, so the best 500 run from 800 down
        // to 301.
        QTest::newRow((e + "by quantity the other end comes first").constData())
            << engine << int(ItemRanking::Key::Quantity) << QStringLiteral("500")
            << QStringLiteral("4710000000800") << QStringLiteral("4710000000301") << 500;
        QTest::newRow((e + "by amount, 3 items").constData())
            << engine << int(ItemRanking::Key::Amount) << QStringLiteral("3")
            << QStringLiteral("4710000000001") << QStringLiteral("4710000000003") << 3;
        // A count above the number of items is no error. The vendor number has 802 ranking rows
        // here, and 800 come back because the two fresh-goods codes stay out.
        QTest::newRow((e + "more than there are").constData())
            << engine << int(ItemRanking::Key::TotalScore) << QStringLiteral("9999999")
            << QStringLiteral("4710000000001") << QStringLiteral("4710000000800") << 800;
    }
}

void TestItemRanking::ranking()
{
    QFETCH(QString, engine);
    QFETCH(int, key);
    QFETCH(QString, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, rows);
    SalesFixture f(engine, QStringLiteral("ranking"));
    rankedStore(f);
    ItemRanking ranking(f.central(), f.prompter);
    ItemRanking::Request r = request();
    r.key = ItemRanking::Key(key);
    r.count = count;
    const ReportResult result = ranking.run(r);
    // QCOMPARE leaves the function on failure, so this check must stand before the first use of
    // result.rows, and the size check before first() and last().
    QCOMPARE(result.outcome, ReportResult::Outcome::Ready);
    QVERIFY(f.prompter.texts.isEmpty());
    const QStringList items = column(*result.rows, "item_no");
    QCOMPARE(items.size(), rows);
    QCOMPARE(items.first(), first);
    QCOMPARE(items.last(), last);
    // Fresh goods ("20...") never appear, though ranked best; neither do the competitor's items.
    for (const QString &i : items)
        QVERIFY2(i.startsWith(QLatin1String("471")) && i != QLatin1String("4729999999999"), qPrintable(i));
    // The vendor data and the amount are always masked; the total score prints whatever the key.
    const QStringList vendors = column(*result.rows, "fcty_no");
    // The set shrinks to one element only if each row carries the same mask, so one comparison
    // covers the whole column.
    QCOMPARE(QSet<QString>(vendors.cbegin(), vendors.cend()), QSet<QString>{"********"});
    QCOMPARE(column(*result.rows, "fcty_bname").first(), QStringLiteral("************"));
    QCOMPARE(column(*result.rows, "sale_amt").last(), QStringLiteral("*******"));
    QCOMPARE(column(*result.rows, "item_spec").first(), QStringLiteral("1入"));
    // Values to one decimal, ranks whole.
    QCOMPARE(column(*result.rows, "sale_qty").first(),
             QString::number(std::round((1000.04 - first.right(3).toInt()) * 10) / 10));
    // The stored 1.25 is exact in binary, so 1.3 pins how a half is rounded: rounding to even
    // would give 1.2.
    QCOMPARE(column(*result.rows, "turnover").first(), QStringLiteral("1.3"));
    // 803 is the 800 items plus the two fresh-goods codes and the competitor's item. It covers the
    // whole store, so neither the list's filters nor the requested count, 3 in one row, lowers it.
    QCOMPARE(result.storeItemCount, 803);
}

void TestItemRanking::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1() + ": ";
        QTest::newRow((e + "no store").constData())
            << engine << QString() << SalesFixture::Vendor << QStringLiteral("請選出要瀏覽之店碼!")
            << int(ItemRanking::Field::Store);
        QTest::newRow((e + "no vendor number").constData())
            << engine << SalesFixture::StoreA << QString() << QStringLiteral("請選出要瀏覽之廠商編號!")
            << int(ItemRanking::Field::Vendor);
        // The link exists, but its sales flag is N: a stock grant alone does not open the ranking.
        QTest::newRow((e + "stock grant only").constData())
            << engine << SalesFixture::StoreB << SalesFixture::Vendor
            << QStringLiteral("您未被授權讀取[ 110102 ]此店家之銷售或庫存資料")
            << int(ItemRanking::Field::Store);
        QTest::newRow((e + "no link at all").constData())
            << engine << SalesFixture::StoreC << SalesFixture::Vendor
            << QStringLiteral("您未被授權讀取[ 110103 ]此店家之銷售或庫存資料")
            << int(ItemRanking::Field::Store);
        // Store, vendor number and sales grant all match here; only the company differs. A link
        // check that left out the company would let this row through.
        QTest::newRow((e + "a competitor's vendor number, granted to the competitor").constData())
            << engine << SalesFixture::StoreA << SalesFixture::CompetitorVendor
            << QStringLiteral("您未被授權讀取[ 110101 ]此店家之銷售或庫存資料")
            << int(ItemRanking::Field::Store);
    }
}

void TestItemRanking::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, store);
    QFETCH(QString, vendor);
    QFETCH(QString, message);
    QFETCH(int, focus);
    SalesFixture f(engine, QStringLiteral("rankingno"));
    rankedStore(f);
    ItemRanking ranking(f.central(), f.prompter);
    ItemRanking::Request r = request(store, vendor);
    // Starts at a field that no row expects, so the last comparison proves that run() set it.
    ItemRanking::Field field = ItemRanking::Field::Count;
    const ReportResult result = ranking.run(r, &field);
    QCOMPARE(result.outcome, ReportResult::Outcome::Refused);
    QVERIFY(!result.rows);
    QCOMPARE(f.prompter.texts, QStringList{message});
    QCOMPARE(int(field), focus);
}

// The message tells where each typed value stops: store and vendor number at the link check, dates
// at a query that finds nothing, the count at the number check.
void TestItemRanking::injectionChangesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const QString quote = QStringLiteral("' or '1'='1");
    const QString drop = QStringLiteral("0'; delete from powrsa; --");
    const QString refusedA = QStringLiteral("您未被授權讀取[ %1 ]此店家之銷售或庫存資料");
    for (const QString &engine : test::engines()) {
        const QByteArray e = engine.toLatin1() + ": ";
        QTest::newRow((e + "store: quote").constData()) << engine << "store" << quote << refusedA.arg(quote);
        QTest::newRow((e + "store: delete").constData()) << engine << "store" << drop << refusedA.arg(drop);
        QTest::newRow((e + "vendor: quote").constData())
            << engine << "vendor" << quote << refusedA.arg(SalesFixture::StoreA);
        QTest::newRow((e + "vendor: delete").constData())
            << engine << "vendor" << drop << refusedA.arg(SalesFixture::StoreA);
        // As SQL this text would make a condition true for any row. Bound as one value it matches
        // no stored period, so the no-data message comes.
        QTest::newRow((e + "from date: always true").constData())
            << engine << "from" << QStringLiteral("9' or '1'='1") << QStringLiteral("無資料可列印");
        QTest::newRow((e + "to date: delete").constData())
            << engine << "to" << drop << QStringLiteral("無資料可列印");
        // The text begins with a valid 5, so reading just the leading digits would accept it; the
        // whole text has to be a number.
        QTest::newRow((e + "count: delete").constData())
            << engine << "count" << QStringLiteral("5; delete from powrsa")
            << QStringLiteral("查詢品項 必須為 1 以上的整數 !");
        QTest::newRow((e + "count: union").constData())
            << engine << "count" << QStringLiteral("1 a.* from fctycomp union select")
            << QStringLiteral("查詢品項 必須為 1 以上的整數 !");
    }
}

void TestItemRanking::injectionChangesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    SalesFixture f(engine, QStringLiteral("inject"));
    rankedStore(f);
    // Taken after the fixture is filled and compared again after the run, so a delete that got
    // through would fail the case even with the right message shown.
    const int before = f.count(QStringLiteral("powrsa"));
    ItemRanking ranking(f.central(), f.prompter);
    ItemRanking::Request r = request();
    if (field == QLatin1String("store"))
        r.store = value;
    else if (field == QLatin1String("vendor"))
        r.vendor = value;
    else if (field == QLatin1String("from"))
        r.dateFrom = value;
    else if (field == QLatin1String("to"))
        r.dateTo = value;
    else
        r.count = value;
    const ReportResult result = ranking.run(r);
    QVERIFY(result.outcome != ReportResult::Outcome::Ready);
    QCOMPARE(f.prompter.texts, QStringList{message});
    QCOMPARE(f.count(QStringLiteral("powrsa")), before);
}

// A row count of 0 stands for a refusal, not for an empty report. Blanks around a number and
// leading zeros are accepted: "0000003" is 3.
void TestItemRanking::itemCount_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("zero") << QStringLiteral("0") << 0;
    QTest::newRow("negative") << QStringLiteral("-5") << 0;
    QTest::newRow("fraction") << QStringLiteral("1.5") << 0;
    QTest::newRow("letters") << QStringLiteral("abc") << 0;
    QTest::newRow("blanks around a number") << QStringLiteral(" 2 ") << 2;
    QTest::newRow("seven digits") << QStringLiteral("0000003") << 3;
}

void TestItemRanking::itemCount()
{
    QFETCH(QString, count);
    QFETCH(int, rows);
    SalesFixture f(QStringLiteral("sqlite"), QStringLiteral("count"));
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QString());
    f.vendorName(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("大同食品"));
    // Four items are more than either accepted count, so 2 or 3 rows can only come from the limit.
    for (int i = 1; i <= 4; ++i) {
        const QString item = QStringLiteral("471000000000%1").arg(i);
        f.item(SalesFixture::StoreA, item, QStringLiteral("品項"));
        f.periodSales(SalesFixture::StoreA, item, 10.0 * i);
    }
    ItemRanking ranking(f.central(), f.prompter);
    ItemRanking::Request r = request();
    r.dateFrom.clear();
    r.dateTo.clear();
    r.count = count;
    ItemRanking::Field field = ItemRanking::Field::Store;
    const ReportResult result = ranking.run(r, &field);
    if (rows == 0) {
        QCOMPARE(result.outcome, ReportResult::Outcome::Refused);
        QCOMPARE(f.prompter.texts, QStringList{"查詢品項 必須為 1 以上的整數 !"});
        QCOMPARE(int(field), int(ItemRanking::Field::Count));
    } else {
        QCOMPARE(result.rows->rowCount(), rows);
    }
}

void TestItemRanking::lookUps_data()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

void TestItemRanking::lookUps()
{
    QFETCH(QString, engine);
    SalesFixture f(engine, QStringLiteral("rankinglookup"));
    f.link(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("Y"), QString());
    f.vendorName(SalesFixture::StoreA, SalesFixture::Vendor, QStringLiteral("大同食品"));
    f.item(SalesFixture::StoreA, QStringLiteral("4710000000011"), QStringLiteral("品項"));
    // The two periods overlap but differ at both ends. storePeriod() has to combine the earliest
    // start, 1151101 from this item, with the latest end, 1151202 from the next one.
    f.periodSales(SalesFixture::StoreA, QStringLiteral("4710000000011"), 3, SalesFixture::Vendor,
                  QStringLiteral("1151101"), QStringLiteral("1151128"));
    f.item(SalesFixture::StoreA, QStringLiteral("4710000000028"), QStringLiteral("品項"));
    f.periodSales(SalesFixture::StoreA, QStringLiteral("4710000000028"), 3, SalesFixture::Vendor,
                  QStringLiteral("1151105"), QStringLiteral("1151202"));
    ItemRanking ranking(f.central(), f.prompter);
    QCOMPARE(ranking.storePeriod(SalesFixture::StoreA),
             qMakePair(QStringLiteral("1151101"), QStringLiteral("1151202")));
    // Starts as true so that the unknown store code has to clear it.
    bool exists = true;
    QCOMPARE(ranking.storeName(QStringLiteral("999999"), &exists), QString());
    QVERIFY(!exists);
    QCOMPARE(ranking.storeName(SalesFixture::StoreA, &exists), QStringLiteral("好鄰居一店"));
    QVERIFY(exists);
    QCOMPARE(ranking.vendorName(SalesFixture::StoreA, SalesFixture::Vendor, &exists),
             QStringLiteral("大同食品"));
    QVERIFY(exists);
    ranking.vendorName(SalesFixture::StoreB, SalesFixture::Vendor, &exists);
    QVERIFY(!exists);
    // An empty "to" date takes the "from" date.
    ItemRanking::Request r = request();
    // The first item's period starts on this day but ends on 1151128, so a one-day range finds
    // nothing. run() writes the filled-in date back into the request, which is why r is checked
    // afterwards.
    r.dateFrom = QStringLiteral("1151101");
    r.dateTo.clear();
    const ReportResult result = ranking.run(r);
    QCOMPARE(r.dateTo, QStringLiteral("1151101"));
    QCOMPARE(result.outcome, ReportResult::Outcome::Empty);
    // The list was not cleared before, so a single text also shows that the look-ups of unknown
    // codes above prompted nothing.
    QCOMPARE(f.prompter.texts, QStringList{"無資料可列印"});
}

QTEST_MAIN(TestItemRanking)
#include "tst_itemranking.moc"
