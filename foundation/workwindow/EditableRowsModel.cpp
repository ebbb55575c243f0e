/*
 * Holds a query's rows in memory as an editable table and tracks how they differ from the loaded
 * set. load() fills m_rows and its copy m_loaded; setValue(), which setData() goes through, marks
 * loaded rows Modified, appendRow() adds Inserted ones and removeRows() puts loaded rows into
 * m_removed. changedRows() and removedRows() report the outcome. acceptChanges() then makes the
 * current rows the new baseline, while discardChanges() copies m_loaded back.
 */
#include "foundation/workwindow/EditableRowsModel.h"

#include "foundation/workwindow/VisibleColumnsModel.h"

namespace ravo {

EditableRowsModel::EditableRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

bool EditableRowsModel::load(const Db &db, const QString &sql, const Params &params, DbError *error)
{
    // The query runs before the reset, so a failure leaves the old rows, fields and pending
    // changes in place. Success drops whatever was pending.
    auto q = db.exec(sql, params, error, "EditableRowsModel");
    if (!q)
        return false;
    beginResetModel();
    m_fields.clear();
    const QSqlRecord rec = q->record();
    for (int c = 0; c < rec.count(); ++c)
        m_fields << rec.fieldName(c).toLower();
    m_rows.clear();
    m_removed.clear();
    while (q->next()) {
        Row r;
        for (int c = 0; c < rec.count(); ++c)
            r.values << q->value(c);
        r.original = r.values;
        m_rows.push_back(std::move(r));
    }
    m_loaded = m_rows;
    endResetModel();
    Q_EMIT changed();
    return true;
}

void EditableRowsModel::setFields(const QStringList &fields)
{
    beginResetModel();
    m_fields.clear();
    for (const QString &f : fields)
        m_fields << f.toLower();
    m_rows.clear();
    m_loaded.clear();
    m_removed.clear();
    endResetModel();
    Q_EMIT changed();
}

void EditableRowsModel::clear()
{
    setFields({});
}

// Names are turned into column numbers of the current m_fields, so call this after load() or
// setFields(), and again when the columns change. Unknown names are skipped.
void EditableRowsModel::setEditableFields(const QStringList &fields)
{
    m_editable.clear();
    for (const QString &f : fields) {
        const int c = fieldIndex(f);
        if (c >= 0)
            m_editable << c;
    }
    // With no rows, rowCount() - 1 is -1 and there is no valid corner index to report.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void EditableRowsModel::setReadOnly(bool on)
{
    m_readOnly = on;
}

QVariantMap EditableRowsModel::toMap(const QVariantList &values) const
{
    QVariantMap out;
    for (int c = 0; c < m_fields.size(); ++c)
        out.insert(m_fields[c], values.value(c));
    return out;
}

QVariant EditableRowsModel::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    if (row < 0 || row >= rowCount() || c < 0)
        return {};
    return m_rows[size_t(row)].values.value(c);
}

// Skips the editable and read-only checks, which setData() makes, so code can fill columns the
// user may not type into.
bool EditableRowsModel::setValue(int row, const QString &field, const QVariant &value)
{
    const int c = fieldIndex(field);
    if (row < 0 || row >= rowCount() || c < 0)
        return false;
    Row &r = m_rows[size_t(row)];
    // Nullness is compared as well because a null string variant and an empty string are equal to
    // ==; going from one to the other is a change.
    if (r.values[c] == value && r.values[c].isNull() == value.isNull())
        return true;
    r.values[c] = value;
    // Set for values written by code too, so a new line changed through here no longer counts as
    // blank.
    r.typed = true;
    // An Inserted row stays Inserted whatever is written to it. Writing the old value back does
    // not return a Modified row to Unchanged; revertRow() does.
    if (r.state == RowState::Unchanged)
        r.state = RowState::Modified;
    Q_EMIT dataChanged(index(row, c), index(row, c));
    Q_EMIT changed();
    return true;
}

QVariantMap EditableRowsModel::rowValues(int row) const
{
    return row >= 0 && row < rowCount() ? toMap(m_rows[size_t(row)].values) : QVariantMap();
}

QVariantMap EditableRowsModel::originalValues(int row) const
{
    return row >= 0 && row < rowCount() ? toMap(m_rows[size_t(row)].original) : QVariantMap();
}

EditableRowsModel::RowState EditableRowsModel::rowState(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[size_t(row)].state : RowState::Unchanged;
}

bool EditableRowsModel::isBlankNewRow(int row) const
{
    return row >= 0 && row < rowCount() && m_rows[size_t(row)].state == RowState::Inserted &&
           !m_rows[size_t(row)].typed;
}

int EditableRowsModel::appendRow(const QVariantMap &defaults)
{
    const int row = rowCount();
    Row r;
    // Fields without a default get an invalid QVariant, so values has one entry per column and
    // setValue() can index it directly. The keys of defaults must be in lower case to match
    // m_fields.
    for (const QString &f : std::as_const(m_fields))
        r.values << defaults.value(f);
    // Defaults count as the starting point and leave typed false, so a line holding nothing else
    // is still blank to isBlankNewRow().
    r.original = r.values;
    r.state = RowState::Inserted;
    beginInsertRows(QModelIndex(), row, row);
    m_rows.push_back(std::move(r));
    endInsertRows();
    Q_EMIT changed();
    return row;
}

void EditableRowsModel::revertRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    Row &r = m_rows[size_t(row)];
    // A new row has no loaded values to go back to, so reverting it takes it away, and the rows
    // below move up by one.
    if (r.state == RowState::Inserted) {
        removeRows(row, 1);
        return;
    }
    r.values = r.original;
    r.state = RowState::Unchanged;
    r.typed = false;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT changed();
}

