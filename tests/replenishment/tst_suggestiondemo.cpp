// The demo platform gives every replenishment window something to show: suggestions for a store that
// grants its sales and stock data, suggestion slips to find and print.

#include "ReplenishmentFixture.h"

#include "admin/DemoData.h"
#include "admin/StoreSimSales.h"
#include "foundation/schema/SchemaBuilder.h"

#include <QSqlRecord>
#include <QTest>

using namespace ravo;
using namespace ravo::replenishment;
using test::ReplenishmentFixture;

// The demo check runs on SQLite alone, the sales simulation once for each engine that
// addEngineRows supplies.
class TestSuggestionDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void demoShowsSuggestionsAndSlips();
    void storeSimUploadsSales_data();
    void storeSimUploadsSales();
};

void TestSuggestionDemo::demoShowsSuggestionsAndSlips()
{
    ReplenishmentFixture f(QStringLiteral("sqlite"), QStringLiteral("oe030demo"));
    // The demo fills two databases, the fixture's and a separate one for credentials, whose schema
    // has to be brought up to date before fillDemo can write to it.
    const DbUrl credentialsUrl =
        test::freshDatabase(QStringLiteral("sqlite"), QStringLiteral("oe030democred"));
    const Db credentials = test::openOrFail(credentialsUrl, QStringLiteral("democredentials"));
    DbError e;
    QVERIFY2(schema::SchemaBuilder(credentials, schema::credentials()).upgrade(&e), qPrintable(e.detail()));
    admin::DemoOptions options;
    // Taken from the fixture's clock, not the real date, so that the demo's sales lie where the
    // rules, which use the same clock, look for them.
    options.today = f.clock.serverNow().date();
    admin::DemoResult result;
    {
        // Both transactions are committed before anything is read back through the rule classes.
        // Leaving the block early through a failed check ends the test with neither or only the
        // first committed.
        Transaction a(f.owner());
        Transaction b(credentials);
        QVERIFY2(admin::fillDemo(f.owner(), credentials, options, &result, &e), qPrintable(e.detail()));
        QVERIFY(a.commit());
        QVERIFY(b.commit());
    }

    // Looks for a link that can feed all three windows: both grants for the suggestions and at
    // least one slip with code S to find and print. The ordering makes the first row the same on
    // each run.
    const auto links = f.owner().records(QStringLiteral(
        "select l.comp_no, l.bran_comp, l.fcty_no from fctycomp l join imbran c on c.bran_comp = l.comp_no"
        " where l.ctrl_code3 = 'Y' and l.ctrl_code4 = 'Y' and c.store_type = '0'"
        " and exists (select 1 from epuslpm s where s.bran_comp = l.bran_comp and s.fcty_no = l.fcty_no"
        " and s.slip_code = 'S') order by l.comp_no, l.bran_comp"));
    QVERIFY(!links.empty());
    const QString supplier = Db::text(links.front().value(0));
    const QString store = Db::text(links.front().value(1));
    const QString vendor = Db::text(links.front().value(2));
    // The fixture's session belongs to another supplier, so it is switched to the one found before
    // the rule objects are built. Its bran_comp takes the link's comp_no, not the store number.
    SessionContext &session = SessionContext::current();
    session.bran_comp = supplier;
    session.user_id = QStringLiteral("u0") + supplier;

    SuggestionTableRules table(f.central(), f.local(), f.prompter, f.clock);
    const auto vendorMaster = table.lookUpVendor(store, vendor);
    QVERIFY(vendorMaster.has_value());
    SuggestionTableRules::Conditions c;
    c.store = store;
    c.vendor = vendor;
    c.readyDays = QString::number(vendorMaster->readyDays);
    QCOMPARE(table.generate(c), SuggestionTableRules::Outcome::Generated);
    QVERIFY(table.workRowCount() >= 5);
    // No text at all also means that the question about old sales did not come up, so the demo's
    // sales are recent enough.
    QVERIFY(f.prompter.texts.isEmpty());

    SuggestionSlipRules slips(f.central(), f.local(), f.prompter, f.clock);
    SuggestionSlipRules::Conditions q;
    q.store = store;
    QVERIFY(slips.query(q));
    QVERIFY(slips.resultCount() > 0);
    // Shows a result of the query above, so the query has to come first and must have found
    // something.
    QVERIFY(slips.show(0));
    QVERIFY(slips.lines()->rowCount() > 0);

    SuggestionPrintRules print(f.central(), f.local(), f.prompter);
    QCOMPARE(print.prepare(store, QStringLiteral("%")), SuggestionPrintRules::Outcome::Ready);
}

