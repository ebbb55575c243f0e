// The inquiry pick-up rules: which inquiries count as open, the pending-store list, the lines behind
// the pick-up password, and the pick-up with its printing hand-off and confirmation under the lock.

#include "tests/orders/OrdersFixture.h"

#include "foundation/SessionContext.h"
#include "inquiries/InquiryProfiles.h"
#include "slips/SlipPickupRules.h"

#include <QTest>

using namespace ravo;
using namespace ravo::slips;
using test::OrdersFixture;

namespace {

using Slip = OrdersFixture::Slip;

// Only the fields a test varies are set here; store, vendor, password and lines come from the
// fixture's defaults. Code "0" is what sets an inquiry apart from the orders and returns seeded
// beside it. Tests that seed two inquiries give them different ids.
Slip inquiry(int id, const QString &no)
{
    Slip s;
    s.code = QStringLiteral("0");
    s.id = id;
    s.no = no;
    return s;
}

// The flag switches between two separate lists: false asks for the slips still waiting, true for
// those already picked up. A slip is expected in one of them at most, as the rows of
// openInquiries_data() show.
SlipConditions byStore(bool pickedUp = false)
{
    SlipConditions c;
    c.store = OrdersFixture::StoreA;
    c.slipCode = QStringLiteral("0");
    c.pickedUp = pickedUp;
    return c;
}

// Stands in for the printing window. It records each request the rules hand over and, when told
// to, marks the slip in the database as a print on paper would, so the rules find the mark when
// they look at the slip afterwards.
struct Opened
{
    QList<SlipPickupRules::PrintRequest> requests;
    // What the printing window did to the slip: nothing (a preview), or marked it printed.
    bool printsOnPaper = false;
    // Not owned. It is read only when printsOnPaper is true, so a test that leaves that flag false
    // may leave this null, as returnsFirst() and lockedSlipIsNotPickedUp() do.
    OrdersFixture *fixture = nullptr;
    SlipPickupRules::PrintWindowOpener opener()
    {
        // The lambda holds a pointer to this object, so the Opened must outlive the opener and
        // must not be copied in the hope that the copy collects the requests.
        return [this](const SlipPickupRules::PrintRequest &r) {
            requests << r;
            if (printsOnPaper)
                fixture->exec(fixture->central(),
                              QStringLiteral("update epuslpm set print_ok = 'Y', get_date = :d where slip_no = :n"
                                             " and slip_code = '0'"),
                              {{QStringLiteral("d"), r.today}, {QStringLiteral("n"), r.slipNo}});
        };
    }
};

} // namespace

// Most cases run once per database engine, with the engine as the first data column. The lock case
// has no data function and runs on SQLite alone.
class TestInquiryPickup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openInquiries_data();
    void openInquiries();
    void pendingStores_data() { QTest::addColumn<QString>("engine"); test::addEngineRows(); }
    void pendingStores();
    void linesNeedThePassword_data() { QTest::addColumn<QString>("engine"); test::addEngineRows(); }
    void linesNeedThePassword();
    void pickUp_data();
    void pickUp();
    void returnsFirst_data() { QTest::addColumn<QString>("engine"); test::addEngineRows(); }
    void returnsFirst();
    void lockedSlipIsNotPickedUp();
};

