// The start-up checks of the supplier platform in their order, each refusal with its message and
// nothing registered; the real-time-information switch; the one-second timer's rules on a manual
// clock; and the check-out at the end.

#include "SordeskFixture.h"

#include "foundation/sessionlog/RunControl.h"
#include "sordesk/SordeskRules.h"

#include <QApplication>

using namespace ravo;
using namespace ravo::sordesk;
using test::SordeskFixture;

namespace {

// An earlier run for the data tables: minutes since its start, minutes since its last stamp (-1: never
// stamped), its check-out flag and program.
struct Run
{
    // The defaults keep the tables short: {59, 20} is an open run of this program. They also make
    // the type default-constructible, which Qt needs to carry it in a test table.
    Run(int started = 0, int stamped = -1, const QString &out = QString(),
        const QString &prog = QStringLiteral("sordesk"))
        : startedMinutesAgo(started), stampedMinutesAgo(stamped), checkOut(out), program(prog)
    {}
    // Both counts go back from the fixture's server time, 09:30. {61, 5} is a run started at 08:29
    // and last stamped at 09:25.
    int startedMinutesAgo;
    int stampedMinutesAgo;
    // Empty means the run is still open, "Y" that it was closed properly.
    QString checkOut;
    QString program;
};

// For the tests whose only input is the engine. The two larger tables declare their own columns
// and loop over the engines themselves.
void engineRows()
{
    QTest::addColumn<QString>("engine");
    test::addEngineRows();
}

} // namespace

// Makes the list usable as a column type for addColumn and QFETCH. The macro has to stand outside
// every namespace.
Q_DECLARE_METATYPE(QList<Run>)

class TestSordeskStartup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_home;

    // Takes a start through its calls in the order they need: disconnect, library set-up,
    // prepareShow, startUp. A test that goes on to tick or check out passes its own rules object,
    // because that object carries the state of the run; otherwise a local one is enough.
    static SordeskRules::StartResult start(SordeskFixture &f, const QString &user = SordeskFixture::User,
                                           const QString &portal = SordeskFixture::PortalVersion,
                                           SordeskRules *rules = nullptr)
    {
        SordeskRules own;
        SordeskRules &r = rules ? *rules : own;
        // All fixtures and data rows share one process, so each start first drops what an earlier
        // one may have left connected.
        SordeskRules::disconnect();
        ImLib::instance().initialize();
        r.prepareShow();
        return r.startUp(user, portal);
    }

