/*
 * Lists the items that chosen stores have registered for a supplier, and reads the category tree.
 * A run writes the selected links to a work table, queries the item tables against it, drops the
 * table and returns the rows with an outcome; by then the user has been told of a failure or an
 * empty result. The order matters: session, fill, read, drop. The category queries are separate
 * from this and end in one shared reader.
 */
#include "salesinfo/VendorItems.h"

#include "foundation/WorkTableSession.h"

#include <optional>

namespace ravo::salesinfo {

namespace {
const QString kTempTable = QStringLiteral("tmp1");
}

VendorItems::VendorItems(const Db &central, Prompter &prompter) : m_db(central), m_prompter(prompter) {}

Statement VendorItems::statement(const QString &tempTable, const QString &classFrom, const QString &classTo,
                                 Sort sort)
{
    Params params;
    // The exists test keeps a store item to one line even if its link stands twice in the work
    // table. Only the category name is optional: an item whose class has no '05' entry still
    // prints, while one without its item, store or supplier record drops out. The table name is
    // spliced in because a name cannot be bound.
    QString sql =
        QStringLiteral(
            "select a.item_no, a.item_no as item_no2, c.item_bname, a.bran_comp, f.bran_bname, c.item_spec,"
            " c.unit_1, c.class, e.compare_name, a.fcty_item"
            " from saitfc a"
            " join imitem c on c.bran_comp = a.bran_comp and c.item_no = a.item_no"
            " left join sacomp e on e.compare_no = c.class and e.compare_code = '05'"
            " join imbran f on f.bran_comp = a.bran_comp"
            " join fctycomp g on g.bran_comp = a.bran_comp and g.fcty_no = a.fcty_no"
            " where exists (select 1 from %1 s where s.bran_comp = a.bran_comp and s.fcty_no = a.fcty_no)")
            .arg(tempTable);
    // Both ends are included, so equal limits pick exactly one category. Without a "from" a given
    // "to" has no effect.
    if (!classFrom.isEmpty()) {
        sql += QStringLiteral(" and c.class between :class1 and :class2");
        params.insert(QStringLiteral("class1"), classFrom);
        params.insert(QStringLiteral("class2"), classTo);
    }
    // The trailing keys settle ties, so equal items keep a steady order between stores.
    sql += sort == Sort::ByCategory ? QStringLiteral(" order by c.class, a.item_no, a.bran_comp, a.fcty_no")
                                    : QStringLiteral(" order by a.item_no, c.class, a.bran_comp, a.fcty_no");
    return {sql, params};
}

ReportResult VendorItems::run(const QList<StoreLink> &selected, QString classFrom, QString classTo, Sort sort)
{
    ReportResult result;
    if (selected.isEmpty()) {
        m_prompter.warn(SalesReports::NeedSelectionText);
        return result;
    }
    classFrom = classFrom.trimmed();
    classTo = classTo.trimmed();
    if (classTo.isEmpty())
        classTo = classFrom;
    // Lives until the method returns and so spans the fill, the read and the drop.
    const WorkTableSession oneServerSession(m_db);
    DbError error = oneServerSession.error();
    // A failed session skips the fill. The drop runs in both cases and gets no error pointer, so
    // the text shown is still that of the first failure.
    if (error || !StoreSelection::fillTempTable(m_db, kTempTable, selected, &error)) {
        StoreSelection::dropTempTable(m_db, kTempTable);
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        result.outcome = ReportResult::Outcome::Failed;
        return result;
    }
    result.rows = SalesReports::readRows(
        m_db, statement(StoreSelection::tempTableRef(m_db.dialect(), kTempTable), classFrom, classTo, sort),
        &error);
    // Dropped before the error is examined, so a failed read cleans up too.
    StoreSelection::dropTempTable(m_db, kTempTable);
    if (error) {
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        result.rows.reset();
        result.outcome = ReportResult::Outcome::Failed;
        return result;
    }
    if (result.rows->rowCount() == 0) {
        m_prompter.warn(SalesReports::NothingToPrintText);
        result.rows.reset();
        result.outcome = ReportResult::Outcome::Empty;
        return result;
    }
    result.outcome = ReportResult::Outcome::Ready;
    return result;
}

CategoryLookup::CategoryLookup(const Db &central) : m_db(central) {}

// Takes the columns by position: each query must select the number first and the name second.
CategoryLookup::Entries CategoryLookup::read(const QString &sql, const Params &params, DbError *error) const
{
    Entries out;
    for (const QSqlRecord &r : m_db.records(sql, params, error, "category look-up"))
        out.emplace_back(Db::text(r.value(0)), Db::text(r.value(1)));
    return out;
}

CategoryLookup::Entries CategoryLookup::largeCategories(DbError *error) const
{
    return read(QStringLiteral("select compare_no, compare_name from sacomp where compare_code = '03'"
                               " order by compare_no"),
                {}, error);
}

// f_compare_no holds the parent's number: large category "12" yields the '04' rows that carry "12"
// there.
CategoryLookup::Entries CategoryLookup::middleCategories(const QString &large, DbError *error) const
{
    return read(QStringLiteral("select compare_no, compare_name from sacomp where compare_code = '04'"
                               " and f_compare_no = :compare_no order by compare_no"),
                {{QStringLiteral("compare_no"), large}}, error);
}

CategoryLookup::Entries CategoryLookup::smallCategories(const QString &middle, DbError *error) const
{
    return read(QStringLiteral("select compare_no, compare_name from sacomp where compare_code = '05'"
                               " and f_compare_no = :compare_no order by compare_no"),
                {{QStringLiteral("compare_no"), middle}}, error);
}

CategoryLookup::Entries CategoryLookup::searchSmall(const QString &name, DbError *error) const
{
    QString sql = QStringLiteral("select compare_no, compare_name from sacomp where compare_code = '05'");
    Params params;
    if (!name.isEmpty()) {
        sql += QStringLiteral(" and ") +
               m_db.dialect().like(QStringLiteral("compare_name"), QStringLiteral("compare_name"));
        // The key must equal the parameter name given to like() above; "AB" is bound as "%AB%" and
        // matches anywhere in the name.
        params.insert(QStringLiteral("compare_name"), QLatin1Char('%') + name + QLatin1Char('%'));
    }
    // The stores' list came back in code order; an explicit order keeps it so on every engine.
    sql += QStringLiteral(" order by compare_no");
    return read(sql, params, error);
}

} // namespace ravo::salesinfo
