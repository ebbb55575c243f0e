#include "foundation/report/ReportSource.h"

#include <QAbstractItemModel>

namespace ravo {

RowsSource::RowsSource(const QStringList &fields, std::vector<QVariantList> rows)
    : m_fields(fields), m_rows(std::move(rows))
{}

int RowsSource::fieldIndex(const QString &name) const
{
    return m_fields.indexOf(name);
}

QVariant RowsSource::value(int row, int field) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const QVariantList &r = m_rows[size_t(row)];
    return field >= 0 && field < r.size() ? r.at(field) : QVariant();
}

ModelSource::ModelSource(QAbstractItemModel *model, const QStringList &fields)
    : m_model(model), m_fields(fields)
{
    if (!m_model)
        return;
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
