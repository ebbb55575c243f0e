/*
 * Checks the polling behind the portal: the message, mail, footer and run timers, the system
 * announcement, and the database rows they read and change. Time comes from the fixture's manual
 * clock. A case advances that clock by a timer's current interval and then calls the tick by hand,
 * so hours of schedule pass at once and the exact seconds can be compared. The pollers and rule
 * classes are also tested directly, below PortalTimers, which turns their results into signals and
 * new intervals. Most expectations rest on the session, connections and log row that NoticeFixture
 * sets up, so it is built before the object under test.
 */
#include "lobby/notices/MailPoller.h"
#include "lobby/notices/MessagePoller.h"
#include "lobby/notices/PortalRunTimer.h"
#include "lobby/notices/PortalTimers.h"
#include "lobby/notices/SystemAnnouncement.h"
#include "tests/lobby/notices/NoticeFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace ravo;
using namespace ravo::lobby;
using test::NoticeFixture;
using Msg = NoticeFixture::Msg;

namespace {

// Starts a data row named "engine: name" and already fills its first column, so "engine" must be
// the first column declared. The reference returned lets the caller stream in the remaining
// columns in order.
QTestData &row(const QString &engine, const QString &name)
{
    return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + name)) << engine;
}

// Builds a message addressed to the fixture's own user and company unless told otherwise. A larger
// minutesAgo means an older row, and the pollers hand out older rows first. The user is a QVariant
// so that a case can store NULL, an empty string or a name.
Msg msg(const QString &key, const QString &desc, int minutesAgo, const QString &comp = NoticeFixture::Company,
        const QVariant &user = NoticeFixture::User, const QString &type = QStringLiteral("A"))
{
    Msg m;
    m.type = type;
    m.key = key;
    m.desc = desc;
    m.comp = comp;
    m.user = user;
    m.minutesAgo = minutesAgo;
    return m;
}

// Runs the message timer of `timers` on the manual clock until `untilSec` and lists what it showed,
// as "second:text".
QStringList runMessageTimer(NoticeFixture &f, PortalTimers &timers, int untilSec)
{
    QStringList shown;
    // Seconds are counted from here, so the clock should not have moved since start() if the list
    // is to show times since the start.
    const QDateTime start = f.clock.pcNow();
    QObject::connect(&timers, &PortalTimers::noticeDue, &timers, [&](const Notice &n) {
        shown << QStringLiteral("%1:%2").arg(start.secsTo(f.clock.pcNow())).arg(n.text);
    });
    for (;;) {
        // Read again on each round, because a tick may set another interval.
        const int interval = timers.messageTimer()->interval();
        // Stops before a tick that would fall after the limit. With 160, the notice at 153 is the
        // last one, as the next tick would come at 153 + 15 = 168.
        if (start.secsTo(f.clock.pcNow()) * 1000 + interval > untilSec * 1000)
            break;
        // The clock moves first, so that the tick sees the time at which the real timer would have
        // fired.
        f.clock.advanceMs(interval);
        timers.messageTick();
    }
    return shown;
}

} // namespace

