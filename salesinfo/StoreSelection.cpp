/*
 * Finds the store links a user can choose from, moves them between a candidate and a selected
 * list, and writes chosen links to a temporary table for a report to join. queryStores() replaces
 * the candidates, select() reads the grant of a link again before moving it, and moveBack()
 * returns it. The selected list survives a new query, so it can gather links from several queries.
 * Rows are named by their position, so callers must pass positions from the lists as they stand
 * now. The static functions at the end use no object state, only the connection or dialect passed
 * in.
 */
#include "salesinfo/StoreSelection.h"

#include "foundation/RowInserts.h"

#include <algorithm>

namespace ravo::salesinfo {

StoreSelection::StoreSelection(Kind kind, const Db &central, Prompter &prompter)
    : m_kind(kind), m_db(central), m_prompter(prompter)
{}

QString StoreSelection::countText(int count)
{
    return QStringLiteral("共查詢訂單清冊 ") + QString::number(count) + QStringLiteral(" 筆!");
}

QString StoreSelection::notGrantedText(const QString &store, bool salesOnly)
{
    return QStringLiteral("您未被授權讀取[ ") + store +
           (salesOnly ? QStringLiteral(" ]此店家之銷售資料") : QStringLiteral(" ]此店家之銷售或庫存資料"));
}

// Exactly six characters ending in "00": "123400" is a head store, while "123401" and the shorter
// "12300" are not.
bool StoreSelection::isHeadStore(const QString &store)
{
    return store.size() == 6 && store.endsWith(QLatin1String("00"));
}

bool StoreSelection::queryStores(const StoreCriteria &criteria, const QString &company)
{
    // Cleared before any check, so that a refusal or an error leaves an empty list and not the
    // result of the previous query.
    m_candidates.clear();
    m_message.clear();
    // These two kinds must name a vendor, because an empty one adds no condition below and the
    // query would run over the links of all vendors.
    const bool vendorRequired = m_kind == Kind::VendorLinks || m_kind == Kind::ItemData;
    if (vendorRequired && criteria.vendor.isEmpty()) {
        m_prompter.warn(NeedVendorText);
        return false;
    }

    // The link's own row is the company's link: (bran_comp, fcty_no) is the key of fctycomp, so
    // "bran_comp + fcty_no in (links of the company)" is the link's own comp_no.
    QString sql = QStringLiteral("select a.bran_comp, a.fcty_no, b.bran_bname from fctycomp a"
                                 " join imbran b on b.bran_comp = a.bran_comp"
                                 " where a.comp_no = :gBran_comp");
    Params params{{QStringLiteral("gBran_comp"), company}};
    // Area and head store narrow this kind alone; for the other kinds they are ignored. Each value
    // is added together with the clause that names it, so parameters and placeholders stay in
    // step.
    if (m_kind == Kind::SalesGranted) {
        sql += QStringLiteral(" and a.ctrl_code3 = 'Y'");
        if (!criteria.areaCode.isEmpty()) {
            sql += QStringLiteral(
                " and a.bran_comp in (select bran_comp from imbran where area_code = :area_code)");
            params.insert(QStringLiteral("area_code"), criteria.areaCode);
        }
        if (!criteria.headStore.isEmpty()) {
            sql += QStringLiteral(
                " and a.bran_comp in (select bran_comp from imbran where parent_comp = :parent_comp)");
            params.insert(QStringLiteral("parent_comp"), criteria.headStore);
        }
    }
    if (m_kind == Kind::ItemData)
        sql += QStringLiteral(" and (b.store_type = '1' or b.store_type = '2')");
    if (!criteria.vendor.isEmpty()) {
        sql += QStringLiteral(" and a.fcty_no = :fcty_no");
        params.insert(QStringLiteral("fcty_no"), criteria.vendor);
    }
    // moveBack() sorts by the same two columns to keep this order.
    sql += QStringLiteral(" order by a.bran_comp, a.fcty_no");

    DbError error;
    const std::vector<QSqlRecord> rows = m_db.records(sql, params, &error, "store list");
    if (error) {
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        return false;
    }
    if (rows.empty()) {
        m_prompter.warn(m_kind == Kind::SalesGranted ? NoSalesLinksText : NoLinksText);
        return false;
    }
    for (const QSqlRecord &r : rows) {
        StoreLink link{Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2))};
        // Only the item data window offers head stores: the sales figures are the branches'.
        if (m_kind != Kind::ItemData && isHeadStore(link.bran_comp))
            continue;
        m_candidates << link;
    }
    // Counted after the head stores are dropped: 12 rows with 2 head stores among them are
    // reported as 10.
    if (m_kind == Kind::SalesGranted)
        m_message = countText(int(m_candidates.size()));
    return true;
}

// Reads the grant afresh, as it may have changed since the list was queried. A missing link and a
// failed read both return false; the caller tells them apart by `error`.
bool StoreSelection::granted(const StoreLink &link, DbError *error) const
{
    const std::vector<QSqlRecord> rows = m_db.records(
        QStringLiteral("select ctrl_code3, ctrl_code4 from fctycomp"
                       " where bran_comp = :bran_comp and fcty_no = :fcty_no"),
        {{QStringLiteral("bran_comp"), link.bran_comp}, {QStringLiteral("fcty_no"), link.fcty_no}}, error,
        "store grant");
    if (rows.empty())
        return false;
    const bool sales = Db::text(rows.front().value(0)) == QLatin1String("Y");
    const bool stock = Db::text(rows.front().value(1)) == QLatin1String("Y");
    // With ctrl_code3 "N" and ctrl_code4 "Y" a link is refused for VendorLinks and let through for
    // the other kinds.
    return m_kind == Kind::VendorLinks ? sales : (sales || stock);
}

