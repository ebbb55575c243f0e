// The inquiry reply: amounts and discount rates as the lines are posted, the pricing unit as typed,
// the refusal of a save while a line is still in edit, and a save that writes the lines and the header
// in one transaction under the slip's lock, or nothing at all.

#include "tests/orders/OrdersFixture.h"

#include "inquiries/InquiryProfiles.h"
#include "inquiries/InquiryReplyRules.h"
#include "slips/SlipPickupRules.h"

#include <QTest>

using namespace ravo;
using namespace ravo::inquiries;
using namespace ravo::slips;
using test::OrdersFixture;

namespace {

// The helpers below read and seed by this one number, so each test works with a single slip per
// fixture.
const QString kSlipNo = QStringLiteral("110101000001");

// One inquiry of three lines; line 1 has no discount rate yet, line 2 one of 0.9.
void seedInquiry(OrdersFixture &f, const QString &closeYn = QString(), const QString &getDate = QString())
{
    OrdersFixture::Slip s;
    s.code = QStringLiteral("0");
    s.no = kSlipNo;
    s.closeYn = closeYn;
    s.getDate = getDate;
    f.slip(s);
    f.exec(f.central(), QStringLiteral("update epuslip set dist = null, sub_amt = 0 where slip_seq = 1"));
    f.exec(f.central(), QStringLiteral("update epuslip set dist = 0.9, sub_amt = 0 where slip_seq = 2"));
}

// A reply always works on the slip that a pick-up query has made current, so this pairs the two
// and runs the query for open inquiries at once. A slip that is closed or picked up is not found
// this way; closedPickedUpSlipCanBeAnswered() builds its own pair.
struct Session
{
    explicit Session(OrdersFixture &f)
        : pickup(inquiryReplyProfile(), f.central(), f.prompter, f.clock), reply(pickup, f.central(), f.prompter)
    {
        SlipConditions c;
        c.store = OrdersFixture::StoreA;
        c.slipCode = QStringLiteral("0");
        c.pickedUp = false;
        pickup.query(c);
    }
    // Must stay declared before `reply`: members are built in the order of declaration, and
    // `reply` is given this one in its constructor.
    SlipPickupRules pickup;
    InquiryReplyRules reply;
};

// Reads what is stored in the database, not what the reply holds in memory; the tests use the
// difference to show that nothing is written before save(). The column name goes into the text
// because SQL cannot bind a name, while the values are bound.
QVariant line(OrdersFixture &f, int seq, const QString &column)
{
    return f.value(QStringLiteral("select %1 from epuslip where slip_no = :n and slip_seq = :s").arg(column),
                   {{QStringLiteral("n"), kSlipNo}, {QStringLiteral("s"), seq}});
}

// Counts the whole lock table, so 1 means the reply's own lock and 0 that it was given back.
int locks(OrdersFixture &f)
{
    return f.value(QStringLiteral("select count(*) from sslock")).toInt();
}

} // namespace

class TestInquiryReply : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineSave_data();
    void lineSave();
    void lineStillInEditIsRefused_data() { QTest::addColumn<QString>("engine"); test::addEngineRows(); }
    void lineStillInEditIsRefused();
    void cancelLeavesTheLines_data() { QTest::addColumn<QString>("engine"); test::addEngineRows(); }
    void cancelLeavesTheLines();
    void failedSaveLeavesTheSlip_data() { QTest::addColumn<QString>("engine"); test::addEngineRows(); }
    void failedSaveLeavesTheSlip();
    void lockedSlipIsRefused();
    void closedPickedUpSlipCanBeAnswered();
};

// The amount is quantity times price, rounded to a whole number: 3 x 0.5 is 1.5 and becomes 2. The
// discount rate does not enter into it, since 4 x 10.25 stays 41 with a rate of 0.9. An empty rate
// becomes 1, and a unit of five characters keeps its first four.
void TestInquiryReply::lineSave_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("seq");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("storedUnit");
    QTest::addColumn<double>("subAmt");
    QTest::addColumn<double>("dist");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " 12 x 2.5 -> 30, empty dist -> 1"))
            << e << 1 << QStringLiteral("公斤") << "12" << "2.5" << QStringLiteral("公斤") << 30.0 << 1.0;
        QTest::newRow(qPrintable(e + " 3 x 0.5 -> 2, halves away from zero"))
            << e << 1 << QStringLiteral("箱") << "3" << "0.5" << QStringLiteral("箱") << 2.0 << 1.0;
        QTest::newRow(qPrintable(e + " a discount rate stays"))
            << e << 2 << QStringLiteral("盒") << "4" << "10.25" << QStringLiteral("盒") << 41.0 << 0.9;
        QTest::newRow(qPrintable(e + " a unit outside the list, cut to 4 characters"))
            << e << 1 << QStringLiteral("大桶裝箱子") << "1" << "7" << QStringLiteral("大桶裝箱") << 7.0 << 1.0;
    }
}

