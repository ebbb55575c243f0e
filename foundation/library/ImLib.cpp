/*
 * Provides the routines the programs share: ROC dates, permissions, running numbers, record locks,
 * time limits and code checks. Most of them read the current SessionContext, pick a database
 * through Connections and report problems through the Prompter, then return a plain failure value.
 * Numbers come from advanceCounter, which both nextId and slipNoOn feed with their own SQL. Locks
 * are rows in sslock tied to the session's log_id, so a session needs its log id before it locks
 * or unlocks. initialize() sets the defaults that loadTimeControls() may then replace.
 */
#include "foundation/library/ImLib.h"
#include "foundation/OneTrip.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/dialogs/TimedNotice.h"
#include "foundation/sessionlog/SessionLog.h"
#include "platform/MachineInfo.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcImLib, "ravo.imlib", QtWarningMsg)

namespace ravo {

namespace {

// Held in a function so that it exists before its first use. It is one handler for the whole
// process, unlike the ImLib instance, which a thread can have for itself.
TimedNoticeHandler &noticeHandler()
{
    static TimedNoticeHandler handler;
    return handler;
}

// A statement that failed for a reason another process may clear (a busy file, a serialisation
// conflict) is tried again this often before the operation gives up with the driver's message.
constexpr int kRetries = 50;

SessionContext &session()
{
    return SessionContext::current();
}

Prompter &prompter()
{
    return Prompter::current();
}

// Accepts only the ASCII digits, so digits of other scripts fail. Empty text fails too, which lets
// callers convert the result without a further test.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Fixed-width columns would refuse a longer value on the server and keep it whole on SQLite; both
// engines must store the same text.
QString fit(const QString &value, int width)
{
    return value.left(width);
}

const QString kLengthMessage = QStringLiteral("錯誤!日期必須為7 碼 ( 例: 0910515 ) ");
const QString kYearMessage = QStringLiteral("錯誤!年度不在允許範圍內");
const QString kDateMessage = QStringLiteral("日期錯誤");

// Years a date may carry: the wide window of the date check and the day count, the narrow one of
// the arithmetic and the window checks.
constexpr int kFirstYear = 1991;
// In ROC years the windows run from 080 to 170 (wide) and from 080 to 150 (narrow).
constexpr int kLastYearWide = 2081;
constexpr int kLastYearNarrow = 2061;

// Length is reported only when the caller asks for the length check. Without it, a text of the
// wrong length comes out as Year or Calendar.
enum class DateProblem { None, Length, Year, Calendar };

// The year is judged before the calendar, so "1800229" is a year problem, not a calendar one.
DateProblem judgeRocDate(const QString &d, int lastYear, bool checkLength, QDate *out)
{
    if (checkLength && d.size() != 7)
        return DateProblem::Length;
    // Text too short for a year, or with a non-digit in it, has no year to judge and counts as a
    // calendar problem.
    const QString yyy = d.left(3);
    if (!allDigits(yyy) || yyy.size() != 3)
        return DateProblem::Calendar;
    const int year = yyy.toInt() + 1911;
    if (year < kFirstYear || year > lastYear)
        return DateProblem::Year;
    // This also catches days that do not exist: "0910230" has a valid year, 2002, but no 30
    // February.
    const QDate date = ImLib::fromRocDate(d);
    if (!date.isValid())
        return DateProblem::Calendar;
    // Written only on success, so a caller's date stays as it was after any problem.
    if (out)
        *out = date;
    return DateProblem::None;
}

// A full-date check with the usual three messages; false after showing one.
bool acceptRocDate(const QString &d, int lastYear, QDate *out)
{
    switch (judgeRocDate(d, lastYear, true, out)) {
    case DateProblem::None:
        return true;
    case DateProblem::Length:
        prompter().warn(kLengthMessage);
        return false;
    case DateProblem::Year:
        prompter().warn(kYearMessage);
        return false;
    case DateProblem::Calendar:
        prompter().warn(kDateMessage);
        return false;
    }
    return false;
}

// Does nothing when no error is set, so it can be called without testing first.
void showDbError(const DbError &error)
{
    if (error)
        prompter().show(error.text(), Prompter::Ok, Prompter::Error);
}

// Insert that leaves an existing row alone, so a concurrent insert of the same key is not an error.
QString insertIfMissing(const Db &db, const QString &insert)
{
    // SQL Server has no such clause, so there a duplicate key comes back as an error. Callers must
    // treat a failed insert as a possible collision.
    if (db.dialect().engine() == SqlDialect::Engine::SqlServer)
        return insert;
    return insert + QStringLiteral(" on conflict do nothing");
}

// Advances a counter row by one, never past its limit, and inserts the row when it is missing.
// `update` must leave rows at their limit alone; `select` reads curr_no. Returns the number handed
// out, 0 when the counter is exhausted, -1 on a database error that did not clear after retrying.
qint64 advanceCounter(const Db &db, const QString &update, const QString &select, const QString &insert,
                      const Params &params, qint64 firstNumber, DbError *error)
{
    // SQL Server does not know "returning", so it needs an update and a select inside one
    // transaction instead.
    const bool returning = db.dialect().engine() != SqlDialect::Engine::SqlServer;
    DbError e;
    // One increment: nullopt on a database error, 0 when no row under the limit was found.
    auto increment = [&]() -> std::optional<qint64> {
        if (returning) {
            // One statement in one round trip, with no transaction around it: the row lock
            // (PostgreSQL) or the write lock (SQLite) makes reading the new value part of the
            // increment.
            const QVariant v =
                scalarOneTrip(db, update + QStringLiteral(" returning curr_no"), params, &e, "advanceCounter");
            if (e)
                return std::nullopt;
            return v.isValid() ? v.toLongLong() : 0;
        }
        Transaction tx(db);
        if (!tx.isActive())
            return std::nullopt;
        // The update comes first because it locks the row until the commit. Reading first would
        // let two sessions see the same number and both hand it out.
        const int n = db.affected(update, params, &e, "advanceCounter");
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return 0;
        const QVariant v = db.scalar(select, params, &e, "advanceCounter");
        if (e || !tx.commit())
            return std::nullopt;
        return v.toLongLong();
    };
    for (int attempt = 0; attempt < kRetries; ++attempt) {
        // The pause grows from 10 ms to 100 ms and stays there: 10, 20, up to 100 from the tenth
        // retry on. All 49 pauses together take about 4.5 seconds, besides the time the database
        // needs.
        if (attempt > 0)
            Clock::current().sleepMs(10 * qMin(attempt, 10));
        auto n = increment();
        if (!n)
            continue;
        if (*n > 0)
            return *n;
        // No row under the limit: the row is missing, or it is exhausted. A concurrent insert of the
        // same row is not an error; the increment below then finds it.
        const int inserted = db.affected(insertIfMissing(db, insert), params, &e, "advanceCounter");
        // The new row already holds the first number, so it is handed out without another
        // increment. `insert` must therefore store the same value that is passed as firstNumber.
        if (inserted > 0)
            return firstNumber;
        n = increment();
        if (!n)
            continue;
        if (*n > 0)
            return *n;
        // Tells an exhausted counter from a missing row. A row that is there but could not be
        // advanced is at its limit; if there is none, it vanished in between and the next round
        // inserts it again.
        const QVariant exists = db.scalar(select, params, &e, "advanceCounter");
        if (e)
            continue;
        if (exists.isValid())
            return 0;
    }
    if (error)
        *error = e;
    return -1;
}

// A row of sslock as read back. idNo is the log id of the session that holds the lock and decides
// whether a lock is one's own.
struct LockRow
{
    QString tableId;
    QString keyValue;
    QString lockUserId;
    QString progId;
    QString remark;
    int idNo = 0;
    QDateTime lockTime;
};

std::optional<LockRow> readLock(const Db &db, const QString &tableId, const QString &keyValue, DbError *error)
{
    auto q = db.exec(
        QStringLiteral("select table_id, key_value, lock_user_id, prog_id, remark, id_no, lock_time "
                       "from sslock where table_id = :table_id and key_value = :key_value"),
        {{QStringLiteral("table_id"), tableId}, {QStringLiteral("key_value"), keyValue}}, error, "readLock");
    // A failed read and a missing lock both give nullopt. Callers must look at `error` before they
    // take the record as free.
    if (!q || !q->next())
        return std::nullopt;
    LockRow row;
    row.tableId = Db::text(q->value(0));
    row.keyValue = Db::text(q->value(1));
    row.lockUserId = Db::text(q->value(2));
    row.progId = Db::text(q->value(3));
    row.remark = Db::text(q->value(4));
    row.idNo = q->value(5).toInt();
    row.lockTime = Db::dateTime(q->value(6));
    return row;
}

// The lock's age as the notice reports it: seconds of the day between the lock and now.
int secondsOfDayAge(const QDateTime &lockTime, const QDateTime &now)
{
    return now.time().msecsSinceStartOfDay() / 1000 - lockTime.time().msecsSinceStartOfDay() / 1000;
}

// Short locks are refused without a message, so the caller can simply try again. The whole-day
// test is needed because the other one compares times of day only: a lock from yesterday 10:00:00
// seen today at 10:00:05 would count as 5 seconds old.
bool worthTelling(const LockRow &row, const QDateTime &now)
{
    return row.lockTime.secsTo(now) >= 24 * 3600 || secondsOfDayAge(row.lockTime, now) > 30;
}

// The text starts with "TABLE", not "逾時:", so TimedNotice puts the lock heading above it.
QString lockNoticeText(const LockRow &row, const QDateTime &now)
{
    return QStringLiteral("TABLE :  ") + row.tableId + QStringLiteral("   KEY值 :  ") + row.keyValue +
           QStringLiteral("\r\n") + QStringLiteral("被USER :  ") + row.lockUserId +
           QStringLiteral("登入ID :  ") + QString::number(row.idNo) + QStringLiteral("\r\n") +
           QStringLiteral("程式 :  ") + row.progId + QStringLiteral("   <  ") + row.remark +
           QStringLiteral("  > ") + QStringLiteral("\r\n") + QStringLiteral("已鎖定 ") +
           QString::number(secondsOfDayAge(row.lockTime, now)) + QStringLiteral(" 秒");
}

// Widths of sslock's text columns; the key is cut the same way on every look-up, so two keys that
// only differ beyond the width share one lock (over-locking, never a lock held twice).
constexpr int kTableIdWidth = 20;
constexpr int kKeyWidth = 40;

} // namespace

// Returns 0 to go on waiting and 1 to give up. Any answer of a handler other than 0 is turned into
// 1, so callers see just these two values.
int showTimedNotice(const QString &text)
{
    if (noticeHandler())
        return noticeHandler()(text) == 0 ? 0 : 1;
    TimedNotice notice(text);
    return notice.run();
}

// Replaces the dialog for every later notice; an empty handler brings the dialog back.
void setTimedNoticeHandler(TimedNoticeHandler handler)
{
    noticeHandler() = std::move(handler);
}

namespace {
// Null means that this thread uses the shared instance.
thread_local ImLib *t_instance = nullptr;
}

// Threads without a ThreadInstance share one object, and with it the answer that the last refused
// lock left behind. A thread that takes locks on its own needs its own instance to keep that
// answer apart.
ImLib &ImLib::instance()
{
    if (t_instance)
        return *t_instance;
    static ImLib lib;
    return lib;
}

// Remembers the instance that was current so that these objects can be nested. They must be
// destroyed in reverse order and on the thread that made them, because the pointer is per thread.
ImLib::ThreadInstance::ThreadInstance() : m_lib(new ImLib), m_previous(t_instance)
{
    t_instance = m_lib;
}

ImLib::ThreadInstance::~ThreadInstance()
{
    // The old pointer is put back before the delete, so instance() cannot return a freed object.
    t_instance = m_previous;
    delete m_lib;
}

// Must run before loadTimeControls(), which overwrites stop_sec and the four max_in limits only
// where the table has values. log_db has to be set before nextId(), which takes its database from
// it for the types that are not central.
void ImLib::initialize()
{
    SessionContext &ctx = session();
    ctx.lock_expiry_sec = 360;
    ctx.stop_sec = 3600;
    ctx.max_login_cnt = 1;
    ctx.main_max_in = 10;
    ctx.vip_max_in = 20;
    ctx.oe_max_in = 10;
    ctx.ap_max_in = 5;
    ctx.work_dir = QStringLiteral("C:\\ravo\\ravopc\\");
    ctx.log_db = Connections::DBS;
    SessionLog::ensureLocalTable();
}

// --- Plain routines -----------------------------------------------------------------------------

void ImLib::waitSeconds(int n)
{
    if (n <= 0)
        return;
    Clock &clock = Clock::current();
    const QDateTime start = clock.pcNow();
    // A sleep may come back early (a clock step, a signal); keep going until n whole seconds passed.
    qint64 left = qint64(n) * 1000;
    while (left > 0) {
        clock.sleepMs(int(left));
        left = qint64(n) * 1000 - start.msecsTo(clock.pcNow());
    }
}

// Compares bytes from the left, not numbers: "1.10" is before "1.9". Equal texts are not before
// each other.
bool ImLib::versionBefore(const QString &a, const QString &b)
{
    return a.toUtf8() < b.toUtf8();
}

QString ImLib::nextYearMonth(const QString &yyymm)
{
    // Anything but five digits gives an empty text.
    if (yyymm.size() != 5 || !allDigits(yyymm))
        return {};
    int year = yyymm.left(3).toInt();
    int month = yyymm.mid(3, 2).toInt() + 1;
    // December rolls into the next year: "09112" becomes month 13 of year 91 and comes out as
    // "09201".
    if (month > 12) {
        month = 1;
        ++year;
    }
    return QStringLiteral("%1%2").arg(year, 3, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QString ImLib::normalizeRocDate(const QString &s)
{
    // Adds the zero that two-digit ROC years lack: "910515" becomes "0910515". Other texts come
    // back unchanged, wrong ones too, so the result still needs a date check.
    if (s.size() == 6 && s.startsWith(QLatin1Char('9')))
        return QLatin1Char('0') + s;
    return s;
}

QString ImLib::toRocDate(const QDateTime &dateTime)
{
    return toRocDate(dateTime.date());
}

QString ImLib::toRocDate(const QDate &date)
{
    // An invalid date gives an empty text, so a missing server time shows up as an empty date
    // rather than a wrong one.
    if (!date.isValid())
        return {};
    // Each part is padded with zeros, so 15 May 2002 becomes "0910515". The fixed width is what
    // fromRocDate relies on when it cuts the text.
    return QStringLiteral("%1%2%3")
        .arg(date.year() - 1911, 3, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The reverse of toRocDate. Malformed text gives a null date and an impossible day an invalid one,
// so isValid() covers both; no message is shown here.
QDate ImLib::fromRocDate(const QString &rocDate)
{
    if (rocDate.size() != 7 || !allDigits(rocDate))
        return {};
    return QDate(rocDate.left(3).toInt() + 1911, rocDate.mid(3, 2).toInt(), rocDate.mid(5, 2).toInt());
}

// --- Permission and company ---------------------------------------------------------------------

bool ImLib::checkPermission(const QString &programId, const QString &action)
{
    // The flag column comes from this list, never from the caller's text.
    static const QHash<QString, QString> flagColumns = {
        {QStringLiteral("insert"), QStringLiteral("insert_yn")},
        {QStringLiteral("update"), QStringLiteral("update_yn")},
        {QStringLiteral("delete"), QStringLiteral("delete_yn")},
        {QStringLiteral("post"), QStringLiteral("post_yn")},
        {QStringLiteral("query"), QStringLiteral("query_yn")},
        {QStringLiteral("print"), QStringLiteral("print_yn")},
    };
    const auto column = flagColumns.constFind(action);
    // An unknown action is refused before the database is asked.
    if (column == flagColumns.cend()) {
        prompter().warn(QLatin1Char('(') + action + QLatin1Char(')') +
                        QStringLiteral("功能識別字錯誤,請洽詢中心人員!"));
        return false;
    }
    const Db db = Connections::instance().db(Connections::DBS);
    DbError e;
    auto q =
        db.exec(QStringLiteral("select b.* from  ssuprg b where b.user_id    = :user_id "
                               "and   b.program_id = :program_id"),
                {{QStringLiteral("user_id"), session().user_id}, {QStringLiteral("program_id"), programId}},
                &e, "checkPermission");
    if (!q) {
        showDbError(e);
        return false;
    }
    // A row for this user and program decides alone: anything but "Y" in the flag column denies,
    // and the program's own setting is not looked at.
    if (q->next())
        return Db::text(q->record().value(*column)).toUpper() == QLatin1String("Y");
    // Without a row for the user the program decides, and the sense is reversed: ctrl_amd "Y"
    // marks a controlled program and denies. Any other value, or a program that is not listed,
    // allows the action.
    const QVariant ctrl =
        db.scalar(QStringLiteral("select ctrl_amd from ssprog where program_id = :program_id"),
                  {{QStringLiteral("program_id"), programId}}, &e, "checkPermission");
    if (e) {
        showDbError(e);
        return false;
    }
    return Db::text(ctrl).toUpper() != QLatin1String("Y");
}

bool ImLib::sameCompanyGroup(const QString &compA, const QString &compB)
{
    const QString a = compA.trimmed();
    const QString b = compB.trimmed();
    // Companies of one group share the first four characters, so most pairs are settled without
    // the database.
    if (a.left(4) != b.left(4))
        return false;
    if (a == b)
        return true;
    const Db db = Connections::instance().db(Connections::DBS0);
    const QString sql = QStringLiteral("select parent_comp from imbran where bran_comp = :bran_comp");
    const QString parentA = Db::text(db.scalar(sql, {{QStringLiteral("bran_comp"), a}})).trimmed();
    const QString parentB = Db::text(db.scalar(sql, {{QStringLiteral("bran_comp"), b}})).trimmed();
    // True when one is the parent of the other or both have the same parent. Two companies without
    // a parent would compare equal as empty texts, hence the tests for empty. The codes themselves
    // cannot be empty here: two empty ones were equal above, and one empty code fails the
    // four-character test.
    return a == parentB || parentA == b || (!parentA.isEmpty() && !parentB.isEmpty() && parentA == parentB);
}

// --- Time ---------------------------------------------------------------------------------------

QDateTime ImLib::serverNow()
{
    return Clock::current().serverNow();
}

QString ImLib::todayRoc()
{
    return toRocDate(serverNow());
}

// --- Date checks --------------------------------------------------------------------------------

bool ImLib::checkRocDate(const QString &d)
{
    return acceptRocDate(d, kLastYearWide, nullptr);
}

int ImLib::daysBetweenRoc(const QString &d1, const QString &d2)
{
    // The second date is judged only when the first one passes, so the user gets at most one
    // message. The result 0 stands for a refused date as well as for two equal dates.
    QDate a, b;
    if (!acceptRocDate(d1, kLastYearWide, &a) || !acceptRocDate(d2, kLastYearWide, &b))
        return 0;
    return int(qAbs(a.daysTo(b)));
}

QString ImLib::addDaysRoc(const QString &d, int n)
{
    QDate date;
    // Only the given date is held to the narrow window, not the result. A negative n goes back in
    // time; a refused date gives an empty text.
    if (!acceptRocDate(d, kLastYearNarrow, &date))
        return {};
    return toRocDate(date.addDays(n));
}

bool ImLib::checkDateWindow(const QString &d, int backFrom, int backTo)
{
    QDate date;
    if (!acceptRocDate(d, kLastYearNarrow, &date))
        return false;
    // Both arguments count days back from today by the PC's clock, and both ends belong to the
    // window. With 7 and 0 the last week up to today passes; a negative backTo of -3 also lets in
    // the next three days.
    const QDate today = Clock::current().pcNow().date();
    const QDate first = today.addDays(-backFrom);
    const QDate last = today.addDays(-backTo);
    if (date >= first && date <= last)
        return true;
    prompter().warn(QStringLiteral("輸入的日期 必須 介於 ") + toRocDate(first) + QStringLiteral(" ~ ") +
                    toRocDate(last) + QStringLiteral(" 之間 "));
    return false;
}

bool ImLib::checkPeriodDate(const QString &d, const QString &mode)
{
    // The mode changes only the wording of the messages; the date is judged in the same way for
    // both.
    const bool period = mode == QLatin1String("1");
    switch (judgeRocDate(d, kLastYearNarrow, false, nullptr)) {
    case DateProblem::None:
        return true;
    case DateProblem::Year:
        prompter().warn(period ? QStringLiteral("帳期錯誤!") : kYearMessage);
        return false;
    case DateProblem::Length:
    case DateProblem::Calendar:
        prompter().warn(period ? QStringLiteral("帳期錯誤") : QStringLiteral("年度月份錯誤"));
        return false;
    }
    return false;
}

// --- Refresh marks ------------------------------------------------------------------------------

bool ImLib::checkSsupda(const QString &tableName)
{
    // True tells the caller to refresh its copy of the table. The mark for today is already stored
    // by then, so the next call on the same day returns false unless force_refresh is "Y".
    const SessionContext &ctx = session();
    const Db db = Connections::instance().db(Connections::DBS);
    const QString today = todayRoc();
    const Params key{{QStringLiteral("bran_comp"), fit(ctx.bran_comp, 6)},
                     {QStringLiteral("table_name"), fit(tableName, 20)}};
    // A failed read is taken as "not refreshed yet", so the refresh is done once too often rather
    // than left out.
    auto q = db.exec(QStringLiteral("select replace_date, replace_ok from ssupda "
                                    "where bran_comp = :bran_comp and table_name = :table_name"),
                     key, nullptr, "checkSsupda");
    const bool found = q && q->next();
    if (found && Db::text(q->value(0)) == today && Db::text(q->value(1)) == QLatin1String("Y") &&
        ctx.force_refresh != QLatin1String("Y"))
        return false;
    Params values = key;
    values.insert(QStringLiteral("replace_date"), today);
    values.insert(QStringLiteral("replace_ok"), QStringLiteral("Y"));
    values.insert(QStringLiteral("replace_time"), serverNow());
    DbError e;
    const QString update =
        QStringLiteral("update ssupda set replace_date = :replace_date, replace_ok = :replace_ok, "
                       "replace_time = :replace_time "
                       "where bran_comp = :bran_comp and table_name = :table_name");
    // Only a count of 0 leads to the insert. A failed update gives a negative count and goes
    // straight to the log entry below.
    if (db.affected(update, values, &e, "checkSsupda") == 0) {
        // Another PC may insert the same mark at the same moment; either row says "refreshed today".
        db.run(
            insertIfMissing(db, QStringLiteral("insert into ssupda (bran_comp, table_name, replace_date, "
                                               "replace_ok, replace_time) values (:bran_comp, :table_name, "
                                               ":replace_date, :replace_ok, :replace_time)")),
            values, &e, "checkSsupda");
    }
    // A mark that could not be stored does not stop the refresh; the next call will ask for it
    // again.
    if (e)
        qCWarning(lcImLib).noquote() << "refresh mark not stored:" << e.detail();
    return true;
}

// --- Numbering ----------------------------------------------------------------------------------

qint64 ImLib::idLimit(const QString &idType)
{
    // The limit is the last number handed out, because the update in nextId still advances a
    // counter that is one below it.
    if (idType == QLatin1String("+"))
        return 29999;
    if (idType == QLatin1String("*"))
        return 7999;
    if (idType == QLatin1String("[") || idType == QLatin1String("]"))
        return 99999999;
    // The largest limit is below 2147483647, so the conversion to int in nextId cannot overflow.
    return 1999999999;
}

QString ImLib::idTypeDescription(const QString &idType)
{
    static const QHash<QString, QString> descriptions = {
        {"!", "單據待更新庫存序號"},
        {"#", "付款單"},
        {"$", "請款單"},
        {"*", "店家公司碼前4碼(5000~7999)"},
        {"+", "廠商公司碼前5碼"},
        {"0", "請購單"},
        {"1", "進貨單"},
        {"2", "領用單"},
        {"3", "配收單"},
        {"4", "退貨單"},
        {"5", "收入單"},
        {"6", "撥收單"},
        {"7", "調整單"},
        {"8", "銷貨退回"},
        {"9", "銷貨單"},
        {"=", "請款單郵寄批號"},
        {"@", "USER使用記錄"},
        {"A", "配貨單(出)"},
        {"B", "撥貨單(出)"},
        {"C", "贈送單(出)"},
        {"D", "換貨單"},
        {"E", "損耗單"},
        {"F", "店內條碼"},
        {"G", "盤點單"},
        {"H", "盤點需求傳遞單"},
        {"J", "補款單"},
        {"K", "扣款單"},
        {"O", "客戶訂單"},
        {"P", "訂購單"},
        {"S", "補貨建議單"},
        {"U", "其他出庫"},
        {"V", "其他入庫"},
        {"X", "撥貨通報單"},
        {"Y", "支票內控單"},
        {"[", "我要買-單據流水號"},
        {"]", "我要賣-單據流水號"},
        {"~", "過帳記錄"},
    };
    // An unknown type gives an empty text, which nextId stores as the description without refusing
    // the type.
    return descriptions.value(idType);
}

QString ImLib::slipControlName(const QString &ctrlCode, bool forP)
{
    static const QHash<QString, QString> names = {
        {"#", "付款單"},         {"$", "廠商請款單"}, {"(", "會員卡編號"},     {"0", "請購單"},
        {"1", "進貨單"},         {"2", "領用單"},     {"3", "配收單"},         {"4", "退貨單"},
        {"5", "收入單"},         {"6", "撥收單"},     {"7", "調整單"},         {"8", "銷貨退回"},
        {"9", "銷貨單"},         {"A", "配貨單(出)"}, {"B", "撥貨單(出)"},     {"C", "贈送單(出)"},
        {"D", "換貨單"},         {"E", "損耗單"},     {"F", "店內條碼"},       {"G", "盤點單"},
        {"H", "盤點需求傳遞單"}, {"K", "扣款單"},     {"L", "自動採購建議單"}, {"O", "客戶訂單"},
        {"P", "訂購單"},         {"S", "補貨建議單"}, {"U", "其他出庫"},       {"V", "其他入庫"},
        {"X", "撥貨通報單"},
    };
    // These three have no name in the P numbering. Their numbers are still handed out; only the
    // stored name stays empty.
    if (forP &&
        (ctrlCode == QLatin1String("(") || ctrlCode == QLatin1String("O") || ctrlCode == QLatin1String("X")))
        return {};
    return names.value(ctrlCode);
}

int ImLib::nextId(const QString &idType)
{
    if (idType.isEmpty()) {
        prompter().warn(QStringLiteral("ID類別不可空白"));
        return 0;
    }
    static const QStringList central = {QStringLiteral("+"), QStringLiteral("N"), QStringLiteral("*"),
                                        QStringLiteral("["), QStringLiteral("]")};
    // The central types are counted in one place for all, the others in the session's log
    // database. Moving a type from one side to the other would start its numbers again from
    // another counter.
    const QString connection = central.contains(idType) ? Connections::DBS0 : session().log_db;
    const Db db = Connections::instance().db(connection);
    const QString type = fit(idType, 1);
    // Limit and description are taken from the cut type, so they belong to the same row that the
    // statements address.
    const Params params{{QStringLiteral("id_type"), type},
                        {QStringLiteral("type_desc"), idTypeDescription(type)},
                        {QStringLiteral("limit"), idLimit(type)}};
    DbError e;
    const qint64 n = advanceCounter(
        db,
        QStringLiteral("update ssidno set curr_no = curr_no + 1, type_desc = :type_desc "
                       "where id_type = :id_type and curr_no < :limit"),
        QStringLiteral("select curr_no from ssidno where id_type = :id_type"),
        QStringLiteral("insert into ssidno (id_type, type_desc, curr_no) values (:id_type, :type_desc, 1)"),
        params, 1, &e);
    // Both kinds of failure return 0 after the message. A database error shows the driver's text,
    // an exhausted counter its own warning.
    if (n < 0) {
        showDbError(e);
        return 0;
    }
    if (n == 0) {
        const bool named = type == QLatin1String("[") || type == QLatin1String("]");
        prompter().warn((named ? idTypeDescription(type) : type) + QStringLiteral(":ID流水號不足"));
        return 0;
    }
    return int(n);
}

QString ImLib::nextSlipNo(const QString &ctrlCode, const QString &leadCode)
{
    return slipNoOn(Connections::DBS, ctrlCode, leadCode, false);
}

QString ImLib::nextSlipNoP(const QString &ctrlCode, const QString &leadCode)
{
    // Counts in the database that belongs to the session's network selector, so it does not share
    // its counters with nextSlipNo unless both lead to the same connection.
    return slipNoOn(Connections::numberingConnection(session().net_selector), ctrlCode, leadCode, true);
}

QString ImLib::slipNoOn(const QString &connection, const QString &ctrlCode, const QString &leadCode,
                        bool forP)
{
    // Failure is reported as "000000" without the lead code, not as an empty text, so callers have
    // to compare with it.
    if (ctrlCode.isEmpty()) {
        prompter().warn(QStringLiteral("單據類別不可空白"));
        return QStringLiteral("000000");
    }
    if (leadCode.isEmpty()) {
        prompter().warn(QStringLiteral("前置碼不可空白"));
        return QStringLiteral("000000");
    }
    const bool isF = ctrlCode == QLatin1String("F");
    // The code "F" with a lead of eight characters leaves four digits for the number; every other
    // combination gets six.
    const bool fourDigits = isF && leadCode.size() == 8;
    // The counter may be advanced while it is at most this (the last number is one more).
    const qint64 lastBefore = fourDigits ? 9900 : 999899;
    // The code "F" with a lead of six characters starts at 10000, so its first slip ends in
    // "010000".
    const qint64 first = isF && leadCode.size() == 6 ? 10000 : 1;
    const Db db = Connections::instance().db(connection);
    // The limit is one above lastBefore because the update tests with "less than". For four digits
    // a counter at 9900 still moves and gives 9901; at 9901 it is exhausted. For six digits the
    // last number is 999900.
    const Params params{{QStringLiteral("ctrl_code"), ctrlCode},
                        {QStringLiteral("lead_code"), leadCode},
                        {QStringLiteral("ctrl_name"), slipControlName(ctrlCode, forP)},
                        {QStringLiteral("limit"), lastBefore + 1},
                        {QStringLiteral("first"), first}};
    DbError e;
    const qint64 n = advanceCounter(
        db,
        QStringLiteral("update sactrl set curr_no = curr_no + 1, ctrl_name = :ctrl_name "
                       "where ctrl_code = :ctrl_code and lead_code = :lead_code and curr_no < :limit"),
        QStringLiteral("select curr_no from sactrl where ctrl_code = :ctrl_code and lead_code = :lead_code"),
        QStringLiteral("insert into sactrl (ctrl_code, lead_code, ctrl_name, curr_no) "
                       "values (:ctrl_code, :lead_code, :ctrl_name, :first)"),
        params, first, &e);
    if (n < 0) {
        showDbError(e);
        return QStringLiteral("000000");
    }
    if (n == 0) {
        if (fourDigits) {
            prompter().warn(QStringLiteral("精細商品條碼標籤 流水號不足"));
            // An exhausted four-digit counter is the one failure that returns four zeros. Callers
            // using that form must test for "000000" as well, since the other failures return it.
            return QStringLiteral("0000");
        }
        prompter().warn(QStringLiteral("單據流水號不足"));
        return QStringLiteral("000000");
    }
    // Padding keeps the length fixed: lead "12345678" and number 12 give "123456780012". With an
    // all-digit lead, 8 + 4 and 6 + 6 both make 12 digits, a length for which checkEan can compute
    // the check digit.
    return leadCode + QStringLiteral("%1").arg(n, fourDigits ? 4 : 6, 10, QLatin1Char('0'));
}

// --- Record locks -------------------------------------------------------------------------------

bool ImLib::lockRecord(const QString &tableId, const QString &keyValue, const QString &remark,
                       const QString &progId, const QString &lockUserId)
{
    // Locks on this table are kept in the central database. unlockRecord makes the same choice and
    // has to stay in step, or locks would be taken in one database and looked for in the other.
    const QString connection = tableId == QLatin1String("epuslpm") ? Connections::DBS0 : Connections::DBS;
    return lockOn(connection, false, tableId, keyValue, remark, progId, lockUserId);
}

bool ImLib::lockRecordCentral(const QString &tableId, const QString &keyValue, const QString &remark,
                              const QString &progId, const QString &lockUserId)
{
    // The central form differs in one rule besides the database: a lock that this session already
    // holds is refused like anyone else's.
    return lockOn(Connections::DBS0, true, tableId, keyValue, remark, progId, lockUserId);
}

bool ImLib::lockOn(const QString &connection, bool central, const QString &tableIdIn,
                   const QString &keyValueIn, const QString &remark, const QString &progId,
                   const QString &lockUserId)
{
    // Cleared first, so the answer belongs to this call. After a false result, 0 means that the
    // caller may try again and 1 that it should stop.
    m_lockRefusalAnswer = 0;
    const SessionContext &ctx = session();
    const Db db = Connections::instance().db(connection);
    const QString tableId = fit(tableIdIn, kTableIdWidth);
    const QString keyValue = fit(keyValueIn, kKeyWidth);
    // One server time serves the whole call, for judging ages as well as for dating the new row,
    // so PCs with different clocks agree on them.
    const QDateTime now = serverNow();
    DbError e;
    // A database that cannot be read must not keep a caller's retry loop spinning.
    auto giveUp = [&]() {
        showDbError(e);
        m_lockRefusalAnswer = 1;
        return false;
    };
    // Without the server's time no lock age can be judged and no lock row dated.
    if (!now.isValid()) {
        e.userMessage = QStringLiteral("無法取得伺服器時間,請稍後再試!");
        return giveUp();
    }

    // A row with the key "*" locks the whole table and refuses every single key, whatever its age
    // and whoever holds it. A request for "*" itself skips this step and meets only another "*"
    // row, not the locks on single keys.
    if (keyValue != QLatin1String("*")) {
        const auto whole = readLock(db, tableId, QStringLiteral("*"), &e);
        if (e)
            return giveUp();
        if (whole) {
            // When the user is told, the answer is set to 1 so that a retry loop does not show the
            // same message again and again. A young lock stays silent and leaves 0.
            if (worthTelling(*whole, now)) {
                prompter().warn(lockNoticeText(*whole, now));
                m_lockRefusalAnswer = 1;
            }
            return false;
        }
    }

    const auto existing = readLock(db, tableId, keyValue, &e);
    if (e)
        return giveUp();
    if (existing) {
        // Asking again for a lock one already holds succeeds, but it neither counts the requests
        // nor renews the time. One unlock frees the record however often it was asked for.
        if (!central && existing->idNo == ctx.log_id)
            return true;
        // A lock without a time cannot block; it is treated as expired. With the default of 360
        // seconds, a lock of 359 seconds refuses and one of 360 is removed below.
        if (existing->lockTime.isValid() && existing->lockTime.secsTo(now) < ctx.lock_expiry_sec) {
            // The user's choice becomes the answer: continuing leaves 0 and the caller tries
            // again, while aborting or letting the notice run out gives 1. The call returns false
            // in both cases.
            if (worthTelling(*existing, now))
                m_lockRefusalAnswer = showTimedNotice(lockNoticeText(*existing, now));
            return false;
        }
        // Expired: only a lock at least as old as the one we judged goes, so a fresh lock another PC
        // took meanwhile survives and our insert below collides with it instead.
        const QDateTime cutoff = now.addSecs(-ctx.lock_expiry_sec);
        // At 10:06:00 with 360 seconds the cutoff is 10:00:00, and a lock from exactly then goes,
        // in line with the age test above. Rows without a time need their own condition because
        // SQL comparisons with null do not match.
        db.run(QStringLiteral("delete from sslock where table_id = :table_id and key_value = :key_value "
                              "and (lock_time is null or lock_time <= :cutoff)"),
               {{QStringLiteral("table_id"), tableId},
                {QStringLiteral("key_value"), keyValue},
                {QStringLiteral("cutoff"), cutoff}},
               &e, "lockRecord");
        if (e)
            return giveUp();
    }

    // The texts are cut to a fixed width before they are stored. The log id is what later
    // identifies the lock as this session's.
    const Params row{{QStringLiteral("table_id"), tableId},
                     {QStringLiteral("key_value"), keyValue},
                     {QStringLiteral("lock_user_id"), fit(lockUserId, 8)},
                     {QStringLiteral("prog_id"), fit(progId, 10)},
                     {QStringLiteral("lock_pc"), fit(ctx.pc_name, 64)},
                     {QStringLiteral("remark"), fit(remark, 50)},
                     {QStringLiteral("id_no"), ctx.log_id},
                     {QStringLiteral("lock_time"), now}};
    // Where insertIfMissing adds no clause, a collision arrives as an error and a negative count.
    // It ends like zero rows: false, no message, and an answer of 0.
    const int inserted = db.affected(
        insertIfMissing(db, QStringLiteral("insert into sslock (table_id, key_value, lock_user_id, "
                                           "prog_id, lock_pc, remark, id_no, lock_time) values "
                                           "(:table_id, :key_value, :lock_user_id, :prog_id, :lock_pc, "
                                           ":remark, :id_no, :lock_time)")),
        row, &e, "lockRecord");
    // Zero rows: another PC inserted the same lock since we looked; the caller retries.
    return inserted > 0;
}

bool ImLib::unlockRecord(const QString &tableId, const QString &keyValue)
{
    const QString connection = tableId == QLatin1String("epuslpm") ? Connections::DBS0 : Connections::DBS;
    return unlockOn(connection, tableId, keyValue);
}

bool ImLib::unlockRecordCentral(const QString &tableId, const QString &keyValue)
{
    return unlockOn(Connections::DBS0, tableId, keyValue);
}

bool ImLib::unlockOn(const QString &connection, const QString &tableIdIn, const QString &keyValueIn)
{
    // Only a warning; the delete is still tried with the empty key.
    if (keyValueIn.isEmpty())
        prompter().warn(QStringLiteral(" 警告 : key 值為空白 "));
    const Db db = Connections::instance().db(connection);
    const QString tableId = fit(tableIdIn, kTableIdWidth);
    const QString keyValue = fit(keyValueIn, kKeyWidth);
    DbError e;
    // The id_no condition limits the delete to this session's lock. If it expired and another
    // session took the record, that newer lock stays. The key is cut as in lockOn, otherwise a
    // long key would not find its row.
    const int deleted = db.affected(QStringLiteral("delete from sslock where table_id = :table_id "
                                                   "and key_value = :key_value and id_no = :id_no"),
                                    {{QStringLiteral("table_id"), tableId},
                                     {QStringLiteral("key_value"), keyValue},
                                     {QStringLiteral("id_no"), session().log_id}},
                                    &e, "unlockRecord");
    if (deleted < 0)
        return false;
    if (deleted > 0)
        return true;
    // Nothing of ours: true when there is no lock at all, false when it belongs to someone else.
    const auto other = readLock(db, tableId, keyValue, &e);
    return !e && !other;
}

// --- Session log --------------------------------------------------------------------------------

int ImLib::openSessionLog(const QString &progId, const QString &remark, DbError *error)
{
    return SessionLog::openSessionLog(progId, remark, error);
}

bool ImLib::closeSessionLog(int id)
{
    return SessionLog::closeSessionLog(id);
}

bool ImLib::writeLoginInfo()
{
    return SessionLog::writeLoginInfo();
}

// --- Settings and texts -------------------------------------------------------------------------

void ImLib::loadTimeControls()
{
    const Db db = Connections::instance().db(Connections::DBS0);
    DbError e;
    auto q = db.exec(
        QStringLiteral("select stop_sec, main_max_in, vip_max_in, oe_max_in, ap_max_in, msg_sec from sstmct"),
        {}, &e, "loadTimeControls");
    // When the read fails or the table is empty, the limits keep the values they had, normally
    // those from initialize().
    if (!q) {
        qCWarning(lcImLib).noquote() << "time controls not read:" << e.detail();
        return;
    }
    if (!q->next())
        return;
    SessionContext &ctx = session();
    // An empty column keeps the default rather than turning a limit into zero.
    auto take = [&](int column, int &target) {
        if (!q->value(column).isNull())
            target = q->value(column).toInt();
    };
    take(0, ctx.stop_sec);
    take(1, ctx.main_max_in);
    take(2, ctx.vip_max_in);
    take(3, ctx.oe_max_in);
    take(4, ctx.ap_max_in);
    // Unlike the limits above, an empty column is read as 0 here and, like a stored 0, becomes 30
    // seconds.
    ctx.msg_sec = q->value(5).toInt();
    if (ctx.msg_sec == 0)
        ctx.msg_sec = 30;
}

QString ImLib::messageText(const QString &prefix, const QString &msgCode)
{
    const Db db = Connections::instance().db(Connections::DBS0);
    auto q = db.exec(QStringLiteral("select msg_desc from msgcode where msg_code = :msg_code"),
                     {{QStringLiteral("msg_code"), msgCode}}, nullptr, "messageText");
    // The code is appended in any case, so a message whose text is missing or could not be read
    // can still be identified.
    const QString tail = QStringLiteral("\r") + QStringLiteral("(訊息代號： ") + msgCode + QLatin1Char(')');
    if (q && q->next())
        return prefix + QStringLiteral("! ") + Db::text(q->value(0)) + tail;
    return prefix + QStringLiteral("! ") + tail;
}

QString ImLib::localIpAddress()
{
    // The qualifier is needed: without it the name would find this method itself and call it
    // without end.
    return ravo::localIpAddress();
}

// --- Code checks --------------------------------------------------------------------------------

EanCheck ImLib::checkEan(const QString &code, const QString &mode)
{
    EanCheck out;
    // Mode "1" verifies a complete code and sets an error code: "1" for a malformed one, "2" for a
    // wrong check digit. Other modes only compute the digit, and a 12-digit code then gets its
    // digit together with the error flag "Y".
    const bool digits = allDigits(code);
    const bool wellFormed = digits && (code.size() == 8 || code.size() == 13);
    if (!wellFormed) {
        out.errorFlag = QStringLiteral("Y");
        if (mode == QLatin1String("1")) {
            out.errorCode = QStringLiteral("1");
            return out;
        }
    }
    // Computing also serves a code typed without its check digit (12 or 7 digits).
    int weighed = 0;
    if (digits && (code.size() == 13 || code.size() == 12))
        weighed = 12;
    else if (digits && (code.size() == 8 || code.size() == 7))
        weighed = 7;
    // No usable length, or not all digits: the check digit stays empty.
    if (weighed == 0)
        return out;
    int sum = 0;
    for (int i = 0; i < weighed; ++i) {
        const int digit = code.at(i).digitValue();
        // EAN-13 weighs 1,3,1,3... from the left; EAN-8 weighs 3,1,3,1...
        const bool heavy = weighed == 12 ? (i % 2 == 1) : (i % 2 == 0);
        sum += digit * (heavy ? 3 : 1);
    }
    // The digit fills the sum up to the next multiple of ten. "123456789012" sums to 26 + 3 × 22 =
    // 92 and gets 8. "1234567" sums to 3 × 16 + 12 = 60, where the outer remainder turns 10 into
    // 0.
    out.checkDigit = QString::number((10 - sum % 10) % 10);
    // In mode "1" only codes of 8 or 13 digits get this far, so the last character is the check
    // digit and not part of the number.
    if (mode == QLatin1String("1") && code.right(1) != out.checkDigit) {
        out.errorCode = QStringLiteral("2");
        out.errorFlag = QStringLiteral("Y");
    }
    return out;
}

UniformNoCheck ImLib::checkUniformNo(const QString &no)
{
    // The tests run from coarse to fine, so the message names the first thing that is wrong.
    if (no.size() != 8)
        return {false, QStringLiteral("統一編號碼數不符!")};
    if (!allDigits(no))
        return {false, QStringLiteral("必須為數字")};
    if (!uniformNoChecksum(no))
        return {false, QStringLiteral("統一編號的檢查碼錯誤!")};
    return {true, QString()};
}

bool ImLib::uniformNoChecksum(const QString &no)
{
    // Repeated here because this method can be called without checkUniformNo, and the loop below
    // reads eight digits.
    if (no.size() != 8 || !allDigits(no))
        return false;
    static const int weights[8] = {1, 2, 1, 2, 1, 2, 4, 1};
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        const int product = no.at(i).digitValue() * weights[i];
        // Adds the digits of the product, not the product itself. The largest is 9 × 4 = 36, so
        // tens and units are all there is.
        sum += product / 10 + product % 10;
    }
    // "12345675" gives 1 + 4 + 3 + 8 + 5 + 3 + 10 + 5 = 39, which fails here, but its seventh
    // digit is 7 and 39 - 9 = 30 passes the second test.
    if (sum % 10 == 0)
        return true;
    // 7 × 4 = 28 → 2 + 8 = 10, which the rule also lets count as 1 (so the sum may be 9 short).
    return no.at(6) == QLatin1Char('7') && (sum - 9) % 10 == 0;
}

} // namespace ravo
