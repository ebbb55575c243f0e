/*
 * Presents a query's rows as a table, reading them a page at a time as cells are asked for.
 * setQuery() and refresh() go through load(), which counts the rows and reads page 0. Every cell
 * access ends in cell(), which looks in m_overrides first and then in the page that page() finds
 * in the cache or fetches. m_recent lists the cached page numbers from least to most recently used
 * and must match the keys of m_pages, since eviction goes by its first entry.
 */
#include "foundation/workwindow/PagedQueryModel.h"

#include "foundation/workwindow/VisibleColumnsModel.h"

#include <QLoggingCategory>
#include <QSqlField>

Q_LOGGING_CATEGORY(lcPagedModel, "ravo.workwindow.model")

namespace ravo {

PagedQueryModel::PagedQueryModel(QObject *parent) : QAbstractTableModel(parent) {}

// SQL Server takes OFFSET only after an ORDER BY, so a query meant for it has to end in one. Each
// page is a separate statement, so rows that tie in the order may shift between pages unless the
// order is unique.
QString PagedQueryModel::pageSql() const
{
    if (m_db.dialect().engine() == SqlDialect::Engine::SqlServer)
        return m_sql + QStringLiteral(" offset :ravo_page_o rows fetch next :ravo_page_n rows only");
    return m_sql + QStringLiteral(" limit :ravo_page_n offset :ravo_page_o");
}

bool PagedQueryModel::setQuery(const Db &db, const QString &sql, const Params &params, DbError *error)
{
    beginResetModel();
    m_db = db;
    m_sql = sql.trimmed();
    // A closing semicolon would end the statement before the text that pageSql() and load()
    // append.
    while (m_sql.endsWith(QLatin1Char(';')))
        m_sql.chop(1);
    m_params = params;
    m_fields.clear();
    const bool ok = load(error);
    endResetModel();
    return ok;
}

// Counts and reads again with the stored query and parameters; values set by updateRow() are
// dropped.
bool PagedQueryModel::refresh(DbError *error)
{
    beginResetModel();
    const bool ok = load(error);
    endResetModel();
    return ok;
}

bool PagedQueryModel::load(DbError *error)
{
    m_pages.clear();
    m_recent.clear();
    m_overrides.clear();
    m_rows = 0;
    // SQL Server only takes an ORDER BY inside a derived table together with OFFSET.
    const QString counted = m_db.dialect().engine() == SqlDialect::Engine::SqlServer
                                ? m_sql + QStringLiteral(" offset 0 rows")
                                : m_sql;
    const QVariant n =
        m_db.scalar(QStringLiteral("select count(*) from (") + counted + QStringLiteral(") ravo_q"), m_params,
                    error, "PagedQueryModel");
    // An invalid result means the count failed, and the model is left without rows or columns. A
    // count of 0 is valid and goes on.
    if (!n.isValid()) {
        m_fields.clear();
        return false;
    }
    Params p = m_params;
    p.insert(QStringLiteral("ravo_page_n"), m_pageSize);
    p.insert(QStringLiteral("ravo_page_o"), 0);
    // Read even when the count is 0, because the field names come from this result.
    auto q = m_db.exec(pageSql(), p, error, "PagedQueryModel");
    if (!q) {
        m_fields.clear();
        return false;
    }
    QStringList fields;
    const QSqlRecord rec = q->record();
    for (int c = 0; c < rec.count(); ++c)
        fields << rec.fieldName(c).toLower();
    m_fields = fields;
    m_rows = n.toInt();
    Page first;
    const int cols = int(m_fields.size());
    while (q->next()) {
        for (int c = 0; c < cols; ++c)
            first.cells.push_back(q->value(c));
        ++first.rows;
    }
    // An empty result caches nothing, which keeps m_pages and m_recent in step.
    if (first.rows > 0) {
        m_pages.insert(0, std::move(first));
        m_recent << 0;
    }
    return true;
}

void PagedQueryModel::clear()
{
    beginResetModel();
    m_db = Db();
    m_sql.clear();
    m_params.clear();
    m_fields.clear();
    m_pages.clear();
    m_recent.clear();
    m_overrides.clear();
    m_rows = 0;
    endResetModel();
}

// The pointer leads into m_pages and is good only until the next call, which may evict that page.
// Null means the read failed; that is not remembered, so the next cell of the page tries again.
const PagedQueryModel::Page *PagedQueryModel::page(int index) const
{
    if (auto it = m_pages.constFind(index); it != m_pages.cend()) {
        if (m_recent.last() != index) {
            m_recent.removeOne(index);
            m_recent << index;
        }
        return &*it;
    }
    Params p = m_params;
    p.insert(QStringLiteral("ravo_page_n"), m_pageSize);
    // With a page size of 200, page 3 starts at offset 600.
    p.insert(QStringLiteral("ravo_page_o"), index * m_pageSize);
    DbError error;
    auto q = m_db.exec(pageSql(), p, &error, "PagedQueryModel");
    if (!q) {
        // A view asking for cells cannot be shown a message box; the rows stay blank.
        qCWarning(lcPagedModel).noquote() << "page" << index << "not read:" << error.detail();
        return nullptr;
    }
    Page fresh;
    const int cols = int(m_fields.size());
    fresh.cells.reserve(size_t(m_pageSize) * size_t(cols));
    while (q->next()) {
        for (int c = 0; c < cols; ++c)
            fresh.cells.push_back(q->value(c));
        ++fresh.rows;
    }
    // Room is made before the insert. With a limit of 3 and m_recent at 4, 0, 7, asking for page 2
    // drops page 4.
    while (m_recent.size() >= m_maxPages)
        m_pages.remove(m_recent.takeFirst());
    m_recent << index;
    return &*m_pages.insert(index, std::move(fresh));
}

QVariant PagedQueryModel::value(int row, const QString &field) const
{
    return cell(row, fieldIndex(field.toLower()));
}

// Changes what the model returns without writing to the database or the cached page. The values
// survive eviction of the page and last until the next load() or clear().
void PagedQueryModel::updateRow(int row, const QVariantMap &values)
{
    if (row < 0 || row >= m_rows)
        return;
    int first = -1, last = -1;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int col = fieldIndex(it.key().toLower());
        if (col < 0 || cell(row, col) == it.value())
            continue;
        m_overrides[row].insert(col, it.value());
        first = first < 0 ? col : qMin(first, col);
        last = qMax(last, col);
    }
    // One signal spans the outermost changed columns: changes in 2 and 5 report 2 to 5. If nothing
    // differed there is no signal.
    if (first >= 0)
        Q_EMIT dataChanged(index(row, first), index(row, last));
}

