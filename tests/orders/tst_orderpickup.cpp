// The order window's rules: the query through the store links, the pending-store list, the lines behind
// the pick-up password, the pick-up with its refusals and confirmation, and the exchange file read back
// by an independent dBase reader.

#include "OrdersFixture.h"

#include "orders/ExchangeFile.h"
#include "orders/OrderPickupRules.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

using namespace ravo;
using namespace ravo::orders;
using namespace ravo::slips;
using test::OrdersFixture;

namespace {

using Slip = OrdersFixture::Slip;

// A second supplier company. It owns vendor number 29999001 at stores 110103 and 110104, so slips
// with that vendor are not the session supplier's own.
const QString Other = QStringLiteral("299990");

// Store A has three open orders (one of them with a second vendor number of the supplier), a closed
// picked-up order and an open return that shares the first order's number; store B an open order and
// an order of an old ROC year; store 110103 belongs to another supplier; store 110104 sends a joint
// purchase whose distributor is the supplier.
void seedQueryData(OrdersFixture &f)
{
    // The second link of store A has its own password, so a query on the store returns slips that
    // do not all open with the same one.
    f.link(OrdersFixture::StoreA, QStringLiteral("20001002"), OrdersFixture::Supplier, QStringLiteral("x2"));
    f.store(QStringLiteral("110103"), QStringLiteral("別人的店"));
    f.link(QStringLiteral("110103"), QStringLiteral("29999001"), Other, QStringLiteral("9999"));
    f.store(QStringLiteral("110104"), QStringLiteral("聯採店"));
    // This store has two links: the slip's vendor belongs to the other supplier, while the
    // distributor's number belongs to ours. The slip can thus be reached by our supplier only
    // through its dlv_ columns.
    f.link(QStringLiteral("110104"), QStringLiteral("29999001"), Other, QStringLiteral("9999"));
    f.link(QStringLiteral("110104"), QStringLiteral("20001003"), OrdersFixture::Supplier,
           QStringLiteral("dist"));

    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    // A fresh Slip before each description keeps values such as closeYn or getDate from leaking
    // into the next slip.
    s = Slip{};
    s.id = 2;
    s.no = QStringLiteral("110101000002");
    s.getDate = QStringLiteral("1151201");
    s.printOk = QStringLiteral("Y");
    s.closeYn = QStringLiteral("Y");
    f.slip(s);
    s = Slip{};
    s.id = 3;
    s.no = QStringLiteral("110101000003");
    // The first order leaves close_yn empty and this one says N; both have to count as open.
    s.closeYn = QStringLiteral("N");
    f.slip(s);
    s = Slip{};
    s.id = 5;
    s.no = QStringLiteral("110101000005");
    s.vendor = QStringLiteral("20001002");
    f.slip(s);
    s = Slip{};
    s.code = QStringLiteral("4");
    s.id = 1;
    s.no = QStringLiteral("110101000001");
    // Two lines instead of the three of the order with the same number, so lines fetched by number
    // alone would show up as a wrong count.
    s.seqs = {1, 2};
    f.slip(s);
    s = Slip{};
    s.store = OrdersFixture::StoreB;
    s.no = QStringLiteral("110102000001");
    f.slip(s);
    s = Slip{};
    s.store = OrdersFixture::StoreB;
    s.id = 2;
    s.no = QStringLiteral("110102000002");
    // ROC year 95 is 2006. Stored dates have seven digits, hence the leading zero, and the query
    // test types the date without it.
    s.date = QStringLiteral("0951210");
    f.slip(s);
    s = Slip{};
    s.store = OrdersFixture::StoreB;
    s.code = QStringLiteral("4");
    s.id = 2;
    s.no = QStringLiteral("110102000009");
    // Printed but without a pick-up date, which keeps this return out of the pending-store list.
    s.printOk = QStringLiteral("Y");
    f.slip(s);
    s = Slip{};
    s.store = QStringLiteral("110103");
    s.vendor = QStringLiteral("29999001");
    s.no = QStringLiteral("110103000001");
    f.slip(s);
    s = Slip{};
    s.store = QStringLiteral("110104");
    s.vendor = QStringLiteral("29999001");
    s.dlvComp = OrdersFixture::Supplier;
    s.dlvVendor = QStringLiteral("20001003");
    s.no = QStringLiteral("110104000001");
    f.slip(s);
}

// Keeps the order of the result rows, so comparing the list with the expected one checks the
// sorting as well as the selection.
QStringList slipNumbers(OrderPickupRules &rules)
{
    QStringList out;
    for (int r = 0; r < rules.resultCount(); ++r)
        out << Db::text(rules.result()->value(r, QStringLiteral("slip_no")));
    return out;
}

// Selects exactly one slip by store and number.
bool selectSlip(OrderPickupRules &rules, const QString &store, const QString &no,
                const QString &code = QStringLiteral("P"), bool pickedUp = false, bool distributor = false)
{
    // The code is part of the conditions because an order and a return may share a number; without
    // it the wrong one could become the current slip.
    OrderConditions c;
    c.store = store;
    c.slipNo = no;
    c.slipCode = code;
    c.pickedUp = pickedUp;
    c.distributor = distributor;
    // Demanding exactly one row matters because the callers go on to use the current slip, which
    // is the first row after a query.
    return rules.query(c) && rules.resultCount() == 1;
}

// For the tests that vary only by database engine; their _data slots just call this. Tests with
// further columns loop over test::engines() themselves.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

// Stands in for the print window and only records what it was asked to print. It leaves the slip
// unmarked, so the rules see an unconfirmed print and go on to ask whether the pick-up is
// confirmed. The opener captures this, so the object must live as long as the function it
// returned.
struct Opened
{
    QList<OrderPickupRules::PrintRequest> requests;
    OrderPickupRules::PrintWindowOpener opener()
    {
        return [this](const OrderPickupRules::PrintRequest &r) { requests << r; };
    }
};

// Reads a dBase file with python3-dbfread, taking the code page from the file's header.
QJsonObject readDbf(const QString &path)
{
    // Debian's interpreter: the packaged reader is installed for it, not for interpreters of other origin.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    QProcess p;
    // The path is passed as an argument of its own, so blanks or quotes in it do no harm. The
    // script prints Chinese text unescaped, and fromJson expects UTF-8, so the interpreter's
    // output has to be UTF-8.
    p.start(python,
            {QStringLiteral("-c"),
             QStringLiteral("import dbfread, json, sys\n"
                            "t = dbfread.DBF(sys.argv[1])\n"
                            "print(json.dumps({'encoding': t.encoding, 'fields': t.field_names,"
                            " 'types': [f.type for f in t.fields], 'lengths': [f.length for f in t.fields],"
                            " 'records': [list(r.values()) for r in t]}, ensure_ascii=False))"),
             path});
    // A failure is only logged. The returned object is then empty, and the caller's own comparison
    // of encoding or record count fails.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning("dbfread: %s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

// Each slot that needs a database builds its own OrdersFixture, so no test depends on rows left by
// another. The rules object is declared after the fixture in each of them and so is destroyed
// first, while the prompter, clock and connections it works with still exist.
class TestOrderPickup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void query_data();
    void query();
    void queryWithoutConditionsIsRefused();
    void pendingStores_data() { engineRows(); }
    void pendingStores();
    void lines_data() { engineRows(); }
    void lines();
    void linesFollowTheCurrentSlip_data() { engineRows(); }
    void linesFollowTheCurrentSlip();

    void receivedOrderGetsTheReceiptDate_data();
    void receivedOrderGetsTheReceiptDate();
    void closedSlipIsListedButNotPrinted_data() { engineRows(); }
    void closedSlipIsListedButNotPrinted();
    void returnsFirst_data() { engineRows(); }
    void returnsFirst();
    void wrongPasswordChangesNothing_data();
    void wrongPasswordChangesNothing();
    void distributorUsesItsOwnLinkToPickUp_data() { engineRows(); }
    void distributorUsesItsOwnLinkToPickUp();
    void confirmation_data();
    void confirmation();
    void failedPickUpLeavesTheSlip_data() { engineRows(); }
    void failedPickUpLeavesTheSlip();
    void lockHeldElsewhereRefuses_data() { engineRows(); }
    void lockHeldElsewhereRefuses();
    void printedOrderIsNotAskedAgain_data() { engineRows(); }
    void printedOrderIsNotAskedAgain();
    void pickUpWithoutSlip_data() { engineRows(); }
    void pickUpWithoutSlip();
    void pickUpShowsInTheResultAtOnce_data() { engineRows(); }
    void pickUpShowsInTheResultAtOnce();
    void exportUnlocksNoOtherSlip_data() { engineRows(); }
    void exportUnlocksNoOtherSlip();

    void big5Cell_data();
    void big5Cell();
    void exportIsReadBackByDbfread_data() { engineRows(); }
    void exportIsReadBackByDbfread();
    void exportTwiceReplacesTheFile_data() { engineRows(); }
    void exportTwiceReplacesTheFile();
    void exportRefusals_data();
    void exportRefusals();
    void exportTellsWhichLineLostCharacters_data() { engineRows(); }
    void exportTellsWhichLineLostCharacters();
};

// Each scenario runs once per engine against the slips of seedQueryData. The empty strings are
// conditions left blank, and an empty dateShown means that the written-back date is not checked.
void TestOrderPickup::query_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("slipNo");
    QTest::addColumn<QString>("slipDate");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("pickedUp");
    QTest::addColumn<bool>("distributor");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("dateShown");