// The waiting list wants both an empty close_yn and an empty get_date, and "N" counts as a close
// mark just as "Y" does. The picked-up list looks at get_date alone: a slip with close_yn "Y" and
// get_date "1151211" is missing from the first list and present in the second.
void TestInquiryPickup::openInquiries_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("closeYn");
    QTest::addColumn<QString>("getDate");
    QTest::addColumn<bool>("pickedUp");
    QTest::addColumn<bool>("listed");
    // The engine's name starts each row name, which keeps the names distinct when the same seven
    // cases are repeated for the next engine. The values must follow the order of the columns
    // added above.
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " empty close mark is open")) << e << QString() << QString() << false << true;
        QTest::newRow(qPrintable(e + " close_yn N is not open")) << e << "N" << QString() << false << false;
        QTest::newRow(qPrintable(e + " closed is not open")) << e << "Y" << QString() << false << false;
        QTest::newRow(qPrintable(e + " picked up is not pending")) << e << QString() << "1151211" << false << false;
        QTest::newRow(qPrintable(e + " 查已取單 lists picked-up")) << e << QString() << "1151211" << true << true;
        QTest::newRow(qPrintable(e + " 查已取單 lists closed picked-up")) << e << "Y" << "1151211" << true << true;
        QTest::newRow(qPrintable(e + " 查已取單 skips unpicked")) << e << QString() << QString() << true << false;
    }
}

void TestInquiryPickup::openInquiries()
{
    QFETCH(QString, engine);
    QFETCH(QString, closeYn);
    QFETCH(QString, getDate);
    QFETCH(bool, pickedUp);
    QFETCH(bool, listed);
    OrdersFixture f(engine, QStringLiteral("iqo"));
    Slip s = inquiry(1, QStringLiteral("110101000001"));
    s.closeYn = closeYn;
    s.getDate = getDate;
    f.slip(s);
    // An order of the same store never shows among the inquiries.
    Slip order;
    order.no = QStringLiteral("110101000009");
    f.slip(order);

    SlipPickupRules rules(inquiries::inquiryPickupProfile(), f.central(), f.prompter, f.clock);
    SlipConditions c = byStore(pickedUp);
    // An empty result is not a failure: query() returns true for the rows with listed false as
    // well. Whether something was found shows in the count, the message and the prompt.
    QVERIFY(rules.query(c));
    QCOMPARE(rules.resultCount(), listed ? 1 : 0);
    // The blank after 筆 belongs to the message, and the comparison is exact.
    QCOMPARE(rules.message(), listed ? QStringLiteral("計選出: 1 筆 ") : QStringLiteral("計選出: 0 筆 "));
    // Header fields are read only when there is a current slip. With nothing found, the user is
    // told so exactly once, since the whole list of prompts is compared.
    if (listed)
        QCOMPARE(rules.headerText(QStringLiteral("slip_no")), QStringLiteral("110101000001"));
    else
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("找不到資料")});
}

// Three slips at two stores, of which one should count: the open inquiry of StoreA. StoreB has an
// inquiry with close mark "N" and an order, so if either rule slipped, StoreB would appear in the
// list too.
void TestInquiryPickup::pendingStores()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("iqp"));
    f.slip(inquiry(1, QStringLiteral("110101000001")));
    Slip n = inquiry(2, QStringLiteral("110101000002"));
    n.store = OrdersFixture::StoreB;
    n.closeYn = QStringLiteral("N");
    f.slip(n);
    Slip order;
    order.store = OrdersFixture::StoreB;
    order.no = QStringLiteral("110102000001");
    f.slip(order);
    SlipPickupRules rules(inquiries::inquiryPickupProfile(), f.central(), f.prompter, f.clock);
    QVERIFY(rules.loadPendingStores());
    QCOMPARE(rules.pendingStores().size(), 1);
    QCOMPARE(rules.pendingStores().first().store, OrdersFixture::StoreA);
    // The list carries the slip code, not its name; the profile turns code "0" into the text shown
    // to the user.
    QCOMPARE(inquiries::inquiryPickupProfile().nameOf(rules.pendingStores().first().slipCode),
             QStringLiteral("詢價單"));
}