QVariant PagedQueryModel::cell(int row, int col) const
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_fields.size())
        return {};
    if (const auto changed = m_overrides.constFind(row); changed != m_overrides.cend()) {
        if (const auto v = changed->constFind(col); v != changed->cend())
            return *v;
    }
    // With 200 rows a page, row 450 is row 50 of page 2. Cells lie row after row, so column 4 of 6
    // is at 50 * 6 + 4 = 304.
    const Page *p = page(row / m_pageSize);
    const int r = row % m_pageSize;
    // A page can come back shorter than the count promised, for instance when rows were deleted
    // since; those cells stay blank.
    if (!p || r >= p->rows)
        return {};
    return p->cells[size_t(r) * m_fields.size() + size_t(col)];
}

QVariantMap PagedQueryModel::rowValues(int row) const
{
    QVariantMap out;
    for (const QString &f : m_fields)
        out.insert(f, value(row, f));
    return out;
}

int PagedQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int PagedQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant PagedQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant v = cell(index.row(), index.column());
    // Only display text goes through Db::text(); the edit role gets the value as read.
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::QString)
        return Db::text(v);
    return v;
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == VisibleColumnsModel::FieldNameRole && orientation == Qt::Horizontal)
        return m_fields.value(section);
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    const QString field = m_fields.value(section);
    return m_captions.value(field, field);
}

} // namespace ravo
