/*
 * Fills in head-store item rows, head-store vendor links and six earlier days of sales, using SQL
 * that derives them from rows already in the central database. Branch stores are collapsed into
 * their parent company first, then today's sales rows are copied backwards. Each statement goes
 * through one helper that stops the run on failure and totals the inserted rows per table.
 */
#include "admin/DemoSalesInfo.h"

#include "admin/DemoData.h"

namespace ravo::admin {

namespace {

// Stores whose items and links the demo gives to their head store as well.
const char *const kHeadOf =
    " from %1 s join imbran b on b.bran_comp = s.bran_comp"
    " where b.parent_comp <> b.bran_comp"
    " and exists (select 1 from imbran h where h.bran_comp = b.parent_comp and h.store_type in ('1', '2'))";

// A negative row count or a set error both count as failure. Counts are added to the table's
// entry, so the six daily inserts add up under one name; a null rowCounts skips the counting.
bool add(const Db &db, const QString &table, const QString &sql, const Params &params,
         QMap<QString, qint64> *rowCounts, DbError *error)
{
    const int n = db.affected(sql, params, error, "demo: sales information");
    if (n < 0 || (error && error->isError()))
        return false;
    if (rowCounts)
        (*rowCounts)[table] += n;
    return true;
}

} // namespace

bool writeSalesInfoDemo(const Db &central, const QDate &today, QMap<QString, qint64> *rowCounts,
                        DbError *error)
{
    // This one list serves as the insert's target columns and, split below, as the select's
    // columns, so the two cannot drift apart in order.
    const QString itemColumns = QStringLiteral(
        "class, ct_class, item_name, item_bname, item_nbname, item_spec, unit_1, pack_qty1, pric, stok_yn,"
        " mod_date, dist_yn, tax_yn");
    QString pick;
    // Several branches can carry the same item, so min() reduces each column to one value per
    // parent and item. The trim removes the blanks left by the split.
    for (const QString &c : itemColumns.split(QLatin1Char(',')))
        pick += QStringLiteral(", min(s.%1)").arg(c.trimmed());
    if (!add(central, QStringLiteral("imitem"),
             QStringLiteral("insert into imitem (bran_comp, item_no, %1) select b.parent_comp, s.item_no%2")
                     .arg(itemColumns, pick) +
                 QString::fromLatin1(kHeadOf).arg(QStringLiteral("imitem")) +
                 QStringLiteral(" group by b.parent_comp, s.item_no"),
             {}, rowCounts, error))
        return false;
    // The head store buys the items under the vendor numbers it is linked to itself.
    if (!add(central, QStringLiteral("saitfc"),
             QStringLiteral(
                 "insert into saitfc (bran_comp, item_no, fcty_no, fcty_item, cost, dist, gross, base_ord,"
                 " mod_date_1, mod_date_2, mod_date_3) select b.parent_comp, s.item_no, s.fcty_no,"
                 " min(s.fcty_item), min(s.cost), min(s.dist), min(s.gross), min(s.base_ord),"
                 " min(s.mod_date_1), min(s.mod_date_2), min(s.mod_date_3)") +
                 QString::fromLatin1(kHeadOf).arg(QStringLiteral("saitfc")) +
                 QStringLiteral(" and exists (select 1 from fctycomp l where l.bran_comp = b.parent_comp"
                                " and l.fcty_no = s.fcty_no) group by b.parent_comp, s.item_no, s.fcty_no"),
             {}, rowCounts, error))
        return false;

    // The six days before today, closed at the evening upload; items ending in 1 or 5 sell in pairs.
    const QString todayRoc = demo::rocDate(today);
    // The extra quantity k % 3 runs 1, 2, 0, 1, 2, 0. Every pass reads today's rows, so the extras
    // don't build up.
    for (int k = 1; k <= 6; ++k) {
        if (!add(central, QStringLiteral("saonli"),
                 QStringLiteral("insert into saonli (bran_comp, item_no, datx, last_hhmm, sale_qty, ctrl_num)"
                                " select bran_comp, item_no, :day, '2130', sale_qty + :extra,"
                                " case when substr(item_no, 13, 1) in ('1', '5') then 2 else 1 end"
                                " from saonli where datx = :today"),
                 {{QStringLiteral("day"), demo::rocDate(today.addDays(-k))},
                  {QStringLiteral("extra"), double(k % 3)},
                  {QStringLiteral("today"), todayRoc}},
                 rowCounts, error))
            return false;
    }
    return true;
}

} // namespace ravo::admin
