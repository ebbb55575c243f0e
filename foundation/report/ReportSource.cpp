/*
 * Gives reports one way to read rows by number, whether they come from memory, a query result, an
 * item model or a function. Callers resolve a field name to an index once or as needed and then
 * ask for a value by row and field. The query-backed source moves a cursor and caches converted
 * rows inside const calls, while the model-backed one loads all its rows on construction.
 */
#include "foundation/report/ReportSource.h"

#include "foundation/Db.h"

#include <QAbstractItemModel>
#include <QSqlRecord>

namespace ravo {

RowsSource::RowsSource(const QStringList &fields, std::vector<QVariantList> rows)
    : m_fields(fields), m_rows(std::move(rows))
{}

int RowsSource::fieldIndex(const QString &name) const
{
    return m_fields.indexOf(name);
}

// A row shorter than the field list yields an invalid value for its missing fields.
QVariant RowsSource::value(int row, int field) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const QVariantList &r = m_rows[size_t(row)];
    return field >= 0 && field < r.size() ? r.at(field) : QVariant();
}

ResultSource::ResultSource(QSqlQuery query) : m_query(std::move(query))
{
    const QSqlRecord rec = m_query.record();
    // Names are stored in lower case and fieldIndex() compares exactly, so lookups must be in
    // lower case too.
    for (int i = 0; i < rec.count(); ++i)
        m_fields << rec.fieldName(i).toLower();
    m_rows = m_query.size();
    if (m_rows < 0) // the driver counts only by going there (SQLite keeps what it passes)
        m_rows = m_query.last() ? m_query.at() + 1 : 0;
}

int ResultSource::fieldIndex(const QString &name) const
{
    return m_fields.indexOf(name);
}

// Slots are refilled in turn: with rows 4 and 5 loaded, asking for 6 replaces 4, the one loaded
// earlier. The returned reference is overwritten when its slot is reused. If the seek fails the
// slot stays empty, and value() then gives an invalid QVariant.
const QVariantList &ResultSource::row(int row) const
{
    for (int slot = 0; slot < 2; ++slot)
        if (m_cachedRow[slot] == row)
            return m_cached[slot];
    const int slot = m_nextSlot;
    m_nextSlot = 1 - m_nextSlot;
    QVariantList &values = m_cached[slot];
    values.clear();
    m_cachedRow[slot] = row;
    // Skips the seek when the cursor already stands on the row.
    if (m_query.at() != row && !m_query.seek(row))
        return values;
    values.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) {
        const QVariant v = m_query.value(i);
        if (v.isNull())
            values << QVariant();
        else
            values << (v.typeId() == QMetaType::QString ? QVariant(Db::text(v)) : v);
    }
    return values;
}

QVariant ResultSource::value(int r, int field) const
{
    if (r < 0 || r >= m_rows || field < 0 || field >= m_fields.size())
        return {};
    return row(r).value(field);
}

ModelSource::ModelSource(QAbstractItemModel *model, const QStringList &fields)
    : m_model(model), m_fields(fields)
{
    if (!m_model)
        return;
    // Fetched only here; rowCount() afterwards reports whatever the model holds.
    while (m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
    if (m_fields.isEmpty()) {
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_fields << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
}

int ModelSource::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

int ModelSource::fieldIndex(const QString &name) const
{
    return m_fields.indexOf(name);
}

QVariant ModelSource::value(int row, int field) const
{
    if (!m_model || field < 0)
        return {};
    return m_model->index(row, field).data(Qt::EditRole);
}

GeneratedSource::GeneratedSource(const QStringList &fields, int rows, Generator generator)
    : m_fields(fields), m_rows(rows), m_generator(std::move(generator))
{}

} // namespace ravo