void TestSuggestionDemo::storeSimUploadsSales_data()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

void TestSuggestionDemo::storeSimUploadsSales()
{
    QFETCH(QString, engine);
    ReplenishmentFixture f(engine, QStringLiteral("storesimsales"));
    // Three starting points: an item with a balance but no sales, one with neither, and one of
    // another vendor whose 99 sold must stay untouched.
    f.item({.no = QStringLiteral("4710001"), .hasSales = false});
    f.item({.no = QStringLiteral("4710002"), .hasSales = false, .balance = false});
    f.item({.no = QStringLiteral("4710003"), .sales = 99, .vendor = QStringLiteral("30003003")});
    f.bundle(QStringLiteral("9990001"), QStringLiteral("4710001"), 2);
    const QDate today = f.clock.serverNow().date();
    admin::StoreSalesResult written;
    DbError e;
    // The second run meets the rows of the first, which shows that the simulation replaces its
    // figures.
    for (int run = 0; run < 2; ++run) {
        Transaction tx(f.owner());
        QVERIFY2(admin::simulateSales(f.owner(), f.StoreA, f.Vendor, today, &written, &e),
                 qPrintable(e.detail()));
        QVERIFY(tx.commit());
    }
    // Still 2 and 1 after two runs: the other vendor's item is not counted, and the counts do not
    // add up over the runs.
    QCOMPARE(written.items, 2);
    QCOMPARE(written.bundles, 1);
    // Again on the same day gives the same figures, not more of them.
    QCOMPARE(f.value(QStringLiteral("select count(*) from powrsa where fcty_no = '20001001'")).toInt(), 2);
    // Start and end joined in one text: 1151116 to 1151213, which is 28 days ending the day before
    // the server date.
    QCOMPARE(f.text(QStringLiteral(
                 "select min(start_date) || max(end_date) from powrsa where fcty_no = '20001001'")),
             QStringLiteral("11511161151213"));
    QCOMPARE(f.value(QStringLiteral("select sale_qty from powrsa where item_no = '4710003'")).toDouble(),
             99.0);
    // The item began without a balance; the simulation has to add one, or generation would skip
    // it.
    QCOMPARE(f.value(QStringLiteral("select count(*) from imbaln where item_no = '4710002'")).toInt(), 1);
    QCOMPARE(f.text(QStringLiteral("select datx from sasagi where item_no = '9990001'")),
             QStringLiteral("1151213"));

    // The simulated sales must be usable as they are, so generation has to succeed without asking
    // about their age.
    SuggestionTableRules table(f.central(), f.local(), f.prompter, f.clock);
    SuggestionTableRules::Conditions c;
    c.store = f.StoreA;
    c.vendor = f.Vendor;
    c.readyDays = QStringLiteral("7");
    QCOMPARE(table.generate(c), SuggestionTableRules::Outcome::Generated);
    QVERIFY(!f.prompter.texts.contains(QStringLiteral("銷售資料太舊,是否繼續產生補貨建議資料")));

    // A vendor without items in the store is an error that names both, not an empty success.
    QVERIFY(!admin::simulateSales(f.owner(), f.StoreB, QStringLiteral("20009999"), today, &written, &e));
    QCOMPARE(e.text(), QStringLiteral("store 110102 has no items of vendor 20009999"));
}

QTEST_GUILESS_MAIN(TestSuggestionDemo)
#include "tst_suggestiondemo.moc"
