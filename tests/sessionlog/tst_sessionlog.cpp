/*
 * Tests the log row that a program writes when it starts, stamps while it runs and marks when it
 * ends, together with the start checks and time limits built on that row. SessionLog writes ssulog
 * on the central database and a copy in the local ssulog_lc; RunControl reads ssulog to decide
 * whether a program may start and stamps it from tick(). Both take the user, PC, log id and limits
 * from SessionContext::current(), which the tests change after building a Session. The fixture's
 * server and PC clocks are set by hand, so ages and limits can be checked to the second. A timer
 * test sets log_id and stop_sec, calls prepare() and startRun(), and then ticks once per simulated
 * second.
 */
#include "foundation/sessionlog/RunControl.h"
#include "foundation/sessionlog/SessionLog.h"
#include "tests/library/LibraryFixture.h"

#include <QTest>

using namespace ravo;
using test::LibraryFixture;

namespace {

// Starts a data row with the engine already filled in and returns it, so the caller streams the
// remaining columns. The engine must therefore be the first column of the table. newRow() copies
// the name, so the temporary string may go away afterwards.
QTestData &row(const QString &engine, const char *name)
{
    return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
}

// A fixture whose session log lives centrally, as the shells arrange it.
struct Session : LibraryFixture
{
    // With log_db set to DBS0, the log rows and the id counter land on the connection that
    // centralRow() and the tests read through central().
    Session(const QString &engine, const QString &tag) : LibraryFixture(engine, tag)
    {
        SessionContext::current().log_db = Connections::DBS0;
    }

    // Inserts a run as if another program start had written it, in the central table only. Ages
    // are minutes before the server's present time: 59 gives a start_time 3540 seconds back. A
    // negative activeMinutesAgo means the run was never stamped, and a null checkOut means it was
    // not closed.
    void addRun(int id, const QString &user, const QString &prog, int startedMinutesAgo, int activeMinutesAgo,
                const QString &checkOut = QString(), const QString &pc = QStringLiteral("pc-two"))
    {
        const QDateTime now = clock.serverNow();
        // The missing values are bound as nulls that still carry their type, so the columns become
        // null and not an empty string or a zero date.
        exec(central(),
             QStringLiteral(
                 "insert into ssulog (id_no, user_id, prog_id, start_time, active_time, check_in, check_out, "
                 "create_pc) values (:id, :u, :p, :start, :active, 'Y', :out, :pc)"),
             {{"id", id},
              {"u", user},
              {"p", prog},
              {"start", now.addSecs(-60 * startedMinutesAgo)},
              {"active", activeMinutesAgo < 0 ? QVariant(QMetaType(QMetaType::QDateTime))
                                              : QVariant(now.addSecs(-60 * activeMinutesAgo))},
              {"out", checkOut.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(checkOut)},
              {"pc", pc}});
    }

    // Returns an empty record when the id has no row, so callers that need the row check isEmpty()
    // or see empty fields.
    QSqlRecord centralRow(int id) const
    {
        const auto rows =
            central().records(QStringLiteral("select * from ssulog where id_no = :id"), {{"id", id}});
        return rows.empty() ? QSqlRecord() : rows.front();
    }
    // The counterpart for the local copy, which has the same field names; tests loop over both
    // records with the same checks.
    QSqlRecord localRow(int id) const
    {
        const auto rows =
            local().records(QStringLiteral("select * from ssulog_lc where id_no = :id"), {{"id", id}});
        return rows.empty() ? QSqlRecord() : rows.front();
    }
};

} // namespace