void TestInquiryReply::lineSave()
{
    QFETCH(QString, engine);
    QFETCH(int, seq);
    QFETCH(QString, unit);
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, storedUnit);
    QFETCH(double, subAmt);
    QFETCH(double, dist);
    OrdersFixture f(engine, QStringLiteral("irs"));
    seedInquiry(f);
    Session s(f);
    QVERIFY(s.reply.begin());
    QCOMPARE(locks(f), 1);
    // editLine() and lines() count rows from 0, slip_seq counts from 1.
    const int row = seq - 1;
    QVERIFY(s.reply.editLine(row, QStringLiteral("new_unit_m"), unit));
    QVERIFY(s.reply.editLine(row, QStringLiteral("issue_qty"), qty));
    QVERIFY(s.reply.editLine(row, QStringLiteral("new_in_amt"), price));
    // Held in the window until 存檔.
    QVERIFY(line(f, seq, QStringLiteral("issue_qty")).isNull());
    // Posting works out the amount in memory and takes the line out of edit. Without it save()
    // would refuse, as lineStillInEditIsRefused() shows.
    s.reply.postLine();
    QCOMPARE(s.reply.lines().at(row).value(QStringLiteral("sub_amt")).toDouble(), subAmt);
    QVERIFY(s.reply.save());
    QVERIFY(f.prompter.texts.isEmpty());
    QCOMPARE(Db::text(line(f, seq, QStringLiteral("new_unit_m"))), storedUnit);
    QCOMPARE(line(f, seq, QStringLiteral("issue_qty")).toDouble(), qty.toDouble());
    QCOMPARE(line(f, seq, QStringLiteral("new_in_amt")).toDouble(), price.toDouble());
    QCOMPARE(line(f, seq, QStringLiteral("sub_amt")).toDouble(), subAmt);
    QCOMPARE(line(f, seq, QStringLiteral("dist")).toDouble(), dist);
    // The line not typed into is left as it was.
    QCOMPARE(line(f, 3, QStringLiteral("new_unit_m")).isNull() || Db::text(line(f, 3, QStringLiteral("new_unit_m"))).isEmpty(), true);
    // A successful save ends the reply and releases the lock; a further change needs a new
    // begin().
    QVERIFY(!s.reply.isReplying());
    QCOMPARE(locks(f), 0);
}

void TestInquiryReply::lineStillInEditIsRefused()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("ire"));
    seedInquiry(f);
    Session s(f);
    QVERIFY(s.reply.begin());
    QVERIFY(s.reply.editLine(0, QStringLiteral("issue_qty"), QStringLiteral("12")));
    QVERIFY(s.reply.editLine(0, QStringLiteral("new_in_amt"), QStringLiteral("2.5")));
    // Moving to line 2 posts line 1; line 2 is then in edit.
    QVERIFY(s.reply.editLine(1, QStringLiteral("issue_qty"), QStringLiteral("3")));
    QVERIFY(!s.reply.save());
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("請先儲存明細資料,再按【存檔】按鈕")});
    QVERIFY(line(f, 1, QStringLiteral("issue_qty")).isNull());
    QVERIFY(s.reply.isReplying());
    s.reply.postLine();
    QVERIFY(s.reply.save());
    QCOMPARE(line(f, 1, QStringLiteral("sub_amt")).toDouble(), 30.0);
    QCOMPARE(line(f, 2, QStringLiteral("issue_qty")).toDouble(), 3.0);
    QCOMPARE(line(f, 2, QStringLiteral("sub_amt")).toDouble(), 0.0);
}

