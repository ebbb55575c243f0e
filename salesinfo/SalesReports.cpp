/*
 * Runs the sales and stock queries for the store and vendor links a user selected. Each public
 * report method checks its input first and, if that fails, warns and returns a default result
 * without running the query. Otherwise it builds a Statement and hands it to run, which fills a
 * work table with the links, reads the rows, drops the table and reports the outcome. The
 * statements refer to that table, so they work only between the fill and the drop. Errors and
 * empty results are shown to the user here, so callers need only look at the outcome.
 */
#include "salesinfo/SalesReports.h"

#include "foundation/WorkTableSession.h"
#include "foundation/library/ImLib.h"

#include <QSqlField>
#include <optional>

namespace ravo::salesinfo {

namespace {

const QString kSales28Table = QStringLiteral("tmp2");
const QString kMonthlyTable = QStringLiteral("tmp3");
// The item stock and real-time reports share one table name. This works because run drops the
// table before it returns, so their uses follow one another.
const QString kItemStockTable = QStringLiteral("tmp1");
const QString kRealTimeTable = QStringLiteral("tmp1");

// Tests with exists instead of a join, so a link that occurs twice in the work table cannot double
// the report lines. The alias must name a table that has both bran_comp and fcty_no.
QString selectedLinks(const QString &tempTable, const QString &alias)
{
    return QStringLiteral(
               "exists (select 1 from %1 s where s.bran_comp = %2.bran_comp and s.fcty_no = %2.fcty_no)")
        .arg(tempTable, alias);
}

// Period sales with the latest receipt and the stock, one line per store and item (and month). A store
// can hold an item under two of the supplier's vendor numbers and can have two open receipts of it:
// the line takes the lowest vendor number and, of the open receipts, the latest one (then the larger
// quantity), the same on every engine.
QString periodSalesSql(const QString &source, const QString &tempTable, bool monthly, SalesReports::Sort sort)
{
    // The month goes in with its alias inside the subquery and without it outside. Both pieces
    // carry their own trailing comma, so the select lists stay valid when they are empty.
    const QString month = monthly ? QStringLiteral("a.sale_ym, ") : QString();
    const QString monthOut = monthly ? QStringLiteral("sale_ym, ") : QString();
    // Without the month in the partition, line_no = 1 would keep a single month per store and item
    // and silently drop the others.
    const QString partition = monthly ? QStringLiteral("a.sale_ym, a.bran_comp, a.item_no")
                                      : QStringLiteral("a.bran_comp, a.item_no");
    // Both orders name every partition key, so no two lines tie and the printed sequence is the
    // same on each run.
    QString order;
    if (sort == SalesReports::Sort::ByStore)
        order =
            monthly ? QStringLiteral("bran_comp, item_no, sale_ym") : QStringLiteral("bran_comp, item_no");
    else
        order =
            monthly ? QStringLiteral("item_no, bran_comp, sale_ym") : QStringLiteral("item_no, bran_comp");
    // Numbers the candidates per partition and keeps the first. If vendor V1 has two open receipts
    // of one date with quantities 5 and 9 and V2 has one, V1 with 9 wins. The coalesce calls rank
    // a missing receipt last whatever the engine does with nulls, and the left join keeps items
    // without one. Stock prints as 0 unless ctrl_code4 is 'Y', so a zero does not prove an empty
    // shelf. All seven placeholders are filled by one arg call, so a percent sign in a value is
    // not taken for another placeholder.
    return QStringLiteral(
               "select %1bran_comp, item_no, item_bname, item_spec, unit_1, start_date, end_date, sale_qty,"
               " in_qty, baln_qty, slip_date from ("
               " select %2a.bran_comp, a.item_no, c.item_bname, c.item_spec, c.unit_1, a.start_date,"
               " a.end_date, a.sale_qty, b.in_qty, b.slip_date,"
               " case when g.ctrl_code4 = 'Y' then coalesce(d.baln_qty, 0) else 0 end as baln_qty,"
               " row_number() over (partition by %3 order by a.fcty_no, coalesce(b.slip_date, '') desc,"
               " coalesce(b.in_qty, 0) desc) as line_no"
               " from %4 a"
               " join fctycomp g on g.bran_comp = a.bran_comp and g.fcty_no = a.fcty_no"
               " left join chsabal b on b.bran_comp = a.bran_comp and b.item_no = a.item_no"
               " and (b.n_in_date = '' or b.n_in_date is null)"
               " left join imitem c on c.bran_comp = a.bran_comp and c.item_no = a.item_no"
               " left join imbaln d on d.bran_comp = a.bran_comp and d.item_no = a.item_no"
               " where %5%6) x where line_no = 1 order by %7")
        .arg(monthOut, month, partition, source, selectedLinks(tempTable, QStringLiteral("a")),
             monthly ? QStringLiteral(" and a.sale_ym like :sale_ym") : QString(), order);
}

// The item sales and stock list prints an item's own columns on its first line only; the lines of one
// item follow each other, so a line shows them when the line before is of another item.
class FirstLineOfItem : public ReportSource
{
public:
    // Takes ownership of the wrapped rows. The item index is looked up through m_lines because the
    // lines parameter has already been moved from at that point.
    FirstLineOfItem(std::unique_ptr<ReportSource> lines, const QString &itemField, const QStringList &itemColumns)
        : m_lines(std::move(lines)), m_item(m_lines->fieldIndex(itemField))
    {
        for (const QString &f : itemColumns)
            m_blanked << m_lines->fieldIndex(f);
    }
    int rowCount() const override { return m_lines->rowCount(); }
    int fieldIndex(const QString &name) const override { return m_lines->fieldIndex(name); }
    // Compares with the underlying rows, not with its own blanked output, so a long run of one
    // item stays blank after its first line. For items A, A, B, rows 0 and 2 show their columns
    // and row 1 returns empty strings. Row 0 has no predecessor and is passed through.
    QVariant value(int row, int field) const override
    {
        if (row > 0 && m_blanked.contains(field) &&
            Db::text(m_lines->value(row, m_item)) == Db::text(m_lines->value(row - 1, m_item)))
            return QString();
        return m_lines->value(row, field);
    }

private:
    // Must stay declared before m_item: members are initialised in declaration order, and m_item
    // is computed from m_lines.
    std::unique_ptr<ReportSource> m_lines;
    int m_item;
    QList<int> m_blanked;
};

} // namespace

SalesReports::SalesReports(const Db &central, Prompter &prompter, Clock &clock)
    : m_db(central), m_prompter(prompter), m_clock(clock)
{}

QString SalesReports::storeShortName(const QString &store) const
{
    return Db::text(m_db.scalar(QStringLiteral("select bran_bname from imbran where bran_comp = :bran_comp"),
                                {{QStringLiteral("bran_comp"), store}}));
}

// Several stores of the group can carry the same vendor number with different names; min settles
// on one of them and gives the same answer each time.
QString SalesReports::vendorName(const QString &vendor) const
{
    return Db::text(m_db.scalar(
        QStringLiteral(
            "select min(fcty_bname) from safcty where bran_comp like :group and fcty_no = :fcty_no"),
        {{QStringLiteral("group"), VendorNameGroup + QLatin1Char('%')},
         {QStringLiteral("fcty_no"), vendor}}));
}

QStringList SalesReports::areaEntries() const
{
    QStringList out;
    // Code and description are joined without a separator, so taking the code back out of an entry
    // requires knowing its length.
    for (const QSqlRecord &r : m_db.records(
             QStringLiteral("select code_no, code_desc from imcode where code_type = '6' order by code_no")))
        out << Db::text(r.value(0)) + Db::text(r.value(1));
    return out;
}

// "First" means the lowest number in the database's sort order, not the one entered earliest.
QString SalesReports::firstVendor(const QString &company) const
{
    return Db::text(m_db.scalar(QStringLiteral("select min(fcty_no) from fctycomp where comp_no = :comp_no"),
                                {{QStringLiteral("comp_no"), company}}));
}

// Uses the server's date, so a wrong clock on the workstation cannot shift which day counts as
// today.
QString SalesReports::todayRoc() const
{
    return ImLib::toRocDate(m_clock.serverNow().date());
}

// Gives the month that contains the day 30 days before the server's date, as the first five
// characters of its ROC date. For 15 May 2024 that day is 15 April, 1130415, and the result is
// 11304.
QString SalesReports::latestMonth() const
{
    return ImLib::toRocDate(m_clock.serverNow().date().addDays(-30)).left(5);
}

QString SalesReports::monthTooLateText(const QString &latest)
{
    return QStringLiteral("您輸入的月份 不可 大於上個月份( ") + latest + QStringLiteral(" )!");
}

// Returns an empty source on failure, never null. A failed query therefore looks like one without
// rows, and callers must check the error before the row count.
std::unique_ptr<ReportSource> SalesReports::readRows(const Db &db, const Statement &statement, DbError *error)
{
    auto q = db.execWhole(statement.sql, statement.params, error, "sales report");
    if (!q)
        return std::make_unique<RowsSource>(QStringList());
    return std::make_unique<ResultSource>(std::move(*q));
}

// Binds no parameters: the query puts no condition on the period and takes the start and end dates
// from the source rows.
Statement SalesReports::sales28Statement(const QString &tempTable, Sort sort)
{
    return {periodSalesSql(QStringLiteral("powrsa"), tempTable, false, sort), {}};
}

Statement SalesReports::monthlyStatement(const QString &tempTable, const QString &month, Sort sort)
{
    // The trailing percent sign makes the month a prefix match on sale_ym.
    return {periodSalesSql(QStringLiteral("powrsb"), tempTable, true, sort),
            {{QStringLiteral("sale_ym"), month + QLatin1Char('%')}}};
}

// Sales of the day are summed per store and item before the join, so several sales rows do not
// multiply the lines. With a reported stock of 20 and 3 sold today the line shows 17; without
// sales today the full 20 remain. Sorting by item_no first is required by FirstLineOfItem and by
// the per-item subtotals of the layout.
Statement SalesReports::itemStockStatement(const QString &tempTable, const QString &today)
{
    // Today's sales come with the lines instead of one look-up per line; the stock the stores report
    // still holds them, so the reference stock is net of today.
    return {
        QStringLiteral(
            "select a.item_no, a.item_no as item_no2, e.item_bname, a.bran_comp, f.bran_bname, e.item_spec,"
            " e.unit_1, case when g.ctrl_code4 = 'Y' then coalesce(c.on_hand_qty, 0) - coalesce(t.today_qty, "
            "0)"
            " else 0 end as on_hand_qty, d.start_date, d.end_date,"
            " case when g.ctrl_code3 = 'Y' then coalesce(d.sale_qty, 0) else 0 end as sale_qty,"
            " g.ctrl_code3, g.ctrl_code4, coalesce(t.today_qty, 0) as today_qty"
            " from saitfc a"
            " left join imbaln c on c.bran_comp = a.bran_comp and c.item_no = a.item_no"
            " join powrsa d on d.bran_comp = a.bran_comp and d.item_no = a.item_no"
            " join imitem e on e.bran_comp = a.bran_comp and e.item_no = a.item_no"
            " join imbran f on f.bran_comp = a.bran_comp"
            " join fctycomp g on g.bran_comp = a.bran_comp and g.fcty_no = a.fcty_no"
            " left join (select b.bran_comp, b.item_no, sum(b.sale_qty * b.ctrl_num) as today_qty"
            " from saonli b where b.datx = :datx group by b.bran_comp, b.item_no) t"
            " on t.bran_comp = a.bran_comp and t.item_no = a.item_no"
            " where %1"
            " order by a.item_no, a.bran_comp, a.fcty_no, d.fcty_no")
            .arg(selectedLinks(tempTable, QStringLiteral("a"))),
        {{QStringLiteral("datx"), today}}};
}

Statement SalesReports::realTimeStatement(const QString &tempTable, const RealTimeRange &range)
{
    Params params{{QStringLiteral("date1"), range.dateFrom}, {QStringLiteral("date2"), range.dateTo}};
    QString conditions = selectedLinks(tempTable, QStringLiteral("a"));
    // An empty itemFrom means all items, and itemTo is then ignored. The two parameters are added
    // only together with their placeholders, so the bound names match the text. The bounds are
    // inclusive, so itemTo must already be filled when itemFrom is; realTime sees to that.
    if (!range.itemFrom.isEmpty()) {
        conditions += QStringLiteral(" and a.item_no between :item_no1 and :item_no2");
        params.insert(QStringLiteral("item_no1"), range.itemFrom);
        params.insert(QStringLiteral("item_no2"), range.itemTo);
    }
    conditions += QStringLiteral(" and d.datx between :date1 and :date2");
    const QString from =
        QStringLiteral(" from saitfc a"
                       " join saonli d on d.bran_comp = a.bran_comp and d.item_no = a.item_no"
                       " join imitem e on e.bran_comp = a.bran_comp and e.item_no = a.item_no"
                       " join imbran f on f.bran_comp = a.bran_comp"
                       " join fctycomp g on g.bran_comp = a.bran_comp and g.fcty_no = a.fcty_no"
                       " where ");
    // A row counts as its quantity times ctrl_num, so 3 with a factor of 12 adds 36. Unless
    // ctrl_code3 is 'Y' the row stays in the list with quantity 0.
    const QString quantity =
        QStringLiteral("case when g.ctrl_code3 = 'Y' then d.sale_qty * d.ctrl_num else 0 end");
    // Adds up the whole date range into one line per store and item. ctrl_code3 is part of the
    // grouping, so links with different flags give separate lines instead of mixing real
    // quantities with zeros.
    if (range.summary) {
        return {
            QStringLiteral("select a.bran_comp, f.bran_bname, a.item_no, e.item_bname, e.item_spec, e.unit_1,"
                           " g.ctrl_code3, sum(%1) as sale_qty")
                    .arg(quantity) +
                from + conditions +
                QStringLiteral(" group by a.bran_comp, f.bran_bname, a.item_no, e.item_bname, e.item_spec,"
                               " e.unit_1, g.ctrl_code3 order by a.item_no, a.bran_comp, g.ctrl_code3"),
            params};
    }
    // Here each sales row stays a line of its own. The item number is selected twice because the
    // detail layout reads item_no2, and the later sort keys settle the order of rows with the same
    // item, date and time.
    return {
        QStringLiteral("select a.bran_comp, f.bran_bname, a.item_no, a.item_no as item_no2, e.item_bname,"
                       " e.item_spec, e.unit_1, %1 as sale_qty, g.ctrl_code3, d.datx, d.last_hhmm")
                .arg(quantity) +
            from + conditions +
            QStringLiteral(" order by a.item_no, d.datx, d.last_hhmm, a.bran_comp, a.fcty_no, d.sale_qty"),
        params};
}

// Carries one report from selection to rows. The tempTable name and the table reference inside the
// statement must denote the same table, otherwise the query would not see the links just stored.
ReportResult SalesReports::run(const QList<StoreLink> &selected, const QString &tempTable,
                               const Statement &statement)
{
    ReportResult result;
    // Created before the fill and alive until the function returns, so filling, reading and
    // dropping the table all happen within it.
    const WorkTableSession oneServerSession(m_db);
    DbError error = oneServerSession.error();
    // A session error skips the fill through short-circuit evaluation. The drop runs on this path
    // too, since a failed fill may leave a table behind, and it comes before the message so that
    // nothing lingers while the user reads it.
    if (error || !StoreSelection::fillTempTable(m_db, tempTable, selected, &error)) {
        StoreSelection::dropTempTable(m_db, tempTable);
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        result.outcome = ReportResult::Outcome::Failed;
        return result;
    }
    result.rows = readRows(m_db, statement, &error);
    // The table goes before the error check, so success and failure both clean up. The rows are
    // used only afterwards, so they must no longer depend on the table.
    StoreSelection::dropTempTable(m_db, tempTable);
    if (error) {
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        result.rows.reset();
        result.outcome = ReportResult::Outcome::Failed;
        return result;
    }
    // Only reached without an error, so zero rows really means no data and gets its own outcome.
    // The rows are released, leaving none to print unless the outcome is Ready.
    if (result.rows->rowCount() == 0) {
        m_prompter.warn(NothingToPrintText);
        result.rows.reset();
        result.outcome = ReportResult::Outcome::Empty;
        return result;
    }
    const int start = result.rows->fieldIndex(QStringLiteral("start_date"));
    const int end = result.rows->fieldIndex(QStringLiteral("end_date"));
    // The real-time queries select no period columns; their results leave both dates unset.
    if (start >= 0 && end >= 0) {
        // The index is valid because an empty result has already returned above.
        const int last = result.rows->rowCount() - 1;
        result.startDate = Db::text(result.rows->value(last, start));
        result.endDate = Db::text(result.rows->value(last, end));
    }
    result.outcome = ReportResult::Outcome::Ready;
    return result;
}

ReportResult SalesReports::sales28(const QList<StoreLink> &selected, Sort sort)
{
    if (selected.isEmpty()) {
        m_prompter.warn(NeedSelectionText);
        return {};
    }
    // The work table is created and dropped by its bare name, while the statement needs the form
    // in which the connection's dialect refers to it.
    return run(selected, kSales28Table,
               sales28Statement(StoreSelection::tempTableRef(m_db.dialect(), kSales28Table), sort));
}

ReportResult SalesReports::monthly(const QList<StoreLink> &selected, const QString &month, Sort sort)
{
    if (selected.isEmpty()) {
        m_prompter.warn(NeedSelectionText);
        return {};
    }
    // The length check must come first: the comparison below is on text and follows the calendar
    // only for equal lengths, as in 11212 before 11301.
    if (month.size() != 5) {
        m_prompter.warn(MonthLengthText);
        return {};
    }
    const QString latest = latestMonth();
    if (month > latest) {
        m_prompter.warn(monthTooLateText(latest));
        return {};
    }
    return run(selected, kMonthlyTable,
               monthlyStatement(StoreSelection::tempTableRef(m_db.dialect(), kMonthlyTable), month, sort));
}

ReportResult SalesReports::itemStock(const QList<StoreLink> &selected)
{
    if (selected.isEmpty()) {
        m_prompter.warn(NeedSelectionText);
        return {};
    }
    ReportResult result =
        run(selected, kItemStockTable,
            itemStockStatement(StoreSelection::tempTableRef(m_db.dialect(), kItemStockTable), todayRoc()));
    // Any other outcome comes without rows, so wrapping them or reading row 0 would fail.
    if (result.outcome != ReportResult::Outcome::Ready)
        return result;
    result.rows = std::make_unique<FirstLineOfItem>(
        std::move(result.rows), QStringLiteral("item_no"),
        QStringList{QStringLiteral("item_no2"), QStringLiteral("item_bname"), QStringLiteral("item_spec"),
                    QStringLiteral("unit_1")});
    // The heading shows the period of the first line.
    result.startDate = Db::text(result.rows->value(0, result.rows->fieldIndex(QStringLiteral("start_date"))));
    // Replaces the last-row dates set by run. Reading through the wrapper is fine, because it
    // never blanks row 0 and the period columns are not on its list.
    result.endDate = Db::text(result.rows->value(0, result.rows->fieldIndex(QStringLiteral("end_date"))));
    return result;
}

// The range is taken by reference and may be changed: a filled-in end item is visible to the
// caller afterwards.
ReportResult SalesReports::realTime(const QList<StoreLink> &selected, RealTimeRange &range)
{
    if (selected.isEmpty()) {
        m_prompter.warn(NeedSelectionText);
        return {};
    }
    // Checks only that seven characters were entered, not that they form a real date or that the
    // start precedes the end.
    if (range.dateFrom.size() != 7) {
        m_prompter.warn(StartDateText);
        return {};
    }
    if (range.dateTo.size() != 7) {
        m_prompter.warn(EndDateText);
        return {};
    }
    // A single item becomes a range from itself to itself. If both are empty they stay so, and the
    // statement leaves the item condition out.
    if (range.itemTo.isEmpty())
        range.itemTo = range.itemFrom;
    return run(selected, kRealTimeTable,
               realTimeStatement(StoreSelection::tempTableRef(m_db.dialect(), kRealTimeTable), range));
}

} // namespace ravo::salesinfo
