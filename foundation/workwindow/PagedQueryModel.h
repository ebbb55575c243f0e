#pragma once

#include "foundation/Db.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <vector>

namespace ravo {

// A read-only grid model over a query result of any size. It knows the row count at once (one count
// query) and reads rows a page at a time when the view asks for them, keeping only a bounded number of
// pages: a result of 100,000 rows scrolls without ever being held whole.
//
// The statement must order its rows completely (an ORDER BY ending in a key), because pages are read
// separately and must line up.
class PagedQueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PagedQueryModel(QObject *parent = nullptr);

    // Runs the count and the first page; false with `error` set (the model is then empty).
    bool setQuery(const Db &db, const QString &sql, const Params &params = {}, DbError *error = nullptr);
    void clear();
    // Reads the same statement again (after a save), keeping the columns.
    bool refresh(DbError *error = nullptr);

    void setPageSize(int rows) { m_pageSize = qMax(1, rows); }
    int pageSize() const { return m_pageSize; }
    void setMaxCachedPages(int pages) { m_maxPages = qMax(2, pages); }
    int cachedPageCount() const { return int(m_pages.size()); }

    // Column captions shown in the header; the field names stay the model's keys.
    void setHeaderCaptions(const QHash<QString, QString> &captions) { m_captions = captions; }
    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString &field) const { return m_fields.indexOf(field); }
    QVariant value(int row, const QString &field) const;
    QVariantMap rowValues(int row) const;
    // Shows `values` (by field name) in `row` from now on without reading the result again: a slip
    // picked up in the window shows its new state at once, yet stays in the list it was found in.
    void updateRow(int row, const QVariantMap &values);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Page
    {
        std::vector<QVariant> cells; // rows * columns, row-major
        int rows = 0;
    };
    const Page *page(int index) const;
    QVariant cell(int row, int col) const;
    QString pageSql() const;
    bool load(DbError *error);

    Db m_db;
    QString m_sql;
    Params m_params;
    QStringList m_fields;
    QHash<QString, QString> m_captions;
    int m_rows = 0;
    int m_pageSize = 200;
    int m_maxPages = 16;
    mutable QHash<int, Page> m_pages;
    mutable QList<int> m_recent; // most recently used last
    QHash<int, QHash<int, QVariant>> m_overrides; // row -> column -> value
};

} // namespace ravo
