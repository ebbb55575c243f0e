#pragma once

#include "foundation/Db.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>

#include <vector>

namespace ravo {

// One row of ssulog per run of a program: the audit trail of use, the owner key of record locks
// (its id is the session's log_id) and what the shells count to stop a user from running the same
// program twice. The central row lives on the session's log_db (the shells set it to DBS0); a local
// copy (ssulog_lc) and the login information (loginf) live in the local work database (DBS2).
class SessionLog
{
public:
    // Creates the local copy table when it is missing; failures are swallowed (the copy is
    // best-effort) and reported as false.
    static bool ensureLocalTable();

    // Writes the login information, takes an id from next_id("@") that has no row yet, inserts the
    // row and its local copy. Returns the id, or 0 with `error` set when the central insert fails.
    // `startTime` is the server time the caller has just read (read here when it is not given).
    static int openSessionLog(const QString &progId, const QString &remark, DbError *error = nullptr,
                              const QDateTime &startTime = QDateTime());
    // Marks the run as ended normally (end_time = PC time, check_out "Y"), centrally and locally.
    // Never raises: false when the row cannot be read or written.
    static bool closeSessionLog(int id);
    // Keeps today's loginf row, or rebuilds the table with one row for this user, company and PC.
    static bool writeLoginInfo();

    // The shells' stamps on row `id`: active_time (liveness) and click_time (run time exceeded),
    // both with server_now.
    static bool stampActive(int id, DbError *error = nullptr);
    static bool stampClick(int id, DbError *error = nullptr);

    // The shells' concurrency queries on log_db.
    // Unclosed runs of the user and program started at or after `startedSince`; -1 on error.
    static int countOpenRuns(const QString &userId, const QString &progId, const QDateTime &startedSince,
                             DbError *error = nullptr);
    // Gives unclosed runs that were never stamped active_time = `activeTime`; rows changed, -1 on error.
    static int stampUnstampedRuns(const QString &userId, const QString &progId, const QDateTime &activeTime,
                                  DbError *error = nullptr);
    // Unclosed runs not stamped at all or stamped after `activeSince`.
    static std::vector<QSqlRecord> activeRuns(const QString &userId, const QString &progId,
                                              const QDateTime &activeSince, DbError *error = nullptr);

    static const QString LocalTable;     // "ssulog_lc"
    static const QString LoginInfoTable; // "loginf"
};

} // namespace ravo