    // In the wildcard row, 1101% also fits the numbers of stores 110103 and 110104, yet only the
    // five slips of stores A and B are expected: the other two have a vendor number that is not
    // linked to this supplier. In the first row 110101000002 is absent because it has been picked
    // up already.
    for (const QString &e : test::engines()) {
        // Returns a pointer because a lambda with a deduced return type would drop the reference
        // that newRow gives, and QTestData cannot be copied.
        auto row = [&e](const char *name) {
            return &QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name)));
        };
        *row("store only: open orders of every link with the store")
            << e << "110101"
            << ""
            << ""
            << ""
            << "P" << false << false << QStringList{"110101000001", "110101000003", "110101000005"} << "";
        *row("store only, returns") << e << "110101"
                                    << ""
                                    << ""
                                    << ""
                                    << "4" << false << false << QStringList{"110101000001"} << "";
        *row("picked-up box lists the closed picked-up order")
            << e << "110101"
            << ""
            << ""
            << ""
            << "P" << true << false << QStringList{"110101000002"} << "";
        *row("exact slip number") << e << ""
                                  << ""
                                  << "110101000003"
                                  << ""
                                  << "P" << false << false << QStringList{"110101000003"} << "";
        *row("wildcard slip number across stores")
            << e << ""
            << ""
            << "1101%"
            << ""
            << "P" << false << false
            << QStringList{"110101000001", "110101000003", "110101000005", "110102000001", "110102000002"}
            << "";
        *row("no wildcard added to a partial store code") << e << "1101"
                                                          << ""
                                                          << ""
                                                          << ""
                                                          << "P" << false << false << QStringList{} << "";
        *row("vendor number") << e << ""
                              << "20001002"
                              << ""
                              << ""
                              << "P" << false << false << QStringList{"110101000005"} << "";
        *row("six-digit date completed and written back")
            << e << ""
            << ""
            << ""
            << "951210"
            << "P" << false << false << QStringList{"110102000002"} << "0951210";
        *row("store of another supplier") << e << "110103"
                                          << ""
                                          << ""
                                          << ""
                                          << "P" << false << false << QStringList{} << "";
        *row("joint purchase without the distributor box") << e << "110104"
                                                           << ""
                                                           << ""
                                                           << ""
                                                           << "P" << false << false << QStringList{} << "";
        *row("joint purchase found through the distributor's link")
            << e << "110104"
            << ""
            << ""
            << ""
            << "P" << false << true << QStringList{"110104000001"} << "";
        *row("distributor box leaves ordinary slips out") << e << "110101"
                                                          << ""
                                                          << ""
                                                          << ""
                                                          << "P" << false << true << QStringList{} << "";
    }
}

