#include "foundation/Db.h"

#include "foundation/ConnectionHealth.h"
#include "foundation/PgClient.h"
#include "foundation/ServerRows.h"
#include "platform/Settings.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QTimeZone>
#include <algorithm>

Q_LOGGING_CATEGORY(lcSql, "ravo.sql", QtWarningMsg)

namespace ravo {

namespace {
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool isSecret(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<Secret>();
}

bool mentions(const QString &sql, const QString &placeholder)
{
    qsizetype from = 0;
    while ((from = sql.indexOf(placeholder, from)) >= 0) {
        const qsizetype end = from + placeholder.size();
        if (end >= sql.size() || !(sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
            return true;
        from = end;
    }
    return false;
}

bool isNameChar(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Replaces each `:name` placeholder as the driver reads them: outside single quotes, not the second
// colon of a `::` cast, a name of ASCII letters, digits and underscores. One pass, so a value put in
// is never read again as a placeholder.
template <typename Replace> QString replacePlaceholders(const QString &sql, Replace &&replace)
{
    QString out;
    out.reserve(sql.size() + 64);
    bool inQuote = false;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = sql.at(i);
        if (ch == QLatin1Char(':') && !inQuote && (i == 0 || sql.at(i - 1) != QLatin1Char(':')) &&
            i + 1 < n && isNameChar(sql.at(i + 1))) {
            qsizetype end = i + 2;
            while (end < n && isNameChar(sql.at(end)))
                ++end;
            out += replace(sql.mid(i + 1, end - i - 1));
            i = end;
            continue;
        }
        if (ch == QLatin1Char('\''))
            inQuote = !inQuote;
        out += ch;
        ++i;
    }
    return out;
}

// Null as the driver tells it: a null string or byte array, an invalid date or time, no value at all.
bool isNullValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        return false;
    }
}

QString describeParams(const Params &params)
{
    QStringList parts;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // Anything that looks like a secret stays out of the trace.
        if (isSecret(it.value()) || it.key().contains(QLatin1String("pwd"), Qt::CaseInsensitive) ||
            it.key().contains(QLatin1String("pass"), Qt::CaseInsensitive))
            parts << it.key() + QStringLiteral("=***");
        else
            parts << it.key() + QLatin1Char('=') + it.value().toString();
    }
    return parts.join(QStringLiteral(", "));
}
} // namespace

Db::Db(const QString &connectionName) : m_name(connectionName)
{
    if (QSqlDatabase::contains(m_name))
        m_dialect = SqlDialect::forDriver(QSqlDatabase::database(m_name, false).driverName());
}

bool Db::isValid() const
{
    return QSqlDatabase::contains(m_name);
}

bool Db::isOpen() const
{
    if (!isValid())
        return false;
    if (QSqlDatabase::database(m_name, false).isOpen())
        return true;
    return ConnectionHealth::isLost(m_name) && ConnectionHealth::instance().revive(m_name);
}

QSqlDatabase Db::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QVariant Db::secret(const QString &value)
{
    return QVariant::fromValue(Secret{value});
}