int StoreSelection::select(const QList<int> &markedCandidates)
{
    if (markedCandidates.isEmpty()) {
        m_prompter.warn(MarkCandidatesText);
        return 0;
    }
    QList<int> rows = markedCandidates;
    // std::unique drops only neighbouring duplicates, so the sort has to come first. The ascending
    // order is also what the removal at the end relies on.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<int> moved;
    for (int row : std::as_const(rows)) {
        if (row < 0 || row >= m_candidates.size())
            continue;
        const StoreLink link = m_candidates.at(row);
        DbError error;
        if (!granted(link, &error)) {
            if (error)
                m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
            else
                m_prompter.warn(notGrantedText(link.bran_comp, m_kind == Kind::VendorLinks));
            continue;
        }
        // A new query can list a link that is already selected. It is not added twice, but it
        // still leaves the candidates and counts as moved.
        const bool already = std::any_of(m_selected.cbegin(), m_selected.cend(),
                                         [&](const StoreLink &s) { return s.sameLink(link); });
        if (!already)
            m_selected << link;
        moved << row;
    }
    // Removed from the back so that the remaining positions stay valid: with rows 1 and 3, taking
    // 1 first would shift the other link to 2.
    for (auto it = moved.crbegin(); it != moved.crend(); ++it)
        m_candidates.removeAt(*it);
    return int(moved.size());
}

// Takes rows from the back for the same reason as select(), and drops duplicates first, since a
// repeated position would take a neighbouring link. A link that a newer query has listed again is
// not added a second time, yet counts as moved.
int StoreSelection::moveBack(const QList<int> &markedSelected)
{
    if (markedSelected.isEmpty()) {
        m_prompter.warn(MarkSelectedText);
        return 0;
    }
    QList<int> rows = markedSelected;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int moved = 0;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (*it < 0 || *it >= m_selected.size())
            continue;
        const StoreLink link = m_selected.takeAt(*it);
        if (std::none_of(m_candidates.cbegin(), m_candidates.cend(),
                         [&](const StoreLink &c) { return c.sameLink(link); }))
            m_candidates << link;
        ++moved;
    }
    // Returned links were appended at the end, so the list is put back in store and vendor order.
    std::sort(m_candidates.begin(), m_candidates.end(), [](const StoreLink &a, const StoreLink &b) {
        return std::tie(a.bran_comp, a.fcty_no) < std::tie(b.bran_comp, b.fcty_no);
    });
    return moved;
}

// A position outside the list is ignored, including the -1 a grid gives when it has no current
// row. Unlike moveBack(), this does not return the link to the candidates.
void StoreSelection::removeSelected(int row)
{
    if (row >= 0 && row < m_selected.size())
        m_selected.removeAt(row);
}

void StoreSelection::removeAll()
{
    m_selected.clear();
}

// The primary key makes an insert fail if `links` holds the same store and vendor twice. select()
// prevents that; setSelected() takes its list unchecked.
bool StoreSelection::fillTempTable(const Db &db, const QString &name, const QList<StoreLink> &links,
                                   DbError *error)
{
    const SqlDialect &d = db.dialect();
    // Passes no error pointer: a failed drop is not reported here, and a table still in the way
    // shows up as an error of the create below.
    db.run(d.dropTempTableIfExists(name));
    const QString columns = QStringLiteral("bran_comp %1, fcty_no %2, bran_bname %3, del_flag %4,"
                                           " primary key (bran_comp, fcty_no)")
                                .arg(d.textType(6), d.textType(8), d.textType(12), d.textType(1));
    if (!db.run(d.createTempTable(name, columns), {}, error, "selected stores"))
        return false;
    const QString table = tempTableRef(d, name);
    // Stops at the first insert that fails and leaves the table behind; the next call drops it
    // before creating its own.
    for (const auto &[sql, params] : insertStatements(d, tempTableRef(d, name), links)) {
        if (!db.run(sql, params, error, "selected stores"))
            return false;
    }
    // Fresh statistics, so the planner sees how few stores the report is about.
    if (d.isPostgreSQL())
        db.run(QStringLiteral("analyze ") + name);
    return true;
}

QList<std::pair<QString, Params>> StoreSelection::insertStatements(const SqlDialect &dialect,
                                                                   const QString &table,
                                                                   const QList<StoreLink> &links)
{
    QList<QStringList> rows;
    rows.reserve(links.size());
    // The values must stay in the order of the column names passed below. del_flag is not among
    // them, so the insert leaves it unset.
    for (const StoreLink &link : links)
        rows.append({link.bran_comp, link.fcty_no, link.bran_bname});
    return insertTextRows(dialect, table,
                          {QStringLiteral("bran_comp"), QStringLiteral("fcty_no"), QStringLiteral("bran_bname")}, rows);
}

// SQL Server marks a temporary table by "#" in its name, so "tmp1" becomes "#tmp1" there and stays
// "tmp1" elsewhere. The create and drop calls take the bare name.
QString StoreSelection::tempTableRef(const SqlDialect &dialect, const QString &name)
{
    return dialect.engine() == SqlDialect::Engine::SqlServer ? QLatin1Char('#') + name : name;
}

void StoreSelection::dropTempTable(const Db &db, const QString &name)
{
    db.run(db.dialect().dropTempTableIfExists(name));
}

} // namespace ravo::salesinfo