// Runs one row and checks everything a query leaves behind: the rows, the count message, the
// current type and slip, the prompts and the session's click time.
void TestOrderPickup::query()
{
    QFETCH(QString, engine);
    QFETCH(QString, store);
    QFETCH(QString, vendor);
    QFETCH(QString, slipNo);
    QFETCH(QString, slipDate);
    QFETCH(QString, code);
    QFETCH(bool, pickedUp);
    QFETCH(bool, distributor);
    QFETCH(QStringList, expected);
    QFETCH(QString, dateShown);

    OrdersFixture f(engine, QStringLiteral("oq"));
    seedQueryData(f);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    OrderConditions c;
    c.store = store;
    c.vendor = vendor;
    c.slipNo = slipNo;
    c.slipDate = slipDate;
    c.slipCode = code;
    c.pickedUp = pickedUp;
    c.distributor = distributor;
    // Finding nothing still counts as a successful query: it returns true and tells the user. Only
    // a refused query returns false.
    QVERIFY(rules.query(c));
    QCOMPARE(slipNumbers(rules), expected);
    QCOMPARE(rules.message(), QStringLiteral("計選出: %1 筆 ").arg(expected.size()));
    QCOMPARE(rules.currentType(), code);
    // The query changes the conditions it was given: 951210 comes back as 0951210, so that the
    // window can show the completed date.
    if (!dateShown.isEmpty())
        QCOMPARE(c.slipDate, dateShown);
    // With no rows there is no current slip and exactly one prompt; otherwise the first row
    // becomes current without any call to setCurrentRow.
    if (expected.isEmpty()) {
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("找不到資料")});
        QVERIFY(!rules.hasCurrent());
    } else {
        QVERIFY(f.prompter.texts.isEmpty());
        QCOMPARE(rules.headerText(QStringLiteral("slip_no")), expected.first());
        QCOMPARE(rules.headerText(QStringLiteral("slip_code")), code);
    }
    // The click time has to come from the PC clock. The server clock is on the next day, so a
    // mix-up would fail here.
    QCOMPARE(SessionContext::current().last_click_time, f.clock.pcNow());
}

// The two check boxes alone do not make a condition; one of the text fields has to be filled. The
// refusal must also put the focus on the store code and leave the result empty. There is no engine
// column, so this runs on sqlite only.
void TestOrderPickup::queryWithoutConditionsIsRefused()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("oqr"));
    seedQueryData(f);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QList<OrderPickupRules::Focus> focus;
    connect(&rules, &OrderPickupRules::focusRequested, this,
            [&focus](OrderPickupRules::Focus w) { focus << w; });
    OrderConditions c;
    c.pickedUp = true;
    c.distributor = true;
    QVERIFY(!rules.query(c));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請輸入任一條件查詢")});
    QCOMPARE(focus, QList<OrderPickupRules::Focus>{OrderPickupRules::Focus::StoreCode});
    QCOMPARE(rules.resultCount(), 0);
}

// The list holds one entry per store and slip code, not one per slip: store A's three open orders
// give the single entry 110101/P, and store B's two give 110102/P. The comparison also fixes the
// order of the entries.
void TestOrderPickup::pendingStores()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("ops"));
    seedQueryData(f);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(rules.loadPendingStores());
    QStringList got;
    for (const auto &p : rules.pendingStores())
        got << p.store + QLatin1Char('/') + p.slipCode;
    // Store B's return was printed already and the joint purchase reaches the supplier only as
    // distributor, which the list does not look at; the picked-up order of store A is gone.
    QCOMPARE(got, (QStringList{"110101/4", "110101/P", "110102/P"}));
}

// Walks through showLines in sequence: without a slip, with wrong passwords, with the right one,
// and after hiding again. The takeLast calls check the latest prompt or focus and remove it, so
// each step starts with empty lists.
void TestOrderPickup::lines()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("ol"));
    seedQueryData(f);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QList<OrderPickupRules::Focus> focus;
    connect(&rules, &OrderPickupRules::focusRequested, this,
            [&focus](OrderPickupRules::Focus w) { focus << w; });

    QVERIFY(!rules.showLines(OrdersFixture::Password));
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("請先查詢,再顯示明細!"));
    QCOMPARE(focus.takeLast(), OrderPickupRules::Focus::StoreCode);

    QVERIFY(selectSlip(rules, OrdersFixture::StoreA, QStringLiteral("110101000001")));
    // The candidates are an empty entry, the password of store B's link, the right one followed by
    // a blank, and a quoted SQL condition. The third shows that input is not trimmed, the last
    // that it is not read as part of the SQL.
    for (const QString &typed :
         {QString(), QStringLiteral("0102"), QStringLiteral("0101 "), QStringLiteral("' or '1'='1")}) {
        QVERIFY(!rules.showLines(typed));
        QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("取單密碼錯誤!"));
        QCOMPARE(focus.takeLast(), OrderPickupRules::Focus::Password);
        QVERIFY(rules.lines().isEmpty());
        QVERIFY(!rules.detailsUnlocked());
        // A refused attempt must not use up the notice, or the slip would look as if the supplier
        // had seen it.
        QCOMPARE(f.notices_of(QStringLiteral("P"), QStringLiteral("110101000001")), 1);
    }

    QVERIFY(rules.showLines(OrdersFixture::Password));
    QVERIFY(rules.detailsUnlocked());
    // The order's own three lines; the return of the same number keeps its two.
    QCOMPARE(rules.lines().size(), 3);
    // Showing the lines removes the notice of this slip only. The return has the same number, so a
    // deletion that ignored the slip code would take its notice too.
    QCOMPARE(f.notices_of(QStringLiteral("P"), QStringLiteral("110101000001")), 0);
    QCOMPARE(f.notices_of(QStringLiteral("4"), QStringLiteral("110101000001")), 1);

    // Hiding also locks, so the password is needed again before lines can be shown.
    rules.hideLines();
    QVERIFY(rules.lines().isEmpty());
    QVERIFY(!rules.detailsUnlocked());
}

