/*
 * Narrows a source model to a chosen set of columns and gives them captions. The constructor
 * stores the fields; filterAcceptsColumn() compares them with the field name each source column
 * reports, and headerData() looks the caption up by the same name. Accepted columns keep the
 * source's order, not that of the list.
 */
#include "foundation/workwindow/VisibleColumnsModel.h"

namespace ravo {

VisibleColumnsModel::VisibleColumnsModel(const QList<Column> &columns, QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(false);
    for (const Column &c : columns) {
        m_fields << c.field;
        m_captions.insert(c.field, c.caption.isEmpty() ? c.field : c.caption);
    }
}

// A source that does not answer FieldNameRole is matched by its visible header text instead.
QString VisibleColumnsModel::sourceField(int sourceColumn) const
{
    if (!sourceModel())
        return QString();
    const QVariant named = sourceModel()->headerData(sourceColumn, Qt::Horizontal, FieldNameRole);
    return named.isValid() ? named.toString()
                           : sourceModel()->headerData(sourceColumn, Qt::Horizontal).toString();
}

QString VisibleColumnsModel::fieldOf(int proxyColumn) const
{
    // The base class maps the section even when there are no rows to map an index through.
    const QVariant named = QSortFilterProxyModel::headerData(proxyColumn, Qt::Horizontal, FieldNameRole);
    return named.isValid() ? named.toString()
                           : QSortFilterProxyModel::headerData(proxyColumn, Qt::Horizontal).toString();
}

bool VisibleColumnsModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // The match is exact, including upper and lower case.
    return m_fields.contains(sourceField(sourceColumn));
}

QVariant VisibleColumnsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        // An alignment set by the source wins over the one derived from the value.
        const QVariant own = QSortFilterProxyModel::data(index, role);
        if (own.isValid())
            return own;
        // The type decides, not the look: a number delivered as text, such as "12", is aligned
        // left.
        const QVariant value = QSortFilterProxyModel::data(index, Qt::EditRole);
        switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Double:
        case QMetaType::Float:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return QSortFilterProxyModel::data(index, role);
}

QVariant VisibleColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && sourceModel()) {
        const QString field = fieldOf(section);
        if (m_captions.contains(field))
            return m_captions.value(field);
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

} // namespace ravo
