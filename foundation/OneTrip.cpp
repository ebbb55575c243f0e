#include "foundation/OneTrip.h"

#include "foundation/ConnectionHealth.h"
#include "foundation/PgClient.h"
#include "platform/Settings.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <algorithm>
#include <vector>

namespace ravo {

namespace {

// Values as the driver would send them: date-times in the one text form the tables keep.
QVariant bindable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? QVariant(Db::formatDateTime(value.toDateTime()))
                                            : QVariant(QMetaType(QMetaType::QString));
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    default:
        return value;
    }
}

// A statement in libpq's form: $n for each distinct :name, in the order they first appear.
struct NumberedStatement
{
    QByteArray text;
    QStringList names;
};

NumberedStatement numbered(const QString &sql)
{
    NumberedStatement out;
    QString text;
    text.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            text += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            text += c;
            continue;
        }
        // "::type" casts are not placeholders.
        if (c == QLatin1Char(':') && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char(':')) {
            text += QStringLiteral("::");
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size() &&
            (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            qsizetype end = i + 1;
            while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            qsizetype n = out.names.indexOf(name);
            if (n < 0) {
                out.names << name;
                n = out.names.size() - 1;
            }
            text += QLatin1Char('$') + QString::number(n + 1);
            i = end - 1;
            continue;
        }
        text += c;
    }
    out.text = text.toUtf8();
    return out;
}

// Statements prepared on each server session, by text. A session that went away may leave its
// address to a new one; the server's "no such statement" then makes us prepare again.
struct PreparedCache
{
    QMutex mutex;
    QHash<PGconn *, QHash<QString, QByteArray>> names;
    int next = 0;
};

PreparedCache &preparedCache()
{
    static PreparedCache cache;
    return cache;
}

bool transactionPooler()
{
    const QString v = Settings::instance().value(QStringLiteral("database/transaction_pooler")).trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1") ||
           v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

} // namespace

QVariant scalarOneTrip(const Db &db, const QString &sql, const Params &params, DbError *error, const char *where)
{
    ConnectionHealth &health = ConnectionHealth::instance();
    PGconn *conn = db.dialect().isPostgreSQL() && !health.transactionCut(db.connectionName()) && db.database().isOpen()
                       ? pq::connectionOf(db.database())
                       : nullptr;
    if (!conn || pq::status(conn) != CONNECTION_OK ||
        std::any_of(params.cbegin(), params.cend(),
                    [](const QVariant &v) { return v.metaType() == QMetaType::fromType<Secret>(); }))
        return db.scalar(sql, params, error, where);

    const NumberedStatement statement = numbered(sql);
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    values.reserve(size_t(statement.names.size()));
    for (const QString &name : statement.names) {
        const QVariant v = bindable(params.value(name));
        values.push_back(v.isNull() ? QByteArray() : v.toString().toUtf8());
        pointers.push_back(v.isNull() ? nullptr : values.back().constData());
    }
    const int count = int(pointers.size());

    PGresult *res = nullptr;
    if (transactionPooler()) {
        res = pq::execParams(conn, statement.text.constData(), count, nullptr, pointers.data(), nullptr, nullptr, 0);
    } else {
        PreparedCache &cache = preparedCache();
        QByteArray name;
        {
            QMutexLocker lock(&cache.mutex);
            name = cache.names.value(conn).value(sql);
        }
        for (int attempt = 0; attempt < 2 && !res; ++attempt) {
            if (name.isEmpty()) {
                {
                    QMutexLocker lock(&cache.mutex);
                    name = "ravo_one_trip_" + QByteArray::number(++cache.next);
                }
                PGresult *prep = pq::prepare(conn, name.constData(), statement.text.constData(), count, nullptr);
                const bool prepared = pq::resultStatus(prep) == PGRES_COMMAND_OK;
                pq::clear(prep);
                if (!prepared)
                    break;
                QMutexLocker lock(&cache.mutex);
                cache.names[conn].insert(sql, name);
            }
            res = pq::execPrepared(conn, name.constData(), count, pointers.data(), nullptr, nullptr, 0);
            const char *state = pq::resultErrorField(res, PG_DIAG_SQLSTATE);
            // 26000: this session never had the statement (a new session at an old address).
            if (pq::resultStatus(res) == PGRES_FATAL_ERROR && state && qstrcmp(state, "26000") == 0) {
                pq::clear(res);
                res = nullptr;
                name.clear();
            }
        }
    }
    const ExecStatusType status = res ? pq::resultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const QString failure = res ? QString::fromUtf8(pq::resultErrorMessage(res)).trimmed() : QString();
        pq::clear(res);
        // A lost session, or a statement that cannot be prepared: the ordinary path knows how to
        // revive the connection, when to send again and how to word the error.
        if (pq::status(conn) != CONNECTION_OK || failure.isEmpty())
            return db.scalar(sql, params, error, where);
        if (error)
            *error = DbError{QString(), failure, sql, QString::fromLatin1(where ? where : "")};
        qCWarning(lcSql).noquote() << db.connectionName() << "failed:" << failure << "in" << sql;
        return {};
    }
    QVariant value;
    if (pq::ntuples(res) > 0 && pq::nfields(res) > 0 && !pq::getisnull(res, 0, 0))
        value = QString::fromUtf8(pq::getvalue(res, 0, 0));
    else if (pq::ntuples(res) > 0)
        value = QVariant(QMetaType(QMetaType::QString));
    pq::clear(res);
    if (error)
        *error = DbError{};
    qCDebug(lcSql).noquote() << db.connectionName() << sql << "in one trip";
    return value;
}

} // namespace ravo