// Follows the slip's notice along with the password: a refused password leaves the notice in
// place, and showing the lines removes it.
void TestInquiryPickup::linesNeedThePassword()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("iql"));
    f.slip(inquiry(1, QStringLiteral("110101000001")));
    SlipPickupRules rules(inquiries::inquiryPickupProfile(), f.central(), f.prompter, f.clock);
    SlipConditions c = byStore();
    QVERIFY(rules.query(c));
    // An empty password, a wrong one and one with quotes in it. The last must be compared as plain
    // text, so it is refused with the same message as the others.
    for (const QString &typed : {QString(), QStringLiteral("0102"), QStringLiteral("' or '1'='1")}) {
        QVERIFY(!rules.showLines(typed));
        // takeLast() also removes the text, so the next round reads its own message and not one
        // left from the round before.
        QCOMPARE(f.prompter.texts.takeLast(), QStringLiteral("取單密碼錯誤!"));
        QVERIFY(rules.lines().isEmpty());
        QCOMPARE(f.notices_of(QStringLiteral("0"), QStringLiteral("110101000001")), 1);
    }
    QVERIFY(rules.showLines(OrdersFixture::Password));
    QCOMPARE(rules.lines().size(), 3);
    // The count goes from 1 to 0 through showLines() alone. No pick-up has taken place, so reading
    // the lines is enough to clear the notice.
    QCOMPARE(f.notices_of(QStringLiteral("0"), QStringLiteral("110101000001")), 0);
}

// The outcome depends on what the printing window did first. If the slip still has no get_date
// afterwards, the user is asked, and the answer decides; if paper came out, the date is already
// there and the question is skipped. The answer travels as an int and is cast back in pickUp().
void TestInquiryPickup::pickUp_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("printsOnPaper");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("getDate");
    QTest::addColumn<int>("pending");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " a preview leaves get_date empty, so the confirmation is asked"))
            << e << false << int(Prompter::Yes) << QStringList{QStringLiteral("是否確定取單?")}
            << OrdersFixture::ServerToday << 0;
        QTest::newRow(qPrintable(e + " answering No leaves it unpicked and pending"))
            << e << false << int(Prompter::No) << QStringList{QStringLiteral("是否確定取單?")} << QString() << 1;
        // The Yes in this row is queued but not used, because no question is expected.
        QTest::newRow(qPrintable(e + " printed on paper: nothing asked"))
            << e << true << int(Prompter::Yes) << QStringList{} << OrdersFixture::ServerToday << 0;
    }
}

void TestInquiryPickup::pickUp()
{
    QFETCH(QString, engine);
    QFETCH(bool, printsOnPaper);
    QFETCH(int, answer);
    QFETCH(QStringList, asked);
    QFETCH(QString, getDate);
    QFETCH(int, pending);
    OrdersFixture f(engine, QStringLiteral("iqk"));
    f.slip(inquiry(1, QStringLiteral("110101000001")));
    SlipPickupRules rules(inquiries::inquiryPickupProfile(), f.central(), f.prompter, f.clock);
    SlipConditions c = byStore();
    QVERIFY(rules.query(c));
    Opened opened;
    opened.printsOnPaper = printsOnPaper;
    // Has to be set before the opener runs in the printing rows, which write through it.
    opened.fixture = &f;
    // The question comes up inside pickUpAndPrint(), so its answer must be queued before the call.
    f.prompter.answerNext(Prompter::Answer(answer));
    rules.pickUpAndPrint(OrdersFixture::Password, true, QStringLiteral("0"), opened.opener());

    // The window opens once in each row, also where the user then answers No: printing comes
    // before the confirmation.
    QCOMPARE(opened.requests.size(), 1);
    const SlipPickupRules::PrintRequest r = opened.requests.first();
    QCOMPARE(r.slipCode, QStringLiteral("0"));
    QCOMPARE(r.slipNo, QStringLiteral("110101000001"));
    QCOMPARE(r.vendor, OrdersFixture::Vendor);
    // The request is built before the window marks anything, so it is a first print even in the
    // row where the opener then sets print_ok.
    QVERIFY(!r.reprint);
    QCOMPARE(f.prompter.texts, asked);
    // The same date can get here in two ways: the opener writes it from the request's today, or
    // the rules write it after a Yes. After a No it stays empty.
    QCOMPARE(f.header(QStringLiteral("get_date"), OrdersFixture::StoreA, QStringLiteral("0"),
                      QStringLiteral("110101000001")),
             getDate);
    // Only a confirmed preview makes the rules themselves write the pick-up. The opener's update
    // does not set get_user, so the user is not checked in the paper row.
    if (!printsOnPaper && !getDate.isEmpty()) {
        QCOMPARE(f.header(QStringLiteral("get_user"), OrdersFixture::StoreA, QStringLiteral("0"),
                          QStringLiteral("110101000001")),
                 QStringLiteral("u0200010"));
        QCOMPARE(rules.workState(), QStringLiteral("取單成功."));
    }
    // The notice is gone even after a No, while the slip itself stays pending; the two are tracked
    // separately.
    QCOMPARE(f.notices_of(QStringLiteral("0"), QStringLiteral("110101000001")), 0);
    // The test does not call loadPendingStores(), so this list was filled by the rules in the
    // course of the calls above.
    QCOMPARE(rules.pendingStores().size(), pending);
    // The lock lives only between the confirmation and the save.
    QCOMPARE(f.value(QStringLiteral("select count(*) from sslock")).toInt(), 0);
}

