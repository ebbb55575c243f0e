#pragma once

#include "foundation/Db.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace ravo {

// The rows a window edits (a record, a slip's lines), read once and held with every change until the
// window saves or cancels: nothing reaches the database before the save writes it all in one
// transaction, and a cancel drops the changes whole. Rows removed from the loaded set are remembered
// with their loaded values so that the save can delete them by key.
class EditableRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class RowState { Unchanged, Modified, Inserted };

    explicit EditableRowsModel(QObject *parent = nullptr);

    bool load(const Db &db, const QString &sql, const Params &params = {}, DbError *error = nullptr);
    // An empty set with these columns (a new record before its first save).
    void setFields(const QStringList &fields);
    void clear();

    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString &field) const { return m_fields.indexOf(field.toLower()); }
    void setHeaderCaptions(const QHash<QString, QString> &captions) { m_captions = captions; }
    // Columns the user may type into; the rest are shown only. Read-only overrides them all.
    void setEditableFields(const QStringList &fields);
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }

    QVariant value(int row, const QString &field) const;
    bool setValue(int row, const QString &field, const QVariant &value);
    QVariantMap rowValues(int row) const;
    QVariantMap originalValues(int row) const;
    RowState rowState(int row) const;
    // A line added and not typed into since.
    bool isBlankNewRow(int row) const;

    // A new line at the end with `defaults` filled in; returns its row.
    int appendRow(const QVariantMap &defaults = {});
    void revertRow(int row);

    bool hasChanges() const;
    QList<int> changedRows() const;
    QList<QVariantMap> removedRows() const { return m_removed; }
    // Cancel: back to the rows as loaded.
    void discardChanges();
    // After a successful save: the current rows become the loaded ones.
    void acceptChanges();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

Q_SIGNALS:
    void changed();

private:
    struct Row
    {
        QVariantList values;
        QVariantList original;
        RowState state = RowState::Unchanged;
        bool typed = false;
    };
    QVariantMap toMap(const QVariantList &values) const;

    QStringList m_fields;
    QHash<QString, QString> m_captions;
    QList<int> m_editable;
    bool m_readOnly = false;
    std::vector<Row> m_rows;
    std::vector<Row> m_loaded;
    QList<QVariantMap> m_removed;
};

} // namespace ravo