void TestInquiryReply::cancelLeavesTheLines()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("irc"));
    seedInquiry(f);
    Session s(f);
    QVERIFY(s.reply.begin());
    // Moving to the next row posts the one before it, and postLine() below posts the last. Cancel
    // is thus tested against posted lines, not just against one in edit.
    for (int row : {0, 1, 2}) {
        s.reply.editLine(row, QStringLiteral("issue_qty"), QStringLiteral("5"));
        s.reply.editLine(row, QStringLiteral("new_in_amt"), QStringLiteral("3"));
    }
    s.reply.postLine();
    s.reply.cancel();
    QVERIFY(!s.reply.isReplying());
    QCOMPARE(locks(f), 0);
    for (int seq : {1, 2, 3})
        QVERIFY(line(f, seq, QStringLiteral("issue_qty")).isNull());
    // The posted amount would have been 15; the stored one is still the seeded 0.
    QCOMPARE(line(f, 1, QStringLiteral("sub_amt")).toDouble(), 0.0);
}

// Checks that lines and header are saved together or not at all, and that the user can try again
// after a failure without typing the lines anew.
void TestInquiryReply::failedSaveLeavesTheSlip()
{
    QFETCH(QString, engine);
    OrdersFixture f(engine, QStringLiteral("irf"));
    seedInquiry(f);
    Session s(f);
    QVERIFY(s.reply.begin());
    s.reply.editLine(0, QStringLiteral("issue_qty"), QStringLiteral("12"));
    s.reply.editLine(0, QStringLiteral("new_in_amt"), QStringLiteral("2.5"));
    s.reply.postLine();
    // The header is written after the lines: its failure takes the lines back with it.
    f.refuseUpdatesOf(kSlipNo);
    QVERIFY(!s.reply.save());
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("存檔失敗!")});
    QVERIFY(line(f, 1, QStringLiteral("issue_qty")).isNull());
    QCOMPARE(line(f, 1, QStringLiteral("sub_amt")).toDouble(), 0.0);
    // Still held, lock and all, so that it can be saved again.
    QVERIFY(s.reply.isReplying());
    QCOMPARE(locks(f), 1);
    // PostgreSQL names the table when a trigger is dropped, SQLite does not. With the trigger
    // gone, the same save can go through.
    f.exec(f.owner(), f.owner().dialect().isPostgreSQL() ? QStringLiteral("drop trigger refuse_update on epuslpm")
                                                             : QStringLiteral("drop trigger refuse_update"));
    // Nothing is typed again: the posted lines were still in memory after the failed save, and now
    // they are written and the lock is released.
    QVERIFY(s.reply.save());
    QCOMPARE(line(f, 1, QStringLiteral("sub_amt")).toDouble(), 30.0);
    QCOMPARE(locks(f), 0);
}

// The lock is taken by begin(), not by save(), so a slip held elsewhere is refused before anything
// can be typed. editLine() returns false as well, because no reply was started.
void TestInquiryReply::lockedSlipIsRefused()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("irl"));
    seedInquiry(f);
    f.holdLock(QStringLiteral("110101;0;110101000001"), 99);
    Session s(f);
    QVERIFY(!s.reply.begin());
    QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("該單據已被他人鎖定修改中,無法繼續 !!")});
    QVERIFY(!s.reply.isReplying());
    QVERIFY(!s.reply.editLine(0, QStringLiteral("issue_qty"), QStringLiteral("1")));
}

void TestInquiryReply::closedPickedUpSlipCanBeAnswered()
{
    OrdersFixture f(QStringLiteral("sqlite"), QStringLiteral("irx"));
    seedInquiry(f, QStringLiteral("Y"), QStringLiteral("1151211"));
    // Built by hand because Session asks for slips not yet picked up and would not find this one.
    // The query with pickedUp set finds it despite its close mark, and begin() accepts it.
    SlipPickupRules pickup(inquiryReplyProfile(), f.central(), f.prompter, f.clock);
    InquiryReplyRules reply(pickup, f.central(), f.prompter);
    SlipConditions c;
    c.store = OrdersFixture::StoreA;
    c.slipCode = QStringLiteral("0");
    c.pickedUp = true;
    QVERIFY(pickup.query(c));
    QVERIFY(reply.begin());
    reply.editLine(2, QStringLiteral("issue_qty"), QStringLiteral("2"));
    reply.editLine(2, QStringLiteral("new_in_amt"), QStringLiteral("1.25"));
    reply.postLine();
    QVERIFY(reply.save());
    // 2 x 1.25 is 2.5 and becomes 3: halves go up here, where rounding to the nearest even number
    // would give 2.
    QCOMPARE(line(f, 3, QStringLiteral("sub_amt")).toDouble(), 3.0);
}

QTEST_MAIN(TestInquiryReply)
#include "tst_inquiryreply.moc"
