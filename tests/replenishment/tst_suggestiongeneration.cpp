// Generation of the replenishment suggestions: the worked examples of the buyers' rules, the sales
// freshness question, and the set-based generation against the literal item-by-item method on a
// generated store with every reason to skip an item.

#include "ItemByItem.h"
#include "ReplenishmentFixture.h"

#include "replenishment/SuggestionGenerator.h"
#include "replenishment/SuggestionTableRules.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTest>

#include <cmath>
#include <functional>

using namespace ravo;
using namespace ravo::replenishment;
using test::ReplenishmentFixture;
using Item = ReplenishmentFixture::Item;

namespace {

using Setup = std::function<void(ReplenishmentFixture &)>;

QString s(const char *t)
{
    return QString::fromUtf8(t);
}

// A request that is accepted as it stands. Tests overwrite single fields, so a refusal can be
// traced to the one field changed.
SuggestionTableRules::Conditions conditions()
{
    SuggestionTableRules::Conditions c;
    c.store = ReplenishmentFixture::StoreA;
    c.vendor = ReplenishmentFixture::Vendor;
    c.readyDays = QStringLiteral("7");
    return c;
}

// Keeps the order of the rows, so comparing the lists checks the item order as well as the
// quantities.
QStringList rowsOf(const GenerationResult &r)
{
    QStringList out;
    for (const Suggestion &x : r.rows)
        out << x.item_no + QLatin1Char('=') + QString::number(x.sug_qty);
    return out;
}

} // namespace

// Qt Test runs each test once for every row of the _data slot with the same name, and each row
// names its engine, so each rule is checked on every engine offered.
class TestSuggestionGeneration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workedExamples_data();
    void workedExamples();
    void staleSalesAsk_data();
    void staleSalesAsk();
    void refusals_data();
    void refusals();
    void sameAsItemByItem_data();
    void sameAsItemByItem();
};