// Once showLines has accepted the password, moving to another row loads that row's lines without
// asking again. The unlocked state lasts until the next query.
void TestOrderPickup::linesFollowTheCurrentSlip()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("olf"));
    seedQueryData(f);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    OrderConditions c;
    c.store = OrdersFixture::StoreA;
    QVERIFY(rules.query(c));
    QCOMPARE(rules.resultCount(), 3);
    QVERIFY(rules.showLines(OrdersFixture::Password));
    // The rows are 110101000001, 110101000003 and 110101000005. Row 1 is on the same link as row
    // 0, whose password was typed; row 2 has the supplier's second vendor number.
    rules.setCurrentRow(1);
    QCOMPARE(rules.headerText(QStringLiteral("slip_no")), QStringLiteral("110101000003"));
    QCOMPARE(rules.lines().size(), 3);
    QCOMPARE(Db::text(rules.lines().first().value(QStringLiteral("slip_no"))),
             QStringLiteral("110101000003"));
    // A new query locks the lines again.
    QVERIFY(rules.query(c));
    // Checked before moving the row, to show that the query itself locks the details. Moving to
    // row 2 must then leave the lines empty.
    QVERIFY(!rules.detailsUnlocked());
    rules.setCurrentRow(2);
    QVERIFY(rules.lines().isEmpty());
}

// K and P both stand for a closed receipt and must refuse the pick-up; N is an open receipt and
// must let the call go on to the password check.
void TestOrderPickup::receivedOrderGetsTheReceiptDate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("receiptState");
    QTest::addColumn<bool>("refused");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " closed receipt K")) << e << "K" << true;
        QTest::newRow(qPrintable(e + " closed receipt P")) << e << "P" << true;
        QTest::newRow(qPrintable(e + " open receipt")) << e << "N" << false;
    }
}

// The goods receipt sits in apsale under the same slip number as the order. When it is closed, the
// order can no longer be picked up, but it takes over the receipt's date as its pick-up date.
void TestOrderPickup::receivedOrderGetsTheReceiptDate()
{
    QFETCH(QString, engine);
    QFETCH(QString, receiptState);
    QFETCH(bool, refused);
    OrdersFixture f(engine, QStringLiteral("orc"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    f.exec(f.owner(),
           QStringLiteral("insert into apsale (bran_comp, slip_code, slip_no, fcty_no, slip_date, close_yn)"
                          " values ('110101', '1', '110101000001', '20001001', '1151212', :c)"),
           {{QStringLiteral("c"), receiptState}});
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(selectSlip(rules, OrdersFixture::StoreA, s.no));
    Opened opened;
    // Both rows should stop before any question. Should one be asked after all, the queued No
    // keeps the slip from being picked up, and the prompt comparison below fails.
    f.prompter.answerNext(Prompter::No);
    // The wrong password shows the order of the checks. With a closed receipt the receipt message
    // appears and the date is written all the same; with an open one the password message appears
    // and nothing changes.
    rules.pickUpAndPrint(QStringLiteral("wrong"), false, QStringLiteral("P"), opened.opener());
    if (refused) {
        // Written before the password is even asked for: the store has the goods.
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("本單據已進貨結案!不可再取單列印!(結案日期：1151212)")});
        // This is the receipt's slip_date of 1151212, not the server's today of 1151214 and not
        // the order's own 1151210.
        QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), QStringLiteral("1151212"));
        QCOMPARE(f.header(QStringLiteral("get_user"), s.store, s.code, s.no), QStringLiteral("u0200010"));
        // The row already loaded has to show the new date too, without another query.
        QCOMPARE(rules.headerText(QStringLiteral("get_date")), QStringLiteral("1151212"));
        QCOMPARE(f.header(QStringLiteral("print_ok"), s.store, s.code, s.no), QString());
    } else {
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("取單密碼錯誤!")});
        QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), QString());
    }
    QVERIFY(opened.requests.isEmpty());
    // The notice stays in both cases, because neither got as far as opening the print window.
    QCOMPARE(f.notices_of(QStringLiteral("P"), s.no), 1);
}

// The query needs the picked-up flag here, since this slip has a pick-up date and is not listed
// otherwise. The password given is the right one, so the refusal can only come from close_yn.
void TestOrderPickup::closedSlipIsListedButNotPrinted()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("ocl"));
    seedQueryData(f);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(
        selectSlip(rules, OrdersFixture::StoreA, QStringLiteral("110101000002"), QStringLiteral("P"), true));
    Opened opened;
    QVERIFY(!rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"), opened.opener()));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("本單已經結案!不可列印!")});
    QVERIFY(opened.requests.isEmpty());
}

// An order may not be picked up while the same store has open returns waiting. The test meets the
// refusal first, then picks up the returns and tries the same order again.
void TestOrderPickup::returnsFirst()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("orf"));
    Slip s;
    s.no = QStringLiteral("110101000007");
    s.id = 7;
    f.slip(s);
    for (int i = 1; i <= 2; ++i) {
        Slip r;
        r.code = QStringLiteral("4");
        r.id = i;
        r.no = QStringLiteral("11010100000%1").arg(i);
        f.slip(r);
    }
    // A return of another store and a closed one do not count.
    Slip other;
    // Store B's return has an open state and a notice like those of store A, so only the store
    // tells it apart.
    other.store = OrdersFixture::StoreB;
    other.code = QStringLiteral("4");
    other.no = QStringLiteral("110102000001");
    f.slip(other);
    Slip closed;
    closed.code = QStringLiteral("4");
    closed.id = 3;
    closed.no = QStringLiteral("110101000003");
    closed.closeYn = QStringLiteral("Y");
    f.slip(closed);

    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    Opened opened;
    QVERIFY(selectSlip(rules, OrdersFixture::StoreA, s.no));
    QVERIFY(!rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"), opened.opener()));
    // Four returns exist by now, but only the two open ones of store A may be counted in the
    // message.
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("還有2張[退貨單]未取\n請先將 [退貨單] 取單完畢, 再取訂單."));
    QVERIFY(opened.requests.isEmpty());
    QCOMPARE(f.notices_of(QStringLiteral("P"), s.no), 1);

    // Both returns picked up (printed, then confirmed): the order goes through.
    for (int i = 1; i <= 2; ++i) {
        // The code has to be given, because the helper looks for orders by default.
        QVERIFY(selectSlip(rules, OrdersFixture::StoreA, QStringLiteral("11010100000%1").arg(i),
                           QStringLiteral("4")));
        // Each pick-up asks one question, so each needs its own queued answer. After it the return
        // has a pick-up date and no longer holds back the order.
        f.prompter.answerNext(Prompter::Yes);
        QVERIFY(rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("4"), opened.opener()));
        QCOMPARE(opened.requests.last().slipCode, QStringLiteral("4"));
        QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("是否確定取單?"));
    }
    QVERIFY(selectSlip(rules, OrdersFixture::StoreA, s.no));
    f.prompter.answerNext(Prompter::Yes);
    QVERIFY(rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"), opened.opener()));
    // Two returns and one order make three requests; the refused first attempt added none.
    QCOMPARE(opened.requests.size(), 3);
    QCOMPARE(opened.requests.last().slipNo, s.no);
}

