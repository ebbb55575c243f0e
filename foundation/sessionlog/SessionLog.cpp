/*
 * Records each program run as a row in ssulog on the log database, with a copy in a local table
 * when that exists. Opening a run refreshes the local login information, takes an id and inserts
 * the row; closing marks it checked out, and the stamps in between show it is alive. RunControl
 * decides from the open rows whether another run may start. The server row is what counts: a
 * failed local write is logged and does not change the result. The id returned on opening is the
 * key for the later stamps and the close.
 */
#include "foundation/sessionlog/SessionLog.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSessionLog, "ravo.sessionlog", QtWarningMsg)

namespace ravo {

const QString SessionLog::LocalTable = QStringLiteral("ssulog_lc");
const QString SessionLog::LoginInfoTable = QStringLiteral("loginf");

namespace {

// Looked up on each call, so it follows the session's current log_db.
Db logDb()
{
    return Connections::instance().db(SessionContext::current().log_db);
}

Db localDb()
{
    return Connections::instance().db(Connections::DBS2);
}

// The columns are fixed-width on the server; a long computer or user name must not stop a program
// from starting, so every value is cut to its column first.
QString fit(const QString &value, int width)
{
    return value.left(width);
}

// For failures that are not handed to the caller through a DbError.
void warn(const char *what, const DbError &e)
{
    qCWarning(lcSessionLog).noquote() << what << e.detail();
}

// Declared ahead because openSessionLog() calls it before its definition further down.
bool writeLoginInfoOf(const QString &today);

} // namespace

// Opening and closing a run skip the local copy while this table is absent, so this has to succeed
// first for a copy to be kept. An existing table is accepted without a look at its columns.
bool SessionLog::ensureLocalTable()
{
    const Db db = localDb();
    if (!db.isOpen())
        return false;
    if (db.tableExists(LocalTable))
        return true;
    // Local tables are SQLite: plain TEXT/INTEGER so values keep the affinity they are written with.
    DbError e;
    if (!db.run(QStringLiteral("create table ssulog_lc (id_no integer, user_id text, user_name text, "
                               "bran_comp text, prog_id text, start_time text, end_time text, check_in text, "
                               "check_out text, remark text, create_pc text, click_time text)"),
                {}, &e, "ensureLocalTable")) {
        warn("local session log not created:", e);
        return false;
    }
    return true;
}

// Returns the new row's id, or 0 with the error filled in when no id is left or the insert fails.
// The result of writing the login information is ignored, so a local problem there does not stop
// the start.
int SessionLog::openSessionLog(const QString &progId, const QString &remark, DbError *error,
                               const QDateTime &startTime)
{
    const QDateTime start = startTime.isValid() ? startTime : Clock::current().serverNow();
    // The day of the login information is the start's day: no second reading of the server's clock.
    writeLoginInfoOf(ImLib::toRocDate(start));
    const SessionContext &ctx = SessionContext::current();
    const Db db = logDb();
    DbError e;
    Params row{{QStringLiteral("user_id"), fit(ctx.user_id, 8)},
               {QStringLiteral("user_name"), fit(ctx.user_name, 10)},
               {QStringLiteral("bran_comp"), fit(ctx.bran_comp, 6)},
               {QStringLiteral("prog_id"), fit(progId, 10)},
               {QStringLiteral("start_time"), start},
               {QStringLiteral("check_in"), QStringLiteral("Y")},
               {QStringLiteral("remark"), fit(remark, 50)},
               {QStringLiteral("create_pc"), fit(ctx.pc_name, 12)}};
    const QString insert =
        QStringLiteral(" (id_no, user_id, user_name, bran_comp, prog_id, start_time, check_in, "
                       "remark, create_pc) values (:id_no, :user_id, :user_name, :bran_comp, "
                       ":prog_id, :start_time, :check_in, :remark, :create_pc)");
    int id = 0;
    // Ids are shared by every PC; a number that already has a row (a counter reset by hand) is
    // skipped rather than overwritten. The key decides in the insert itself, without a look first.
    for (;;) {
        id = ImLib::instance().nextId(QStringLiteral("@"));
        if (id <= 0) {
            if (error)
                *error = DbError{QStringLiteral("ID流水號不足"), QString(), QString(),
                                 QStringLiteral("openSessionLog")};
            return 0;
        }
        row.insert(QStringLiteral("id_no"), id);
        // A taken id makes the insert affect 0 rows, and the loop asks for another: if 41 exists,
        // 41 gives 0, then 42 gives 1 and ends the loop. A negative count is a database failure
        // and is not retried.
        const int written = db.affected(QStringLiteral("insert into ssulog") + insert +
                                            QStringLiteral(" on conflict (id_no) do nothing"),
                                        row, &e, "openSessionLog");
        if (written < 0) {
            if (error)
                *error = e;
            return 0;
        }
        if (written == 1)
            break;
    }
    // Written only once the server has accepted the id, so both rows carry the same number. A
    // failure here is logged, and the caller still gets the id and a cleared error.
    const Db local = localDb();
    if (local.isOpen() && local.tableExists(LocalTable) &&
        !local.run(QStringLiteral("insert into ssulog_lc") + insert, row, &e, "openSessionLog"))
        warn("local session log row not written:", e);
    if (error)
        *error = DbError{};
    return id;
}

// Returns false for an unknown id, a failed lookup or a failed server update. Setting check_out to
// 'Y' takes the row out of countOpenRuns(), stampUnstampedRuns() and activeRuns(), so it no longer
// holds back a new start.
bool SessionLog::closeSessionLog(int id)
{
    const Db db = logDb();
    DbError e;
    // Looked up first because an update that matches no row is not an SQL error and would pass for
    // a close.
    const QVariant found = db.scalar(QStringLiteral("select count(*) from ssulog where id_no = :id_no"),
                                     {{QStringLiteral("id_no"), id}}, &e, "closeSessionLog");
    if (e || found.toInt() == 0)
        return false;
    // The end time comes from the PC's clock, while the liveness stamps use the server's.
    const Params values{{QStringLiteral("id_no"), id},
                        {QStringLiteral("end_time"), Clock::current().pcNow()},
                        {QStringLiteral("check_out"), QStringLiteral("Y")}};
    const QString set =
        QStringLiteral(" set end_time = :end_time, check_out = :check_out where id_no = :id_no");
    if (!db.run(QStringLiteral("update ssulog") + set, values, &e, "closeSessionLog")) {
        warn("session log not closed:", e);
        return false;
    }
    const Db local = localDb();
    if (local.isOpen() && local.tableExists(LocalTable) &&
        !local.run(QStringLiteral("update ssulog_lc") + set, values, &e, "closeSessionLog"))
        warn("local session log row not closed:", e);
    return true;
}

bool SessionLog::writeLoginInfo()
{
    return writeLoginInfoOf(ImLib::instance().todayRoc());
}

namespace {

// Keeps loginf as a one-row table that is dropped and rebuilt when out of date. A failure after
// the drop leaves it missing or empty, and the next call builds it again.
bool writeLoginInfoOf(const QString &today)
{
    const Db db = localDb();
    if (!db.isOpen())
        return false;
    DbError e;
    if (db.tableExists(SessionLog::LoginInfoTable)) {
        auto q = db.exec(QStringLiteral("select login_date, login_bran_comp from loginf"), {}, &e,
                         "writeLoginInfo");
        // The row stays if it is from today and its branch sorts above "000000" as text: "000012"
        // is kept, "000000" is rewritten. The user is not compared, so a second user on the same
        // day leaves the first one's row in place.
        if (q && q->next() && Db::text(q->value(0)) == today &&
            Db::text(q->value(1)) > QLatin1String("000000"))
            return true;
        // The query has to be released before the drop, since SQLite refuses to drop a table that
        // a statement is still reading.
        q.reset();
        if (!db.run(QStringLiteral("drop table loginf"), {}, &e, "writeLoginInfo")) {
            warn("login information not dropped:", e);
            return false;
        }
    }
    const SessionContext &ctx = SessionContext::current();
    if (!db.run(
            QStringLiteral("create table loginf (login_date text, login_user_id text, login_bran_comp text, "
                           "pc_ip text, pc_name text)"),
            {}, &e, "writeLoginInfo") ||
        !db.run(
            QStringLiteral("insert into loginf (login_date, login_user_id, login_bran_comp, pc_ip, pc_name) "
                           "values (:login_date, :login_user_id, :login_bran_comp, :pc_ip, :pc_name)"),
            {{QStringLiteral("login_date"), fit(today, 7)},
             {QStringLiteral("login_user_id"), fit(ctx.user_id, 8)},
             {QStringLiteral("login_bran_comp"), fit(ctx.bran_comp, 6)},
             {QStringLiteral("pc_ip"), fit(ImLib::instance().localIpAddress(), 16)},
             {QStringLiteral("pc_name"), fit(ctx.pc_name, 12)}},
            &e, "writeLoginInfo")) {
        warn("login information not written:", e);
        return false;
    }
    return true;
}

} // namespace

namespace {
// A server clock that could not be read (the server away) must not blank the stamp when the
// update itself gets through on a revived connection.
bool stamp(const Db &db, const QString &column, int id, DbError *error, const char *where)
{
    const QDateTime now = Clock::current().serverNow();
    if (!now.isValid()) {
        if (error)
            *error = DbError{QStringLiteral("the server's clock could not be read"), QString(), QString(),
                             QString::fromLatin1(where)};
        return false;
    }
    // The column name is put into the SQL text, as names cannot be bound; it has to be a fixed
    // name from the code, as in the two callers below.
    return db.run(QStringLiteral("update ssulog set %1 = :now where id_no = :id_no").arg(column),
                  {{QStringLiteral("now"), now}, {QStringLiteral("id_no"), id}}, error, where);
}
} // namespace

// RunControl::tick() calls this about once a minute; activeRuns() measures liveness by the column
// it sets.
bool SessionLog::stampActive(int id, DbError *error)
{
    return stamp(logDb(), QStringLiteral("active_time"), id, error, "stampActive");
}

bool SessionLog::stampClick(int id, DbError *error)
{
    return stamp(logDb(), QStringLiteral("click_time"), id, error, "stampClick");
}

// Returns -1 on failure, so that an error is not taken for zero open runs. The null test on
// check_out is needed because null <> 'Y' is not true in SQL. The limit is inclusive: with
// startedSince 09:00:00 a run started at 09:00:00 counts and one from 08:59:59 does not.
int SessionLog::countOpenRuns(const QString &userId, const QString &progId, const QDateTime &startedSince,
                              DbError *error)
{
    DbError e;
    const QVariant n = logDb().scalar(QStringLiteral("select count(*) as cnt from ssulog "
                                                     "where user_id = :user_id "
                                                     "and   (check_out is null or check_out <> 'Y') "
                                                     "and   prog_id = :prog_id "
                                                     "and   start_time >= :start_time"),
                                      {{QStringLiteral("user_id"), userId},
                                       {QStringLiteral("prog_id"), progId},
                                       {QStringLiteral("start_time"), startedSince}},
                                      &e, "countOpenRuns");
    if (error)
        *error = e;
    return e ? -1 : n.toInt();
}

// Returns the number of rows stamped, negative on failure. Only rows without a stamp are touched,
// so a repeated start attempt does not push the block of a dead run further out.
int SessionLog::stampUnstampedRuns(const QString &userId, const QString &progId, const QDateTime &activeTime,
                                   DbError *error)
{
    return logDb().affected(QStringLiteral("update ssulog set active_time = :active_time "
                                           "where user_id = :user_id "
                                           "and   (check_out is null or check_out <> 'Y') "
                                           "and   prog_id = :prog_id "
                                           "AND   active_time is null"),
                            {{QStringLiteral("user_id"), userId},
                             {QStringLiteral("prog_id"), progId},
                             {QStringLiteral("active_time"), activeTime}},
                            error, "stampUnstampedRuns");
}

// The limit is exclusive: with activeSince 09:50:00 a stamp of 09:50:01 is returned and 09:50:00
// is not. Rows never stamped are returned as well. The order by id_no matters to checkSameUser(),
// which names the first row's PC unless a later row is from another PC. Callers have to look at
// the error, not just at an empty list.
std::vector<QSqlRecord> SessionLog::activeRuns(const QString &userId, const QString &progId,
                                               const QDateTime &activeSince, DbError *error)
{
    return logDb().records(QStringLiteral("select * from ssulog "
                                          "where user_id = :user_id "
                                          "and   (check_out is null or check_out <> 'Y') "
                                          "and   prog_id = :prog_id "
                                          "AND   (active_time is null or active_time > :active_time ) "
                                          "order by id_no"),
                           {{QStringLiteral("user_id"), userId},
                            {QStringLiteral("prog_id"), progId},
                            {QStringLiteral("active_time"), activeSince}},
                           error, "activeRuns");
}

} // namespace ravo