// The quantities rest on a window of 28 days and 7 ready days: 280 sold is 10 a day and a need of
// 70. Most cases start from that number and change one thing, so the expected value can be worked
// out by hand from 70, the coefficient and the multiple.
void TestSuggestionGeneration::workedExamples_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");

    struct Case
    {
        const char *name;
        // Kept as a function because the fixture for the row's engine exists only once the test
        // itself runs.
        Setup setup;
        QStringList rows;
        QStringList messages;
    };
    // The first three cases pin the rounding: 70 / 6 = 11.667 goes up to 12, 70 / 7 = 10 stays 10,
    // and 40.000008 / 28 * 7 = 10.000002 is just enough for 11. With no coefficients stored, the
    // missing mean counts as 1. The negative case needs -5, and -5 + 0.499999 = -4.500001 rounds
    // to -5.
    const QList<Case> cases{
        {"280 sold, multiple 6, no coefficients: 72",
         [](ReplenishmentFixture &f) { f.item({.no = s("4710001"), .sales = 280, .multiple = 6}); },
         {s("4710001=72")},
         {}},
        {"multiple 7: 10.499999 rounds down to 70",
         [](ReplenishmentFixture &f) { f.item({.no = s("4710001"), .sales = 280, .multiple = 7}); },
         {s("4710001=70")},
         {}},
        {"quotient 10.000002 rounds up to 11",
         [](ReplenishmentFixture &f) { f.item({.no = s("4710001"), .sales = 40.000008, .multiple = 1}); },
         {s("4710001=11")},
         {}},
        {"component S 10, bundle usage 20, multiple 1: bundle rest",
         [](ReplenishmentFixture &f) {
             // Usage is 5 * 2 bundles of 2 units, so 20 against 10 sold. The need is -10 / 28 * 7
             // = -2.5, which rounds to -2 with a multiple of 1. That is not zero, so the bundle
             // check gives the message.
             f.item({.no = s("4710001"), .sales = 10, .multiple = 1});
             f.bundle(s("9990001"), s("4710001"), 2);
             f.bundleSale(s("9990001"), ReplenishmentFixture::WindowDay, 5, 2);
         },
         {},
         {s("扣除組合品餘量=0")}},
        {"component S 10, bundle usage 20, multiple 6: zero",
         [](ReplenishmentFixture &f) {
             // The same need of -2.5 divided by 6 is -0.417, and adding 0.499999 rounds to 0. The
             // zero check comes first and its message wins.
             f.item({.no = s("4710001"), .sales = 10, .multiple = 6});
             f.bundle(s("9990001"), s("4710001"), 2);
             f.bundleSale(s("9990001"), ReplenishmentFixture::WindowDay, 10);
         },
         {},
         {s("[4710001]此單品的建議量為 0")}},
        {"no bundle component, S -20, multiple 1: -5",
         [](ReplenishmentFixture &f) { f.item({.no = s("4710001"), .sales = -20, .multiple = 1}); },
         {s("4710001=-5")},
         {}},
        {"category without flags takes the mean of all coefficients",
         [](ReplenishmentFixture &f) {
             // Category B01 has no flag row, so the mean of 1 and 3 applies: 70 * 2 / 6 = 23.33
             // goes up to 24 multiples, which is 144.
             f.coefficient(1, 1);
             f.coefficient(2, 3);
             f.item({.no = s("4710001"), .sales = 280, .multiple = 6, .itemClass = s("B01")});
         },
         {s("4710001=144")},
         {}},
        {"category flags average the flagged coefficients",
         [](ReplenishmentFixture &f) {
             // NYY picks the second and third values, 3 and 5, with a mean of 4: 70 * 4 / 6 =
             // 46.67 goes up to 47 multiples, which is 282. The mean of all three would be 3 and
             // give 210.
             f.coefficient(1, 1);
             f.coefficient(2, 3);
             f.coefficient(3, 5);
             f.categoryFlags(s("A01"), s("NYY"));
             f.item({.no = s("4710001"), .sales = 280, .multiple = 6});
         },
         {s("4710001=282")},
         {}},
        {"category flagging nothing counts 1, not the mean",
         [](ReplenishmentFixture &f) {
             // The stored 5 must not be used: the flag row exists but selects nothing, so the
             // factor is 1 and the result equals the first case.
             f.coefficient(1, 5);
             f.categoryFlags(s("A01"), s("NNN"));
             f.item({.no = s("4710001"), .sales = 280, .multiple = 6});
         },
         {s("4710001=72")},
         {}},
        {"changed 602 days ago: absent without a word",
         [](ReplenishmentFixture &f) { f.item({.no = s("4710001"), .sales = 280, .changed = s("1140421")}); },
         {},
         {}},
        {"changed 601 days ago: still suggested",
         [](ReplenishmentFixture &f) { f.item({.no = s("4710001"), .sales = 280, .changed = s("1140422")}); },
         {s("4710001=72")},
         {}},
        {"never changed: absent",
         [](ReplenishmentFixture &f) { f.item({.no = s("4710001"), .sales = 280, .changed = QString()}); },
         {},
         {}},
        {"order multiple 0 or empty: skipped, no division",
         [](ReplenishmentFixture &f) {
             // A stored 0 and a null have to end the same way, with the message and without a
             // division.
             f.item({.no = s("4710001"), .sales = 280, .multiple = 0});
             f.item({.no = s("4710002"), .sales = 280, .multipleNull = true});
         },
         {},
         {s("[4710001]讀不到最低定量不處理!"), s("[4710002]讀不到最低定量不處理!")}},
        {"no stock balance",
         [](ReplenishmentFixture &f) { f.item({.no = s("4710001"), .sales = 280, .balance = false}); },
         {},
         {s("店碼:[ 110101 ] 條碼:[ 4710001 ]讀不到庫存檔 不處理 !")}},
        {"not a stock code, before the balance",
         [](ReplenishmentFixture &f) {
             // The item fails two checks, and only the earlier one may report.
             f.item({.no = s("4710001"), .sales = 280, .balance = false});
             f.notStockCode(s("4710001"));
         },
         {},
         {s("[4710001] 不是庫存碼不處理")}},
        {"item not stocked never appears",
         [](ReplenishmentFixture &f) { f.item({.no = s("4710001"), .sales = 280, .stocked = false}); },
         {},
         {}},
        {"bundle without sales in the window is skipped before its balance",
         [](ReplenishmentFixture &f) {
             // The component keeps its full 70, because the bundle belongs to the same vendor and
             // sold nothing in the window.
             f.item({.no = s("4710001"), .sales = 280, .multiple = 1});
             f.item({.no = s("4710009"), .sales = 280, .multiple = 1, .balance = false});
             f.bundle(s("4710009"), s("4710001"), 3);
             // One day before the window and one day after it, so neither sale may count. The
             // bundle's own 280 in period sales do not save it, and its missing balance is not
             // reported because the bundle check comes first.
             f.bundleSale(s("4710009"), s("1151112"), 50);
             f.bundleSale(s("4710009"), s("1151212"), 50);
         },
         {s("4710001=70")},
         {s("[4710009]此單品的建議量為 0")}},
        {"bundle selling in the window gets the item formula; its own vendor's bundle takes nothing off",
         [](ReplenishmentFixture &f) {
             // The bundle sold 14 * 2 = 28 on the first day of the window, which opens the gate.
             // Its quantity comes from the 140 in period sales: 140 / 28 * 7 = 35. The component
             // stays at 70 because this vendor supplies the bundle too.
             f.item({.no = s("4710001"), .sales = 280, .multiple = 1});
             f.item({.no = s("4710009"), .sales = 140, .multiple = 1});
             f.bundle(s("4710009"), s("4710001"), 3);
             f.bundleSale(s("4710009"), s("1151113"), 14, 2);
         },
         {s("4710001=70"), s("4710009=35")},
         {}},
        {"another vendor's bundle draws on the component",
         [](ReplenishmentFixture &f) {
             // The other vendor's bundle sold 70 with 2 units each on the last day of the window,
             // which takes 140 off 280 and halves the 70 to 35. The bundle gives no row of its
             // own, as the request is for one vendor.
             f.item({.no = s("4710001"), .sales = 280, .multiple = 1});
             f.item({.no = s("4710009"), .sales = 0, .vendor = s("30003003")});
             f.bundle(s("4710009"), s("4710001"), 2);
             f.bundleSale(s("4710009"), s("1151211"), 70);
         },
         {s("4710001=35")},
         {}},
    };
    for (const QString &engine : test::engines()) {
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(engine), c.name) << engine << c.setup << c.rows << c.messages;
    }
}