void TestOrderPickup::wrongPasswordChangesNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " empty")) << e << "";
        QTest::newRow(qPrintable(e + " another link's password")) << e << "0102";
        QTest::newRow(qPrintable(e + " quote trick")) << e << "x' or 'a'='a";
    }
}

// Tries both ways that need the password, printing and exporting, with the same wrong entry. Each
// has to refuse with its own prompt and leave the print window, the notice, the pick-up date and
// the work folder untouched.
void TestOrderPickup::wrongPasswordChangesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    OrdersFixture f(engine, QStringLiteral("owp"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(selectSlip(rules, s.store, s.no));
    Opened opened;
    QVERIFY(!rules.pickUpAndPrint(typed, false, QStringLiteral("P"), opened.opener()));
    QVERIFY(!rules.exportExchangeFile(typed));
    QCOMPARE(f.prompter.texts,
             (QStringList{QStringLiteral("取單密碼錯誤!"), QStringLiteral("取單密碼錯誤!")}));
    QVERIFY(opened.requests.isEmpty());
    QCOMPARE(f.notices_of(QStringLiteral("P"), s.no), 1);
    QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), QString());
    QVERIFY(!QFile::exists(WinPath::map(QStringLiteral("c:\\ravo\\ravopc\\oe110101000001.dbf"))));
}

// A joint purchase has two links with different passwords: the one of the slip's vendor, held by
// another company, and the one of the distributor, which is our supplier. Which password is valid
// depends on the action and on the distributor flag.
void TestOrderPickup::distributorUsesItsOwnLinkToPickUp()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("odp"));
    seedQueryData(f);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    const QString no = QStringLiteral("110104000001");
    QVERIFY(selectSlip(rules, QStringLiteral("110104"), no, QStringLiteral("P"), false, true));
    QCOMPARE(rules.headerText(QStringLiteral("dlv_fcty_no")), QStringLiteral("20001003"));

    // Showing lines asks for the password of the slip's own vendor link, not the distributor's.
    QVERIFY(!rules.showLines(QStringLiteral("dist")));
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("取單密碼錯誤!"));
    QVERIFY(rules.showLines(QStringLiteral("9999")));
    QCOMPARE(rules.lines().size(), 3);

    Opened opened;
    // With the distributor flag set, the password that has just opened the lines is refused,
    // because the pick-up checks the link of dlv_fcty_no.
    QVERIFY(!rules.pickUpAndPrint(QStringLiteral("9999"), true, QStringLiteral("P"), opened.opener()));
    QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("取單密碼錯誤!"));
    QVERIFY(opened.requests.isEmpty());
    f.prompter.answerNext(Prompter::Yes);
    QVERIFY(rules.pickUpAndPrint(QStringLiteral("dist"), true, QStringLiteral("P"), opened.opener()));
    QCOMPARE(opened.requests.size(), 1);
    // The request still names the slip's own vendor and not the distributor, even though the
    // distributor's link allowed the pick-up.
    QCOMPARE(opened.requests.first().vendor, QStringLiteral("29999001"));
    QCOMPARE(f.header(QStringLiteral("get_date"), QStringLiteral("110104"), QStringLiteral("P"), no),
             OrdersFixture::ServerToday);
}

void TestOrderPickup::confirmation_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("yes");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " yes")) << e << true;
        QTest::newRow(qPrintable(e + " no")) << e << false;
    }
}

// Runs the same pick-up with both answers. Opening the print window, removing the notice and
// refreshing the pending stores happen either way; only the answer Yes writes the pick-up date,
// the user and the time.
void TestOrderPickup::confirmation()
{
    QFETCH(QString, engine);
    QFETCH(bool, yes);
    OrdersFixture f(engine, QStringLiteral("ocf"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    // With print_ok set but no get_date, the slip still counts as not picked up. The question is
    // therefore asked, and the request is marked as a reprint.
    s.printOk = QStringLiteral("Y"); // printed before, never confirmed
    f.slip(s);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(rules.loadPendingStores());
    QVERIFY(selectSlip(rules, s.store, s.no));
    Opened opened;
    // Created after loadPendingStores, so the one signal counted below comes from the pick-up
    // itself.
    QSignalSpy pending(&rules, &OrderPickupRules::pendingStoresChanged);
    f.prompter.answerNext(yes ? Prompter::Yes : Prompter::No);
    QCOMPARE(rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"), opened.opener()), yes);

    QCOMPARE(opened.requests.size(), 1);
    const auto &r = opened.requests.first();
    QCOMPARE(r.store, s.store);
    QCOMPARE(r.slipNo, s.no);
    QCOMPARE(r.vendor, s.vendor);
    QCOMPARE(r.slipDate, s.date);
    QCOMPARE(r.slipCode, QStringLiteral("P"));
    QVERIFY(r.reprint);
    QCOMPARE(r.today, OrdersFixture::ServerToday);
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("是否確定取單?")});
    // Expected for No as well: the notice goes with the printing and does not come back when the
    // user declines.
    QCOMPARE(f.notices_of(QStringLiteral("P"), s.no), 0);
    QCOMPARE(pending.count(), 1);
    // The lock is needed only while the slip is being written, so none may be left, whether or not
    // it was confirmed.
    QCOMPARE(f.value(QStringLiteral("select count(*) from sslock")).toInt(), 0);
    if (yes) {
        QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), OrdersFixture::ServerToday);
        QCOMPARE(f.header(QStringLiteral("get_user"), s.store, s.code, s.no), QStringLiteral("u0200010"));
        // The two clocks meet in one row: get_date takes the server date 2026-12-14, get_time the
        // PC's 2026-12-13 17:45:10. The select needs no condition because the fixture holds a
        // single slip.
        QCOMPARE(Db::dateTime(f.value(QStringLiteral("select get_time from epuslpm"))), f.clock.pcNow());
        QCOMPARE(rules.workState(), QStringLiteral("取單成功."));
        QCOMPARE(rules.headerText(QStringLiteral("get_date")), OrdersFixture::ServerToday);
    } else {
        QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), QString());
        QCOMPARE(rules.workState(), QString());
    }
}