bool EditableRowsModel::hasChanges() const
{
    if (!m_removed.isEmpty())
        return true;
    for (const Row &r : m_rows) {
        if (r.state != RowState::Unchanged)
            return true;
    }
    return false;
}

// The numbers hold only until a row is inserted or removed. Removed rows are not among them.
QList<int> EditableRowsModel::changedRows() const
{
    QList<int> out;
    for (int i = 0; i < rowCount(); ++i) {
        if (m_rows[size_t(i)].state != RowState::Unchanged)
            out << i;
    }
    return out;
}

void EditableRowsModel::discardChanges()
{
    beginResetModel();
    // Brings removed rows back in their old places and drops appended ones; row numbers kept from
    // before are void.
    m_rows = m_loaded;
    m_removed.clear();
    endResetModel();
    Q_EMIT changed();
}

void EditableRowsModel::acceptChanges()
{
    for (Row &r : m_rows) {
        r.original = r.values;
        r.state = RowState::Unchanged;
        r.typed = false;
    }
    // Copied after the loop, so that a later discardChanges() restores rows already marked
    // Unchanged.
    m_loaded = m_rows;
    m_removed.clear();
    Q_EMIT changed();
}

int EditableRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int EditableRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant EditableRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant v = m_rows[size_t(index.row())].values.value(index.column());
    // Text goes through Db::text() for display and editing alike, while value() and rowValues()
    // return the stored variant untouched.
    return v.typeId() == QMetaType::QString ? QVariant(Db::text(v)) : v;
}

bool EditableRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return setValue(index.row(), m_fields.value(index.column()), value);
}

Qt::ItemFlags EditableRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_readOnly && m_editable.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant EditableRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A proxy that shows some of the columns picks them by field, whatever their captions.
    if (role == VisibleColumnsModel::FieldNameRole && orientation == Qt::Horizontal)
        return section >= 0 && section < m_fields.size() ? QVariant(m_fields.at(section)) : QVariant();
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    const QString field = m_fields.value(section);
    return m_captions.value(field, field);
}

bool EditableRowsModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // The range is taken whole or not at all: with 5 rows, row 3 and count 3 give 6 and nothing is
    // removed.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    for (int i = row; i < row + count; ++i) {
        const Row &r = m_rows[size_t(i)];
        // A row that was never loaded leaves no trace. A loaded one is recorded with its original
        // values, so a key edited from 7 to 9 before the removal is still remembered as 7.
        if (r.state != RowState::Inserted)
            m_removed << toMap(r.original);
    }
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
    Q_EMIT changed();
    return true;
}

} // namespace ravo
