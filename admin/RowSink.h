#pragma once

#include "foundation/Db.h"

#include <QStringList>
#include <QVariantList>
#include <memory>

namespace ravo::admin {

// Bulk insert of many rows into one table inside the caller's transaction: COPY on PostgreSQL,
// one reused prepared statement on SQLite. Values are QString, int/qint64, double, QDateTime or a
// null QVariant; they travel as data, never as SQL text.
class RowSink
{
public:
    virtual ~RowSink() = default;
    virtual bool begin(const QString &table, const QStringList &columns, DbError *error) = 0;
    virtual bool add(const QVariantList &row, DbError *error) = 0;
    virtual bool end(DbError *error) = 0;
    qint64 rowCount() const { return m_rows; }

protected:
    qint64 m_rows = 0;
};

std::unique_ptr<RowSink> makeRowSink(const Db &db);

} // namespace ravo::admin