// The user confirms but the database refuses the update. The pick-up has to fail as a whole: no
// date, no user, no success text in the work state, and a second prompt that reports the failure.
void TestOrderPickup::failedPickUpLeavesTheSlip()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("ofp"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    // Has to come after slip(); the trigger fires on updates only, but its table row must carry
    // the number already for the pick-up to reach it.
    f.refuseUpdatesOf(s.no);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(selectSlip(rules, s.store, s.no));
    Opened opened;
    f.prompter.answerNext(Prompter::Yes);
    QVERIFY(!rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"), opened.opener()));
    QCOMPARE(f.prompter.texts,
             (QStringList{QStringLiteral("是否確定取單?"), QStringLiteral("取單失敗!")}));
    QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), QString());
    QCOMPARE(f.header(QStringLiteral("get_user"), s.store, s.code, s.no), QString());
    QCOMPARE(rules.workState(), QString());
    // The lock went with the failed write.
    QCOMPARE(f.value(QStringLiteral("select count(*) from sslock")).toInt(), 0);
}

// The slip is locked under another id_no, so the pick-up must give up without writing and without
// removing that lock.
void TestOrderPickup::lockHeldElsewhereRefuses()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("olk"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    // The key must match the one the rules build from store, code and number, or the lock would
    // not be noticed. The id 99 differs from the session's 21.
    f.holdLock(QStringLiteral("110101;P;110101000001"), 99);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(selectSlip(rules, s.store, s.no));
    Opened opened;
    // The lock is tried only after the user has confirmed, so the question comes first and the
    // refusal second.
    f.prompter.answerNext(Prompter::Yes);
    QVERIFY(!rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"), opened.opener()));
    QCOMPARE(f.prompter.texts, (QStringList{QStringLiteral("是否確定取單?"), QStringLiteral("該單據已被他人鎖定修改中,無法繼續 !!")}));
    QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), QString());
    // The other PC's lock stays where it was.
    QCOMPARE(f.value(QStringLiteral("select id_no from sslock")).toInt(), 99);
}

// When the print window itself records the pick-up, nothing is left to confirm. No answer is
// queued here, as no question is expected.
void TestOrderPickup::printedOrderIsNotAskedAgain()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("opn"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(selectSlip(rules, s.store, s.no));
    // The printing window marked the slip, as a direct print does.
    auto printer = [&f](const OrderPickupRules::PrintRequest &r) {
        // Written over the supplier's connection and while pickUpAndPrint is still running, so the
        // rules can learn of it only by reading the slip again after the opener returns.
        f.exec(f.central(),
               QStringLiteral("update epuslpm set print_ok = 'Y', get_date = :d, get_user = 'u0200010'"
                              " where slip_no = :n and slip_code = 'P'"),
               {{QStringLiteral("d"), r.today}, {QStringLiteral("n"), r.slipNo}});
    };
    QVERIFY(rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"), printer));
    QVERIFY(f.prompter.texts.isEmpty());
    // The row was loaded before the slip was marked, so this shows that the result was refreshed
    // as well.
    QCOMPARE(rules.headerText(QStringLiteral("print_ok")), QStringLiteral("Y"));
    QCOMPARE(f.value(QStringLiteral("select count(*) from sslock")).toInt(), 0);
}

// Without a query there is no current slip. Both actions must say so before they look at the
// password, each with its own wording.
void TestOrderPickup::pickUpWithoutSlip()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("ons"));
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    Opened opened;
    QVERIFY(!rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"), opened.opener()));
    QVERIFY(!rules.exportExchangeFile(OrdersFixture::Password));
    QCOMPARE(f.prompter.texts,
             (QStringList{QStringLiteral("請先查詢再列印!"), QStringLiteral("請先查詢!")}));
}