private Q_SLOTS:
    // The fixture writes the data source posdata in its constructor, so these paths must be set
    // before the first fixture exists.
    void initTestCase()
    {
        qputenv("ODBCINI", m_home.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

    void checksInOrder_data();
    void checksInOrder();
    void startFillsTheSession_data() { engineRows(); }
    void startFillsTheSession();
    void realTimeSwitch_data();
    void realTimeSwitch();
    // Tests without a _data slot run once and name SQLite themselves; the others run for every
    // engine.
    void databaseErrorEndsTheStart();
    void timerRules_data() { engineRows(); }
    void timerRules();
    void idleNotice();
    void timerNeedsTheSessionRow();
    void timerStampFailureIsTriedAgain_data() { engineRows(); }
    void timerStampFailureIsTriedAgain();
    void checkOutAtTheEnd_data() { engineRows(); }
    void checkOutAtTheEnd();
};

// Each row starts from the fixture's good state and spoils it through changes and runs. Rows that
// break two rules at once fix the order of the checks: only the message of the earlier check may
// appear.
void TestSordeskStartup::checksInOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("portal");
    // SQL statements, executed in this order after the fixture has filled its tables.
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QList<Run>>("runs");
    QTest::addColumn<QStringList>("texts"); // everything shown, in order
    QTest::addColumn<bool>("started");

    const QString user = SordeskFixture::User;
    const QString portal = SordeskFixture::PortalVersion;
    const QString dbFailed = QStringLiteral("連接資料庫(DBS0)失敗!");
    const QString portalOld = QStringLiteral("您的主畫面版本過舊! 請先更新主畫面,再進入本作業.");
    const QString noProject = QStringLiteral("對不起!專案代碼錯誤!(sordeskx)");
    const QString suspended = QStringLiteral("對不起!本系統暫停使用!");
    const QString forced = QStringLiteral("對不起! 版本過舊,無法執行! 請立即 【版本更新】!");
    const QString noUser = QStringLiteral("對不起!您無法使用本系統.");
    const QString newer = QStringLiteral("本系統有新版本! 建議您版本更新.");
    // The blank at the end belongs to the message, as the texts are compared exactly.
    const QString tooMany = QStringLiteral("錯誤：已超出可同時執行次數! 或上次不正常結束! ");
    // The warning, then the server time (09:30 now) when the newest stamp stops blocking.
    const QString elsewhere = QStringLiteral(
        "警告! 目前有相同使用者正在執行本系統!\r      其電腦名稱為 pc-other\r"
        "      (相同使用者同時段僅能執行1個相同功能)\r      (如果您是因為斷訊,則請10分鐘後再進入)\r"
        "      請先退出再執行!\r      (請於 %1 後再進入)");
    // Templates for one project row each: %1 takes a whole SET list, so a row can change several
    // columns with one statement.
    const QString own = QStringLiteral("update ssproj set %1 where proj_id = 'sordeskx'");
    const QString lobby = QStringLiteral("update ssproj set %1 where proj_id = 'lobbyx'");
    const QString noUserRow = QStringLiteral("delete from ssuser");

    for (const QString &engine : test::engines()) {
        // Fills in the engine column and puts the engine in the row's name, so names stay unique
        // and the rows below begin with the user. It returns the row by reference, so that the
        // rest can be streamed into it.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(engine), name) << engine;
        };
        row("all checks pass") << user << portal << QStringList{} << QList<Run>{} << QStringList{} << true;
        // The fixture's login handler gives no values while the session has no user id, so the
        // connection to DBS0 fails before any check can run.
        row("no user id: the login has no values")
            << QString() << portal << QStringList{} << QList<Run>{} << QStringList{dbFailed} << false;
        row("portal older than its current version") << user << QStringLiteral("v100.07.06") << QStringList{}
                                                     << QList<Run>{} << QStringList{portalOld} << false;
        // An empty version counts as older than any other, so leaving it out does not get round
        // the check.
        row("no portal version while the portal row has one")
            << user << QString() << QStringList{} << QList<Run>{} << QStringList{portalOld} << false;
        row("no portal version, portal row without one")
            << user << QString() << QStringList{lobby.arg(QStringLiteral("curr_ver = ''"))} << QList<Run>{}
            << QStringList{} << true;
        row("portal version compared trimmed") << user << QStringLiteral(" v100.07.07 ") << QStringList{}
                                               << QList<Run>{} << QStringList{} << true;
        // "v1" sorts below v100.07.07 and would be refused if the row existed. Passing shows that
        // a missing portal row skips the comparison.
        row("no portal row passes") << user << QStringLiteral("v1")
                                    << QStringList{QStringLiteral(
                                           "delete from ssproj where proj_id = 'lobbyx'")}
                                    << QList<Run>{} << QStringList{} << true;
        // Both the portal and the project are at fault here, and only the portal is reported.
        row("portal checked before the project")
            << user << QStringLiteral("v100.07.06")
            << QStringList{QStringLiteral("delete from ssproj where proj_id = 'sordeskx'")} << QList<Run>{}
            << QStringList{portalOld} << false;
        row("no project row") << user << portal
                              << QStringList{QStringLiteral("delete from ssproj where proj_id = 'sordeskx'")}
                              << QList<Run>{} << QStringList{noProject} << false;
        row("suspended") << user << portal << QStringList{own.arg(QStringLiteral("stop_run = 'Y'"))}
                         << QList<Run>{} << QStringList{suspended} << false;
        // The begin version is also above the program's v100.06.27, so the version message would
        // come if the window were checked first.
        row("suspension checked before the version window")
            << user << portal
            << QStringList{own.arg(QStringLiteral("stop_run = 'Y', begin_ver = 'v100.07.01'"))}
            << QList<Run>{} << QStringList{suspended} << false;
        // The program is v100.06.27, one step below the begin version v100.06.28.
        row("below the window, forced")
            << user << portal << QStringList{own.arg(QStringLiteral("begin_ver = 'v100.06.28'"))}
            << QList<Run>{} << QStringList{forced} << false;
        row("above the window, forced")
            << user << portal << QStringList{own.arg(QStringLiteral("end_ver = 'v100.06.26'"))}
            << QList<Run>{} << QStringList{forced} << false;
        // Unlike a limit that is left open, an empty end_ver is compared as it stands, and
        // v100.06.27 is greater than an empty text.
        row("an empty end of the window is below every version")
            << user << portal << QStringList{own.arg(QStringLiteral("end_ver = ''"))} << QList<Run>{}
            << QStringList{forced} << false;
        // curr_ver still equals the program's version, so the hint about a newer version comes
        // from lying outside the window alone.
        row("outside the window, not forced: starts and tells of a newer version")
            << user << portal
            << QStringList{own.arg(QStringLiteral("begin_ver = 'v100.06.28', force_update = 'N'"))}
            << QList<Run>{} << QStringList{newer} << true;
        // Both ends belong to the window: begin, end and program are all v100.06.27.
        row("window edges equal to the version are inside")
            << user << portal
            << QStringList{own.arg(QStringLiteral("begin_ver = 'v100.06.27', end_ver = 'v100.06.27'"))}
            << QList<Run>{} << QStringList{} << true;
        // Versions are compared as text, not as numbers: "1" comes before "v", so 1.0.0 is a lower
        // begin version and not a newer current one.
        row("byte order: 1.0.0 sorts below v100")
            << user << portal
            << QStringList{own.arg(QStringLiteral("curr_ver = '1.0.0', begin_ver = '1.0.0'"))} << QList<Run>{}
            << QStringList{} << true;
        // v100.07.01 is above v100.06.27, but the program is still within its window, so the start
        // succeeds and the message is only advice.
        row("a newer current version is told at the end")
            << user << portal << QStringList{own.arg(QStringLiteral("curr_ver = 'v100.07.01'"))}
            << QList<Run>{} << QStringList{newer} << true;
        row("the version window before the user")
            << user << portal << QStringList{own.arg(QStringLiteral("end_ver = 'v100.06.26'")), noUserRow}
            << QList<Run>{} << QStringList{forced} << false;
        row("unknown user") << user << portal << QStringList{noUserRow} << QList<Run>{} << QStringList{noUser}
                            << false;
        // A run started 5 minutes ago and stamped 1 minute ago would block the start by itself,
        // yet only the user message appears.
        row("unknown user before the concurrency rule")
            << user << portal << QStringList{noUserRow} << QList<Run>{{5, 1}} << QStringList{noUser} << false;
        // The last stamp is 20 minutes old and no longer triggers the same-user warning, so this
        // refusal comes from the count alone: one open run within the hour reaches the limit of
        // one.
        row("unclosed run 59 minutes old counts against one login")
            << user << portal << QStringList{} << QList<Run>{{59, 20}} << QStringList{tooMany} << false;
        // At 61 minutes the run has dropped out of the count, but its stamp still blocks: 09:25
        // plus 10 minutes gives 09:35.
        row("unclosed run 61 minutes old, stamped 5 minutes ago: the same-user warning")
            << user << portal << QStringList{} << QList<Run>{{61, 5}}
            << QStringList{elsewhere.arg("09:35:00")} << false;
        // With no stamp to go by, the start stamps the run at 09:30, so it blocks for the full ten
        // minutes, until 09:40.
        row("unclosed run never stamped is stamped now and blocks")
            << user << portal << QStringList{} << QList<Run>{{61, -1}}
            << QStringList{elsewhere.arg("09:40:00")} << false;
        // Stamped at 09:19, the run stopped blocking at 09:29, and at 61 minutes it is not counted
        // either.
        row("unclosed run stamped 11 minutes ago no longer blocks")
            << user << portal << QStringList{} << QList<Run>{{61, 11}} << QStringList{} << true;
        // The run is 30 minutes old and counts, but one is below the limit of two, and its stamp
        // is more than 10 minutes old.
        row("two logins allowed: one stale run is let through")
            << user << portal << QStringList{QStringLiteral("update ssuser set max_login_cnt = 2")}
            << QList<Run>{{30, 11}} << QStringList{} << true;
        // Both runs lie within the hour and reach the limit of two. Their stamps are 11 and 12
        // minutes old, so the warning plays no part.
        row("two logins allowed: two recent runs are not")
            << user << portal << QStringList{QStringLiteral("update ssuser set max_login_cnt = 2")}
            << QList<Run>{{30, 11}, {20, 12}} << QStringList{tooMany} << false;
        // The count of one would pass. A higher login limit does not switch off the warning about
        // a run stamped in the last ten minutes.
        row("two logins allowed: a live run still warns")
            << user << portal << QStringList{QStringLiteral("update ssuser set max_login_cnt = 2")}
            << QList<Run>{{30, 5}} << QStringList{elsewhere.arg("09:35:00")} << false;
        // The same times on an open run would block; the check-out flag is what takes it out of
        // both rules.
        row("checked-out runs do not count")
            << user << portal << QStringList{} << QList<Run>{{10, 1, QStringLiteral("Y")}} << QStringList{}
            << true;
        row("runs of another program do not count")
            << user << portal << QStringList{} << QList<Run>{{10, 1, QString(), QStringLiteral("billdesk")}}
            << QStringList{} << true;
    }
}