// A value as the driver would have written it into EXECUTE, in quotes even where the driver writes a
// bare number or keyword: a quoted literal is typed by its place in the statement, as a parameter of
// a prepared statement is, so a number compared with a text column still reads as text.
QString Db::literal(const QVariant &value) const
{
    const QVariant v = bindable(value);
    if (isNullValue(v))
        return QStringLiteral("NULL");
    QSqlField field(QString(), v.metaType());
    field.setValue(v);
    const QString text = database().driver()->formatValue(field);
    if (text.startsWith(QLatin1Char('\'')) || text.startsWith(QLatin1String("E'")))
        return text;
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

// One round trip and nothing left on the server session, so that a transaction pooler may hand each
// statement to any server connection: values go into the text as the driver's own literals and the
// text goes as one simple query; secrets go beside it as out-of-line parameters of the same trip
// (never in the text, which other sessions of the role read in pg_stat_activity and which statement
// logging keeps). The driver's PREPARE/EXECUTE/DEALLOCATE cost three trips and a named statement
// the pooler cannot keep on one server connection.
std::optional<QSqlQuery> Db::attemptOnServer(const QString &sql, const Params &params, bool whole,
                                             DbError *error) const
{
    QStringList secretNames;
    std::vector<QByteArray> secrets;
    const QString text = replacePlaceholders(sql, [&](const QString &name) -> QString {
        const QVariant value = params.value(name);
        if (!isSecret(value))
            return literal(value);
        const QString secret = value.value<Secret>().value;
        if (secret.isNull())
            return QStringLiteral("cast(null as text)");
        qsizetype index = secretNames.indexOf(name);
        if (index < 0) {
            index = secretNames.size();
            secretNames << name;
            secrets.push_back(secret.toUtf8());
        }
        return QLatin1Char('$') + QString::number(index + 1);
    });
    if (secrets.empty()) {
        QSqlQuery query(database());
        query.setForwardOnly(!whole);
        query.exec(text);
        return query;
    }
    PGconn *conn = pq::connectionOf(database());
    if (!conn) {
        if (error)
            *error =
                DbError{QString(), QStringLiteral("no PostgreSQL connection handle to pass a secret value"),
                        sql, QStringLiteral("Db")};
        return std::nullopt;
    }
    std::vector<const char *> values;
    // Typed as text: whatever the statement does with a password, it does with text.
    const std::vector<Oid> types(secrets.size(), Oid(25));
    for (const QByteArray &secret : secrets)
        values.push_back(secret.constData());
    PGresult *result = pq::execParams(conn, text.toUtf8().constData(), int(values.size()), types.data(),
                                    values.data(), nullptr, nullptr, 0);
    return QSqlQuery(
        new ServerRows(database().driver(), result, QString::fromUtf8(pq::errorMessage(conn)).trimmed()));
}

QVariant Db::bindable(const QVariant &value) const
{
    if (isSecret(value))
        return value.value<Secret>().value;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? QVariant(formatDateTime(value.toDateTime()))
                                            : QVariant(QMetaType(QMetaType::QString));
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    default:
        return value;
    }
}

std::optional<QSqlQuery> Db::exec(const QString &sql, const Params &params, DbError *error,
                                  const char *where) const
{
    return execute(sql, params, error, where, false);
}

std::optional<QSqlQuery> Db::execWhole(const QString &sql, const Params &params, DbError *error,
                                       const char *where) const
{
    return execute(sql, params, error, where, true);
}

std::optional<QSqlQuery> Db::execute(const QString &sql, const Params &params, DbError *error, const char *where,
                                     bool whole) const
{
    const QString from = QString::fromLatin1(where ? where : "");
    ConnectionHealth &health = ConnectionHealth::instance();
    // The rest of a transaction the loss cut off must not run on a new session as separate writes.
    if (health.transactionCut(m_name)) {
        if (error)
            *error = ConnectionHealth::lostError(QStringLiteral("transaction cut off by the lost connection"), sql, from);
        return std::nullopt;
    }
    if (!isOpen()) {
        if (error) {
            const QString text = QStringLiteral("connection %1 is not open").arg(m_name);
            *error = ConnectionHealth::isLost(m_name) ? ConnectionHealth::lostError(text, sql, from)
                                                      : DbError{QString(), text, sql, from};
        }
        return std::nullopt;
    }
    bool sent = false;
    std::optional<QSqlQuery> query = attempt(sql, params, whole, &sent, error);
    if (!query)
        return std::nullopt;
    if (query->lastError().type() == QSqlError::NoError) {
        if (error)
            *error = DbError{};
        return query;
    }
    QSqlError failure = query->lastError();
    if (!ConnectionHealth::isConnectionLoss(database(), failure)) {
        if (error)
            *error = DbError{QString(), failure.text(), sql, from};
        qCWarning(lcSql).noquote() << m_name << "failed:" << failure.text() << "in" << sql;
        return std::nullopt;
    }
    qCWarning(lcSql).noquote() << m_name << "connection lost:" << failure.text() << "in" << sql;
    if (health.inTransaction(m_name)) {
        // Whatever the transaction wrote went with the session; its owner reports it not saved.
        health.cutTransaction(m_name);
    } else if (!sent || ConnectionHealth::isReadOnly(sql) || ConnectionHealth::provesNotCarriedOut(failure)) {
        // Safe to send once more: it never reached the server, only reads, or the server ended the
        // session before carrying it out.
        query.reset();
        if (health.revive(m_name)) {
            query = attempt(sql, params, whole, &sent, error);
            if (!query)
                return std::nullopt;
            if (query->lastError().type() == QSqlError::NoError) {
                if (error)
                    *error = DbError{};
                return query;
            }
            failure = query->lastError();
            qCWarning(lcSql).noquote() << m_name << "failed again:" << failure.text() << "in" << sql;
            if (!ConnectionHealth::isConnectionLoss(database(), failure)) {
                if (error)
                    *error = DbError{QString(), failure.text(), sql, from};
                return std::nullopt;
            }
        }
    }
    if (error)
        *error = ConnectionHealth::lostError(failure.text(), sql, from);
    return std::nullopt;
}