void TestOrderPickup::pickUpShowsInTheResultAtOnce()
{
    // The picked-up slip shows its pick-up date in the result at once (and stays in the list it was
    // found in); the work state tells about that slip only.
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("ora"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    // The same Slip is reused with a new id and number; all its other values, the link included,
    // stay equal to the first.
    s.id = 2;
    s.no = QStringLiteral("110101000002");
    f.slip(s);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    OrderConditions c;
    c.store = OrdersFixture::StoreA;
    QVERIFY(rules.query(c));
    QCOMPARE(rules.resultCount(), 2);
    // Remembered before the pick-up, so the check afterwards looks at the row that was current
    // when the call was made.
    const int row = rules.currentRow();
    // A view on the model redraws the changed row only if it is told, so the model has to emit
    // dataChanged and not just hold the new value.
    QSignalSpy changed(rules.result(), &QAbstractItemModel::dataChanged);
    Opened opened;
    f.prompter.answerNext(Prompter::Yes);
    QVERIFY(rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"), opened.opener()));
    QCOMPARE(Db::text(rules.result()->value(row, QStringLiteral("get_date"))), OrdersFixture::ServerToday);
    QVERIFY(!changed.isEmpty());
    // The query asked for slips not yet picked up. The row no longer fits that condition but must
    // stay until the next query.
    QCOMPARE(rules.resultCount(), 2);
    QCOMPARE(rules.workState(), QStringLiteral("取單成功."));
    // With two rows, 1 - row is the other one: 0 becomes 1 and 1 becomes 0. Moving there has to
    // clear the success text, which belongs to the first slip.
    rules.setCurrentRow(1 - row);
    QCOMPARE(rules.workState(), QString());
    QCOMPARE(Db::text(rules.result()->value(1 - row, QStringLiteral("get_date"))), QString());
}

// Contrast with linesFollowTheCurrentSlip, where showLines unlocks the details and the lines
// follow the row. After an export detailsUnlocked stays false, so the same move clears the lines
// instead of loading the next slip's.
void TestOrderPickup::exportUnlocksNoOtherSlip()
{
    // The export shows its own slip's lines, but the next slip still asks for its password.
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("oeu"));
    seedQueryData(f);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    OrderConditions c;
    c.store = OrdersFixture::StoreA;
    QVERIFY(rules.query(c));
    QCOMPARE(rules.resultCount(), 3);
    QVERIFY(rules.exportExchangeFile(OrdersFixture::Password));
    QCOMPARE(rules.lines().size(), 3);
    QVERIFY(!rules.detailsUnlocked());
    rules.setCurrentRow(1);
    QVERIFY(rules.lines().isEmpty());
}

// The width is counted in Big5 bytes, two for each Chinese character used here. The expected bytes
// come from Qt's own encoder and hold no padding, so a cell may be shorter than its width.
void TestOrderPickup::big5Cell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("replaced");
    QStringEncoder big5("Big5");
    QTest::newRow("ascii fits") << "DT-1" << 15 << QByteArray("DT-1") << false;
    QTest::newRow("chinese fits") << "大同土司" << 16 << QByteArray(big5.encode(QStringLiteral("大同土司")))
                                  << false;
    // The whole text needs 8 bytes. Two characters take 4 of the 5 allowed and a third would need
    // 6, so the result ends at 4 and the fifth byte stays unused.
    QTest::newRow("cut before a character that does not fit whole")
        << "大同土司" << 5 << QByteArray(big5.encode(QStringLiteral("大同"))) << false;
    // The text needs 1 + 1 + 2 = 4 bytes; with 3 allowed only ab fits, because half a Chinese
    // character must never be written.
    QTest::newRow("cut after ascii") << "ab大" << 3 << QByteArray("ab") << false;
    // The emoji takes two UTF-16 units in a QString but must become a single question mark, with
    // the characters around it kept.
    QTest::newRow("character outside big5")
        << "鍋😀貼" << 10
        << QByteArray(big5.encode(QStringLiteral("鍋")) + "?" + big5.encode(QStringLiteral("貼"))) << true;
    QTest::newRow("accented latin") << "café" << 10 << QByteArray("caf?") << true;
}

// The flag reports replaced characters only. Text that was merely cut to the width, as in the two
// cut rows, must leave it false.
void TestOrderPickup::big5Cell()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);
    QFETCH(bool, replaced);
    bool lost = false;
    QCOMPARE(ExchangeFile::big5Cell(text, width, &lost), expected);
    QCOMPARE(lost, replaced);
}

// Exports one slip and reads the file with a separate dBase reader, so the header, the field
// layout and the contents are checked by code that shares nothing with the writer.
void TestOrderPickup::exportIsReadBackByDbfread()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("oex"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(selectSlip(rules, s.store, s.no));
    QString path;
    QVERIFY(rules.exportExchangeFile(OrdersFixture::Password, &path));
    QCOMPARE(path, WinPath::map(QStringLiteral("c:\\ravo\\ravopc\\oe110101000001.dbf")));
    // The users' folder as the message has always named it, then where the file really lies.
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("轉檔完畢!存放於c:\\ravo\\ravopc\\oe110101000001.dbf\n") +
                                           QDir::toNativeSeparators(path)});
    // Exporting uses up the notice just as showing the lines does, since the supplier now has the
    // slip's contents.
    QCOMPARE(f.notices_of(QStringLiteral("P"), s.no), 0);
    QVERIFY(!rules.detailsUnlocked());
    QCOMPARE(rules.lines().size(), 3);

    const QJsonObject dbf = readDbf(path);
    QCOMPARE(dbf.value(QStringLiteral("encoding")).toString(), QStringLiteral("cp950"));
    QStringList names;
    for (const QJsonValue &v : dbf.value(QStringLiteral("fields")).toArray())
        names << v.toString();
    QStringList expectedNames;
    // Comparing with columns() alone would accept any change made there, so the first and last
    // names and the types and lengths below are spelled out as well.
    for (const auto &c : ExchangeFile::columns())
        expectedNames << c.name;
    QCOMPARE(names, expectedNames);
    QCOMPARE(names.first(), QStringLiteral("店碼"));
    QCOMPARE(names.last(), QStringLiteral("贈送項"));
    QStringList types;
    for (const QJsonValue &v : dbf.value(QStringLiteral("types")).toArray())
        types << v.toString();
    // Of the 21 fields, those at index 10 and 13 to 18 are numeric and the rest are text. Other
    // programs read the file by this layout, so a change to it is a change of the exchange format.
    QCOMPARE(types.join(QString()), QStringLiteral("CCCCCCCCCCNCCNNNNNNCC"));
    QList<int> lengths;
    for (const QJsonValue &v : dbf.value(QStringLiteral("lengths")).toArray())
        lengths << v.toInt();
    // Text widths are in bytes: the 30 of the item name hold 15 Chinese characters.
    QCOMPARE(lengths,
             (QList<int>{6, 12, 2, 7, 8, 15, 30, 16, 6, 2, 10, 8, 15, 10, 10, 10, 10, 10, 10, 8, 1}));

    const QJsonArray records = dbf.value(QStringLiteral("records")).toArray();
    QCOMPARE(records.size(), 3);
    const QJsonArray second = records.at(1).toArray();
    QCOMPARE(second.at(0).toString(), QStringLiteral("110101"));
    QCOMPARE(second.at(1).toString(), QStringLiteral("110101000001"));
    QCOMPARE(second.at(2).toString(), QStringLiteral("2"));
    QCOMPARE(second.at(3).toString(), QStringLiteral("1151210"));
    QCOMPARE(second.at(4).toString(), QStringLiteral("20001001"));
    QCOMPARE(second.at(5).toString(), QStringLiteral("4710000000002"));
    QCOMPARE(second.at(6).toString(), QStringLiteral("大同純麥土司2號"));
    QCOMPARE(second.at(7).toString(), QString()); // line 2 has no second short name
    // The stored value has a blank at both ends and fills the 6 bytes of the field exactly: 1 + 2
    // + 2 + 1. The leading blank has to survive; the one at the end cannot be told from the
    // field's padding and is gone after reading.
    QCOMPARE(second.at(8).toString(), QStringLiteral(" 12入"));
    QCOMPARE(second.at(9).toString(), QStringLiteral("箱"));
    QCOMPARE(second.at(10).toDouble(), 12.0);
    QCOMPARE(second.at(11).toString(), QStringLiteral("A01"));
    QCOMPARE(second.at(12).toString(), QStringLiteral("DT-2"));
    // The quantity follows the line number: 2 times 2.
    QCOMPARE(second.at(13).toDouble(), 4.0);
    // No prices leave the platform.
    QCOMPARE(second.at(14).toDouble(), 0.0);
    QCOMPARE(second.at(15).toDouble(), 1.0);
    QCOMPARE(second.at(16).toDouble(), 0.0);
    // The line's amount in the database is 201 and its price 18.5; neither may appear in the
    // record.
    QCOMPARE(second.at(17).toDouble(), 0.0);
    QCOMPARE(second.at(18).toDouble(), 1.0);
    QCOMPARE(second.at(19).toString(), QStringLiteral("u1110101"));
    QCOMPARE(second.at(20).toString(), QStringLiteral("Y"));
    QCOMPARE(records.at(0).toArray().at(7).toString(), QStringLiteral("純麥土司1"));
}

