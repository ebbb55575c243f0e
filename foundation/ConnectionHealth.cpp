/*
 * Tells a lost server connection from a refused statement, reopens lost connections and remembers,
 * per connection name, which transactions were cut off. Db::execute classifies a failure here
 * first, then either marks the open transaction as cut or revives the connection and perhaps
 * repeats the statement. Retry timers and transaction flags share one table behind one mutex,
 * which is not held while connecting. A transaction must be reported as begun before a loss can
 * cut it, and its end clears both flags.
 */
#include "foundation/ConnectionHealth.h"

#include "foundation/Db.h"
#include "foundation/DbUrl.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>

namespace ravo {

const QString ConnectionHealth::LostText = QStringLiteral("與資料庫的連線中斷, 請稍後再試!");

namespace {

bool isServerDriver(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") || db.driverName() == QLatin1String("QODBC");
}

// libpq's and the ODBC drivers' words for a connection that is gone; the SQLSTATE is not always
// there (libpq has none when the socket closed under it).
const QStringList &lossWords()
{
    static const QStringList words{
        QStringLiteral("server closed the connection unexpectedly"),
        QStringLiteral("terminating connection"),
        QStringLiteral("no connection to the server"),
        QStringLiteral("could not send data to server"),
        QStringLiteral("could not receive data from server"),
        QStringLiteral("connection to server"),
        QStringLiteral("the database system is shutting down"),
        QStringLiteral("the database system is starting up"),
        QStringLiteral("Communication link failure"),
        QStringLiteral("Connection refused"),
        QStringLiteral("SSL SYSCALL error"),
    };
    return words;
}

// For example, "sslmode=require;connect_timeout=10" with 5 seconds becomes
// "sslmode=require;connect_timeout=5"; a separator is added only where the remaining options lack
// one.
QString withTimeout(QString options, int timeoutSec)
{
    static const QRegularExpression timeout(QStringLiteral("connect_timeout=\\d+;?"));
    options.remove(timeout);
    if (!options.isEmpty() && !options.endsWith(QLatin1Char(';')))
        options += QLatin1Char(';');
    return options + QStringLiteral("connect_timeout=%1").arg(timeoutSec);
}

} // namespace

ConnectionHealth &ConnectionHealth::instance()
{
    static ConnectionHealth health;
    return health;
}

bool ConnectionHealth::isConnectionLoss(const QSqlDatabase &db, const QSqlError &error)
{
    if (!isServerDriver(db))
        return false;
    // The PostgreSQL driver answers isOpen() from libpq's own view of the socket.
    if (!db.isOpen())
        return true;
    const QString code = error.nativeErrorCode();
    // Class 08 is "connection exception"; 57P01-57P03 are the server shutting down or starting.
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
        code == QLatin1String("57P02") || code == QLatin1String("57P03"))
        return true;
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    for (const QString &word : lossWords()) {
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool ConnectionHealth::provesNotCarriedOut(const QSqlError &error)
{
    // An administrator's shutdown ends the session between statements, or aborts the running one
    // before its commit: either way nothing of the statement stands.
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    // 57P02 counts as a loss above but is no proof here, so a write that failed with it is not
    // sent again on the strength of its code.
    return code == QLatin1String("57P01") || code == QLatin1String("57P03") ||
           text.contains(QLatin1String("terminating connection due to administrator command")) ||
           text.contains(QLatin1String("the database system is shutting down")) ||
           text.contains(QLatin1String("the database system is starting up"));
}

// Judged by the first word, then by a search for writing words. A statement opening with a comment
// or parenthesis yields no first word and counts as writing, which only costs a repeat.
bool ConnectionHealth::isReadOnly(const QString &sql)
{
    static const QRegularExpression firstWord(QStringLiteral("^\\s*(\\w+)"));
    // Underscore is a word character, so a column named update_date does not match, while "select
    // * from t for update" does. A quoted literal holding the word delete also matches, which errs
    // towards not repeating.
    static const QRegularExpression writes(
        QStringLiteral("\\b(insert|update|delete|merge|into|for\\s+update)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QString word = firstWord.match(sql).captured(1).toLower();
    if (word == QLatin1String("select") || word == QLatin1String("with") || word == QLatin1String("values"))
        return !writes.match(sql).hasMatch(); // "select ... into", a writing CTE, a row lock: not plain reads
    return word == QLatin1String("show") || word == QLatin1String("pragma") ||
           word == QLatin1String("explain");
}

bool ConnectionHealth::isLost(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return false;
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    return isServerDriver(db) && !db.isOpen();
}

bool ConnectionHealth::revive(const QString &connectionName)
{
    {
        // The lock ends with this block: reopen() takes the same non-recursive mutex and would
        // deadlock, and a slow connect would hold up callers working with other connections.
        QMutexLocker lock(&m_mutex);
        const State &state = m_states[connectionName];
        // With the default pause of 5000 ms, a call 2000 ms after a failure returns false without
        // touching the network.
        if (state.lastFailedAttempt.isValid() && !state.lastFailedAttempt.hasExpired(m_pauseMs))
            return false;
    }
    return reopen(connectionName, ReconnectTimeoutSec);
}

bool ConnectionHealth::reviveNow(const QString &connectionName, int timeoutSec)
{
    if (!isLost(connectionName))
        return QSqlDatabase::contains(connectionName);
    return reopen(connectionName, timeoutSec);
}

bool ConnectionHealth::reopen(const QString &connectionName, int timeoutSec)
{
    if (!QSqlDatabase::contains(connectionName))
        return false;
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!isServerDriver(db))
        return db.isOpen();
    // The connection keeps its host, user and composed password: opening it again is the same login.
    db.close();
    const QString options = db.connectOptions();
    if (db.driverName() == QLatin1String("QPSQL"))
        db.setConnectOptions(withTimeout(options, timeoutSec));
    const bool opened = db.open();
    // The stored options come back after the attempt, so the short timeout does not stay in the
    // connection's settings.
    db.setConnectOptions(options);
    DbError error;
    // A login alone is not enough: if the session setup fails, the connection is closed again
    // below, so later calls still see it as lost.
    const bool ready = opened && prepareSession(connectionName, &error);
    QMutexLocker lock(&m_mutex);
    State &state = m_states[connectionName];
    if (!ready) {
        // Counted from the end of the failed attempt, so time spent waiting for the connect does
        // not use up the pause.
        state.lastFailedAttempt.start();
        qCWarning(lcSql).noquote() << connectionName
                                   << "still away:" << (opened ? error.driverText : db.lastError().text());
        if (opened)
            db.close();
        return false;
    }
    state.lastFailedAttempt.invalidate();
    qCWarning(lcSql).noquote() << connectionName << "connected again";
    return true;
}

void ConnectionHealth::transactionBegun(const QString &connectionName)
{
    QMutexLocker lock(&m_mutex);
    State &state = m_states[connectionName];
    state.inTransaction = true;
    state.cut = false;
}

bool ConnectionHealth::transactionEnded(const QString &connectionName)
{
    QMutexLocker lock(&m_mutex);
    State &state = m_states[connectionName];
    // Read before the flags are cleared. When a commit fails in Db, the rollback that follows gets
    // false here and so goes on to the driver.
    const bool cut = state.cut;
    state.inTransaction = false;
    state.cut = false;
    return cut;
}

bool ConnectionHealth::inTransaction(const QString &connectionName) const
{
    QMutexLocker lock(&m_mutex);
    return m_states.value(connectionName).inTransaction;
}

void ConnectionHealth::cutTransaction(const QString &connectionName)
{
    QMutexLocker lock(&m_mutex);
    State &state = m_states[connectionName];
    // Outside a transaction the mark would make Db::execute refuse every statement, with no commit
    // or rollback due to clear it.
    if (state.inTransaction)
        state.cut = true;
}

bool ConnectionHealth::transactionCut(const QString &connectionName) const
{
    QMutexLocker lock(&m_mutex);
    return m_states.value(connectionName).cut;
}

DbError ConnectionHealth::lostError(const QString &driverText, const QString &sql, const QString &where)
{
    return DbError{LostText, driverText, sql, where};
}

} // namespace ravo