// One try of a statement. `sent` tells whether it got as far as being executed: a statement whose
// preparation failed was never carried out.
std::optional<QSqlQuery> Db::attempt(const QString &sql, const Params &params, bool whole, bool *sent,
                                     DbError *error) const
{
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    std::optional<QSqlQuery> answer;
    if (m_dialect.isPostgreSQL() && !params.isEmpty()) {
        *sent = true;
        answer = attemptOnServer(sql, params, whole, error);
        if (!answer)
            return std::nullopt;
        ok = answer->lastError().type() == QSqlError::NoError;
    } else {
        answer.emplace(database());
        QSqlQuery &query = *answer;
        query.setForwardOnly(!whole);
        *sent = false;
        if (params.isEmpty()) {
            *sent = true;
            ok = query.exec(sql);
        } else {
            ok = query.prepare(sql);
            if (ok) {
                for (auto it = params.cbegin(); it != params.cend(); ++it) {
                    const QString placeholder = QLatin1Char(':') + it.key();
                    if (mentions(sql, placeholder))
                        query.bindValue(placeholder, bindable(it.value()));
                }
                *sent = true;
                ok = query.exec();
            }
        }
    }
    qCDebug(lcSql).noquote() << m_name << sql << "[" << describeParams(params) << "]"
                             << (ok ? "ok" : "FAILED") << "rows:" << answer->numRowsAffected()
                             << "ms:" << timer.elapsed();
    return answer;
}

bool Db::run(const QString &sql, const Params &params, DbError *error, const char *where) const
{
    return exec(sql, params, error, where).has_value();
}

int Db::affected(const QString &sql, const Params &params, DbError *error, const char *where) const
{
    auto q = exec(sql, params, error, where);
    return q ? q->numRowsAffected() : -1;
}

QVariant Db::scalar(const QString &sql, const Params &params, DbError *error, const char *where) const
{
    auto q = exec(sql, params, error, where);
    if (q && q->next())
        return q->value(0);
    return {};
}

std::vector<QSqlRecord> Db::records(const QString &sql, const Params &params, DbError *error,
                                    const char *where) const
{
    std::vector<QSqlRecord> out;
    auto q = exec(sql, params, error, where);
    if (!q)
        return out;
    while (q->next())
        out.push_back(q->record());
    return out;
}

QDateTime Db::serverNow(DbError *error) const
{
    const QVariant v = scalar(m_dialect.serverNowSql(), {}, error, "serverNow");
    QDateTime dt = dateTime(v);
    if (!dt.isValid())
        return dt;
    if (m_dialect.serverNowIsUtc()) {
        dt.setTimeZone(QTimeZone::utc());
        const QByteArray zone = Settings::instance().value(QStringLiteral("database/server_time_zone")).toUtf8();
        const QTimeZone tz(zone);
        dt = dt.toTimeZone(tz.isValid() ? tz : QTimeZone::systemTimeZone());
    }
    // Callers compare it with other local date-times of the same clock; drop the zone.
    return QDateTime(dt.date(), dt.time());
}

bool Db::transaction(DbError *error) const
{
    QSqlDatabase db = database();
    bool ok = false;
    QString failure;
    if (m_dialect.isSQLite()) {
        // Take the write lock at once, so two writers never both read a counter before updating it.
        QSqlQuery q(db);
        ok = q.exec(QStringLiteral("begin immediate"));
        failure = q.lastError().text();
    } else {
        ok = beginOnServer();
        failure = database().lastError().text();
    }
    if (!ok) {
        qCWarning(lcSql).noquote() << m_name << "cannot begin a transaction:" << failure;
        if (error)
            *error = DbError{QStringLiteral("cannot begin a transaction on %1 (the database is busy or"
                                            " unreachable); nothing was written")
                                 .arg(m_name),
                             failure, QString(), QStringLiteral("Db::transaction")};
    }
    return ok;
}