void TestSuggestionGeneration::workedExamples()
{
    QFETCH(QString, engine);
    QFETCH(Setup, setup);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    ReplenishmentFixture f(engine, QStringLiteral("oe030cases"));
    // The rows must be in place before generate reads them; each data row gets a fixture of its
    // own, so no case sees another's items.
    setup(f);
    SuggestionTableRules rules(f.central(), f.local(), f.prompter, f.clock);
    auto c = conditions();
    const auto outcome = rules.generate(c);
    QCOMPARE(rowsOf(rules.lastResult()), rows);
    QCOMPARE(rules.lastResult().messages, messages);
    QCOMPARE(rules.workRowCount(), int(rows.size()));
    // Skip messages stay in the result and do not reach the prompter. With no rows the user sees
    // the one general text, even if there were messages; with rows nothing is shown, even if some
    // items were skipped.
    if (rows.isEmpty()) {
        QCOMPARE(outcome, SuggestionTableRules::Outcome::Empty);
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("對不起,無補貨建議資料可產生")});
    } else {
        QCOMPARE(outcome, SuggestionTableRules::Outcome::Generated);
        QVERIFY(f.prompter.texts.isEmpty());
    }
}

// The server date is 1151214, so a last sale on 1151208 is 6 days old and passes, and one on
// 1151207 is 7 days old and raises the question. The pair marks the exact border.
void TestSuggestionGeneration::staleSalesAsk_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("lastSale");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("rows");
    for (const QString &engine : test::engines()) {
        // Holds the bytes that e points to, so it has to live as long as the rows are being named.
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        // The answer No is waiting although no question is expected: if one came up, the run would
        // stop and the single row would be absent.
        QTest::addRow("%s: last sale today-6 is fresh", e)
            << engine << s("1151208") << int(Prompter::No) << false << 1;
        QTest::addRow("%s: last sale today-7, No stops", e)
            << engine << s("1151207") << int(Prompter::No) << true << 0;
        QTest::addRow("%s: last sale today-7, Yes goes on", e)
            << engine << s("1151207") << int(Prompter::Yes) << true << 1;
    }
}