// The second export has the same slip and so the same file name. It must replace the first file
// completely rather than fail or add to it.
void TestOrderPickup::exportTwiceReplacesTheFile()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("oe2"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(selectSlip(rules, s.store, s.no));
    QString path;
    QVERIFY(rules.exportExchangeFile(OrdersFixture::Password, &path));
    QCOMPARE(readDbf(path).value(QStringLiteral("records")).toArray().size(), 3);
    // Removes a line behind the back of the rules. The second file has to hold two records, so the
    // export must read the lines again and not reuse those it loaded the first time.
    f.exec(f.owner(), QStringLiteral("delete from epuslip where slip_seq = 3"));
    QVERIFY(rules.exportExchangeFile(OrdersFixture::Password, &path));
    QCOMPARE(readDbf(path).value(QStringLiteral("records")).toArray().size(), 2);
    // Nothing of the writing is left beside it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("oe110101000001.dbf")});
}

// The slip number becomes part of the file name, so it has to have the proper form. Apart from the
// first row and the one without lines, the bad numbers are exactly 12 characters long, so a check
// of the length alone would let them through.
void TestOrderPickup::exportRefusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("slipNo");
    QTest::addColumn<bool>("withLines");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " number shorter than 12")) << e << "1101010001" << true;
        QTest::newRow(qPrintable(e + " path separator in the number")) << e << "11010/../001" << true;
        QTest::newRow(qPrintable(e + " backslash in the number")) << e << "110101\\00001" << true;
        QTest::newRow(qPrintable(e + " blank inside the number")) << e << "110101 00001" << true;
        QTest::newRow(qPrintable(e + " no lines")) << e << "110101000001" << false;
    }
}

// Each case must end in the same refusal, with the path left empty and no file written.
void TestOrderPickup::exportRefusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, slipNo);
    QFETCH(bool, withLines);
    OrdersFixture f(engine, QStringLiteral("oer"));
    Slip s;
    s.no = slipNo;
    // Leaves the header and its notice in place but no lines, so the slip can be found but has
    // nothing to export.
    if (!withLines)
        s.seqs.clear();
    f.slip(s);
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    // Queries by store alone, as the odd numbers are what is being tested and should not also have
    // to work as a search condition.
    OrderConditions c;
    c.store = s.store;
    QVERIFY(rules.query(c));
    QCOMPARE(rules.resultCount(), 1);
    QString path;
    // The password is the right one, so the refusal comes from the number or the missing lines.
    QVERIFY(!rules.exportExchangeFile(OrdersFixture::Password, &path));
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("無資料可處理!")});
    QVERIFY(path.isEmpty());
    const QDir work(WinPath::map(QStringLiteral("c:\\ravo\\ravopc\\")));
    // Looks in the work folder and, below, in the scratch root, because a number with a path
    // separator could place the file outside its usual folder.
    QVERIFY(work.entryList({QStringLiteral("*.dbf")}, QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QDir(f.root).entryList({QStringLiteral("*.dbf")}, QDir::Files).isEmpty());
}

// A character that Big5 lacks does not stop the export. The file is written with a question mark
// in its place, and a prompt tells the user where the text was changed.
void TestOrderPickup::exportTellsWhichLineLostCharacters()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("oeb"));
    Slip s;
    s.no = QStringLiteral("110101000001");
    f.slip(s);
    f.exec(f.owner(), QStringLiteral("update epuslip set item_name = :n where slip_seq = 2"),
           {{QStringLiteral("n"), QStringLiteral("鍋貼😀套餐")}});
    OrderPickupRules rules(f.central(), f.prompter, f.clock);
    QVERIFY(selectSlip(rules, s.store, s.no));
    QString path;
    QVERIFY(rules.exportExchangeFile(OrdersFixture::Password, &path));
    // The warning comes first and the usual completion message second, so the user learns of the
    // loss before being told that the file is ready.
    QCOMPARE(f.prompter.texts.size(), 2);
    // The line number and the column caption must both be in the text, so that the user can find
    // the cell in a longer slip.
    QVERIFY2(f.prompter.texts.first().contains(QStringLiteral("項次 2 單品品名")),
             qPrintable(f.prompter.texts.first()));
    QCOMPARE(f.prompter.texts.last(), QStringLiteral("轉檔完畢!存放於c:\\ravo\\ravopc\\oe110101000001.dbf\n") +
                                          QDir::toNativeSeparators(path));
    const QJsonArray records = readDbf(path).value(QStringLiteral("records")).toArray();
    // Only the emoji is replaced; the characters before and after it stay, and the records keep
    // their places.
    QCOMPARE(records.at(1).toArray().at(6).toString(), QStringLiteral("鍋貼?套餐"));
}

// Runs with a QCoreApplication, so nothing used here may create a widget; the print window is
// replaced by a function for that reason as well. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOrderPickup)
#include "tst_orderpickup.moc"
