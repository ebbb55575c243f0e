// The portal's timers while the central server restarts or stays away: the liveness stamp, the
// notice cycle and the mail check resume by themselves once the server is back, and the check-out
// that could not be written is written as the portal ends. Runs on a PostgreSQL cluster of its own.

#include "foundation/ConnectionHealth.h"
#include "foundation/library/ImLib.h"
#include "lobby/notices/MailPoller.h"
#include "lobby/notices/MessagePoller.h"
#include "lobby/notices/PortalRunTimer.h"
#include "lobby/notices/PortalTimers.h"
#include "tests/common/PgCluster.h"
#include "tests/lobby/notices/NoticeFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace ravo;
using namespace ravo::lobby;
using test::NoticeFixture;

class TestPortalReconnect : public QObject
{
    Q_OBJECT
private:
    test::PgCluster m_cluster;

    static void waitOutRetryPause() { QTest::qWait(ConnectionHealth::instance().retryPauseMs() + 100); }

    static NoticeFixture::Msg notice(const QString &key, const QString &desc,
                                     const QString &type = QStringLiteral("A"))
    {
        NoticeFixture::Msg m;
        m.type = type;
        m.key = key;
        m.desc = desc;
        return m;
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
        qputenv("RAVO_TEST_PG_URL", m_cluster.urlText().toLocal8Bit());
        test::useScratchRoot();
        ConnectionHealth::instance().setRetryPauseMs(1000);
    }

    // Stamped at 60 s; the server stops at 63 s and is back at 150 s: the next run-timer tick after
    // that stamps again, well within two periods.
    void theLivenessStampResumesWhenTheServerIsBack()
    {
        NoticeFixture f(QStringLiteral("postgresql"), QStringLiteral("stamp"));
        PortalRunTimer rules;
        rules.start();
        QList<int> stamped;
        auto tickTo = [&](int untilSec, int &t) {
            for (; t + 3 <= untilSec;) {
                t += 3;
                f.clock.advanceSecs(3);
                if (rules.tick().stamped)
                    stamped << t;
            }
        };
        int t = 0;
        tickTo(63, t);
        QCOMPARE(stamped, QList<int>{60});
        QVERIFY(m_cluster.halt());
        tickTo(150, t);
        QCOMPARE(stamped, QList<int>{60});
        QVERIFY(m_cluster.resume());
        waitOutRetryPause();
        tickTo(156, t);
        QCOMPARE(stamped, (QList<int>{60, 153}));
        QCOMPARE(Db::dateTime(f.logRow().value(QStringLiteral("active_time"))),
                 f.clock.serverNow().addSecs(-3));
        // And the cadence goes on from there.
        tickTo(220, t);
        QCOMPARE(stamped, (QList<int>{60, 153, 213}));
    }

    void theNoticeCycleResumesAndShowsWhatCameMeanwhile()
    {
        NoticeFixture f(QStringLiteral("postgresql"), QStringLiteral("cycle"));
        f.addMsg(notice(QStringLiteral("k1"), QStringLiteral("第一則")));
        PortalTimers timers(f.central());
        QStringList shown;
        connect(&timers, &PortalTimers::noticeDue, this, [&](const Notice &n) { shown << n.text; });
        timers.start();
        timers.messageTick();
        QCOMPARE(shown, QStringList{QStringLiteral("第一則")});
        timers.messageTick(); // the end of the cycle: its long pause
        QCOMPARE(timers.messageTimer()->interval(), MessagePoller::pauseMs(20));
        QVERIFY(m_cluster.restart());
        QVERIFY(m_cluster.halt());
        for (int i = 0; i < 3; ++i) {
            timers.messageTick();
            // Tried again soon, not after the long pause of a finished cycle.
            QCOMPARE(timers.messageTimer()->interval(), 15000);
        }
        QCOMPARE(shown.size(), 1);
        QVERIFY(m_cluster.resume());
        waitOutRetryPause();
        // A store's new order arrived while the portal could not look.
        f.addMsg(notice(QStringLiteral("k2"), QStringLiteral("新訂單到了")));
        for (int i = 0; i < 6 && !shown.contains(QStringLiteral("新訂單到了")); ++i)
            timers.messageTick();
        QVERIFY2(shown.contains(QStringLiteral("新訂單到了")), qPrintable(shown.join(QLatin1Char('|'))));
        timers.stop();
    }

    void aMailCheckTheServerMissedIsMadeOnTheNextTick()
    {
        NoticeFixture f(QStringLiteral("postgresql"), QStringLiteral("mail"));
        f.addMsg(notice(QStringLiteral("m1"), QStringLiteral("來信"), QStringLiteral("I")));
        MailPoller poller(f.central());
        poller.start();
        QVERIFY(m_cluster.halt());
        f.clock.advanceSecs(3);
        MailPoller::Tick tick = poller.tick();
        QVERIFY(!tick.notice);
        QVERIFY(tick.nextIntervalMs <= 15000);
        QVERIFY(m_cluster.resume());
        waitOutRetryPause();
        f.clock.advanceMs(tick.nextIntervalMs);
        tick = poller.tick();
        QVERIFY(tick.notice);
        QCOMPARE(tick.notice->text, QStringLiteral("你有新郵件"));
    }

    // The hour is over while the server is away: the run timer cannot check out; the portal's last
    // try as it closes does, once the server is back, and gives up quickly while it is not.
    void aCheckOutTheServerMissedIsWrittenAtExit()
    {
        NoticeFixture f(QStringLiteral("postgresql"), QStringLiteral("exit"));
        PortalRunTimer rules;
        rules.start();
        QVERIFY(m_cluster.halt());
        f.clock.advanceSecs(3611);
        const RunTick last = rules.tick();
        QVERIFY(last.close);
        QVERIFY(!last.checkedOut);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!Connections::instance().isOpenAtExit(Connections::DBS0));
        QVERIFY(clock.elapsed() < (Connections::ExitConnectTimeoutSec + 2) * 1000);

        QVERIFY(m_cluster.resume());
        // No waiting for the pause between attempts: this is the last chance.
        QVERIFY(Connections::instance().isOpenAtExit(Connections::DBS0));
        QVERIFY(ImLib::instance().closeSessionLog(11));
        QCOMPARE(Db::text(f.logRow().value(QStringLiteral("check_out"))), QStringLiteral("Y"));
    }
};

QTEST_MAIN(TestPortalReconnect)
#include "tst_portalreconnect_postgresql.moc"
