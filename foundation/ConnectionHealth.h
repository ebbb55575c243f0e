#pragma once

#include "foundation/DbError.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>

class QSqlDatabase;
class QSqlError;

namespace ravo {

// Keeps the server connections of a program usable while the server goes away and comes back: the
// programs stay open all day, across the server's maintenance restarts. A connection the server
// dropped is opened again with the login it already holds (the composed password never leaves the
// process, and the user is not asked again); a statement is repeated only where that cannot write
// twice; a transaction the loss cut off stays failed until its owner ends it. Every connection goes
// through Db, so DBS0, DBS, DBSP, DBS2 and DBSSWD all get the same treatment.
class ConnectionHealth
{
public:
    // What the user reads while the server is away (the driver's own words go to the log).
    static const QString LostText; // "與資料庫的連線中斷, 請稍後再試!"

    static ConnectionHealth &instance();

    // Whether `error` (or the connection's state after it) means the server connection is gone,
    // as opposed to a statement the server refused.
    static bool isConnectionLoss(const QSqlDatabase &db, const QSqlError &error);
    // Whether the server ended the session before it could have carried out (let alone committed)
    // the failed statement: a write that failed this way may be sent again.
    static bool provesNotCarriedOut(const QSqlError &error);
    // Statements that only read and may be repeated at will.
    static bool isReadOnly(const QString &sql);

    // A dropped server connection is opened again with its own login; false while the server stays
    // away. Attempts are spaced by the retry pause so that a window or timer working against a dead
    // server does not wait for a connect timeout on every statement.
    bool revive(const QString &connectionName);
    // The same, now, whatever the pause, with a short connect timeout: the last chance at exit.
    bool reviveNow(const QString &connectionName, int timeoutSec);
    // Whether `connectionName` is a server connection that was open and is lost now.
    static bool isLost(const QString &connectionName);

    void setRetryPauseMs(int ms) { m_pauseMs = ms; }
    int retryPauseMs() const { return m_pauseMs; }
    static constexpr int DefaultRetryPauseMs = 5000;
    static constexpr int ReconnectTimeoutSec = 5;

    // Transactions of each connection, as Db begins and ends them.
    void transactionBegun(const QString &connectionName);
    // Forgets the transaction; true when the loss of the connection had cut it off (nothing of it
    // was committed).
    bool transactionEnded(const QString &connectionName);
    bool inTransaction(const QString &connectionName) const;
    void cutTransaction(const QString &connectionName);
    bool transactionCut(const QString &connectionName) const;

    // The error a statement on a lost connection gets: the plain text for the user, the driver's
    // words kept for the log and the details.
    static DbError lostError(const QString &driverText, const QString &sql, const QString &where);

private:
    ConnectionHealth() = default;
    bool reopen(const QString &connectionName, int timeoutSec);

    struct State
    {
        bool inTransaction = false;
        bool cut = false;
        QElapsedTimer lastFailedAttempt;
    };
    mutable QMutex m_mutex;
    QHash<QString, State> m_states;
    int m_pauseMs = DefaultRetryPauseMs;
};

} // namespace ravo
