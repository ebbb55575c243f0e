/*
 * Checks the shared routines of ImLib: dates, permissions, refresh marks, numbering, record locks,
 * time settings and code checks. A case's data function fills a table, and QtTest runs the case
 * once for each row; rows that name an engine repeat the case on that database. The database cases
 * build a LibraryFixture with fresh databases, a manual clock and a scripted prompter, then
 * compare what ImLib returns, the texts the prompter collected and the rows left in the tables.
 * ImLib and SessionContext are singletons, so a case that changes the session without a fixture
 * has to reset it itself.
 */
#include "foundation/library/ImLib.h"
#include "platform/Settings.h"
#include "tests/library/LibraryFixture.h"

#include <QTest>

using namespace ravo;
using test::LibraryFixture;

namespace {

// A clock whose sleeps come back after half the time asked for, as an interrupted sleep would.
class ShortSleepClock : public ManualClock
{
public:
    // Moves the clock by half the request but by at least 1 ms: 1 / 2 is 0 in integer arithmetic,
    // and a loop that asks for the last millisecond would then never finish.
    void sleepMs(int ms) override
    {
        ++sleeps;
        advanceMs(qMax(1, ms / 2));
    }
    int sleeps = 0;
};

// Compared as whole strings, so the trailing blank in the first text counts.
const QString kLength = QStringLiteral("錯誤!日期必須為7 碼 ( 例: 0910515 ) ");
const QString kYear = QStringLiteral("錯誤!年度不在允許範圍內");
const QString kDate = QStringLiteral("日期錯誤");

// A data row for one engine, named after the engine and the case.
QTestData &row(const QString &engine, const char *name)
{
    // The engine is streamed first, so a table that uses this helper must declare its engine
    // column first; the caller streams the remaining columns in their order. QTest copies the row
    // name, so the temporary string may go away.
    return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(name))) << engine;
}

} // namespace

class TestImLib : public QObject
{
    Q_OBJECT
private:
    // The same object serves all cases, so what one leaves behind, such as the refusal answer, is
    // still there in the next.
    ImLib &lib = ImLib::instance();

    // Builds the expected lock text piece by piece. Each arg call fills the lowest placeholders
    // still open: the three strings take %1 to %3, the id %4, the program and remark %5 and %6,
    // the age %7.
    static QString lockTextFor(const QString &table, const QString &key, const QString &user, int idNo,
                               const QString &prog, const QString &remark, int age)
    {
        return QStringLiteral("TABLE :  %1   KEY值 :  %2\r\n被USER :  %3登入ID :  %4\r\n程式 :  %5   <  %6  "
                              "> \r\n已鎖定 %7 秒")
            .arg(table, key, user)
            .arg(idNo)
            .arg(prog, remark)
            .arg(age);
    }

    // Writes a lock row directly, past ImLib, so a case can choose the owner and the age. The
    // fixed values prog2 and editing reappear in the text that lockTextFor is asked to build.
    static void addLock(const Db &db, const QString &table, const QString &key, int idNo, const QDateTime &at,
                        const QString &user = QStringLiteral("u2"))
    {
        LibraryFixture::exec(
            db,
            QStringLiteral("insert into sslock (table_id, key_value, lock_user_id, prog_id, lock_pc, "
                           "remark, id_no, lock_time) values (:t, :k, :u, 'prog2', 'pc-two', "
                           "'editing', :id, :at)"),
            {{"t", table}, {"k", key}, {"u", user}, {"id", idNo}, {"at", at}});
    }

    // Gives the login id that holds a lock, or -1 when there is no row. In these cases 11 is the
    // fixture's own login and 77 a foreign one.
    static int lockOwner(const Db &db, const QString &table, const QString &key)
    {
        const QVariant v =
            db.scalar(QStringLiteral("select id_no from sslock where table_id = :t and key_value = :k"),
                      {{"t", table}, {"k", key}});
        return v.isValid() ? v.toInt() : -1;
    }

private Q_SLOTS:
    // QtTest calls this once before the first case, so the scratch root is set before a fixture
    // creates its databases.
    void initTestCase() { test::useScratchRoot(); }

    // --- Plain routines ------------------------------------------------------------------------