bool Db::commit(DbError *error) const
{
    // A transaction the lost connection cut off has nothing left to commit.
    if (ConnectionHealth::instance().transactionEnded(m_name)) {
        if (error)
            *error = ConnectionHealth::lostError(QStringLiteral("transaction cut off by the lost connection"),
                                                 QString(), QStringLiteral("Db::commit"));
        return false;
    }
    QSqlDatabase db = database();
    bool ok = false;
    QString failure;
    if (m_dialect.isSQLite()) {
        QSqlQuery q(db);
        ok = q.exec(QStringLiteral("commit"));
        failure = q.lastError().text();
    } else {
        ok = db.commit();
        failure = db.lastError().text();
    }
    if (!ok) {
        // A commit that did not happen must not leave the transaction open for later statements to
        // finish by accident.
        rollback();
        qCWarning(lcSql).noquote() << m_name << "commit failed:" << failure;
        if (error)
            *error = DbError{QStringLiteral("commit failed on %1; nothing was written").arg(m_name), failure,
                             QString(), QStringLiteral("Db::commit")};
    }
    return ok;
}

bool Db::rollback() const
{
    // The server threw a cut-off transaction away with its session.
    if (ConnectionHealth::instance().transactionEnded(m_name))
        return true;
    QSqlDatabase db = database();
    if (m_dialect.isSQLite()) {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("rollback"));
    }
    return db.rollback();
}

bool Db::beginOnServer() const
{
    if (!isOpen())
        return false;
    QSqlDatabase db = database();
    bool begun = db.transaction();
    // Nothing has started yet, so asking again on a revived connection cannot do anything twice.
    if (!begun && ConnectionHealth::isConnectionLoss(db, db.lastError()) && ConnectionHealth::instance().revive(m_name))
        begun = db.transaction();
    if (begun)
        ConnectionHealth::instance().transactionBegun(m_name);
    return begun;
}

bool Db::tableExists(const QString &table) const
{
    QString sql;
    if (m_dialect.isPostgreSQL())
        sql = QStringLiteral("select count(*) from information_schema.tables where table_schema = current_schema()"
                             " and table_name = :t");
    else if (m_dialect.isSQLite())
        sql = QStringLiteral("select count(*) from sqlite_master where type = 'table' and lower(name) = :t");
    else
        sql = QStringLiteral("select count(*) from information_schema.tables where table_name = :t");
    return scalar(sql, {{QStringLiteral("t"), table.toLower()}}).toInt() > 0;
}

QStringList Db::columnsOf(const QString &table) const
{
    QString sql;
    if (m_dialect.isSQLite())
        sql = QStringLiteral("select name from pragma_table_info(:t)");
    else if (m_dialect.isPostgreSQL())
        sql = QStringLiteral("select column_name from information_schema.columns where table_schema = current_schema()"
                             " and table_name = :t order by ordinal_position");
    else
        sql = QStringLiteral("select column_name from information_schema.columns where table_name = :t"
                             " order by ordinal_position");
    QStringList out;
    auto q = exec(sql, {{QStringLiteral("t"), table.toLower()}});
    while (q && q->next())
        out << q->value(0).toString().toLower();
    return out;
}

QString Db::text(const QVariant &value)
{
    if (value.isNull())
        return {};
    QString s = value.toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QDateTime Db::dateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    const QString s = value.toString().trimmed();
    if (s.isEmpty())
        return {};
    QDateTime dt = QDateTime::fromString(s, kDateTimeFormat);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    return dt.isValid() ? QDateTime(dt.date(), dt.time()) : dt;
}

QString Db::formatDateTime(const QDateTime &dt)
{
    return dt.toString(kDateTimeFormat);
}

Transaction::Transaction(const Db &db) : m_db(db)
{
    m_active = m_db.transaction(&m_error);
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    return m_db.commit(&m_error);
}

} // namespace ravo