// Seeds the case, starts once and compares what was shown, what was returned and what was
// registered.
void TestSordeskStartup::checksInOrder()
{
    QFETCH(QString, engine);
    QFETCH(QString, user);
    QFETCH(QString, portal);
    QFETCH(QStringList, changes);
    QFETCH(QList<Run>, runs);
    QFETCH(QStringList, texts);
    QFETCH(bool, started);
    SordeskFixture f(engine, QStringLiteral("order"));
    for (const QString &sql : changes)
        f.exec(sql);
    // The increment comes first, so the runs get 901, 902 and so on, and two runs in one case
    // never share an id.
    int id = 900;
    for (const Run &r : runs)
        f.earlierRun(++id, r.startedMinutesAgo, r.stampedMinutesAgo, r.checkOut, r.program);

    const SordeskRules::StartResult result = start(f, user, portal);
    // The whole list is compared, so an extra, missing or misplaced message fails too, including
    // on rows that start.
    QCOMPARE(f.prompter.texts, texts);
    QCOMPARE(result.started, started);
    // The seeded runs carry the name pc-other, so counting by this PC's name finds only the run
    // that this start registered.
    QCOMPARE(f.runsOfThisPc(), started ? 1 : 0);
    QCOMPARE(SessionContext::current().log_id > 0, started);
    if (!started) {
        // A refused start shows exactly one text and returns the same one. value(0) would give an
        // empty string for an empty list instead of failing.
        QCOMPARE(result.refusal, texts.value(0));
        QVERIFY(result.caption.isEmpty());
    }
}