class TestPortalNotices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useScratchRoot(); }

    // Shared by the _data slots of cases that need no column besides the engine.
    void engines()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

    // --- Message timer ---------------------------------------------------------------------------

    void companyMessagesCycleWithPause_data() { engines(); }
    void companyMessagesCycleWithPause()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("cycle"));
        f.addMsg(msg(QStringLiteral("k1"), QStringLiteral("第一則"), 30));
        f.addMsg(msg(QStringLiteral("x1"), QStringLiteral("別家公司"), 25, QStringLiteral("100002")));
        // An empty user here and NULL for k3 below both address the whole company, so these rows
        // are shown although they do not name the user. The rows for another company and for u2
        // must stay out.
        f.addMsg(msg(QStringLiteral("k2"), QStringLiteral("第二則"), 20, NoticeFixture::Company,
                     QStringLiteral("")));
        f.addMsg(msg(QStringLiteral("x2"), QStringLiteral("別的使用者"), 15, NoticeFixture::Company,
                     QStringLiteral("u2")));
        f.addMsg(msg(QStringLiteral("k3"), QStringLiteral("第三則"), 10, NoticeFixture::Company, QVariant()));

        PortalTimers timers(f.central());
        timers.start();
        // This first wait of 3 s is why the expected list begins at second 3 and not at 15.
        QCOMPARE(timers.messageTimer()->interval(), 3000);
        // msg_sec 20: after the third notice 15 s pass, the cycle ends and rests 20 + 10 s.
        const QStringList expected{
            "3:第一則",   "18:第二則", "33:第三則",  //
            "78:第一則",  "93:第二則", "108:第三則", //
            "153:第一則",
        };
        QCOMPARE(runMessageTimer(f, timers, 160), expected);
    }

    void pauseFollowsMsgSec_data()
    {
        QTest::addColumn<int>("msgSec");
        QTest::addColumn<int>("pauseMs");
        // The pause is msg_sec plus 10 s, in milliseconds: 20 gives (20 + 10) * 1000 = 30000 and
        // 90 gives 100000. Values of 0 and below are replaced by 30 first, hence 40000.
        QTest::newRow("loaded 20") << 20 << 30000;
        QTest::newRow("loaded 90") << 90 << 100000;
        QTest::newRow("not loaded counts as 30") << -1 << 40000;
        QTest::newRow("0 counts as 30") << 0 << 40000;
    }
    void pauseFollowsMsgSec()
    {
        QFETCH(int, msgSec);
        QFETCH(int, pauseMs);
        QCOMPARE(MessagePoller::pauseMs(msgSec), pauseMs);
    }

    // The rows are read once per cycle: a row deleted meanwhile still comes, a new one waits for the
    // next cycle.
    void cycleKeepsTheRowsItRead_data() { engines(); }
    void cycleKeepsTheRowsItRead()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("cursor"));
        f.addMsg(msg(QStringLiteral("k1"), QStringLiteral("一"), 30));
        f.addMsg(msg(QStringLiteral("k2"), QStringLiteral("二"), 20));
        MessagePoller poller(f.central());
        // The first call opens a cycle and reads the rows; later calls only step through what was
        // read.
        QCOMPARE(poller.searchMsg().notice->text, QStringLiteral("一"));
        QVERIFY(poller.cycleOpen());
        NoticeFixture::exec(f.owner(), QStringLiteral("delete from msg where msg_key = 'k2'"));
        // At 40 minutes this is the oldest row, so it would come first if the rows were read again
        // now. The next call must still return k2, which has just been deleted.
        f.addMsg(msg(QStringLiteral("k3"), QStringLiteral("三"), 40));
        QCOMPARE(poller.searchMsg().notice->text, QStringLiteral("二"));
        // The pass after the last row carries no notice. It closes the cycle and asks for the long
        // pause, here that of the fixture's msg_sec of 20.
        const MessagePoller::Pass end = poller.searchMsg();
        QVERIFY(!end.notice);
        QCOMPARE(end.nextIntervalMs, MessagePoller::pauseMs(20));
        QVERIFY(!poller.cycleOpen());
        // The new cycle opens and delivers within the same call. k3 now leads because of its age,
        // k1 follows, and k2 is gone.
        QCOMPARE(poller.searchMsg().notice->text, QStringLiteral("三"));
        QCOMPARE(poller.searchMsg().notice->text, QStringLiteral("一"));
    }

    void orderNoticeFollowsItsSlip_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("slipExists");
        QTest::addColumn<QString>("printOk");
        QTest::addColumn<QString>("closeYn");
        // A QVariant keeps NULL, an empty string and a string of zeros apart; all three must count
        // as not picked up.
        QTest::addColumn<QVariant>("getDate");
        QTest::addColumn<bool>("shown");
        for (const QString &e : test::engines()) {
            row(e, "waiting slip shows") << true << ""
                                         << "" << QVariant() << true;
            row(e, "empty pick-up date shows") << true << "N"
                                               << "N" << QVariant("") << true;
            row(e, "zero pick-up date shows") << true << ""
                                              << "" << QVariant("0000000") << true;
            // This row and the next two each set a single flag or date, which shows that any one
            // of them is enough to hold the notice back.
            row(e, "printed slip is skipped") << true << "Y"
                                              << "" << QVariant() << false;
            row(e, "closed slip is skipped") << true << ""
                                             << "Y" << QVariant() << false;
            row(e, "picked-up slip is skipped") << true << ""
                                                << "" << QVariant("1151214") << false;
            // With no slip to look at, the notice is skipped and not shown on suspicion.
            row(e, "missing slip is skipped") << false << ""
                                              << "" << QVariant() << false;
        }
    }
    void orderNoticeFollowsItsSlip()
    {
        QFETCH(QString, engine);
        QFETCH(bool, slipExists);
        QFETCH(QString, printOk);
        QFETCH(QString, closeYn);
        QFETCH(QVariant, getDate);
        QFETCH(bool, shown);
        NoticeFixture f(engine, QStringLiteral("porder"));
        if (slipExists)
            f.addSlip(1, QStringLiteral("P20000100001"), printOk, closeYn, getDate);
        // A printed slip of another number must not decide for this one.
        f.addSlip(2, QStringLiteral("P20000100002"), QStringLiteral("Y"), QString(), QVariant());
        // The message key is the slip number, which is how a notice of type P finds its slip.
        // Being the older row, it is tried before k9.
        f.addMsg(msg(QStringLiteral("P20000100001"), QStringLiteral("新訂單"), 20, NoticeFixture::Company,
                     NoticeFixture::User, QStringLiteral("P")));
        f.addMsg(msg(QStringLiteral("k9"), QStringLiteral("一般通知"), 10));

        MessagePoller poller(f.central());
        const MessagePoller::Pass first = poller.searchMsg();
        // There is a notice in either case: the order itself or, if that is skipped, the general
        // one found in the same pass.
        QVERIFY(first.notice);
        QCOMPARE(first.nextIntervalMs, MessagePoller::ShownIntervalMs);
        if (shown) {
            QCOMPARE(first.notice->text, QStringLiteral("新訂單"));
            QCOMPARE(first.notice->msg_type, QStringLiteral("P"));
            QCOMPARE(first.notice->msg_key, QStringLiteral("P20000100001"));
            QCOMPARE(first.notice->kind, int(Notice::Information));
        } else {
            // A skipped row costs no pass: the next row shows at once.
            QCOMPARE(first.notice->text, QStringLiteral("一般通知"));
        }
    }

    void noPassWithoutConnection_data() { engines(); }
    void noPassWithoutConnection()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("noconn"));
        f.addMsg(msg(QStringLiteral("k1"), QStringLiteral("一"), 30));
        // The fixture's own connection is open and holds a message, so an empty pass can only come
        // from the connection name given here, which was never opened.
        MessagePoller poller(Db(QStringLiteral("not-opened")));
        const MessagePoller::Pass pass = poller.searchMsg();
        QVERIFY(!pass.notice);
        // The short first interval is kept instead of the long pause, so messages start soon after
        // the connection comes up. The cycle stays closed, so that later pass reads the rows
        // afresh.
        QCOMPARE(pass.nextIntervalMs, MessagePoller::FirstIntervalMs);
        QVERIFY(!poller.cycleOpen());
    }

    void deleteNoticeRemovesOnlyTheUsersRow_data() { engines(); }
    void deleteNoticeRemovesOnlyTheUsersRow()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("delete"));
        const QString key = QStringLiteral("K1");
        // One row belongs to the user; the next three share its key and differ in just one column,
        // company, user or type. Each would be lost if the delete left that column out of its
        // condition.
        f.addMsg(msg(key, QStringLiteral("mine"), 1));
        f.addMsg(msg(key, QStringLiteral("other company"), 1, QStringLiteral("100002")));
        f.addMsg(msg(key, QStringLiteral("other user"), 1, NoticeFixture::Company, QStringLiteral("u2")));
        f.addMsg(msg(key, QStringLiteral("other type"), 1, NoticeFixture::Company, NoticeFixture::User,
                     QStringLiteral("B")));
        f.addMsg(msg(QStringLiteral("M1"), QStringLiteral("mail"), 1, NoticeFixture::Company,
                     NoticeFixture::User, QStringLiteral("I")));

        MessagePoller poller(f.central());
        // Only type and key are passed in. Company and user have to come from the session, so a
        // caller cannot name someone else's row.
        QVERIFY(poller.deleteNotice(QStringLiteral("A"), key));
        // Five rows were stored, so four must be left.
        QCOMPARE(f.msgCount(), 4);
        QCOMPARE(f.msgCount(QStringLiteral("msg_desc = 'mine'")), 0);
        // Mail is never deleted by a notice, even the user's own.
        QVERIFY(!poller.deleteNotice(QStringLiteral("I"), QStringLiteral("M1")));
        QCOMPARE(f.msgCount(QStringLiteral("msg_key = 'M1'")), 1);
        // Another user's notice is out of reach.
        QVERIFY(!poller.deleteNotice(QStringLiteral("A"), key));
        QCOMPARE(f.msgCount(), 4);
    }

    // --- Mail timer ------------------------------------------------------------------------------

    void searchMailFindsOnlyWaitingMail_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("comp");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("readOk");
        QTest::addColumn<QString>("recvCode");
        QTest::addColumn<QString>("deleteCode");
        QTest::addColumn<QString>("cancelYn");
        QTest::addColumn<bool>("found");
        const QString c = NoticeFixture::Company;
        const QString u = NoticeFixture::User;
        const QString n; // NULL
        for (const QString &e : test::engines()) {
            // This row is the baseline that is found. Each row expecting false below changes
            // exactly one value of it, so a failure points at the condition that broke.
            row(e, "unread mail") << "I" << c << u << n << n << n << n << true;
            // A bare "" becomes an empty but non-null QString, unlike n, so this row covers flags
            // stored as empty strings.
            row(e, "empty flags count as unset") << "I" << c << u << ""
                                                 << ""
                                                 << ""
                                                 << "" << true;
            // Only Y withdraws a mail; an explicit N must behave like an unset flag.
            row(e, "cancel N is still waiting") << "I" << c << u << n << n << n << "N" << true;
            row(e, "read mail") << "I" << c << u << "Y" << n << n << n << false;
            row(e, "accepted mail") << "I" << c << u << n << "Y" << n << n << false;
            row(e, "deleted mail") << "I" << c << u << n << n << "K" << n << false;
            row(e, "withdrawn mail") << "I" << c << u << n << n << n << "Y" << false;
            row(e, "another user's mail") << "I" << c << "u2" << n << n << n << n << false;
            row(e, "another company's mail") << "I"
                                             << "100002" << u << n << n << n << n << false;
            row(e, "a notice is no mail") << "A" << c << u << n << n << n << n << false;
        }
    }
    void searchMailFindsOnlyWaitingMail()
    {
        QFETCH(QString, engine);
        QFETCH(QString, type);
        QFETCH(QString, comp);
        QFETCH(QString, user);
        QFETCH(QString, readOk);
        QFETCH(QString, recvCode);
        QFETCH(QString, deleteCode);
        QFETCH(QString, cancelYn);
        QFETCH(bool, found);
        NoticeFixture f(engine, QStringLiteral("mail"));
        Msg m = msg(QStringLiteral("100002000001"), QStringLiteral("信"), 1, comp, user, type);
        m.readOk = readOk;
        m.recvCode = recvCode;
        m.deleteCode = deleteCode;
        m.cancelYn = cancelYn;
        f.addMsg(m);
        // A failed query could also end in false and pass for "no mail", so the error is checked
        // separately afterwards.
        DbError e;
        QCOMPARE(MailPoller(f.central()).searchMail(&e), found);
        QVERIFY2(!e, qPrintable(e.detail()));
    }

    void mailTimerSchedule_data() { engines(); }
    void mailTimerSchedule()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("mailsched"));
        f.addMsg(msg(QStringLiteral("100002000001"), QStringLiteral("信"), 1, NoticeFixture::Company,
                     NoticeFixture::User, QStringLiteral("I")));

        PortalTimers timers(f.central());
        QStringList notices;
        // Connected before start() so that no early signal is missed.
        QSignalSpy mailbox(&timers, &PortalTimers::mailboxOpenDue);
        QList<int> checks;
        const QDateTime start = f.clock.pcNow();
        // The slot runs directly inside mailTick(), so it sees the timer's state in the middle of
        // the work.
        connect(&timers, &PortalTimers::noticeDue, this, [&](const Notice &n) {
            QCOMPARE(n.text, QStringLiteral("你有新郵件"));
            QVERIFY(n.isMail());
            QVERIFY(!timers.mailTimer()->isActive()); // stopped while it works
            checks << int(start.secsTo(f.clock.pcNow()));
        });
        timers.start();
        QCOMPARE(timers.mailTimer()->interval(), 3000);
        QList<int> intervals{timers.mailTimer()->interval()};
        // The tick at 1803 is still below 2000, so one more interval of 600 s is run; that is
        // where the last check at 2403 comes from.
        while (start.secsTo(f.clock.pcNow()) < 2000) {
            f.clock.advanceMs(timers.mailTimer()->interval());
            timers.mailTick();
            // Only changes are recorded, so a long run of equal intervals leaves a single entry.
            if (intervals.back() != timers.mailTimer()->interval())
                intervals << timers.mailTimer()->interval();
        }
        // Checks lie 600 s apart from the first one at 3. The ten-minute interval starts only at
        // 603: begun earlier, after a 15 s wait, it would step over that second. Until then the
        // timer ticks in shorter steps and most ticks make no check.
        QCOMPARE(intervals, (QList<int>{3000, 15000, 600000}));
        QCOMPARE(checks, (QList<int>{3, 603, 1203, 1803, 2403}));
        // Five checks found the same waiting mail, yet the mailbox is asked for only once.
        QCOMPARE(mailbox.count(), 1);
        QVERIFY(timers.mailTimer()->isActive());
    }

    void mailTimerWaitsForTheConnection_data() { engines(); }
    void mailTimerWaitsForTheConnection()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("mailwait"));
        // The connection was never opened, so the tick cannot look at any mail.
        MailPoller poller(Db(QStringLiteral("not-opened")));
        poller.start();
        const MailPoller::Tick tick = poller.tick();
        QVERIFY(!tick.notice);
        QVERIFY(!tick.announcement);
        QCOMPARE(tick.nextIntervalMs, MailPoller::FirstIntervalMs);
        // Both tasks must stay pending. If the failed tick used them up, the first mail check and
        // the announcement would be lost for the session instead of being made up once the
        // connection is there.
        QVERIFY(poller.firstCheckPending());
        QVERIFY(poller.announcementPending());
    }

    // --- System announcement ---------------------------------------------------------------------

    void announcementFoundConfirmedAndGone_data() { engines(); }
    void announcementFoundConfirmedAndGone()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("announce"));
        // Four rows are set up: T0 is already read, T9 belongs to u2, and T1 and T2 are open for
        // this user. T0 and T9 are the oldest, so dropping either condition would return one of
        // them in place of T1.
        Msg read = msg(QStringLiteral("T0"), QStringLiteral("舊通告"), 50, NoticeFixture::Company,
                       NoticeFixture::User, QStringLiteral("T"));
        read.readOk = QStringLiteral("Y");
        f.addMsg(read);
        f.addMsg(msg(QStringLiteral("T9"), QStringLiteral("別人的通告"), 40, NoticeFixture::Company,
                     QStringLiteral("u2"), QStringLiteral("T")));
        f.addMsg(msg(QStringLiteral("T1"), QStringLiteral("系統維護"), 30, NoticeFixture::Company,
                     NoticeFixture::User, QStringLiteral("T")));
        f.addMsg(msg(QStringLiteral("T2"), QStringLiteral("新功能"), 20, NoticeFixture::Company,
                     NoticeFixture::User, QStringLiteral("T")));

        SystemAnnouncement rules(f.central());
        auto found = rules.find();
        QVERIFY(found);
        QCOMPARE(found->msg_key, QStringLiteral("T1"));
        QCOMPARE(found->msg_desc, QStringLiteral("系統維護"));
        QCOMPARE(found->msg_memo, QStringLiteral("系統維護 內容"));
        // Confirming sets both recv_code and read_ok, and it is the change in the row that lets
        // find() move on to T2.
        QVERIFY(rules.acknowledge(QStringLiteral("T1")));
        const QSqlRecord r = f.msgRow(QStringLiteral("T"), QStringLiteral("T1"));
        QCOMPARE(Db::text(r.value("recv_code")), QStringLiteral("Y"));
        QCOMPARE(Db::text(r.value("read_ok")), QStringLiteral("Y"));
        QCOMPARE(rules.find()->msg_key, QStringLiteral("T2"));
        QVERIFY(rules.acknowledge(QStringLiteral("T2")));
        QVERIFY(!rules.find());
        // Another user's announcement cannot be confirmed from this session.
        QVERIFY(!rules.acknowledge(QStringLiteral("T9")));
        QCOMPARE(Db::text(f.msgRow(QStringLiteral("T"), QStringLiteral("T9")).value("read_ok")), QString());
    }

    void announcementComesOnceAfterStart_data() { engines(); }
    void announcementComesOnceAfterStart()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("announceonce"));
        f.addMsg(msg(QStringLiteral("T1"), QStringLiteral("系統維護"), 30, NoticeFixture::Company,
                     NoticeFixture::User, QStringLiteral("T")));
        PortalTimers timers(f.central());
        QSignalSpy due(&timers, &PortalTimers::announcementDue);
        timers.start();
        // T1 is never confirmed and stays open in the table, so a single signal after three ticks
        // shows that the search is made once per start and not on each tick.
        for (int i = 0; i < 3; ++i) {
            f.clock.advanceMs(timers.mailTimer()->interval());
            timers.mailTick();
        }
        QCOMPARE(due.count(), 1);
        // The first index picks the emission, the second its argument.
        QCOMPARE(due.at(0).at(0).value<Announcement>().msg_key, QStringLiteral("T1"));
    }

    // --- Run timer -------------------------------------------------------------------------------

    void clockText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // The text has two leading spaces, the half of the day and a twelve-hour clock without
        // leading zeros: 0:05:09 becomes 12:5:9. Hour 0 and hour 12 both read 12, and 13 becomes
        // 1.
        QTest::newRow("after midnight") << QTime(0, 5, 9) << "  上午 12:5:9";
        QTest::newRow("morning") << QTime(9, 30, 0) << "  上午 9:30:0";
        QTest::newRow("last morning second") << QTime(11, 59, 59) << "  上午 11:59:59";
        QTest::newRow("noon") << QTime(12, 0, 0) << "  下午 12:0:0";
        QTest::newRow("one pm") << QTime(13, 0, 0) << "  下午 1:0:0";
        QTest::newRow("last second") << QTime(23, 59, 59) << "  下午 11:59:59";
    }
    void clockText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(PortalRunTimer::clockText(time), text);
    }

    void runLimit_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("logId");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("checkedOut");
        for (const QString &e : test::engines()) {
            // The limits are exact: 3600 s does nothing, 3601 starts the warning, 3610 is still
            // only a warning and 3611 closes.
            row(e, "one hour is not yet over") << 3600 << 11 << false << false << false;
            row(e, "warned after the hour") << 3601 << 11 << true << false << false;
            row(e, "still only warned") << 3610 << 11 << true << false << false;
            row(e, "checked out and closed") << 3611 << 11 << true << true << true;
            row(e, "closed much later too") << 7200 << 11 << true << true << true;
            // Without a log id there is no row to check out, but the portal must close all the
            // same.
            row(e, "closed without a session log row") << 3611 << 0 << true << true << false;
        }
    }
    void runLimit()
    {
        QFETCH(QString, engine);
        QFETCH(int, seconds);
        QFETCH(int, logId);
        QFETCH(bool, warned);
        QFETCH(bool, closed);
        QFETCH(bool, checkedOut);
        NoticeFixture f(engine, QStringLiteral("runlimit"));
        // Set after the fixture, which prepares the session with its own log id, and before
        // start().
        SessionContext::current().log_id = logId;
        PortalRunTimer rules;
        rules.start();
        // The clock jumps in one step and a single tick follows, so the rules have to work from
        // elapsed time and not from a count of ticks.
        f.clock.advanceSecs(seconds);
        const RunTick tick = rules.tick();
        QCOMPARE(tick.statusText.has_value(), warned);
        // The status text is dereferenced only when a warning is expected, since it is absent
        // otherwise.
        if (warned)
            QCOMPARE(*tick.statusText, QStringLiteral("主畫面 即將關閉..."));
        QCOMPARE(tick.close, closed);
        QCOMPARE(tick.checkedOut, checkedOut);
        const QSqlRecord r = f.logRow();
        QCOMPARE(Db::text(r.value("check_out")), checkedOut ? QStringLiteral("Y") : QString());
        if (checkedOut)
            QCOMPARE(Db::dateTime(r.value("end_time")), f.clock.pcNow());
    }

    void portalChecksOutAndClosesAt3611_data() { engines(); }
    void portalChecksOutAndClosesAt3611()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("close3611"));
        PortalTimers timers(f.central());
        QSignalSpy close(&timers, &PortalTimers::closeRequested);
        QStringList status;
        // Connected before start() so that each warning is counted.
        connect(&timers, &PortalTimers::statusTextChanged, this, [&](const QString &s) { status << s; });
        const QDateTime start = f.clock.pcNow();
        timers.start();
        int closedAt = -1;
        // The bound of 4000 s ends the loop if no close is ever requested; the count below then
        // fails instead of the test hanging.
        while (close.isEmpty() && start.secsTo(f.clock.pcNow()) < 4000) {
            f.clock.advanceMs(timers.runTimer()->interval());
            timers.runTick();
        }
        closedAt = int(start.secsTo(f.clock.pcNow()));
        QCOMPARE(close.count(), 1);
        // Ticks every 3 s: warned at 3603, 3606, 3609, closed at the first tick from 3611 on.
        QCOMPARE(closedAt, 3612);
        // Four texts: the three warnings before the close and one more from the closing tick at
        // 3612 itself.
        QCOMPARE(status, QStringList(4, QStringLiteral("主畫面 即將關閉...")));
        QCOMPARE(Db::text(f.logRow().value("check_out")), QStringLiteral("Y"));
        // Closing must stop all four timers, or they would go on querying for a window that is
        // going away.
        QVERIFY(!timers.isRunning());
        for (const QTimer *t :
             {timers.runTimer(), timers.messageTimer(), timers.mailTimer(), timers.footerTimer()})
            QVERIFY(!t->isActive());
        // A late tick closes again but never checks out a second time.
        NoticeFixture::exec(f.owner(),
                            QStringLiteral("update ssulog set check_out = null where id_no = 11"));
        timers.runTick();
        QCOMPARE(close.count(), 2);
        QCOMPARE(Db::text(f.logRow().value("check_out")), QString());
    }

    void keepAliveAndStampCadence_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("logId");
        QTest::addColumn<QList<int>>("keepAlives");
        QTest::addColumn<QList<int>>("stamps");
        for (const QString &e : test::engines()) {
            // Ticks fall on multiples of 3 s, so each action happens on the first tick that
            // reaches its limit: the keep-alive on every 17th tick, 17 * 3 = 51, and the stamp on
            // every 20th, 20 * 3 = 60. The two run independently of each other.
            row(e, "logged run") << 11 << QList<int>{51, 102, 153} << QList<int>{60, 120, 180};
            // Without a log id neither action takes place, although the connection is open.
            row(e, "no session log row") << 0 << QList<int>{} << QList<int>{};
        }
    }
    void keepAliveAndStampCadence()
    {
        QFETCH(QString, engine);
        QFETCH(int, logId);
        QFETCH(QList<int>, keepAlives);
        QFETCH(QList<int>, stamps);
        NoticeFixture f(engine, QStringLiteral("cadence"));
        SessionContext::current().log_id = logId;
        PortalRunTimer rules;
        rules.start();
        QList<int> keptAlive;
        QList<int> stamped;
        // Sixty ticks, the last at 180 s. That is also the time of the third stamp, which the
        // comparison with the server clock below relies on.
        for (int t = 3; t <= 180; t += 3) {
            f.clock.advanceSecs(3);
            const RunTick tick = rules.tick();
            // All of this lies far below the hour, so neither a warning nor a close may mix in.
            QVERIFY(!tick.close);
            QVERIFY(!tick.statusText);
            if (tick.keptAlive)
                keptAlive << t;
            if (tick.stamped)
                stamped << t;
        }
        QCOMPARE(keptAlive, keepAlives);
        QCOMPARE(stamped, stamps);
        const QDateTime active = Db::dateTime(f.logRow().value("active_time"));
        if (logId > 0)
            QCOMPARE(active, f.clock.serverNow());
        else
            QVERIFY(!active.isValid());
    }

    void noKeepAliveWithoutConnection_data() { engines(); }
    void noKeepAliveWithoutConnection()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("offline"));
        // Closed only after the fixture is built, so the session and its log id are in place and
        // only the connection is missing.
        Connections::instance().close(Connections::DBS0);
        PortalRunTimer rules;
        rules.start();
        // 120 s is past both the 51 s and the 60 s mark, so with a connection this tick would do
        // both.
        f.clock.advanceSecs(120);
        const RunTick tick = rules.tick();
        QVERIFY(!tick.keptAlive);
        QVERIFY(!tick.stamped);
        // Brings the run to 3720 s, beyond 3611. The close must not depend on the database, even
        // though the check-out cannot be written.
        f.clock.advanceSecs(3600);
        const RunTick last = rules.tick();
        QVERIFY(last.close);
        QVERIFY(!last.checkedOut);
    }

    void closingAfterUpdate_data() { engines(); }
    void closingAfterUpdate()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("update"));
        PortalRunTimer rules;
        rules.start();
        // Ten seconds pass first to show that the short countdown starts at
        // setClosingAfterUpdate() and not at start().
        f.clock.advanceSecs(10);
        QVERIFY(!rules.tick().close);
        rules.setClosingAfterUpdate();
        // Two seconds after the call it is too early; one more second makes three and closes.
        f.clock.advanceSecs(2);
        QVERIFY(!rules.tick().close);
        f.clock.advanceMs(1000);
        const RunTick tick = rules.tick();
        QVERIFY(tick.close);
        // The window's own close checks the log out; the update close leaves it to that.
        QVERIFY(!tick.checkedOut);
    }

    void launchExpiryClearsTheStatus()
    {
        bool expire = false;
        int asked = 0;
        PortalRunTimer rules;
        // The callback is asked once on each tick; the counter checks this at the end.
        rules.setLaunchExpiry([&] {
            ++asked;
            return expire;
        });
        rules.start();
        QVERIFY(!rules.tick().statusText);
        expire = true;
        const RunTick tick = rules.tick();
        // The text is present but empty, which tells the portal to clear its status line. An
        // absent text, as on the tick before, means the line is left as it is.
        QVERIFY(tick.statusText);
        QVERIFY(tick.statusText->isEmpty());
        QCOMPARE(asked, 2);
    }

    // --- The timers together ---------------------------------------------------------------------

    void timersStartStopAndFooter_data() { engines(); }
    void timersStartStopAndFooter()
    {
        QFETCH(QString, engine);
        NoticeFixture f(engine, QStringLiteral("timers"));
        PortalTimers timers(f.central());
        // Creating the object must not start anything; the timers wait for start().
        for (const QTimer *t :
             {timers.runTimer(), timers.messageTimer(), timers.mailTimer(), timers.footerTimer()})
            QVERIFY(!t->isActive());
        timers.start();
        QCOMPARE(timers.runTimer()->interval(), 3000);
        QCOMPARE(timers.messageTimer()->interval(), 3000);
        QCOMPARE(timers.mailTimer()->interval(), 3000);
        QCOMPARE(timers.footerTimer()->interval(), 4000);
        for (const QTimer *t :
             {timers.runTimer(), timers.messageTimer(), timers.mailTimer(), timers.footerTimer()})
            QVERIFY(t->isActive());

        QList<QPair<QString, QColor>> footers;
        connect(&timers, &PortalTimers::footerChanged, this,
                [&](const QString &text, const QColor &c) { footers << qMakePair(text, c); });
        // Three ticks are enough to show that two footers alternate: the second differs from the
        // first in text and colour, and the third equals the first again.
        for (int i = 0; i < 3; ++i)
            timers.footerTick();
        QCOMPARE(footers.size(), 3);
        QVERIFY(!footers.at(0).first.isEmpty());
        QVERIFY(footers.at(0).first != footers.at(1).first);
        QVERIFY(footers.at(0).second != footers.at(1).second);
        QCOMPARE(footers.at(2), footers.at(0));

        QStringList clock;
        connect(&timers, &PortalTimers::clockTextChanged, this, [&](const QString &s) { clock << s; });
        timers.runTick();
        // The fixture's clock has not been moved in this case, so the text shows its starting time
        // of nine o'clock.
        QCOMPARE(clock, QStringList{QStringLiteral("  上午 9:0:0")});

        timers.stop();
        for (const QTimer *t :
             {timers.runTimer(), timers.messageTimer(), timers.mailTimer(), timers.footerTimer()})
            QVERIFY(!t->isActive());
        // Work run by hand after stop() leaves the timers stopped.
        timers.messageTick();
        // A mail tick stops its timer while it works and starts it again afterwards. That restart
        // must not happen once stop() has been called, or the polling would come back to life.
        timers.mailTick();
        QVERIFY(!timers.messageTimer()->isActive());
        QVERIFY(!timers.mailTimer()->isActive());
    }
};

// The class lives in this source file, so the moc output that lists its slots is included right
// after the main function.
QTEST_MAIN(TestPortalNotices)
#include "tst_portalnotices.moc"