// Most tests run once for each engine. Each one builds a new Session with its own tag, because
// many of them drop or rename tables.
class TestSessionLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the other slots, so the scratch root is in place before the
    // first Session is built.
    void initTestCase() { test::useScratchRoot(); }

    void engines()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

    void localTableHasPlainTypes()
    {
        Session s(QStringLiteral("sqlite"), QStringLiteral("lctypes"));
        QVERIFY(s.local().tableExists(QStringLiteral("ssulog_lc")));
        // The table is already there at this point; asking for it again must succeed and leave it
        // usable.
        QVERIFY(SessionLog::ensureLocalTable());
        QStringList types;
        // Lists the declared column types in table order. One integer followed by eleven text
        // columns means that times are kept as text locally, and the other tests read them back
        // through Db::dateTime().
        for (const QSqlRecord &r :
             s.local().records(QStringLiteral("select type from pragma_table_info('ssulog_lc')")))
            types << r.value(0).toString().toLower();
        QCOMPARE(types.size(), 12);
        QCOMPARE(types.front(), QStringLiteral("integer"));
        QCOMPARE(types.count(QStringLiteral("text")), 11);
    }

    void openWritesTheRowAndItsLocalCopy_data() { engines(); }
    // Checks the new row and its local copy field by field, then how the next id is found.
    void openWritesTheRowAndItsLocalCopy()
    {
        QFETCH(QString, engine);
        Session s(engine, QStringLiteral("open"));
        DbError e;
        const int id =
            SessionLog::openSessionLog(QStringLiteral("sordesk"), QStringLiteral(" 配銷通路平台 1.0"), &e);
        QVERIFY2(!e, qPrintable(e.detail()));
        // The fixture starts without log rows, so the first id is 1.
        QCOMPARE(id, 1);
        for (const QSqlRecord &r : {s.centralRow(id), s.localRow(id)}) {
            QVERIFY(!r.isEmpty());
            QCOMPARE(Db::text(r.value("user_id")), QStringLiteral("u1"));
            QCOMPARE(Db::text(r.value("user_name")), QStringLiteral("王小明"));
            QCOMPARE(Db::text(r.value("bran_comp")), QStringLiteral("100001"));
            QCOMPARE(Db::text(r.value("prog_id")), QStringLiteral("sordesk"));
            // The test clock moves only when told to, so the start time can be compared exactly.
            QCOMPARE(Db::dateTime(r.value("start_time")), s.clock.serverNow());
            QCOMPARE(Db::text(r.value("check_in")), QStringLiteral("Y"));
            QCOMPARE(Db::text(r.value("check_out")), QString());
            // The leading blank of the remark is kept, not trimmed.
            QCOMPARE(Db::text(r.value("remark")), QStringLiteral(" 配銷通路平台 1.0"));
            QCOMPARE(Db::text(r.value("create_pc")), QStringLiteral("pc-one"));
        }
        // Opening the log also writes the loginf row; the test never calls writeLoginInfo()
        // itself.
        QCOMPARE(Db::text(s.local().scalar(QStringLiteral("select login_date from loginf"))),
                 QStringLiteral("1151214"));
        // Ids come from the "@" counter on log_db and skip numbers that already have a row.
        s.addRun(2, QStringLiteral("u9"), QStringLiteral("x"), 0, 0);
        // The counter stands at 1 after the first open. With 2 and 3 taken by these rows, the next
        // open has to move on to 4 and leave the counter there.
        s.addRun(3, QStringLiteral("u9"), QStringLiteral("x"), 0, 0);
        QCOMPARE(SessionLog::openSessionLog(QStringLiteral("sordesk"), QString()), 4);
        QCOMPARE(s.central().scalar(QStringLiteral("select curr_no from ssidno where id_type = '@'")).toInt(),
                 4);
    }

    void longValuesAreCutToTheColumns_data() { engines(); }
    // Values longer than their columns are shortened before the insert, since an engine that
    // enforces column lengths would refuse the row. The limits are 12 characters for the PC name,
    // 10 for the user name and the program, and 50 for the remark.
    void longValuesAreCutToTheColumns()
    {
        QFETCH(QString, engine);
        Session s(engine, QStringLiteral("cut"));
        SessionContext &ctx = SessionContext::current();
        ctx.pc_name = QStringLiteral("a-very-long-computer-name.example");
        ctx.user_name = QStringLiteral("a user name longer than ten");
        DbError e;
        const int id =
            SessionLog::openSessionLog(QStringLiteral("claimsdesk-x"), QString(70, QLatin1Char('r')), &e);
        QVERIFY2(id > 0, qPrintable(e.detail()));
        const QSqlRecord r = s.centralRow(id);
        QCOMPARE(Db::text(r.value("create_pc")), QStringLiteral("a-very-long-"));
        QCOMPARE(Db::text(r.value("user_name")), QStringLiteral("a user nam"));
        // "claimsdesk-x" has 12 characters and loses the last two.
        QCOMPARE(Db::text(r.value("prog_id")), QStringLiteral("claimsdesk"));
        QCOMPARE(Db::text(r.value("remark")).size(), 50);
        // The PC name in loginf is cut to the same 12 characters as create_pc.
        QCOMPARE(Db::text(s.local().scalar(QStringLiteral("select pc_name from loginf"))),
                 QStringLiteral("a-very-long-"));
    }

    void openReportsAFailedInsert_data() { engines(); }
    // Without the central table there is no id: the call returns 0, fills in the error and leaves
    // no local row that lacks a central one.
    void openReportsAFailedInsert()
    {
        QFETCH(QString, engine);
        Session s(engine, QStringLiteral("openfail"));
        LibraryFixture::exec(s.central(), QStringLiteral("drop table ssulog"));
        DbError e;
        QCOMPARE(SessionLog::openSessionLog(QStringLiteral("sordesk"), QString(), &e), 0);
        QVERIFY(e.isError());
        QCOMPARE(s.local().scalar(QStringLiteral("select count(*) from ssulog_lc")).toInt(), 0);
    }

    void closeMarksTheRun_data() { engines(); }
    void closeMarksTheRun()
    {
        QFETCH(QString, engine);
        Session s(engine, QStringLiteral("close"));
        const int id = SessionLog::openSessionLog(QStringLiteral("sordesk"), QString());
        QVERIFY(id > 0);
        s.clock.advanceSecs(500);
        // The end time is the PC's, which may differ from the server's.
        s.clock.setPcNow(s.clock.serverNow().addSecs(-7));
        QVERIFY(SessionLog::closeSessionLog(id));
        for (const QSqlRecord &r : {s.centralRow(id), s.localRow(id)}) {
            QCOMPARE(Db::text(r.value("check_out")), QStringLiteral("Y"));
            QCOMPARE(Db::dateTime(r.value("end_time")), s.clock.pcNow());
        }
        // An id without a row makes the call return false.
        QVERIFY2(!SessionLog::closeSessionLog(id + 100), "no row");
        // Dropped only after both rows have been checked. Closing then has to report the database
        // error as false and not throw, so that a program can still end.
        LibraryFixture::exec(s.central(), QStringLiteral("drop table ssulog"));
        QVERIFY2(!SessionLog::closeSessionLog(id), "closing never raises");
    }

    void loginInfoIsRebuiltDaily_data() { engines(); }
    // writeLoginInfo() keeps the single loginf row if it was written today for a real company, and
    // otherwise rebuilds it from the session context. Each step below spoils one of these
    // conditions and looks at whose user id is left.
    void loginInfoIsRebuiltDaily()
    {
        QFETCH(QString, engine);
        Session s(engine, QStringLiteral("loginf"));
        const Db local = s.local();
        QVERIFY(SessionLog::writeLoginInfo());
        // The column name goes into the statement text because a name cannot be bound as a value;
        // the callers below pass literals.
        auto read = [&](const char *column) {
            return Db::text(local.scalar(QStringLiteral("select %1 from loginf").arg(QLatin1String(column))));
        };
        QCOMPARE(read("login_date"), QStringLiteral("1151214"));
        QCOMPARE(read("login_user_id"), QStringLiteral("u1"));
        QCOMPARE(read("login_bran_comp"), QStringLiteral("100001"));
        QCOMPARE(read("pc_name"), QStringLiteral("pc-one"));
        // The address depends on the machine running the test, so only its length is checked.
        QVERIFY(read("pc_ip").size() <= 16);

        // Same day: the row stays as it is.
        LibraryFixture::exec(local, QStringLiteral("update loginf set login_user_id = 'kept'"));
        SessionContext::current().user_id = QStringLiteral("u2");
        QVERIFY(SessionLog::writeLoginInfo());
        QCOMPARE(read("login_user_id"), QStringLiteral("kept"));

        // Company "000000" does not count as a login: rebuilt the same day.
        LibraryFixture::exec(local, QStringLiteral("update loginf set login_bran_comp = '000000'"));
        QVERIFY(SessionLog::writeLoginInfo());
        QCOMPARE(read("login_user_id"), QStringLiteral("u2"));
        QCOMPARE(read("login_bran_comp"), QStringLiteral("100001"));

        // The first start of the next day rebuilds it.
        LibraryFixture::exec(local, QStringLiteral("update loginf set login_user_id = 'kept'"));
        s.clock.advanceSecs(24 * 3600);
        QVERIFY(SessionLog::writeLoginInfo());
        QCOMPARE(read("login_date"), QStringLiteral("1151215"));
        QCOMPARE(read("login_user_id"), QStringLiteral("u2"));
        // Rebuilding replaces the row; several days of logins never pile up.
        QCOMPARE(local.scalar(QStringLiteral("select count(*) from loginf")).toInt(), 1);
    }

    void stampsUseTheServerClock_data() { engines(); }
    // Both stamps take the server's time, so that runs from PCs with differing clocks can be
    // compared with each other.
    void stampsUseTheServerClock()
    {
        QFETCH(QString, engine);
        Session s(engine, QStringLiteral("stamps"));
        const int id = SessionLog::openSessionLog(QStringLiteral("sordesk"), QString());
        s.clock.advanceSecs(90);
        // Moves the PC clock an hour ahead, so a stamp taken from it could not match serverNow().
        s.clock.setPcNow(s.clock.pcNow().addSecs(3600));
        QVERIFY(SessionLog::stampActive(id));
        QCOMPARE(Db::dateTime(s.centralRow(id).value("active_time")), s.clock.serverNow());
        // The active stamp leaves click_time alone; only stampClick() sets it here.
        QVERIFY(Db::dateTime(s.centralRow(id).value("click_time")).isNull());
        s.clock.advanceSecs(30);
        QVERIFY(SessionLog::stampClick(id));
        QCOMPARE(Db::dateTime(s.centralRow(id).value("click_time")), s.clock.serverNow());
    }

    // Covers the two reasons to refuse a start. Unclosed runs of the same user and program count
    // against maxLogins if they started within the last hour. Below that limit, a run whose last
    // stamp is under ten minutes old still counts as alive and gives SameUserElsewhere.
    void startChecks_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("maxLogins");
        QTest::addColumn<int>("startedAgo"); // minutes; -1: no earlier run
        QTest::addColumn<int>("activeAgo");  // minutes; -1: never stamped
        QTest::addColumn<QString>("checkOut");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("refusal");
        for (const QString &engine : test::engines()) {
            using V = RunControl::StartVerdict;
            row(engine, "no earlier run") << 1 << -1 << -1 << ""
                                          << "u1" << int(V::None);
            // One run inside the hour already reaches the limit of 1, so its 30 minute old stamp
            // does not help.
            row(engine, "unclosed run started 59 minutes ago") << 1 << 59 << 30 << ""
                                                               << "u1" << int(V::TooManyRuns);
            // Too old to count against the limit, but stamped 5 minutes ago and therefore still
            // alive.
            row(engine, "unclosed run started 61 minutes ago, stamped 5 minutes ago")
                << 1 << 61 << 5 << ""
                << "u1" << int(V::SameUserElsewhere);
            // Outside the hour and without a stamp for 20 minutes: the run is taken as dead
            // although it was never closed.
            row(engine, "unclosed run started 61 minutes ago, stamped 20 minutes ago")
                << 1 << 61 << 20 << ""
                << "u1" << int(V::None);
            // A run without a stamp gets the present time as its stamp during the check and so
            // counts as alive for the next ten minutes.
            row(engine, "unclosed run never stamped") << 1 << 61 << -1 << ""
                                                      << "u1" << int(V::SameUserElsewhere);
            // A run marked as closed blocks nothing, however recent its start and its stamp are.
            row(engine, "closed run") << 1 << 5 << 1 << "Y"
                                      << "u1" << int(V::None);
            row(engine, "another user's run") << 1 << 5 << 1 << ""
                                              << "u2" << int(V::None);
            // One run stays below the limit of 2, and its stamp is 30 minutes old, so neither
            // reason applies.
            row(engine, "two runs allowed, one 59 minutes old and quiet") << 2 << 59 << 30 << ""
                                                                          << "u1" << int(V::None);
            // Still below the limit of 2, but a stamp 9 minutes old is inside the ten minutes.
            row(engine, "two runs allowed, one 59 minutes old and alive")
                << 2 << 59 << 9 << ""
                << "u1" << int(V::SameUserElsewhere);
        }
    }
    void startChecks()
    {
        QFETCH(QString, engine);
        QFETCH(int, maxLogins);
        QFETCH(int, startedAgo);
        QFETCH(int, activeAgo);
        QFETCH(QString, checkOut);
        QFETCH(QString, user);
        QFETCH(int, refusal);
        Session s(engine, QStringLiteral("start"));
        SessionContext::current().max_login_cnt = maxLogins;
        // An age of -1 leaves the table without an earlier run. An empty checkOut becomes a null
        // string, because addRun() writes null, the mark of an unclosed run, only for that.
        if (startedAgo >= 0)
            s.addRun(5, user, QStringLiteral("sordesk"), startedAgo, activeAgo,
                     checkOut.isEmpty() ? QString() : checkOut, QStringLiteral("pc-two"));
        const RunControl::StartVerdict v = RunControl::checkStart(QStringLiteral("sordesk"));
        // A failed query is reported apart from the refusal, so it is ruled out before the verdict
        // is compared.
        QVERIFY2(!v.error, qPrintable(v.error.detail()));
        QCOMPARE(int(v.refusal), refusal);
        // The other PC's name is filled in only when the same user's live run is the reason.
        QCOMPARE(v.otherPc, refusal == RunControl::StartVerdict::SameUserElsewhere ? QStringLiteral("pc-two")
                                                                                   : QString());
        // Confirms that the check wrote the server's time into an empty active_time. A start
        // refused for too many runs is left out of this expectation.
        if (startedAgo >= 0 && activeAgo < 0 && refusal != RunControl::StartVerdict::TooManyRuns)
            QCOMPARE(Db::dateTime(s.centralRow(5).value("active_time")), s.clock.serverNow());
        // Another program of the same user never counts.
        QVERIFY(RunControl::checkStart(QStringLiteral("billdesk")).allowed());
    }

    // The refusal says when the block ends (ten minutes after the newest stamp of the blocking runs)
    // and, when the blocking run was this PC's own and its program no longer runs here, that it died.
    void sameUserRefusalTellsWhenAndWhy_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("pcs");
        QTest::addColumn<QList<int>>("stampedAgo"); // minutes
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("untilInMinutes");
        QTest::addColumn<bool>("diedHere");
        for (const QString &engine : test::engines()) {
            // Stamped 4 minutes ago, so the block of ten minutes ends in 6.
            row(engine, "a run on another PC")
                << QStringList{"pc-two"} << QList<int>{4} << "pc-two" << 6 << false;
            row(engine, "this PC's run, its program gone")
                << QStringList{"pc-one"} << QList<int>{7} << "pc-one" << 3 << true;
            // PC names are compared without regard to case, but the message shows the name as the
            // log row has it.
            row(engine, "this PC's run written in capitals")
                << QStringList{"PC-ONE"} << QList<int>{7} << "PC-ONE" << 3 << true;
            // The newest stamp is 2 minutes old, so the block lasts 8 more minutes, although that
            // stamp belongs to this PC and the message names the other one. With a run elsewhere,
            // nothing is said about a program that died here.
            row(engine, "runs here and elsewhere: the other PC is named, the newest stamp counts")
                << QStringList{"pc-one", "pc-two"} << QList<int>{2, 8} << "pc-two" << 8 << false;
        }
    }
    void sameUserRefusalTellsWhenAndWhy()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, pcs);
        QFETCH(QList<int>, stampedAgo);
        QFETCH(QString, named);
        QFETCH(int, untilInMinutes);
        QFETCH(bool, diedHere);
        Session s(engine, QStringLiteral("refusal"));
        // The runs get the ids 5, 6 and so on, each started 30 minutes ago and not closed.
        for (int i = 0; i < pcs.size(); ++i)
            s.addRun(5 + i, QStringLiteral("u1"), QStringLiteral("sordesk"), 30, stampedAgo.at(i), QString(),
                     pcs.at(i));
        // Called directly because checkStart() also counts runs from the last hour, and these runs
        // could meet that limit first.
        const RunControl::StartVerdict v = RunControl::checkSameUser(QStringLiteral("sordesk"));
        QCOMPARE(int(v.refusal), int(RunControl::StartVerdict::SameUserElsewhere));
        QCOMPARE(v.otherPc, named);
        // The end of the block is told in server time, the same clock the stamps use.
        const QString until =
            s.clock.serverNow().addSecs(60 * untilInMinutes).toString(QStringLiteral("HH:mm:ss"));
        const QString warning =
            QStringLiteral("警告! 目前有相同使用者正在執行本系統!\r      其電腦名稱為 ") + named +
            QStringLiteral("\r      (相同使用者同時段僅能執行1個相同功能)\r"
                           "      (如果您是因為斷訊,則請10分鐘後再進入)\r      請先退出再執行!");
        // The time follows the fixed warning in every case; the line about the program that died
        // here comes last and only when it applies.
        QCOMPARE(RunControl::sameUserRefusal(v),
                 warning + QStringLiteral("\r      (請於 ") + until + QStringLiteral(" 後再進入)") +
                     (diedHere ? QStringLiteral("\r      (本電腦上次執行的程式已不正常結束)") : QString()));
    }

    void timerStampsAndTimeLimits_data() { engines(); }
    // Plays 300 seconds of timer ticks and records at which second each event happens.
    void timerStampsAndTimeLimits()
    {
        // stop_sec 150: the run time is compared every 30 s from the reference time and is reached at
        // 150 s (at least stop_sec, not more); active_time is stamped every 60 s.
        QFETCH(QString, engine);
        Session s(engine, QStringLiteral("timer"));
        SessionContext &ctx = SessionContext::current();
        // The log id must be in the context before the ticks begin, since they stamp the row that
        // it names.
        ctx.log_id = SessionLog::openSessionLog(QStringLiteral("sordesk"), QString());
        ctx.stop_sec = 150;
        RunControl control;
        control.prepare();
        control.startRun();
        // Starting the run counts as the first click, so idle time has a starting point even if
        // the user never picks anything.
        QCOMPARE(ctx.last_click_time, s.clock.pcNow());
        QList<int> checks, stamps, exceeded, idle;
        for (int t = 1; t <= 215; ++t) {
            s.clock.advanceSecs(1);
            // The user picks a menu entry at 100 s: idle time counts from there.
            if (t == 100)
                ctx.last_click_time = s.clock.pcNow();
            const RunControl::TickResult r = control.tick(true);
            QVERIFY(!r.failed);
            if (r.runTimeChecked)
                checks << t;
            if (r.stampedActive)
                stamps << t;
            if (r.runTimeExceeded)
                exceeded << t;
            if (r.idleNoticeShown)
                idle << t;
            if (t == 60)
                QCOMPARE(Db::dateTime(s.centralRow(ctx.log_id).value("active_time")), s.clock.serverNow());
        }
        QCOMPARE(checks, (QList<int>{30, 60, 90, 120, 150, 180, 210}));
        QCOMPARE(stamps, (QList<int>{60, 120, 180}));
        // The message is repeated at each check once the limit is reached, not shown just once: at
        // 150, 180 and 210 seconds, which makes the three texts below.
        QCOMPARE(exceeded, (QList<int>{150, 180, 210}));
        QCOMPARE(s.prompter.texts, QStringList(3, QStringLiteral("逾時:本功能已經逾時使用! 請先離開後再進入!")));
        // The loop ended at 215 seconds, so a click_time 5 seconds back was written at 210, the
        // latest check.
        QCOMPARE(Db::dateTime(s.centralRow(ctx.log_id).value("click_time")), s.clock.serverNow().addSecs(-5));
        // Idle since 100 s: the 150 s limit is reached at 250 s, but the notice also waits for more
        // than 59 s since the stamp at 240 s.
        QVERIFY(idle.isEmpty());
        // Goes on to 300 seconds. At 250 the user has been idle for 150 seconds, but the stamp at
        // 240 is then only 10 seconds old. At 299 it is 59 seconds old, which is not yet more than
        // 59, so the notice comes at 300.
        for (int t = 216; t <= 300; ++t) {
            s.clock.advanceSecs(1);
            if (control.tick(true).idleNoticeShown)
                idle << t;
        }
        QCOMPARE(idle, QList<int>{300});
        // The idle notice goes to the notices list, unlike the run time message, which goes
        // through the prompter.
        QCOMPARE(s.notices, QStringList{QStringLiteral("逾時:本功能已經逾時使用!\r\n即將自動關閉.")});
    }

    void timerStampFailureIsTriedAgain_data() { engines(); }
    void timerStampFailureIsTriedAgain()
    {
        // A stamp that fails shows the driver's message once and is tried again a minute later: the
        // liveness stamps must not end for good, or the same user could start a second copy.
        QFETCH(QString, engine);
        Session s(engine, QStringLiteral("stampagain"));
        SessionContext &ctx = SessionContext::current();
        ctx.log_id = SessionLog::openSessionLog(QStringLiteral("sordesk"), QString());
        // Ten hours are far beyond the 130 ticks, so no time limit can add a message of its own.
        ctx.stop_sec = 36000;
        RunControl control;
        control.prepare();
        control.startRun();
        const Db db = s.central();
        // Renaming makes the stamp fail while keeping the log row, so the same row can be stamped
        // after the table is back.
        QVERIFY(db.run(QStringLiteral("alter table ssulog rename to ssulog_gone")));
        QList<int> failed, stamps;
        for (int t = 1; t <= 130; ++t) {
            s.clock.advanceSecs(1);
            // The table returns between two stamp times. Nothing is tried at 90 itself; the next
            // attempt is due at 120.
            if (t == 90)
                QVERIFY(db.run(QStringLiteral("alter table ssulog_gone rename to ssulog")));
            const RunControl::TickResult r = control.tick(true);
            if (r.failed)
                failed << t;
            if (r.stampedActive)
                stamps << t;
        }
        QCOMPARE(failed, QList<int>{60});
        QCOMPARE(stamps, QList<int>{120});
        // The ticks between the failure and the next attempt stay silent, so the user sees one
        // message and not one per second.
        QCOMPARE(s.prompter.texts.size(), 1);
        QVERIFY2(s.prompter.texts.first().contains(QStringLiteral("ssulog")), qPrintable(s.prompter.texts.first()));
        // The loop ends at 130 seconds, so the stamp made at 120 is 10 seconds old.
        QCOMPARE(Db::dateTime(s.centralRow(ctx.log_id).value("active_time")), s.clock.serverNow().addSecs(-10));
    }

    void timerDoesNotStampWithoutALogRow_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("centralOpen");
        QTest::addColumn<int>("logId");
        for (const QString &engine : test::engines()) {
            // The log id 1 is that of the row opened in the test, so the closed connection is the
            // only reason not to stamp.
            row(engine, "central connection closed") << false << 1;
            // An id of 0 is what openSessionLog() returns when it could not write a row.
            row(engine, "no session log row") << true << 0;
        }
    }
    void timerDoesNotStampWithoutALogRow()
    {
        QFETCH(QString, engine);
        QFETCH(bool, centralOpen);
        QFETCH(int, logId);
        Session s(engine, QStringLiteral("nostamp"));
        // A real row is opened in both cases, so a stamp written in spite of the condition would
        // show up in it.
        const int id = SessionLog::openSessionLog(QStringLiteral("sordesk"), QString());
        SessionContext::current().log_id = logId;
        SessionContext::current().stop_sec = 3600;
        RunControl control;
        control.prepare();
        control.startRun();
        // 130 seconds cover the two moments, 60 and 120, at which a stamp would otherwise be due.
        for (int t = 1; t <= 130; ++t) {
            s.clock.advanceSecs(1);
            QVERIFY(!control.tick(centralOpen).stampedActive);
        }
        // Looks at the row itself as well, not just at what tick() reported.
        QVERIFY(Db::dateTime(s.centralRow(id).value("active_time")).isNull());
    }
};

// No widgets are used here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestSessionLog)
#include "tst_sessionlog.moc"