// The time limit and login count are first changed from the fixture's 3600 and 1 to 1800 and 3, so
// the session can match only by reading the database.
void TestSordeskStartup::startFillsTheSession()
{
    QFETCH(QString, engine);
    SordeskFixture f(engine, QStringLiteral("fill"));
    f.exec(QStringLiteral("update sstmct set stop_sec = 1800"));
    f.exec(QStringLiteral("update ssuser set max_login_cnt = 3"));
    SordeskRules rules;
    // The clock is manual and stands still during the start, so the times below can be compared
    // for equality.
    const QDateTime pcAtStart = f.clock.pcNow();
    const SordeskRules::StartResult result =
        start(f, SordeskFixture::User, SordeskFixture::PortalVersion, &rules);
    QVERIFY2(result.started, qPrintable(result.refusal));
    QVERIFY(!result.realTimeLayout);
    QVERIFY(f.prompter.texts.isEmpty());

    const SessionContext &ctx = SessionContext::current();
    QCOMPARE(ctx.user_id, SordeskFixture::User);
    QCOMPARE(ctx.user_name, SordeskFixture::UserName);
    QCOMPARE(ctx.user_level, QStringLiteral("B"));
    QCOMPARE(ctx.sa_yn, QStringLiteral("N"));
    QCOMPARE(ctx.mail_box_yn, QStringLiteral("Y"));
    QCOMPARE(ctx.max_login_cnt, 3);
    QCOMPARE(ctx.bran_comp, SordeskFixture::Company);
    QCOMPARE(ctx.bran_name, SordeskFixture::CompanyName);
    QCOMPARE(ctx.comp_type, QStringLiteral("02"));
    QCOMPARE(ctx.trade_type, QStringLiteral("01"));
    QCOMPARE(ctx.store_type, QStringLiteral("F"));
    QCOMPARE(ctx.pc_name, SordeskFixture::PcName);
    QCOMPARE(ctx.net_selector, QStringLiteral("2"));
    QCOMPARE(ctx.system_title, QStringLiteral(" 配銷通路平台 "));
    QCOMPARE(ctx.log_db, Connections::DBS0);
    QCOMPARE(ctx.stop_sec, 1800);
    // The session keeps the PC's time, which the fixture sets 7 seconds behind: 09:29:53 while the
    // server has 09:30:00. The start_time in the run's row, checked further down, is the server's.
    QCOMPARE(ctx.start_time_local, pcAtStart);
    QCOMPARE(ctx.last_click_time, f.clock.pcNow());
    QCOMPARE(rules.runReference(), f.clock.pcNow());

    // The company connection took the central alias over (the fixture gave it one that leads nowhere).
    QCOMPARE(Connections::instance().alias(Connections::DBS), QStringLiteral("posdata"));
    QVERIFY(Connections::instance().isOpen(Connections::DBS));

    // Ten blanks, then the title with its own blanks around it.
    QCOMPARE(result.caption,
             QStringLiteral("[200010] 大同食品股份有限公司           配銷通路平台   (操作人員: "
                            "u0200010 姓名:王小明) (DBS:posdata)"));

    // Read over the fixture's own connection, so the row must really be in the database and not
    // just visible to the program's connection.
    const auto rows = f.setup().records(QStringLiteral("select * from ssulog where id_no = :id"),
                                        {{QStringLiteral("id"), ctx.log_id}});
    QCOMPARE(rows.size(), size_t(1));
    const QSqlRecord &row = rows.front();
    QCOMPARE(Db::text(row.value(QStringLiteral("user_id"))), SordeskFixture::User);
    QCOMPARE(Db::text(row.value(QStringLiteral("user_name"))), SordeskFixture::UserName);
    QCOMPARE(Db::text(row.value(QStringLiteral("bran_comp"))), SordeskFixture::Company);
    QCOMPARE(Db::text(row.value(QStringLiteral("prog_id"))), QStringLiteral("sordesk"));
    // The title ends with a blank of its own and another one precedes the version, which makes two
    // blanks between them.
    QCOMPARE(Db::text(row.value(QStringLiteral("remark"))), QStringLiteral(" 配銷通路平台  v100.06.27"));
    QCOMPARE(Db::text(row.value(QStringLiteral("create_pc"))), SordeskFixture::PcName);
    QCOMPARE(Db::text(row.value(QStringLiteral("check_in"))), QStringLiteral("Y"));
    QCOMPARE(Db::text(row.value(QStringLiteral("check_out"))), QString());
    QCOMPARE(Db::dateTime(row.value(QStringLiteral("start_time"))), f.clock.serverNow());

    // A value of 1 (or less) in the user row keeps the library's one login.
    SordeskFixture g(engine, QStringLiteral("fill1"));
    // The second fixture has its own database and has reset the session and taken over the clock,
    // prompter and aliases, so the first one is not used from here on.
    g.exec(QStringLiteral("update ssuser set max_login_cnt = 0"));
    QVERIFY(start(g).started);
    QCOMPARE(SessionContext::current().max_login_cnt, 1);
}