    void normalizeRocDate_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("six digits of year 98 get a leading zero") << "980515"
                                                                  << "0980515";
        QTest::newRow("seven digits unchanged") << "0980515"
                                                << "0980515";
        // Only a leading 9 marks a six-digit date for padding. This value comes back still six
        // digits long, so a caller cannot count on seven.
        QTest::newRow("six digits not starting with 9 unchanged") << "880515"
                                                                  << "880515";
        QTest::newRow("five digits unchanged") << "98051"
                                               << "98051";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalizeRocDate()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ImLib::normalizeRocDate(in), out);
    }

    void nextYearMonth_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("December rolls into the next year") << "11312"
                                                           << "11401";
        QTest::newRow("mid-year") << "11305"
                                  << "11306";
        // The year part is 099, so 99 + 1 fills all three digits as 100 and the month restarts at
        // 01.
        QTest::newRow("year 99 to 100 keeps three digits") << "09912"
                                                           << "10001";
        // Input that is not numeric gives an empty string, which the caller has to test for.
        QTest::newRow("not a period") << "1a305"
                                      << "";
    }
    void nextYearMonth()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ImLib::nextYearMonth(in), out);
    }

    void toRocDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("roc");
        // The ROC year is the Gregorian year minus 1911, padded to three digits: 1991 gives 080
        // and 2081 gives 170.
        QTest::newRow("first day of the window") << QDate(1991, 1, 1) << "0800101";
        QTest::newRow("last day of the window") << QDate(2081, 12, 31) << "1701231";
        QTest::newRow("leap day") << QDate(2024, 2, 29) << "1130229";
    }
    void toRocDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, roc);
        QCOMPARE(ImLib::toRocDate(date), roc);
        // One second before midnight must still belong to the same day.
        QCOMPARE(ImLib::toRocDate(QDateTime(date, QTime(23, 59, 59))), roc);
        QCOMPARE(ImLib::fromRocDate(roc), date);
    }

    void waitSecondsWaitsTheWholeTime_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::newRow("three seconds") << 3 << qint64(3000);
        QTest::newRow("zero returns at once") << 0 << qint64(0);
        QTest::newRow("negative returns at once") << -2 << qint64(0);
    }
    void waitSecondsWaitsTheWholeTime()
    {
        QFETCH(int, n);
        QFETCH(qint64, elapsedMs);
        ShortSleepClock clock;
        Clock::setCurrent(&clock);
        const QDateTime start = clock.pcNow();
        ImLib::waitSeconds(n);
        // The global clock pointer is cleared before the checks, because a failing QVERIFY returns
        // at once and would leave it pointing at a destroyed local.
        Clock::setCurrent(nullptr);
        // Sleeps that come back early are repeated until the time has really passed.
        QVERIFY(start.msecsTo(clock.pcNow()) >= elapsedMs);
        // The wait may overshoot by less than a second, which also proves that zero and negative
        // requests do not wait a full second.
        QVERIFY(start.msecsTo(clock.pcNow()) < elapsedMs + 1000);
        // The first sleep comes back early, so a wait that lasts its whole time needs at least a
        // second one.
        if (n > 0)
            QVERIFY(clock.sleeps > 1);
    }

    // --- Date checks ---------------------------------------------------------------------------

    void dateChecks_data()
    {
        // One table serves five routines: op selects the routine, arg is its second argument where
        // the row needs one, and result is written as text because the routines return a boolean,
        // a number or a string.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("d");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");

        // check_roc_date: years 1991-2081
        QTest::newRow("check: 1 Jan of year 80") << "check"
                                                 << "0800101"
                                                 << ""
                                                 << "true"
                                                 << "";
        QTest::newRow("check: 31 Dec of year 170") << "check"
                                                   << "1701231"
                                                   << ""
                                                   << "true"
                                                   << "";
        // Year 79 is 1990, so this is the day before the window opens; the next row is 1 January
        // 2082, the day after it closes.
        QTest::newRow("check: 31 Dec of year 79") << "check"
                                                  << "0791231"
                                                  << ""
                                                  << "false" << kYear;
        QTest::newRow("check: 1 Jan of year 171") << "check"
                                                  << "1710101"
                                                  << ""
                                                  << "false" << kYear;
        QTest::newRow("check: 31 Dec of year 171") << "check"
                                                   << "1711231"
                                                   << ""
                                                   << "false" << kYear;
        // Only one text is expected, so a wrong length ends the check before the year and the date
        // are looked at.
        QTest::newRow("check: six characters") << "check"
                                               << "115021"
                                               << ""
                                               << "false" << kLength;
        QTest::newRow("check: eight characters") << "check"
                                                 << "11502011"
                                                 << ""
                                                 << "false" << kLength;
        QTest::newRow("check: 30 February") << "check"
                                            << "1150230"
                                            << ""
                                            << "false" << kDate;
        QTest::newRow("check: month 13") << "check"
                                         << "1151301"
                                         << ""
                                         << "false" << kDate;
        QTest::newRow("check: leap day 2024") << "check"
                                              << "1130229"
                                              << ""
                                              << "true"
                                              << "";
        // Year 114 is 2025, which has no 29 February, while 113 in the row above is 2024, a leap
        // year.
        QTest::newRow("check: no leap day 2025") << "check"
                                                 << "1140229"
                                                 << ""
                                                 << "false" << kDate;
        QTest::newRow("check: letters") << "check"
                                        << "11a0101"
                                        << ""
                                        << "false" << kDate;
        // A letter in the year part is reported as a wrong date and not as a year out of range.
        QTest::newRow("check: letters in the year") << "check"
                                                    << "1x50101"
                                                    << ""
                                                    << "false" << kDate;

        // add_days_roc: years 1991-2061
        QTest::newRow("add: across the year end") << "add"
                                                  << "1501231"
                                                  << "1"
                                                  << "1510101"
                                                  << "";
        QTest::newRow("add: backwards over February") << "add"
                                                      << "1150301"
                                                      << "-1"
                                                      << "1150228"
                                                      << "";
        // Only the date passed in has to lie within the years. Year 150 is accepted as input, and
        // the year-end row above even steps from it into year 151, which the next row refuses as a
        // starting date.
        QTest::newRow("add: year 150 (2061) accepted") << "add"
                                                       << "1501231"
                                                       << "0"
                                                       << "1501231"
                                                       << "";
        QTest::newRow("add: year 151 (2062) refused") << "add"
                                                      << "1510101"
                                                      << "1"
                                                      << "" << kYear;
        // April has 30 days. A refused date gives an empty string in place of a result.
        QTest::newRow("add: bad day") << "add"
                                      << "1150431"
                                      << "1"
                                      << "" << kDate;

        // days_between_roc: years 1991-2081, absolute
        QTest::newRow("days: one month") << "days"
                                         << "1150101"
                                         << "1150201"
                                         << "31"
                                         << "";
        QTest::newRow("days: reversed is the same") << "days"
                                                    << "1150201"
                                                    << "1150101"
                                                    << "31"
                                                    << "";
        // Both ends lie in 2081, which has 365 days, so the first and the last day are 364 apart.
        QTest::newRow("days: year 170 allowed") << "days"
                                                << "1700101"
                                                << "1701231"
                                                << "364"
                                                << "";
        // A refused date gives 0, which is also the distance of a day from itself; only the text
        // tells the two apart.
        QTest::newRow("days: year 171 refused") << "days"
                                                << "1700101"
                                                << "1710101"
                                                << "0" << kYear;
        QTest::newRow("days: short text") << "days"
                                          << "115011"
                                          << "1150201"
                                          << "0" << kLength;

        // check_date_window(d, 1, -30) with today = 14 Dec 2026 (ROC 1151214) on the PC
        const QString window = QStringLiteral("輸入的日期 必須 介於 1151213 ~ 1160113 之間 ");
        // The arguments 1 and -30 mean one day back and thirty ahead, both ends included. From 14
        // December that is 13 December to 13 January: 17 days to the end of the month and 13 more.
        QTest::newRow("window: yesterday") << "window"
                                           << "1151213"
                                           << ""
                                           << "true"
                                           << "";
        QTest::newRow("window: today") << "window"
                                       << "1151214"
                                       << ""
                                       << "true"
                                       << "";
        QTest::newRow("window: 30 days ahead") << "window"
                                               << "1160113"
                                               << ""
                                               << "true"
                                               << "";
        QTest::newRow("window: two days ago") << "window"
                                              << "1151212"
                                              << ""
                                              << "false" << window;
        QTest::newRow("window: 31 days ahead") << "window"
                                               << "1160114"
                                               << ""
                                               << "false" << window;
        // The year is checked before the window, so this date gets the year text and not the range
        // text.
        QTest::newRow("window: year 152") << "window"
                                          << "1520101"
                                          << ""
                                          << "false" << kYear;

        // check_period_date: no length test, years 1991-2061
        QTest::newRow("period: valid") << "period"
                                       << "1151201"
                                       << "1"
                                       << "true"
                                       << "";
        // In mode 1 the two failures differ only by the exclamation mark: it is there for a year
        // out of range and missing for a wrong month.
        QTest::newRow("period: year out, mode 1") << "period"
                                                  << "1521201"
                                                  << "1"
                                                  << "false"
                                                  << "帳期錯誤!";
        QTest::newRow("period: year out, mode 2") << "period"
                                                  << "1521201"
                                                  << "2"
                                                  << "false" << kYear;
        QTest::newRow("period: month 13, mode 1") << "period"
                                                  << "1151301"
                                                  << "1"
                                                  << "false"
                                                  << "帳期錯誤";
        QTest::newRow("period: month 13, mode 2") << "period"
                                                  << "1151301"
                                                  << "2"
                                                  << "false"
                                                  << "年度月份錯誤";
        QTest::newRow("period: period without day") << "period"
                                                    << "11512"
                                                    << "1"
                                                    << "false"
                                                    << "帳期錯誤";
    }
    void dateChecks()
    {
        QFETCH(QString, op);
        QFETCH(QString, d);
        QFETCH(QString, arg);
        QFETCH(QString, result);
        QFETCH(QString, message);
        ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 50)));
        // The server is already on the next day: the window follows the PC's calendar.
        clock.setServerNow(QDateTime(QDate(2026, 12, 15), QTime(0, 5)));
        ScriptedPrompter prompter;
        Clock::setCurrent(&clock);
        Prompter::setCurrent(&prompter);
        // Each result is turned into the text form the table uses, so one comparison serves the
        // five routines. An op that matches none of the first four runs the period check.
        QString got;
        if (op == QLatin1String("check"))
            got = lib.checkRocDate(d) ? "true" : "false";
        else if (op == QLatin1String("add"))
            got = lib.addDaysRoc(d, arg.toInt());
        else if (op == QLatin1String("days"))
            got = QString::number(lib.daysBetweenRoc(d, arg));
        else if (op == QLatin1String("window"))
            got = lib.checkDateWindow(d, 1, -30) ? "true" : "false";
        else
            got = lib.checkPeriodDate(d, arg) ? "true" : "false";
        // Both globals are cleared before the comparisons, since a failed one returns from the
        // function while the clock and the prompter are locals.
        Clock::setCurrent(nullptr);
        Prompter::setCurrent(nullptr);
        QCOMPARE(got, result);
        QCOMPARE(prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // --- Permission and company ----------------------------------------------------------------

    void checkPermission_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("message");
        for (const QString &engine : test::engines()) {
            row(engine, "flag y is upper-cased") << "ordp"
                                                 << "insert" << true << "";
            // ordp has no row in ssprog, and such a program is open when the user has no row
            // either. The refusal therefore comes from the user's own flag, which goes first.
            row(engine, "flag N refuses") << "ordp"
                                          << "update" << false << "";
            row(engine, "empty flag refuses") << "ordp"
                                              << "delete" << false << "";
            // The print flag Y belongs to u2 while the session user is u1. It must be ignored, and
            // ordq then falls back to its control mark, which refuses.
            row(engine, "other user's row does not count") << "ordq"
                                                           << "print" << false << "";
            row(engine, "no row, controlled program") << "ordq"
                                                      << "query" << false << "";
            row(engine, "no row, uncontrolled program") << "ordr"
                                                        << "query" << true << "";
            // With neither a user row nor a program row the action is allowed, so the control
            // applies only to programs marked in ssprog.
            row(engine, "no row, unknown program") << "nosuch"
                                                   << "post" << true << "";
            row(engine, "unknown action") << "ordp"
                                          << "modify" << false << "(modify)功能識別字錯誤,請洽詢中心人員!";
            // The action selects a flag column, so it has to be one of the known words. Text that
            // would read as SQL gets the same refusal as a plain unknown word.
            row(engine, "action is not a column name")
                << "ordp"
                << "insert_yn from ssuprg --" << false
                << "(insert_yn from ssuprg --)功能識別字錯誤,請洽詢中心人員!";
        }
    }
    void checkPermission()
    {
        QFETCH(QString, engine);
        QFETCH(QString, program);
        QFETCH(QString, action);
        QFETCH(bool, allowed);
        QFETCH(QString, message);
        LibraryFixture f(engine, QStringLiteral("perm"));
        const Db db = f.company();
        LibraryFixture::exec(
            db, QStringLiteral("insert into ssuprg (user_id, program_id, insert_yn, update_yn, delete_yn) "
                               "values ('u1', 'ordp', 'y', 'N', '')"));
        LibraryFixture::exec(db, QStringLiteral("insert into ssuprg (user_id, program_id, print_yn) "
                                                "values ('u2', 'ordq', 'Y')"));
        LibraryFixture::exec(db,
                             QStringLiteral("insert into ssprog (program_id, ctrl_amd) values ('ordq', 'y'), "
                                            "('ordr', 'N')"));
        QCOMPARE(lib.checkPermission(program, action), allowed);
        QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void sameCompanyGroup_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        for (const QString &engine : test::engines()) {
            row(engine, "same code") << "100001"
                                     << "100001" << true;
            row(engine, "siblings under one parent") << "100001"
                                                     << "100002" << true;
            row(engine, "parent and child") << "100000"
                                            << "100001" << true;
            row(engine, "child and parent") << "100001"
                                            << "100000" << true;
            // Two empty parents must not count as a common one, although both codes begin with
            // 1000.
            row(engine, "both without parent") << "100003"
                                               << "100004" << false;
            // 100001 and 200001 have the same parent 100000 in the table, yet differ in the first
            // four characters, and that alone decides.
            row(engine, "first four characters differ") << "100001"
                                                        << "200001" << false;
            // Neither code has a row. The equal first four characters are not enough by
            // themselves.
            row(engine, "unknown codes") << "100005"
                                         << "100006" << false;
        }
    }
    void sameCompanyGroup()
    {
        QFETCH(QString, engine);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        LibraryFixture f(engine, QStringLiteral("group"));
        LibraryFixture::exec(
            f.central(), QStringLiteral("insert into imbran (bran_comp, parent_comp) values ('100000', ''), "
                                        "('100001', '100000'), ('100002', '100000'), ('100003', ''), "
                                        "('100004', ''), ('200001', '100000')"));
        QCOMPARE(lib.sameCompanyGroup(a, b), same);
    }

    // --- Refresh marks -------------------------------------------------------------------------

    void checkSsupda_data() { engines(); }
    void checkSsupda()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("ssupda"));
        // The call that answers yes also writes the mark, so the next call on the same day answers
        // no. The mark carries the ROC date and is kept for each company and table.
        QVERIFY(lib.checkSsupda(QStringLiteral("imitem")));
        QCOMPARE(Db::text(f.company().scalar(
                     QStringLiteral("select replace_date from ssupda where bran_comp = '100001' "
                                    "and table_name = 'imitem'"))),
                 QStringLiteral("1151214"));
        QVERIFY2(!lib.checkSsupda(QStringLiteral("imitem")), "already refreshed today");
        QVERIFY2(lib.checkSsupda(QStringLiteral("imbran")), "each table has its own mark");

        // The forced refresh overrides today's mark; it is cleared again so the later checks see
        // the mark alone.
        SessionContext::current().force_refresh = QStringLiteral("Y");
        QVERIFY(lib.checkSsupda(QStringLiteral("imitem")));
        SessionContext::current().force_refresh.clear();

        // Exactly one day on, the mark holds yesterday's date; the first call renews it and the
        // second is refused.
        f.clock.advanceSecs(24 * 3600);
        QVERIFY2(lib.checkSsupda(QStringLiteral("imitem")), "a new day refreshes again");
        QVERIFY(!lib.checkSsupda(QStringLiteral("imitem")));

        LibraryFixture::exec(f.company(), QStringLiteral("update ssupda set replace_ok = 'N'"));
        QVERIFY2(lib.checkSsupda(QStringLiteral("imitem")), "an unfinished refresh is repeated");
        // One row for imitem and one for imbran: a repeated refresh renews its row and does not
        // add another.
        QCOMPARE(f.company().scalar(QStringLiteral("select count(*) from ssupda")).toInt(), 2);
    }

    // --- Numbering -----------------------------------------------------------------------------

    void engines()
    {
        QTest::addColumn<QString>("engine");
        test::addEngineRows();
    }

    void nextIdCountsFromOne_data() { engines(); }
    void nextIdCountsFromOne()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("nextid"));
        // Each type has its own counter, created on first use. Type @ therefore starts at 1
        // between two calls for type 9, which goes on to 3.
        QCOMPARE(lib.nextId(QStringLiteral("9")), 1);
        QCOMPARE(lib.nextId(QStringLiteral("9")), 2);
        QCOMPARE(lib.nextId(QStringLiteral("@")), 1);
        QCOMPARE(lib.nextId(QStringLiteral("9")), 3);
        QCOMPARE(
            Db::text(f.company().scalar(QStringLiteral("select type_desc from ssidno where id_type = '9'"))),
            QStringLiteral("銷貨單"));
        // A type without a known description still counts; the description simply stays empty.
        QCOMPARE(lib.nextId(QStringLiteral("Q")), 1);
        QCOMPARE(
            Db::text(f.company().scalar(QStringLiteral("select type_desc from ssidno where id_type = 'Q'"))),
            QString());
        // Real numbers begin at 1, so 0 is the failure value, here for an empty type.
        QCOMPARE(lib.nextId(QString()), 0);
        QCOMPARE(f.prompter.texts, QStringList{QStringLiteral("ID類別不可空白")});
    }

    void nextIdStopsAtTheLimit_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("message");
        for (const QString &engine : test::engines()) {
            row(engine, "+ after 29999") << "+" << 29999 << "+:ID流水號不足";
            row(engine, "* after 7999") << "*" << 7999 << "*:ID流水號不足";
            // The text names the type's description here, where the + and * rows show the type
            // itself. It does not come from the table, since the case stores x as the description.
            row(engine, "[ names its description") << "[" << 99999999 << "我要買-單據流水號:ID流水號不足";
            row(engine, "] names its description") << "]" << 99999999 << "我要賣-單據流水號:ID流水號不足";
            row(engine, "others after 1999999999") << "9" << 1999999999 << "9:ID流水號不足";
        }
    }
    void nextIdStopsAtTheLimit()
    {
        QFETCH(QString, engine);
        QFETCH(QString, type);
        QFETCH(int, limit);
        QFETCH(QString, message);
        LibraryFixture f(engine, QStringLiteral("idlimit"));
        // Starting one below the limit, the first call returns the limit itself and the second
        // fails with 0.
        LibraryFixture::exec(
            f.central(),
            QStringLiteral("insert into ssidno (id_type, type_desc, curr_no) values (:t, 'x', :n)"),
            {{"t", type}, {"n", limit - 1}});
        QCOMPARE(lib.nextId(type), limit);
        QVERIFY(f.prompter.texts.isEmpty());
        QCOMPARE(lib.nextId(type), 0);
        QCOMPARE(f.prompter.texts, QStringList{message});
        // The failed call must leave the counter at the limit, so that a later call fails again
        // and does not run past it.
        QCOMPARE(f.central()
                     .scalar(QStringLiteral("select curr_no from ssidno where id_type = :t"), {{"t", type}})
                     .toInt(),
                 limit);
    }

    void nextIdUsesTheRightConnection_data() { engines(); }
    void nextIdUsesTheRightConnection()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("idconn"), true);
        QCOMPARE(lib.nextId(QStringLiteral("+")), 1);
        QCOMPARE(lib.nextId(QStringLiteral("N")), 1);
        QCOMPARE(lib.nextId(QStringLiteral("9")), 1);
        // Types + and N are counted on the central database and type 9 on the company database,
        // which is why the fixture opens two separate ones.
        QCOMPARE(f.central().scalar(QStringLiteral("select count(*) from ssidno")).toInt(), 2);
        QCOMPARE(f.company().scalar(QStringLiteral("select id_type from ssidno")).toString(),
                 QStringLiteral("9"));
        // The shells point log_db at the central database before the session log opens.
        SessionContext::current().log_db = Connections::DBS0;
        // The number is 1 again because the central database has no counter for type 9 yet; the
        // company's counter does not carry over.
        QCOMPARE(lib.nextId(QStringLiteral("9")), 1);
        QCOMPARE(f.central().scalar(QStringLiteral("select count(*) from ssidno")).toInt(), 3);
    }

    void nextSlipNo_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("ctrl");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<int>("stored"); // -1: no row yet
        // Lists the answers of successive calls. The case makes one call for each, so a row can
        // walk a counter over its limit.
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("message");
        for (const QString &engine : test::engines()) {
            row(engine, "new counter starts at 1")
                << "9"
                << "100001" << -1 << QStringList{"100001000001", "100001000002"} << "";
            // The lead takes 6 of 12 characters and leaves 6 digits, so the first number 10000 is
            // written 010000.
            row(engine, "F with a 6-character lead starts at 10000")
                << "F"
                << "100001" << -1 << QStringList{"100001010000", "100001010001"} << "";
            // An 8-character lead leaves 4 digits, and 8 + 4 again makes 12 characters.
            row(engine, "F with an 8-character lead has 4 digits")
                << "F"
                << "V1234567" << -1 << QStringList{"V12345670001"} << "";
            // From 9899 the calls give 9900 and 9901, then fail. A failure is a string of zeros as
            // long as the number part: four here, six in the next row.
            row(engine, "F with an 8-character lead ends at 9901")
                << "F"
                << "V1234567" << 9899 << QStringList{"V12345679900", "V12345679901", "0000"}
                << "精細商品條碼標籤 流水號不足";
            row(engine, "6-digit numbers end at 999900")
                << "9"
                << "100001" << 999898 << QStringList{"100001999899", "100001999900", "000000"}
                << "單據流水號不足";
            // Seven characters keep the 6 digits, so this slip number is 13 long, and the count
            // starts at 1, not at 10000.
            row(engine, "F with a 7-character lead has 6 digits")
                << "F"
                << "1100001" << -1 << QStringList{"1100001000001"} << "";
            row(engine, "empty control code")
                << ""
                << "100001" << -1 << QStringList{"000000"} << "單據類別不可空白";
            row(engine, "empty lead") << "9"
                                      << "" << -1 << QStringList{"000000"} << "前置碼不可空白";
        }
    }
    void nextSlipNo()
    {
        QFETCH(QString, engine);
        QFETCH(QString, ctrl);
        QFETCH(QString, lead);
        QFETCH(int, stored);
        QFETCH(QStringList, results);
        QFETCH(QString, message);
        LibraryFixture f(engine, QStringLiteral("slipno"));
        // Without a stored value the table stays empty and the routine has to create the counter
        // itself.
        if (stored >= 0)
            LibraryFixture::exec(
                f.company(),
                QStringLiteral("insert into sactrl (ctrl_code, lead_code, ctrl_name, curr_no) "
                               "values (:c, :l, '', :n)"),
                {{"c", ctrl}, {"l", lead}, {"n", stored}});
        QStringList got;
        for (int i = 0; i < results.size(); ++i)
            got << lib.nextSlipNo(ctrl, lead);
        QCOMPARE(got, results);
        QCOMPARE(f.prompter.texts, message.isEmpty() ? QStringList() : QStringList{message});
    }

    void nextSlipNoStoresTheControlName_data() { engines(); }
    void nextSlipNoStoresTheControlName()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("slipname"), true);
        // Reads the stored name by control code alone, which is enough because the case uses a
        // single lead code.
        auto name = [](const Db &db, const char *code) {
            return Db::text(db.scalar(QStringLiteral("select ctrl_name from sactrl where ctrl_code = :c"),
                                      {{"c", code}}));
        };
        // The plain variant works on the company database and stores the name it knows for O.
        QCOMPARE(lib.nextSlipNo(QStringLiteral("O"), QStringLiteral("100001")),
                 QStringLiteral("100001000001"));
        QCOMPARE(name(f.company(), "O"), QStringLiteral("客戶訂單"));
        // The P variant runs on DBS0 when the network selector is "2" and leaves "O" unnamed.
        QCOMPARE(lib.nextSlipNoP(QStringLiteral("O"), QStringLiteral("100001")),
                 QStringLiteral("100001000001"));
        QCOMPARE(name(f.central(), "O"), QString());
        QCOMPARE(lib.nextSlipNoP(QStringLiteral("P"), QStringLiteral("100001")),
                 QStringLiteral("100001000001"));
        QCOMPARE(name(f.central(), "P"), QStringLiteral("訂購單"));
        // With selector 3 the P variant moves to the company database. There O already stands at 1
        // from the first call, so it returns 2.
        SessionContext::current().net_selector = QStringLiteral("3");
        QCOMPARE(lib.nextSlipNoP(QStringLiteral("O"), QStringLiteral("100001")),
                 QStringLiteral("100001000002"));
        // The name written by the first call is gone: the P variant stores its own empty name for
        // O over it.
        QCOMPARE(name(f.company(), "O"), QString());
    }

    // Numbering keeps one prepared statement per server session for each counter table; a session
    // that has lost it (a new session, a pooler's other session) prepares it again, and behind a
    // transaction pooler nothing stays prepared by name. Either way the numbers run on unbroken.
    void numberingPreparesOncePerSession_data()
    {
        // There is no engine column because the case reads pg_prepared_statements, which belongs
        // to PostgreSQL.
        QTest::addColumn<bool>("pooler");
        QTest::newRow("direct") << false;
        QTest::newRow("transaction pooler") << true;
    }
    void numberingPreparesOncePerSession()
    {
        QFETCH(bool, pooler);
        RAVO_REQUIRE(test::postgresAvailable(), "PostgreSQL (RAVO_TEST_PG_URL)");
        // Set before the fixture is built, so its connections open with the setting in place.
        Settings::instance().set(QStringLiteral("database/transaction_pooler"),
                                 pooler ? QStringLiteral("true") : QStringLiteral("false"));
        // Turns the setting off when the case ends, also when a comparison fails and returns
        // early. Being declared before the fixture, it runs after the fixture has closed its
        // connections.
        struct Restore
        {
            ~Restore() { Settings::instance().set(QStringLiteral("database/transaction_pooler"), QStringLiteral("false")); }
        } restore;
        LibraryFixture f(QStringLiteral("postgresql"), QStringLiteral("onetrip"));
        // Asks on the company connection itself, because PostgreSQL lists only the prepared
        // statements of the session that asks. The pattern matches statements that begin with an
        // update of the given table.
        auto prepared = [&f](const char *table) {
            return f.company()
                .scalar(QStringLiteral("select count(*) from pg_prepared_statements where statement like :s"),
                        {{"s", QStringLiteral("update %1 %").arg(QLatin1String(table))}})
                .toInt();
        };
        QStringList got;
        for (int i = 0; i < 3; ++i)
            got << lib.nextSlipNo(QStringLiteral("9"), QStringLiteral("100001"));
        QCOMPARE(got, (QStringList{"100001000001", "100001000002", "100001000003"}));
        QCOMPARE(lib.nextId(QStringLiteral("9")), 1);
        QCOMPARE(lib.nextId(QStringLiteral("9")), 2);
        // Three slip numbers left one statement and not three; with the pooler setting on there
        // must be none at all.
        QCOMPARE(prepared("sactrl"), pooler ? 0 : 1);
        QCOMPARE(prepared("ssidno"), pooler ? 0 : 1);

        // Drops the session's prepared statements while the connection stays open, so the next
        // number has to be drawn without them.
        LibraryFixture::exec(f.company(), QStringLiteral("deallocate all"));
        QCOMPARE(lib.nextSlipNo(QStringLiteral("9"), QStringLiteral("100001")), QStringLiteral("100001000004"));
        QCOMPARE(lib.nextId(QStringLiteral("9")), 3);
        QCOMPARE(prepared("sactrl"), pooler ? 0 : 1);
        QVERIFY2(f.prompter.texts.isEmpty(), qPrintable(f.prompter.texts.join(QLatin1Char('|'))));
    }

    // --- Record locks --------------------------------------------------------------------------

    void lockRecordByAge_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("key"); // key of the existing foreign lock
        QTest::addColumn<int>("age");     // seconds
        QTest::addColumn<int>("answer");  // the notice's answer
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("box");
        for (const QString &engine : test::engines()) {
            // A foreign lock refuses silently while it is young, as at 10 and 30 seconds, then
            // with the timed notice, as at 100 and 359. At 400 it has passed the expiry of 360
            // seconds and is replaced.
            row(engine, "10 s old: silent refusal") << "K1" << 10 << 1 << false << 0 << false << false;
            row(engine, "30 s old: still silent") << "K1" << 30 << 1 << false << 0 << false << false;
            // The notice's answer becomes the refusal answer: 0 lets the caller try again and 1
            // tells it to give up.
            row(engine, "100 s old: notice, continue") << "K1" << 100 << 0 << false << 0 << true << false;
            row(engine, "100 s old: notice, give up") << "K1" << 100 << 1 << false << 1 << true << false;
            row(engine, "359 s old: still held") << "K1" << 359 << 0 << false << 0 << true << false;
            row(engine, "400 s old: replaced") << "K1" << 400 << 1 << true << 0 << false << false;
            row(engine, "whole table 10 s old: silent refusal")
                << "*" << 10 << 0 << false << 0 << false << false;
            // A lock on the whole table shows a plain box, so the queued notice answer 0 is not
            // used and the refusal is 1.
            row(engine, "whole table 100 s old: plain box, give up")
                << "*" << 100 << 0 << false << 1 << false << true;
            // Such a lock does not expire: at two days it is far past 360 seconds and still
            // refuses.
            row(engine, "whole table two days old: plain box")
                << "*" << 2 * 86400 << 0 << false << 1 << false << true;
        }
    }
    void lockRecordByAge()
    {
        QFETCH(QString, engine);
        QFETCH(QString, key);
        QFETCH(int, age);
        QFETCH(int, answer);
        QFETCH(bool, locked);
        QFETCH(int, refusal);
        QFETCH(bool, notice);
        QFETCH(bool, box);
        LibraryFixture f(engine, QStringLiteral("lockage"));
        // The age is counted back from the server's time, the same clock that lock_time is written
        // with.
        addLock(f.company(), QStringLiteral("imitem"), key, 77, f.clock.serverNow().addSecs(-age));
        f.noticeAnswers << answer;
        // Planted as a value that no row expects, so the 0 or 1 read back must have been written
        // by the call below.
        lib.setLockRefusalAnswer(5);
        QCOMPARE(lib.lockRecord(QStringLiteral("imitem"), QStringLiteral("K1"), QStringLiteral("mine"),
                                QStringLiteral("prog1"), QStringLiteral("u1")),
                 locked);
        QCOMPARE(lib.lockRefusalAnswer(), refusal);
        // The text shows the age without whole days: 2 × 86400 seconds leaves 0, so the two-day
        // row expects 0 seconds.
        const QString text = lockTextFor(QStringLiteral("imitem"), key, QStringLiteral("u2"), 77,
                                         QStringLiteral("prog2"), QStringLiteral("editing"), age % 86400);
        QCOMPARE(f.notices, notice ? QStringList{text} : QStringList());
        QCOMPARE(f.prompter.texts, box ? QStringList{text} : QStringList());
        // After success the row belongs to login 11 and after a refusal still to 77. With a
        // whole-table lock there is no K1 row at all, hence -1.
        const int owner = locked ? 11 : key == QLatin1String("K1") ? 77 : -1;
        QCOMPARE(lockOwner(f.company(), QStringLiteral("imitem"), QStringLiteral("K1")), owner);
        if (locked) {
            const auto rows = f.company().records(QStringLiteral("select * from sslock"));
            // An expired lock is taken over and leaves no second row beside it.
            QCOMPARE(rows.size(), size_t(1));
            QCOMPARE(Db::text(rows[0].value("lock_user_id")), QStringLiteral("u1"));
            QCOMPARE(Db::text(rows[0].value("prog_id")), QStringLiteral("prog1"));
            QCOMPARE(Db::text(rows[0].value("remark")), QStringLiteral("mine"));
            QCOMPARE(Db::text(rows[0].value("lock_pc")), QStringLiteral("pc-one"));
            QCOMPARE(Db::dateTime(rows[0].value("lock_time")), f.clock.serverNow());
        }
    }

    void lockRecordOwnAndCentral_data() { engines(); }
    void lockRecordOwnAndCentral()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("lockown"), true);
        const QString table = QStringLiteral("imitem");
        QVERIFY(lib.lockRecord(table, QStringLiteral("K1"), QString(), QStringLiteral("p"),
                               QStringLiteral("u1")));
        // After 100 seconds a foreign lock would bring up the notice, so the empty notice list
        // proves that the owner was recognised.
        f.clock.advanceSecs(100);
        QVERIFY2(
            lib.lockRecord(table, QStringLiteral("K1"), QString(), QStringLiteral("p"), QStringLiteral("u1")),
            "our own lock is ours again");
        QVERIFY(f.notices.isEmpty());

        // The central variant does not recognise its owner: its own unexpired lock refuses too.
        QVERIFY(lib.lockRecordCentral(table, QStringLiteral("K1"), QString(), QStringLiteral("p"),
                                      QStringLiteral("u1")));
        QCOMPARE(lockOwner(f.central(), table, QStringLiteral("K1")), 11);
        QVERIFY(!lib.lockRecordCentral(table, QStringLiteral("K1"), QString(), QStringLiteral("p"),
                                       QStringLiteral("u1")));
        // The lock is brand new, so this is the silent kind of refusal, with answer 0.
        QCOMPARE(lib.lockRefusalAnswer(), 0);

        // epuslpm locks live on the central database.
        QVERIFY(lib.lockRecord(QStringLiteral("epuslpm"), QStringLiteral("P001"), QString(),
                               QStringLiteral("p"), QStringLiteral("u1")));
        QCOMPARE(lockOwner(f.central(), QStringLiteral("epuslpm"), QStringLiteral("P001")), 11);
        // The table name alone decides the database, for unlockRecord below as well, so callers
        // need not choose the central variant.
        QCOMPARE(lockOwner(f.company(), QStringLiteral("epuslpm"), QStringLiteral("P001")), -1);
        QVERIFY(lib.unlockRecord(QStringLiteral("epuslpm"), QStringLiteral("P001")));
        QCOMPARE(lockOwner(f.central(), QStringLiteral("epuslpm"), QStringLiteral("P001")), -1);

        // A whole-table lock of our own is ours again too; for every other key of the table it refuses.
        QVERIFY(lib.lockRecord(QStringLiteral("imbran"), QStringLiteral("*"), QString(), QStringLiteral("p"),
                               QStringLiteral("u1")));
        QVERIFY(lib.lockRecord(QStringLiteral("imbran"), QStringLiteral("*"), QString(), QStringLiteral("p"),
                               QStringLiteral("u1")));
        // The owner of a whole-table lock is not recognised when another key is asked for, so a
        // session can shut itself out.
        QVERIFY(!lib.lockRecord(QStringLiteral("imbran"), QStringLiteral("B1"), QString(), QStringLiteral("p"),
                                QStringLiteral("u1")));
    }

    void lockKeysMatchExactly_data() { engines(); }
    void lockKeysMatchExactly()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("lockeq"));
        const QString table = QStringLiteral("imitem");
        const QDateTime now = f.clock.serverNow();
        // As patterns, _ stands for one character and % for any run of them, so A_1 would match
        // AB1 and % would match X.
        addLock(f.company(), table, QStringLiteral("A_1"), 77, now);
        addLock(f.company(), table, QStringLiteral("%"), 77, now);
        // With pattern matching "A_1" and "%" would cover these keys.
        QVERIFY(lib.lockRecord(table, QStringLiteral("AB1"), QString(), QStringLiteral("p"),
                               QStringLiteral("u1")));
        QVERIFY(
            lib.lockRecord(table, QStringLiteral("X"), QString(), QStringLiteral("p"), QStringLiteral("u1")));
        QVERIFY(!lib.lockRecord(table, QStringLiteral("A_1"), QString(), QStringLiteral("p"),
                                QStringLiteral("u1")));
        // Releasing must compare exactly too, or it could reach the foreign rows.
        QVERIFY(lib.unlockRecord(table, QStringLiteral("AB1")));
        QCOMPARE(lockOwner(f.company(), table, QStringLiteral("A_1")), 77);
        QCOMPARE(lockOwner(f.company(), table, QStringLiteral("%")), 77);
    }

    void lockValuesAreCutToTheColumns_data() { engines(); }
    void lockValuesAreCutToTheColumns()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("lockcut"));
        // The values are longer than what is stored: 80, 70 and 45 characters against 64, 50 and
        // 40. SQLite does not enforce declared lengths, so there the sizes prove that the library
        // itself cuts.
        SessionContext::current().pc_name = QString(80, QLatin1Char('p'));
        const QString longKey = QString(45, QLatin1Char('k'));
        QVERIFY(lib.lockRecord(QStringLiteral("imitem"), longKey, QString(70, QLatin1Char('r')),
                               QStringLiteral("a-long-program-id"), QStringLiteral("a-long-user")));
        const auto rows = f.company().records(QStringLiteral("select * from sslock"));
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(Db::text(rows[0].value("lock_pc")).size(), 64);
        QCOMPARE(Db::text(rows[0].value("remark")).size(), 50);
        QCOMPARE(Db::text(rows[0].value("key_value")).size(), 40);
        // The same long key finds the same row again.
        QVERIFY(lib.lockRecord(QStringLiteral("imitem"), longKey, QString(), QStringLiteral("p"),
                               QStringLiteral("u1")));
        // The 45-character key must be cut in the same way here, or it would not match the stored
        // 40 and the row would stay.
        QVERIFY(lib.unlockRecord(QStringLiteral("imitem"), longKey));
        QCOMPARE(f.company().scalar(QStringLiteral("select count(*) from sslock")).toInt(), 0);
    }

    void lockOnABrokenDatabaseGivesUp_data() { engines(); }
    void lockOnABrokenDatabaseGivesUp()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("lockbroken"));
        LibraryFixture::exec(f.company(), QStringLiteral("drop table sslock"));
        QVERIFY(!lib.lockRecord(QStringLiteral("imitem"), QStringLiteral("K1"), QString(),
                                QStringLiteral("p"), QStringLiteral("u1")));
        // A caller's retry loop must end instead of spinning on a table that cannot be read.
        QCOMPARE(lib.lockRefusalAnswer(), 1);
        // One failed attempt gives the user one text, not a series of them.
        QCOMPARE(f.prompter.texts.size(), 1);
    }

    void lockWithoutServerTimeGivesUp_data() { engines(); }
    void lockWithoutServerTimeGivesUp()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("locknotime"));
        // An invalid time stands for a server that cannot tell the time. Without it no age can be
        // worked out, so the lock is refused and nothing is stored.
        f.clock.setServerNow(QDateTime());
        QVERIFY(!lib.lockRecord(QStringLiteral("imitem"), QStringLiteral("K1"), QString(),
                                QStringLiteral("p"), QStringLiteral("u1")));
        QCOMPARE(lib.lockRefusalAnswer(), 1);
        QCOMPARE(f.prompter.texts.size(), 1);
        QCOMPARE(f.company().scalar(QStringLiteral("select count(*) from sslock")).toInt(), 0);
    }

    void unlockRecord_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("owner"); // -1: no lock
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("released");
        QTest::addColumn<bool>("remains");
        QTest::addColumn<QString>("message");
        for (const QString &engine : test::engines()) {
            row(engine, "own lock is deleted") << 11 << "K1" << true << false << "";
            row(engine, "foreign lock stays") << 77 << "K1" << false << true << "";
            // Having nothing to release counts as success; among these rows only a foreign lock
            // makes the call fail.
            row(engine, "no lock") << -1 << "K1" << true << false << "";
            // The warning does not turn into a failure: the call still returns true.
            row(engine, "empty key warns") << -1 << "" << true << false << " 警告 : key 值為空白 ";
        }
    }
    void unlockRecord()
    {
        QFETCH(QString, engine);
        QFETCH(int, owner);
        QFETCH(QString, key);
        QFETCH(bool, released);
        QFETCH(bool, remains);
        QFETCH(QString, message);
        LibraryFixture f(engine, QStringLiteral("unlock"), true);
        // Both databases get the same row, since the case releases once through each variant.
        for (const Db &db : {f.company(), f.central()}) {
            if (owner >= 0)
                addLock(db, QStringLiteral("imitem"), key, owner, f.clock.serverNow());
        }
        QCOMPARE(lib.unlockRecord(QStringLiteral("imitem"), key), released);
        QCOMPARE(lib.unlockRecordCentral(QStringLiteral("imitem"), key), released);
        for (const Db &db : {f.company(), f.central()})
            QCOMPARE(lockOwner(db, QStringLiteral("imitem"), key) >= 0, remains);
        // Two calls are made, so a warning must appear twice.
        const QStringList expected = message.isEmpty() ? QStringList() : QStringList{message, message};
        QCOMPARE(f.prompter.texts, expected);
    }

    // --- Settings and texts --------------------------------------------------------------------

    void loadTimeControls_data() { engines(); }
    void loadTimeControls()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("sstmct"));
        // The table is still empty, so the checks below see the defaults: 3600 for stop_sec and -1
        // for msg_sec.
        lib.loadTimeControls();
        QCOMPARE(SessionContext::current().stop_sec, 3600);
        QCOMPARE(SessionContext::current().msg_sec, -1);
        LibraryFixture::exec(
            f.central(), QStringLiteral("insert into sstmct (stop_sec, main_max_in, vip_max_in, "
                                        "oe_max_in, ap_max_in, msg_sec) values (1800, 11, 21, 12, 6, 0)"));
        lib.loadTimeControls();
        // A reference to the live session, so the check after the next load sees the new value.
        const SessionContext &ctx = SessionContext::current();
        QCOMPARE(ctx.stop_sec, 1800);
        QCOMPARE(ctx.main_max_in, 11);
        QCOMPARE(ctx.vip_max_in, 21);
        QCOMPARE(ctx.oe_max_in, 12);
        QCOMPARE(ctx.ap_max_in, 6);
        // A stored 0 is replaced by 30, while the 45 stored next is taken as it is.
        QCOMPARE(ctx.msg_sec, 30);
        LibraryFixture::exec(f.central(), QStringLiteral("update sstmct set msg_sec = 45"));
        lib.loadTimeControls();
        QCOMPARE(ctx.msg_sec, 45);
    }

    void messageText_data() { engines(); }
    void messageText()
    {
        QFETCH(QString, engine);
        LibraryFixture f(engine, QStringLiteral("msgcode"));
        LibraryFixture::exec(
            f.central(),
            QStringLiteral("insert into msgcode (msg_code, msg_desc) values ('E01', '資料錯誤')"));
        QCOMPARE(lib.messageText(QStringLiteral("存檔失敗"), QStringLiteral("E01")),
                 QStringLiteral("存檔失敗! 資料錯誤\r(訊息代號： E01)"));
        // An unknown code leaves the description empty and keeps the rest of the text, so the
        // caller's message and the code are still shown.
        QCOMPARE(lib.messageText(QStringLiteral("存檔失敗"), QStringLiteral("E99")),
                 QStringLiteral("存檔失敗! \r(訊息代號： E99)"));
    }

    void initializeSetsTheDefaults()
    {
        SessionContext &ctx = SessionContext::current();
        // The values planted here differ from the defaults, so initialize has to overwrite them
        // for the checks to pass.
        ctx.stop_sec = 5;
        ctx.max_login_cnt = 3;
        ctx.log_db = QStringLiteral("DBS0");
        ctx.lock_expiry_sec = 1;
        lib.initialize();
        // This expiry lies between the 359 and 400 second rows of the lock test, which depend on
        // it.
        QCOMPARE(ctx.lock_expiry_sec, 360);
        QCOMPARE(ctx.stop_sec, 3600);
        QCOMPARE(ctx.max_login_cnt, 1);
        QCOMPARE(ctx.main_max_in, 10);
        QCOMPARE(ctx.vip_max_in, 20);
        QCOMPARE(ctx.oe_max_in, 10);
        QCOMPARE(ctx.ap_max_in, 5);
        QCOMPARE(ctx.work_dir, QStringLiteral("C:\\ravo\\ravopc\\"));
        QCOMPARE(ctx.log_db, QStringLiteral("DBS"));
        // Without a fixture nothing else clears the session, so the case does.
        ctx.reset();
    }

    // --- Code checks ---------------------------------------------------------------------------

    void checkEan_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("digit");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("errorFlag");
        // The digits before the last are weighted 1 and 3 in turn: 20 + 3 × 23 = 89, and 1 is
        // missing to 90.
        QTest::newRow("EAN-13 right") << "4006381333931"
                                      << "1"
                                      << "1"
                                      << ""
                                      << "N";
        // The right digit is returned even though the code fails. Error code 2 goes with a wrong
        // check digit, and 1 with a wrong length or a letter, where no digit is returned.
        QTest::newRow("EAN-13 wrong check digit") << "4006381333932"
                                                  << "1"
                                                  << "1"
                                                  << "2"
                                                  << "Y";
        // With seven digits before the last the weights begin with 3: 3 × 24 + 14 = 86, so the
        // check digit is 4.
        QTest::newRow("EAN-8 right") << "96385074"
                                     << "1"
                                     << "4"
                                     << ""
                                     << "N";
        QTest::newRow("EAN-8 wrong check digit") << "96385070"
                                                 << "1"
                                                 << "4"
                                                 << "2"
                                                 << "Y";
        // The weighted sum is 80, already a multiple of ten, so the digit is 0 and not 10.
        QTest::newRow("check digit 0") << "4710088412010"
                                       << "1"
                                       << "0"
                                       << ""
                                       << "N";
        QTest::newRow("too short") << "123"
                                   << "1"
                                   << ""
                                   << "1"
                                   << "Y";
        QTest::newRow("letter") << "400638133393A"
                                << "1"
                                << ""
                                << "1"
                                << "Y";
        // Mode 2 does not compare: the last digit 2 is wrong, yet the digit 1 is returned with
        // flag N.
        QTest::newRow("mode 2 computes a wrong code's digit") << "4006381333932"
                                                              << "2"
                                                              << "1"
                                                              << ""
                                                              << "N";
        // The digit is computed, but the flag is Y for a code that still lacks its last digit. In
        // mode 2 the flag alone does not say whether a digit was found.
        QTest::newRow("mode 2 computes for 12 digits") << "400638133393"
                                                       << "2"
                                                       << "1"
                                                       << ""
                                                       << "Y";
        QTest::newRow("mode 2 computes for 7 digits") << "9638507"
                                                      << "2"
                                                      << "4"
                                                      << ""
                                                      << "Y";
        // Here the empty digit is the sign that nothing could be computed, since the flag is the
        // same as in the two rows above.
        QTest::newRow("mode 2 cannot compute letters") << "ABC"
                                                       << "2"
                                                       << ""
                                                       << ""
                                                       << "Y";
    }
    void checkEan()
    {
        QFETCH(QString, code);
        QFETCH(QString, mode);
        QFETCH(QString, digit);
        QFETCH(QString, errorCode);
        QFETCH(QString, errorFlag);
        const EanCheck r = ImLib::checkEan(code, mode);
        QCOMPARE(r.checkDigit, digit);
        QCOMPARE(r.errorCode, errorCode);
        QCOMPARE(r.errorFlag, errorFlag);
    }

    void checkUniformNo_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        // The digits are multiplied by 1, 2, 1, 2, 1, 2, 4, 1 and the digits of the products are
        // added: 0 + 8 + 5 + 9 + 5 + 4 + 2 + 7 = 40, a multiple of ten.
        QTest::newRow("valid") << "04595257" << true << "";
        QTest::newRow("valid with 7th digit 7 by the usual sum") << "10458575" << true << "";
        // The usual sum is 29. A seventh digit of 7 gives 7 × 4 = 28 and 2 + 8 = 10, which may
        // also count as 1, and then the sum is 20.
        QTest::newRow("valid only by the 7th-digit-7 rule") << "10458574" << true << "";
        // The two sums are 27 and 18, and neither is a multiple of ten.
        QTest::newRow("7th digit 7 but neither sum") << "10458572" << false << "統一編號的檢查碼錯誤!";
        // The sum is 35. A multiple of five is not enough here; it has to be one of ten.
        QTest::newRow("checksum wrong") << "04595252" << false << "統一編號的檢查碼錯誤!";
        QTest::newRow("seven digits") << "0459525" << false << "統一編號碼數不符!";
        QTest::newRow("nine digits") << "045952570" << false << "統一編號碼數不符!";
        QTest::newRow("letter") << "0459525A" << false << "必須為數字";
    }
    void checkUniformNo()
    {
        QFETCH(QString, no);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        const UniformNoCheck r = ImLib::checkUniformNo(no);
        QCOMPARE(r.valid, valid);
        QCOMPARE(r.message, message);
        // The short form must agree with the full check in all rows, so it too answers false for a
        // wrong length or a letter.
        QCOMPARE(ImLib::uniformNoChecksum(no), valid);
    }
};

// The prompter and the notice are scripted and no widget is created, so a QCoreApplication is
// enough and the tests need no display.
QTEST_GUILESS_MAIN(TestImLib)
#include "tst_imlib.moc"
