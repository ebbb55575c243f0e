#pragma once

#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>

namespace ravo {

// The columns of a wide result a grid shows, under their captions. A query may read whole rows (43
// columns of a slip header) while the grid shows seven: the others are left out of the model the
// grid and assistive tools see, rather than hidden in the view, where a screen reader still lists
// them under their raw column names. Numbers are right-aligned.
class VisibleColumnsModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // The role under which a source model names the field of a column (PagedQueryModel answers it).
    static constexpr int FieldNameRole = Qt::UserRole + 1;

    struct Column
    {
        QString field;
        QString caption;
    };

    explicit VisibleColumnsModel(const QList<Column> &columns, QObject *parent = nullptr);

    QString fieldOf(int proxyColumn) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    QString sourceField(int sourceColumn) const;

    QStringList m_fields;
    QHash<QString, QString> m_captions;
};

} // namespace ravo