// Both of the last two rows have an empty line; writeFile is what separates an empty file from no
// file.
void TestSordeskStartup::realTimeSwitch_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("writeFile");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("realTime");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(engine), name) << engine;
        };
        row("\"1\": real-time information") << true << QStringLiteral("1") << true;
        row("\"0\": the full menu") << true << QStringLiteral("0") << false;
        row("empty file: the full menu") << true << QString() << false;
        row("no file: the full menu") << false << QString() << false;
    }
}

void TestSordeskStartup::realTimeSwitch()
{
    QFETCH(QString, engine);
    QFETCH(bool, writeFile);
    QFETCH(QString, line);
    QFETCH(bool, realTime);
    SordeskFixture f(engine, QStringLiteral("chk"));
    // The file has to be there before the start, which takes the menu layout from it. The
    // fixture's destructor removes it, so a "1" cannot carry over into the row without a file.
    if (writeFile)
        SordeskFixture::writeSwitchFile(line);
    const SordeskRules::StartResult result = start(f);
    QVERIFY2(result.started, qPrintable(result.refusal));
    QCOMPARE(result.realTimeLayout, realTime);
    const QString title = realTime ? QStringLiteral(" 通路即時資訊 ") : QStringLiteral(" 配銷通路平台 ");
    QCOMPARE(SessionContext::current().system_title, title);
    // The title brings a blank on either side, so the caption has eleven blanks before its text
    // and three after it.
    QVERIFY(result.caption.contains(QString(10, QLatin1Char(' ')) + title + QStringLiteral("  (操作人員: ")));
    QCOMPARE(Db::text(f.value(QStringLiteral("select remark from ssulog where id_no = :id"),
                              {{QStringLiteral("id"), SessionContext::current().log_id}})),
             title + QStringLiteral(" v100.06.27"));
}

