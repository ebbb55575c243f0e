// The order window's rules while the central server restarts or stays away for a while: queries work
// again without restarting the program, the user reads one plain message meanwhile, and a pick-up
// whose commit the server cut is reported and left not saved. Runs on a PostgreSQL cluster of its own.

#include "OrdersFixture.h"

#include "foundation/ConnectionHealth.h"
#include "orders/OrderPickupRules.h"
#include "tests/common/PgCluster.h"

#include <QTest>

using namespace ravo;
using namespace ravo::orders;
using namespace ravo::slips;
using test::OrdersFixture;

class TestOrderReconnect : public QObject
{
    Q_OBJECT
private:
    test::PgCluster m_cluster;

    static bool selectSlip(OrderPickupRules &rules, const QString &no)
    {
        OrderConditions c;
        c.store = OrdersFixture::StoreA;
        c.slipNo = no;
        return rules.query(c) && rules.resultCount() == 1;
    }
    static OrdersFixture::Slip slipNo(const QString &no)
    {
        OrdersFixture::Slip s;
        s.no = no;
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString whyNot;
        if (!m_cluster.start(&whyNot)) {
            if (test::PgCluster::expected())
                QFAIL(qPrintable(whyNot));
            QSKIP(qPrintable(whyNot));
        }
        // The fixture makes its databases on the server this names: this test's own.
        qputenv("RAVO_TEST_PG_URL", m_cluster.urlText().toLocal8Bit());
        ConnectionHealth::instance().setRetryPauseMs(1000);
    }

    void theNextQueryAfterARestartSucceeds()
    {
        OrdersFixture f(QStringLiteral("postgresql"), QStringLiteral("rq"));
        f.slip(slipNo(QStringLiteral("110101000001")));
        OrderPickupRules rules(f.central(), f.prompter, f.clock);
        QVERIFY(selectSlip(rules, QStringLiteral("110101000001")));
        QVERIFY(m_cluster.restart());
        QVERIFY(selectSlip(rules, QStringLiteral("110101000001")));
        QCOMPARE(rules.message(), QStringLiteral("計選出: 1 筆 "));
        QCOMPARE(f.prompter.texts, QStringList());
        // Lines and header reads of the slip work too.
        QVERIFY(m_cluster.restart());
        rules.setCurrentRow(0);
        QCOMPARE(rules.headerText(QStringLiteral("slip_no")), QStringLiteral("110101000001"));
    }

    void whileTheServerIsAwayOnePlainMessageAndAnEmptyCount()
    {
        OrdersFixture f(QStringLiteral("postgresql"), QStringLiteral("ra"));
        f.slip(slipNo(QStringLiteral("110101000001")));
        OrderPickupRules rules(f.central(), f.prompter, f.clock);
        QVERIFY(selectSlip(rules, QStringLiteral("110101000001")));
        QVERIFY(m_cluster.halt());
        QVERIFY(!selectSlip(rules, QStringLiteral("110101000001")));
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("與資料庫的連線中斷, 請稍後再試!")});
        QCOMPARE(rules.resultCount(), 0);
        QCOMPARE(rules.message(), QString());
        QVERIFY(m_cluster.resume());
        QTest::qWait(ConnectionHealth::instance().retryPauseMs() + 100);
        QVERIFY(selectSlip(rules, QStringLiteral("110101000001")));
        QCOMPARE(rules.message(), QStringLiteral("計選出: 1 筆 "));
        QCOMPARE(f.prompter.texts.size(), 1);
    }

    // The server ends the session while it commits the pick-up (a deferred trigger ends it just as
    // a maintenance restart would): the user is told the pick-up failed, and it is not in the database.
    void aPickUpWhoseCommitWasCutIsNotSaved()
    {
        OrdersFixture f(QStringLiteral("postgresql"), QStringLiteral("rc"));
        const OrdersFixture::Slip s = slipNo(QStringLiteral("110101000001"));
        f.slip(s);
        OrdersFixture::exec(f.owner(),
            QStringLiteral("create function cut_session() returns trigger language plpgsql as"
                           " $$ begin perform pg_terminate_backend(pg_backend_pid()); return null; end $$"));
        OrdersFixture::exec(f.owner(),
            QStringLiteral("create constraint trigger cut_at_commit after update on epuslpm"
                           " deferrable initially deferred for each row execute function cut_session()"));
        OrderPickupRules rules(f.central(), f.prompter, f.clock);
        QVERIFY(selectSlip(rules, s.no));
        int printWindows = 0;
        f.prompter.answerNext(Prompter::Yes);
        QVERIFY(!rules.pickUpAndPrint(OrdersFixture::Password, false, QStringLiteral("P"),
                                      [&](const OrderPickupRules::PrintRequest &) { ++printWindows; }));
        QCOMPARE(printWindows, 1);
        QCOMPARE(f.prompter.texts,
                 (QStringList{QStringLiteral("是否確定取單?"), QStringLiteral("取單失敗!")}));
        QCOMPARE(rules.workState(), QString());
        OrdersFixture::exec(f.owner(), QStringLiteral("drop trigger cut_at_commit on epuslpm"));
        QCOMPARE(f.header(QStringLiteral("get_date"), s.store, s.code, s.no), QString());
        QCOMPARE(f.header(QStringLiteral("get_user"), s.store, s.code, s.no), QString());
        // The record lock of the pick-up was released on the revived connection.
        QCOMPARE(f.value(QStringLiteral("select count(*) from sslock")).toInt(), 0);
    }
};

QTEST_MAIN(TestOrderReconnect)
#include "tst_orderreconnect_postgresql.moc"
