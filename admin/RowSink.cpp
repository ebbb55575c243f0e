/*
 * Two ways to load rows behind one interface, chosen by `makeRowSink` from the database's dialect.
 * The order of calls is `begin`, then `add` for each row, then `end`; after a false result the
 * load must be given up. Neither sink opens or commits a transaction. On PostgreSQL the connection
 * stays in copy mode from `begin` to `end`, so no other statement may use it meanwhile, and a bad
 * row can come to light as late as `end`.
 */
#include "admin/RowSink.h"

#include "foundation/PgClient.h"

#include <QSqlDriver>
#include <QSqlError>

namespace ravo::admin {

namespace {

// Runs the statement once per row, so a rejected row is reported by the very `add` that brought
// it.
class SqliteSink : public RowSink
{
public:
    explicit SqliteSink(const Db &db) : m_db(db) {}

    bool begin(const QString &table, const QStringList &columns, DbError *error) override
    {
        // One mark per column, so three columns give "?, ?, ?". Table and column names cannot be
        // bound and become part of the statement.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        m_sql = QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        m_query = QSqlQuery(m_db.database());
        if (!m_query.prepare(m_sql)) {
            if (error)
                *error = DbError{QString(), m_query.lastError().text(), m_sql, "RowSink"};
            return false;
        }
        // The count starts again, so one sink can load several tables in turn.
        m_rows = 0;
        return true;
    }

    bool add(const QVariantList &row, DbError *error) override
    {
        // Values are bound by position and must follow the column order given to `begin`. Dates
        // become text through the same function as in `PostgresSink`.
        for (int i = 0; i < row.size(); ++i) {
            const QVariant &v = row.at(i);
            m_query.bindValue(i, v.typeId() == QMetaType::QDateTime ? QVariant(Db::formatDateTime(v.toDateTime())) : v);
        }
        if (!m_query.exec()) {
            if (error)
                *error = DbError{QString(), m_query.lastError().text(), m_sql, "RowSink"};
            return false;
        }
        ++m_rows;
        return true;
    }

    bool end(DbError *) override
    {
        // Drops the prepared statement so it no longer holds on to the table; another `begin` must
        // come before the next `add`.
        m_query.finish();
        m_query = QSqlQuery();
        return true;
    }

private:
    Db m_db;
    QString m_sql;
    QSqlQuery m_query;
};

// COPY ... FROM STDIN in text format on the connection Qt already holds, so the rows join the
// transaction that the caller opened through Qt.
class PostgresSink : public RowSink
{
public:
    // The handle belongs to Qt's connection: it is borrowed, not closed here, and must not outlive
    // that connection.
    explicit PostgresSink(const Db &db) : m_db(db), m_conn(pq::connectionOf(m_db.database())) {}

    bool begin(const QString &table, const QStringList &columns, DbError *error) override
    {
        if (!m_conn)
            return fail(error, QStringLiteral("no PostgreSQL connection handle"));
        m_sql = QStringLiteral("copy %1 (%2) from stdin").arg(table, columns.join(QStringLiteral(", ")));
        PGresult *res = pq::exec(m_conn, m_sql.toUtf8().constData());
        // Success for this command is the copy-in status, not the usual "command OK".
        const bool ok = pq::resultStatus(res) == PGRES_COPY_IN;
        pq::clear(res);
        if (!ok)
            return fail(error, QString::fromUtf8(pq::errorMessage(m_conn)));
        m_rows = 0;
        m_buffer.clear();
        return true;
    }

    bool add(const QVariantList &row, DbError *error) override
    {
        for (int i = 0; i < row.size(); ++i) {
            if (i)
                m_buffer += '\t';
            appendValue(row.at(i));
        }
        m_buffer += '\n';
        // Counts rows put in the buffer; the server may still refuse them.
        ++m_rows;
        // Sends after about one megabyte (1048576 bytes), which bounds memory and keeps calls few.
        // The test follows a complete row.
        if (m_buffer.size() > (1 << 20))
            return flush(error);
        return true;
    }

    bool end(DbError *error) override
    {
        if (!flush(error))
            return false;
        // A null message ends the copy normally; a text here would make the server abort it.
        if (pq::putCopyEnd(m_conn, nullptr) != 1)
            return fail(error, QString::fromUtf8(pq::errorMessage(m_conn)));
        PGresult *res = pq::getResult(m_conn);
        const bool ok = pq::resultStatus(res) == PGRES_COMMAND_OK;
        // The message belongs to `res` and must be copied before the result is cleared.
        QString message = ok ? QString() : QString::fromUtf8(pq::resultErrorMessage(res));
        pq::clear(res);
        // libpq accepts no new command until results are read down to null, also after an error.
        while ((res = pq::getResult(m_conn)))
            pq::clear(res);
        return ok ? true : fail(error, message);
    }

private:
    bool fail(DbError *error, const QString &text)
    {
        if (error)
            *error = DbError{QString(), text, m_sql, "RowSink"};
        return false;
    }

    bool flush(DbError *error)
    {
        if (m_buffer.isEmpty())
            return true;
        if (pq::putCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            return fail(error, QString::fromUtf8(pq::errorMessage(m_conn)));
        m_buffer.clear();
        return true;
    }

    void appendValue(const QVariant &v)
    {
        // The null mark is added unescaped. A text that reads the same gets its backslash doubled
        // below, so the two stay distinct.
        if (v.isNull() || !v.isValid()) {
            m_buffer += "\\N";
            return;
        }
        QByteArray text;
        switch (v.typeId()) {
        case QMetaType::QDateTime:
            text = Db::formatDateTime(v.toDateTime()).toUtf8();
            break;
        case QMetaType::Double:
            // 17 significant digits bring back exactly the same double.
            text = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        default:
            text = v.toString().toUtf8();
        }
        // Tab and line break separate columns and rows, so inside a value they must be escaped.
        // Bytes of multi-byte UTF-8 characters never equal these codes.
        for (char c : std::as_const(text)) {
            switch (c) {
            case '\\': m_buffer += "\\\\"; break;
            case '\t': m_buffer += "\\t"; break;
            case '\n': m_buffer += "\\n"; break;
            case '\r': m_buffer += "\\r"; break;
            default: m_buffer += c;
            }
        }
    }

    // Must stay ahead of `m_conn`, whose initializer reads it: members are built in order of
    // declaration.
    Db m_db;
    PGconn *m_conn = nullptr;
    QString m_sql;
    QByteArray m_buffer;
};

} // namespace

std::unique_ptr<RowSink> makeRowSink(const Db &db)
{
    if (db.dialect().isPostgreSQL())
        return std::make_unique<PostgresSink>(db);
    return std::make_unique<SqliteSink>(db);
}

} // namespace ravo::admin