void TestSordeskStartup::databaseErrorEndsTheStart()
{
    // A central database without the user table: the driver's message, and no menu without checks.
    SordeskFixture f(QStringLiteral("sqlite"), QStringLiteral("dberr"));
    // The table goes after the fixture has filled it, so the connection and the project checks
    // still work and the failure comes at the user check.
    f.exec(QStringLiteral("drop table ssuser"));
    const SordeskRules::StartResult result = start(f);
    QVERIFY(!result.started);
    QCOMPARE(f.prompter.texts.size(), 1);
    // The wording depends on the driver, so only the table's name is looked for.
    QVERIFY2(f.prompter.texts.first().contains(QStringLiteral("ssuser")),
             qPrintable(f.prompter.texts.first()));
    QCOMPARE(result.refusal, f.prompter.texts.first());
    QCOMPARE(SessionContext::current().log_id, 0);
}

void TestSordeskStartup::timerRules()
{
    // With stop_sec 90, second by second: the run time is compared every 30 s and reached at 90 s; the
    // liveness stamp goes every 60 s; the idle notice needs 90 s without a menu choice and more than
    // 59 s since the last stamp, so it waits for 120 s.
    QFETCH(QString, engine);
    SordeskFixture f(engine, QStringLiteral("timer"));
    // Changed before the start, because the session takes its copy of the limit while starting.
    f.exec(QStringLiteral("update sstmct set stop_sec = 90"));
    SordeskRules rules;
    QVERIFY(start(f, SordeskFixture::User, SordeskFixture::PortalVersion, &rules).started);
    const int logId = SessionContext::current().log_id;

    QList<int> checks, exceeded, stamps, idle;
    QDateTime clickStamp, activeStamp;
    // One tick for each second, as the real timer would give, with the start at second 0. The
    // lists record the seconds at which each event came.
    for (int second = 1; second <= 150; ++second) {
        f.clock.advanceSecs(1);
        const SordeskRules::TickResult r = rules.tick(true);
        QVERIFY(!r.failed);
        if (r.runTimeChecked)
            checks << second;
        if (r.runTimeExceeded) {
            // Once reached, the limit is reported again at each 30-second check, as nothing in the
            // tick ends the run.
            exceeded << second;
            if (second == 90)
                clickStamp = f.clock.serverNow();
        }
        if (r.stampedActive) {
            stamps << second;
            activeStamp = f.clock.serverNow();
        }
        if (r.idleNoticeShown)
            idle << second;
    }
    QCOMPARE(checks, (QList<int>{30, 60, 90, 120, 150}));
    QCOMPARE(exceeded, (QList<int>{90, 120, 150}));
    QCOMPARE(stamps, (QList<int>{60, 120}));
    // At 90 s the user has been idle long enough, but the stamp from 60 s is only 30 s old. At 120
    // s it is 60 s old and the notice comes, in the same tick as the second stamp. At 150 s that
    // stamp is again only 30 s old.
    QCOMPARE(idle, QList<int>{120});
    // One message for each of the three seconds in the exceeded list. The idle notice goes through
    // the timed notice handler and is collected separately.
    QCOMPARE(f.prompter.texts, QStringList(3, QStringLiteral("逾時:本功能已經逾時使用! 請先離開後再進入!")));
    QCOMPARE(f.notices, QStringList{QStringLiteral("逾時:本功能已經逾時使用!\r\n即將自動關閉.")});
    // The stamps are server times; the last run-time event at 150 s stamped click_time again.
    QCOMPARE(Db::dateTime(f.value(QStringLiteral("select active_time from ssulog where id_no = :id"),
                                  {{QStringLiteral("id"), logId}})),
             activeStamp);
    QCOMPARE(Db::dateTime(f.value(QStringLiteral("select click_time from ssulog where id_no = :id"),
                                  {{QStringLiteral("id"), logId}})),
             f.clock.serverNow());
    QVERIFY(clickStamp.isValid());
}