// A waiting return, code "4", at the same store blocks the pick-up of an inquiry. The rules must
// stop before the window opens and before the confirmation is asked.
void TestInquiryPickup::returnsFirst()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("iqr"));
    f.slip(inquiry(1, QStringLiteral("110101000001")));
    Slip ret;
    ret.code = QStringLiteral("4");
    ret.no = QStringLiteral("110101000004");
    f.slip(ret);
    SlipPickupRules rules(inquiries::inquiryPickupProfile(), f.central(), f.prompter, f.clock);
    SlipConditions c = byStore();
    QVERIFY(rules.query(c));
    Opened opened;
    QVERIFY(!rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("0"), opened.opener()));
    // The count and both slip names are put into the text. As the whole list is compared, this
    // also proves that 是否確定取單? was not asked.
    QCOMPARE(f.prompter.texts,
             QStringList{QStringLiteral("您還有1張[退貨單]未取\n請先將 [退貨單] 取單完畢, 再取詢價單.")});
    QVERIFY(opened.requests.isEmpty());
    // The right password was given, yet the notice remains, so the check for returns comes before
    // the notice is cleared.
    QCOMPARE(f.notices_of(QStringLiteral("0"), QStringLiteral("110101000001")), 1);
}

void TestInquiryPickup::lockedSlipIsNotPickedUp()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("iqx"));
    f.slip(inquiry(1, QStringLiteral("110101000001")));
    // The key is store, slip code and slip number joined by semicolons. It must match what the
    // rules build, or the held lock would not be met and the pick-up would go through.
    f.holdLock(QStringLiteral("110101;0;110101000001"), 99);
    SlipPickupRules rules(inquiries::inquiryPickupProfile(), f.central(), f.prompter, f.clock);
    SlipConditions c = byStore();
    QVERIFY(rules.query(c));
    Opened opened;
    QVERIFY(!rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("0"), opened.opener()));
    // The order matters: the question first, the refusal second, so the lock is tried only after
    // the user has agreed. No answer is queued here, and the prompter's default lets the call go
    // on past the question.
    QCOMPARE(f.prompter.texts,
             (QStringList{QStringLiteral("是否確定取單?"), QStringLiteral("該單據已被他人鎖定修改中,無法繼續 !!")}));
    // The refused lock must leave the slip unwritten, although the user had already said yes.
    QCOMPARE(f.header(QStringLiteral("get_date"), OrdersFixture::StoreA, QStringLiteral("0"),
                      QStringLiteral("110101000001")),
             QString());
}

QTEST_MAIN(TestInquiryPickup)
#include "tst_inquirypickup.moc"