void TestSuggestionGeneration::staleSalesAsk()
{
    QFETCH(QString, engine);
    QFETCH(QString, lastSale);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, rows);
    ReplenishmentFixture f(engine, QStringLiteral("oe030stale"));
    f.item({.no = s("4710001"), .sales = 280, .salesEnd = lastSale});
    // Queued ahead, because generate asks while it runs.
    f.prompter.answerNext(Prompter::Answer(answer));
    SuggestionTableRules rules(f.central(), f.local(), f.prompter, f.clock);
    auto c = conditions();
    rules.generate(c);
    QCOMPARE(f.prompter.texts.contains(QStringLiteral("銷售資料太舊,是否繼續產生補貨建議資料")), asked);
    QCOMPARE(rules.workRowCount(), rows);
}

// The two letters in grants are the sales grant and the stock grant, in that order. Either one
// missing refuses the request with the same message.
void TestSuggestionGeneration::refusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("grants");
    QTest::addColumn<QString>("message");
    for (const QString &engine : test::engines()) {
        const QByteArray name = engine.toUtf8();
        const char *e = name.constData();
        QTest::addRow("%s: no store", e)
            << engine << QString() << s("20001001") << s("YY") << s("請輸入店碼");
        QTest::addRow("%s: no vendor", e)
            << engine << s("110101") << QString() << s("YY") << s("請輸入廠商編號");
        QTest::addRow("%s: vendor number not linked", e)
            << engine << s("110101") << s("20001002") << s("YY") << s("廠商編號輸入錯誤,請重新輸入");
        QTest::addRow("%s: no stock grant", e) << engine << s("110101") << s("20001001") << s("YN")
                                               << s("您未被授權讀取[ 110101 ]此店家之銷售或庫存資料");
        QTest::addRow("%s: no sales grant", e) << engine << s("110101") << s("20001001") << s("NY")
                                               << s("您未被授權讀取[ 110101 ]此店家之銷售或庫存資料");
    }
}

void TestSuggestionGeneration::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, store);
    QFETCH(QString, vendor);
    QFETCH(QString, grants);
    QFETCH(QString, message);
    ReplenishmentFixture f(engine, QStringLiteral("oe030refuse"));
    // This item would be suggested if the request went through, so an empty work table really
    // comes from the refusal.
    f.item({.no = s("4710001"), .sales = 280});
    // Replaces the Y and Y that the fixture's constructor gave all links.
    ReplenishmentFixture::exec(f.owner(), s("update fctycomp set ctrl_code3 = :a, ctrl_code4 = :b"),
                               {{s("a"), grants.left(1)}, {s("b"), grants.mid(1)}});
    SuggestionTableRules rules(f.central(), f.local(), f.prompter, f.clock);
    auto c = conditions();
    c.store = store;
    c.vendor = vendor;
    QCOMPARE(rules.generate(c), SuggestionTableRules::Outcome::Refused);
    // Exactly one message: the first refusal ends the run, and nothing about missing suggestions
    // follows it.
    QCOMPARE(f.prompter.texts, QStringList{message});
    QCOMPARE(rules.workRowCount(), 0);
}

void TestSuggestionGeneration::sameAsItemByItem_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("classFrom");
    QTest::addColumn<QString>("classTo");
    for (const QString &engine : test::engines()) {
        QTest::addRow("%s: whole vendor", qPrintable(engine)) << engine << QString() << QString();
        // Text order makes B to C99 take in B01, B02 and C01 and leave out the A and D categories.
        QTest::addRow("%s: categories B to C", qPrintable(engine)) << engine << s("B") << s("C99");
    }
}