void TestSordeskStartup::idleNotice()
{
    SordeskFixture f(QStringLiteral("sqlite"), QStringLiteral("idle"));
    f.exec(QStringLiteral("update sstmct set stop_sec = 100"));
    SordeskRules rules;
    QVERIFY(start(f, SordeskFixture::User, SordeskFixture::PortalVersion, &rules).started);

    // A menu choice at 100 s makes the user active again: no notice at 120 s.
    f.clock.advanceSecs(60);
    QVERIFY(rules.tick(true).stampedActive);
    f.clock.advanceSecs(40);
    rules.noteMenuChoice();
    // The menu choice is noted in PC time, like the session's other local times.
    QCOMPARE(SessionContext::current().last_click_time, f.clock.pcNow());
    // Now 120 s after the start: 60 s since the stamp, so a new one is due, but just 20 s since
    // the menu choice against a limit of 100 s.
    f.clock.advanceSecs(20);
    SordeskRules::TickResult r = rules.tick(true);
    QVERIFY(r.stampedActive);
    QVERIFY(!r.idleNoticeShown);

    // 100 s after the choice, more than 59 s after the stamp: the notice. "繼續" clears the status
    // label; either answer keeps the program running and the notice comes back a minute later.
    f.noticeAnswer = 0;
    // Now at 200 s: 100 s after the choice at 100 s and 80 s after the stamp at 120 s, so both
    // conditions hold. The handler answers 0, which is reported as idleContinued.
    f.clock.advanceSecs(80);
    r = rules.tick(true);
    QVERIFY(r.idleNoticeShown);
    QVERIFY(r.idleContinued);
    QVERIFY(r.stampedActive);
    f.noticeAnswer = 1;
    // At 259 s the stamp from 200 s is exactly 59 s old, which is not yet more than 59. One second
    // later the notice is due again.
    f.clock.advanceSecs(59);
    QVERIFY(!rules.tick(true).idleNoticeShown);
    f.clock.advanceSecs(1);
    r = rules.tick(true);
    QVERIFY(r.idleNoticeShown);
    QVERIFY(!r.idleContinued);
    QCOMPARE(f.notices.size(), 2);
}

void TestSordeskStartup::timerNeedsTheSessionRow()
{
    SordeskFixture f(QStringLiteral("sqlite"), QStringLiteral("norow"));
    SordeskRules rules;
    // Only the preparation is done here, without startUp, so there is no session row the timer
    // could work on.
    rules.prepareShow();
    // Before the start-up: no run check, no stamp, no idle notice (there is no activity to measure).
    f.clock.advanceSecs(7200);
    // 7200 s is twice the fixture's limit of 3600 s, so elapsed time cannot be the reason why
    // nothing happens.
    SordeskRules::TickResult r = rules.tick(true);
    QVERIFY(!r.runTimeChecked && !r.stampedActive && !r.idleNoticeShown);

    QVERIFY(start(f, SordeskFixture::User, SordeskFixture::PortalVersion, &rules).started);
    const int logId = SessionContext::current().log_id;
    f.clock.advanceSecs(7200);
    // Without the central connection nothing is checked or stamped; the idle notice still shows.
    r = rules.tick(false);
    QVERIFY(!r.runTimeChecked);
    QVERIFY(!r.stampedActive);
    QVERIFY(r.idleNoticeShown);
    QVERIFY(f.prompter.texts.isEmpty());
    // The start leaves active_time empty, so a null here proves that no stamp was written.
    QVERIFY(f.value(QStringLiteral("select active_time from ssulog where id_no = :id"),
                    {{QStringLiteral("id"), logId}})
                .isNull());
}

void TestSordeskStartup::timerStampFailureIsTriedAgain()
{
    QFETCH(QString, engine);
    SordeskFixture f(engine, QStringLiteral("stampfail"));
    SordeskRules rules;
    QVERIFY(start(f, SordeskFixture::User, SordeskFixture::PortalVersion, &rules).started);
    // Renaming makes the stamp fail on every engine while keeping the run's row, so that the same
    // row can be stamped after the table is renamed back.
    f.exec(QStringLiteral("alter table ssulog rename to ssulog_gone"));
    f.clock.advanceSecs(60);
    SordeskRules::TickResult r = rules.tick(true);
    QVERIFY(r.failed);
    QVERIFY(!r.stampedActive);
    QCOMPARE(f.prompter.texts.size(), 1);
    QVERIFY2(f.prompter.texts.first().contains(QStringLiteral("ssulog")),
             qPrintable(f.prompter.texts.first()));
    // Not every second while the server is away, but on the stamp's next turn.
    f.clock.advanceSecs(1);
    // One second later the table is still gone, so a tick without a failure means that no stamp
    // was attempted. A failed try uses up its turn like a successful one.
    QVERIFY(!rules.tick(true).failed);
    f.exec(QStringLiteral("alter table ssulog_gone rename to ssulog"));
    // 1 + 59 s after the failure the next stamp is due, and it finds the table again.
    f.clock.advanceSecs(59);
    r = rules.tick(true);
    QVERIFY(!r.failed);
    QVERIFY(r.stampedActive);
    // Still only the message from the first failure: neither the tick in between nor the
    // successful one adds another.
    QCOMPARE(f.prompter.texts.size(), 1);
}

void TestSordeskStartup::checkOutAtTheEnd()
{
    QFETCH(QString, engine);
    SordeskFixture f(engine, QStringLiteral("out"));
    SordeskRules rules;
    QVERIFY(start(f, SordeskFixture::User, SordeskFixture::PortalVersion, &rules).started);
    const int logId = SessionContext::current().log_id;
    // Moves the end of the run well away from its start, so end_time cannot match by being a copy
    // of the start.
    f.clock.advanceSecs(300);
    QVERIFY(rules.checkOut(true));
    const auto row =
        f.setup().records(QStringLiteral("select check_out, end_time from ssulog where id_no = :id"),
                          {{QStringLiteral("id"), logId}});
    QCOMPARE(Db::text(row.front().value(0)), QStringLiteral("Y"));
    // end_time is the PC's time.
    QCOMPARE(Db::dateTime(row.front().value(1)), f.clock.pcNow());
    // The run is already closed, so a second check-out reports that it did nothing.
    QVERIFY(!rules.checkOut(true));

    // Without the central connection there is nothing to check out: the row stays open.
    SordeskFixture g(engine, QStringLiteral("out2"));
    SordeskRules other;
    QVERIFY(start(g, SordeskFixture::User, SordeskFixture::PortalVersion, &other).started);
    const int otherId = SessionContext::current().log_id;
    // False tells the caller that no check-out took place. A later start then meets this run as an
    // unclosed one, subject to the count and stamp rules tested above.
    QVERIFY(!other.checkOut(false));
    QCOMPARE(Db::text(g.value(QStringLiteral("select check_out from ssulog where id_no = :id"),
                              {{QStringLiteral("id"), otherId}})),
             QString());
}

QTEST_MAIN(TestSordeskStartup)
#include "tst_sordeskstartup.moc"