void TestSuggestionGeneration::sameAsItemByItem()
{
    QFETCH(QString, engine);
    QFETCH(QString, classFrom);
    QFETCH(QString, classTo);
    ReplenishmentFixture f(engine, QStringLiteral("oe030oracle"));
    const Db db = f.owner();
    // The fixed seed gives the same store on each run, so a failure can be repeated. An extra draw
    // anywhere shifts all that follow and with them the whole data set.
    QRandomGenerator rng(20261214);
    const QString other = s("30003003");
    const QStringList categories{s("A01"), s("A02"), s("B01"), s("B02"), s("C01"), s("D01")};
    // Number 4 is left without a value on purpose. By these flags A01 gets (1.0 + 0.8) / 2 = 0.9
    // and C01 gets (1.25 + 1.1) / 2 = 1.175; B01 and A02 fall back to 1, and B02 and D01, having
    // no flags, take the overall mean of 1.0375.
    f.coefficient(1, 1.0);
    f.coefficient(2, 1.25);
    f.coefficient(3, 0.8);
    f.coefficient(5, 1.1);
    f.categoryFlags(s("A01"), s("YNY"));
    f.categoryFlags(s("B01"), s("NNNNN"));
    f.categoryFlags(s("C01"), s("NYNNYN"));
    f.categoryFlags(s("A02"), s("NNNY")); // a flagged number without a value
    {
        Transaction tx(db);
        const int items = 2400;
        for (int n = 0; n < items; ++n) {
            // One roll picks what is special about the item: below 10 no period sales, 10 to 12 no
            // usable multiple, 13 to 23 no recent change, 24 to 28 no balance, 29 and 30 not
            // stocked, 36 to 38 not a stock code. These bands do not overlap, so each reason to
            // skip also occurs by itself, and rolls from 50 up give ordinary items.
            const int roll = int(rng.bounded(100));
            Item i;
            i.no = QStringLiteral("471%1").arg(n, 7, 10, QLatin1Char('0'));
            i.itemClass = categories.at(int(rng.bounded(categories.size())));
            i.sales = double(rng.bounded(600)) - (roll < 3 ? 700 : 0);
            i.hasSales = roll >= 10;
            i.multiple = QList<double>{1, 2, 3, 6, 12, 24}.at(int(rng.bounded(6)));
            i.multipleNull = roll >= 10 && roll < 12;
            if (roll >= 12 && roll < 13)
                i.multiple = 0;
            i.changed = roll >= 13 && roll < 22   ? s("1130101")
                        : roll >= 22 && roll < 24 ? QString()
                                                  : s("1150901");
            i.balance = !(roll >= 24 && roll < 29);
            i.stocked = !(roll >= 29 && roll < 31);
            // Rolls 31 to 35 are plain items of the other vendor. Rolls 39 to 44 fall in the
            // bundle range below, so some bundles are the other vendor's and do draw on their
            // components.
            i.vendor =
                (roll >= 31 && roll < 36) || (roll >= 39 && roll < 45) ? other : ReplenishmentFixture::Vendor;
            f.item(i);
            if (roll >= 36 && roll < 39)
                f.notStockCode(i.no);
            // Bundles: of this vendor (own bundles), of another vendor, with and without sales.
            if (roll >= 39 && roll < 50 && n > 5) {
                // The component is one of the five items before this one, so it already exists; n
                // > 5 keeps the number from going below 1.
                const QString component =
                    QStringLiteral("471%1").arg(n - 1 - int(rng.bounded(5)), 7, 10, QLatin1Char('0'));
                f.bundle(i.no, component, double(1 + rng.bounded(4)));
                // May name the same component again, when the draw above was 0. The usage then has
                // to add up both rows.
                if (rng.bounded(3) > 0)
                    f.bundle(i.no, QStringLiteral("471%1").arg(n - 1, 7, 10, QLatin1Char('0')), 1);
                // Zero to three sales between 1151110 and 1151129. The first three of those days
                // lie before the window, so some bundles have sales that must not count.
                const int days = int(rng.bounded(4));
                for (int d = 0; d < days; ++d)
                    f.bundleSale(i.no, QStringLiteral("11511%1").arg(10 + int(rng.bounded(20))),
                                 double(1 + rng.bounded(20)), 1 + int(rng.bounded(2)));
            }
        }
        // Bundles of items the store has nowhere else, and bundle definitions of another store.
        f.bundle(s("9990001"), s("4710000100"), 2);
        // The vendor terms do not list this bundle, so it counts as not the vendor's own: 300 * 2
        // = 600 come off the item numbered 100, more than the 599 its sales can reach.
        f.bundleSale(s("9990001"), ReplenishmentFixture::WindowDay, 300);
        // The same numbers in another store. They must change nothing, which checks the store
        // condition on both the definitions and the sales.
        f.bundle(s("9990001"), s("4710000100"), 1, ReplenishmentFixture::StoreB);
        f.bundleSale(s("9990001"), ReplenishmentFixture::WindowDay, 900, 1, ReplenishmentFixture::StoreB);
        // Commits before either method reads, since the set-based one goes through central() and
        // not through the connection that wrote the rows.
        QVERIFY(tx.commit());
    }
    // Refreshes the planner's statistics after the bulk insert. It affects how fast the queries
    // run, not what they return.
    if (db.dialect().isPostgreSQL())
        ReplenishmentFixture::exec(db, s("analyze"));

    // Filled by hand, without the table rules, so both methods work from the very same dates, days
    // and cut-off.
    SuggestionRequest r;
    r.store = ReplenishmentFixture::StoreA;
    r.vendor = ReplenishmentFixture::Vendor;
    r.classFrom = classFrom;
    r.classTo = classTo;
    r.readyDays = 7;
    r.windowDays = 28;
    r.startDate = s("1151113");
    r.endDate = s("1151211");
    r.cutoff = s("1140422");

    GenerationResult set;
    DbError e;
    QVERIFY2(SuggestionGenerator(f.central()).generate(r, &set, &e), qPrintable(e.detail()));
    const GenerationResult literal = test::itemByItem(db, r);

    // Compares order as well as text, so the set-based method has to report items in the same
    // sequence and stop each at the same check.
    QCOMPARE(set.messages, literal.messages);
    // A difference ends the test here, so the loop below cannot index past the shorter list.
    QCOMPARE(set.rows.size(), literal.rows.size());
    for (size_t n = 0; n < set.rows.size(); ++n) {
        const Suggestion &a = set.rows[n];
        const Suggestion &b = literal.rows[n];
        // Compared first, so that a shifted row shows up as a wrong item and not as a puzzling
        // quantity.
        QCOMPARE(a.item_no, b.item_no);
        QCOMPARE(a.sug_qty, b.sug_qty);
        QCOMPARE(a.avg_sale_qty, b.avg_sale_qty);
        QCOMPARE(a.way_qty, b.way_qty);
        QCOMPARE(a.sale_qty, b.sale_qty);
    }
    // Every reason to skip is in the data.
    const QString all = literal.messages.join(QLatin1Char('\n'));
    // Guards against agreement on data that tests nothing. Items dropped without a message, such
    // as those with old change dates, cannot be checked this way.
    for (const QString &reason : {s("不是庫存碼不處理"), s("此單品的建議量為 0"), s("讀不到庫存檔"),
                                  s("讀不到最低定量不處理!"), s("扣除組合品餘量=0")})
        QVERIFY2(all.contains(reason), qPrintable(reason));
    // Two nearly empty results would also agree, so a fair number of real suggestions is required,
    // in the narrower category range too.
    QVERIFY(literal.rows.size() > 100);
}

QTEST_GUILESS_MAIN(TestSuggestionGeneration)
#include "tst_suggestiongeneration.moc"
