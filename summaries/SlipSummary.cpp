/*
 * Lets the user pick slips and adds up their item lines for printing, for orders or inquiries
 * depending on the setup. querySlips() fills the candidates, select() and moveBack() pass slips
 * between the candidates and the selection, and summarize() writes the selection to a temporary
 * table, joins the slip lines to it and returns the rows with the slip numbers laid out in lines.
 * Both lists stay in store and slip number order without doubles, which the moves and the table's
 * primary key rely on. The selection survives a summary, so another form can be run on it without
 * choosing again.
 */
#include "summaries/SlipSummary.h"

#include "foundation/RowInserts.h"
#include "foundation/WorkTableSession.h"
#include "foundation/library/ImLib.h"
#include "platform/Settings.h"

#include <algorithm>
#include <optional>

namespace ravo::summaries {

namespace {

// Has to order by the same two fields that sameSlip() compares and the slip query sorts by,
// because moveRows() searches the lists with it.
bool keyLess(const SummarySlip &a, const SummarySlip &b)
{
    return std::tie(a.bran_comp, a.slip_no) < std::tie(b.bran_comp, b.slip_no);
}

bool sameSlip(const SummarySlip &a, const SummarySlip &b)
{
    return a.bran_comp == b.bran_comp && a.slip_no == b.slip_no;
}

// Moves the marked rows of `from` into `to`, both kept in key order without doubles.
int moveRows(QList<SummarySlip> &from, QList<SummarySlip> &to, QList<int> marked)
{
    // Marks may come in any order and more than once: 3, 1, 3 becomes 1, 3. Without this a
    // repeated mark would take a second, unmarked row.
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    int moved = 0;
    // Works from the highest index down, since taking a row shifts only those behind it. With
    // marks 1 and 3, taking row 1 first would turn mark 3 into the row that stood at 4.
    for (auto it = marked.crbegin(); it != marked.crend(); ++it) {
        if (*it < 0 || *it >= from.size())
            continue;
        const SummarySlip slip = from.takeAt(*it);
        // A slip already in `to` is not inserted again, yet it has left `from` and counts as
        // moved. Otherwise it goes to its sorted place, so no later sort is needed.
        if (std::none_of(to.cbegin(), to.cend(), [&](const SummarySlip &s) { return sameSlip(s, slip); }))
            to.insert(std::lower_bound(to.begin(), to.end(), slip, keyLess), slip);
        ++moved;
    }
    return moved;
}

} // namespace

SummarySetup SummarySetup::orders()
{
    SummarySetup s;
    s.programId = QStringLiteral("oe023");
    s.slipCode = QStringLiteral("P");
    s.title = QStringLiteral("客戶訂單相關報表列印");
    s.slipCaption = QStringLiteral("訂單");
    s.dateExample = QStringLiteral("(例 : 0920620, 範圍最多31天)");
    s.selectedHeading = QStringLiteral("選出要彙總之訂單");
    s.perUnitAndSpec = false;
    // Each setup has its own table name: fillTempTable() drops by name, and with a shared one two
    // summaries on the same server session would remove each other's slips.
    s.tempTable = QStringLiteral("oe023tmp1");
    return s;
}

SummarySetup SummarySetup::inquiries()
{
    SummarySetup s;
    s.programId = QStringLiteral("oe063");
    s.slipCode = QStringLiteral("0");
    s.title = QStringLiteral("客戶詢價單彙總報表列印");
    s.slipCaption = QStringLiteral("詢價單");
    s.dateExample = QStringLiteral("(例 : 0980305, 範圍最多31天)");
    s.selectedHeading = QStringLiteral("選出要彙總之詢價單");
    // Decides two things: the summary splits an item by unit and specification, and vendorName()
    // looks in the head store's group instead of the configured one.
    s.perUnitAndSpec = true;
    s.tempTable = QStringLiteral("oe063tmp1");
    return s;
}

SlipSummary::SlipSummary(const SummarySetup &setup, const Db &central, Prompter &prompter)
    : m_setup(setup), m_db(central), m_prompter(prompter)
{}

SlipSummary::~SlipSummary()
{
    // Harmless when no summary was run, as the drop applies only to a table that exists.
    if (m_db.isValid())
        dropTempTable();
}

QString SlipSummary::countText(int count)
{
    return QStringLiteral("共查詢訂單清冊 ") + QString::number(count) + QStringLiteral(" 筆!");
}

QString SlipSummary::storeShortName(const QString &store) const
{
    return Db::text(m_db.scalar(QStringLiteral("select bran_bname from imbran where bran_comp = :bran_comp"),
                                {{QStringLiteral("bran_comp"), store}}, nullptr, "store name"));
}

QString SlipSummary::vendorName(const QString &vendor, const QString &headStore) const
{
    // The order summary names vendors from one store group's vendor master, configurable because it
    // is the platform's own group rather than anything of the user's.
    const QString group = m_setup.perUnitAndSpec
                              ? headStore.left(4)
                              : Settings::instance().value(QStringLiteral("orders/summary_vendor_group"));
    // The group becomes a prefix pattern: head store "AB1234" gives "AB12%", so a vendor kept by
    // several stores of the group can match more than once. The distinct and the order make the
    // name taken the first in sort order, not a chance one.
    return Db::text(m_db.scalar(
        QStringLiteral("select distinct fcty_bname from safcty where ") +
            m_db.dialect().like(QStringLiteral("bran_comp"), QStringLiteral("bran_comp")) +
            QStringLiteral(" and fcty_no = :fcty_no order by fcty_bname"),
        {{QStringLiteral("bran_comp"), group + QLatin1Char('%')}, {QStringLiteral("fcty_no"), vendor}},
        nullptr, "vendor name"));
}

QStringList SlipSummary::areaEntries() const
{
    QStringList out;
    for (const QSqlRecord &r : m_db.records(
             QStringLiteral("select code_no, code_desc from imcode where code_type = '6' order by code_no"),
             {}, nullptr, "customer areas"))
        out << Db::text(r.value(0)) + Db::text(r.value(1));
    return out;
}

// Changes the caller's criteria: the dates come back trimmed, and an empty end date becomes the
// start date, giving a one-day range. Each outcome but Listed leaves the message empty.
SlipSummary::QueryOutcome SlipSummary::querySlips(SlipCriteria &criteria, const QString &company)
{
    m_message.clear();
    criteria.dateFrom = criteria.dateFrom.trimmed();
    criteria.dateTo = criteria.dateTo.trimmed();
    if (criteria.dateFrom.isEmpty()) {
        m_prompter.warn(NeedDateText);
        return QueryOutcome::NeedDate;
    }
    if (criteria.dateTo.isEmpty())
        criteria.dateTo = criteria.dateFrom;
    if (!ImLib::instance().checkRocDate(criteria.dateFrom))
        return QueryOutcome::BadDateFrom;
    if (!ImLib::instance().checkRocDate(criteria.dateTo))
        return QueryOutcome::BadDateTo;

    // Cleared only once the dates have passed, so a mistyped date keeps both lists. From here on
    // an empty or failed query leaves them empty, and the earlier selection is gone.
    m_candidates.clear();
    m_selected.clear();

    // A slip with a null get_date fails the comparison and is left out, like one with all zeros.
    // The dates are compared as text, which works because ROC dates of seven digits with a leading
    // zero sort by time.
    QString sql =
        QStringLiteral("select distinct a.bran_comp, a.slip_no, b.bran_bname from epuslpm a, imbran b"
                       " where a.slip_code = :slip_code"
                       " and a.get_date > '0000000'"
                       " and a.slip_date between :slip_date1 and :slip_date2"
                       " and ") +
        m_db.dialect().linkRestriction(QStringLiteral("a")) +
        QStringLiteral(" and b.bran_comp = a.bran_comp");
    Params params{{QStringLiteral("slip_code"), m_setup.slipCode},
                  {QStringLiteral("slip_date1"), criteria.dateFrom},
                  {QStringLiteral("slip_date2"), criteria.dateTo},
                  {QStringLiteral("gBran_comp"), company}};
    // Each filter adds its condition and its parameter together, so the statement never names a
    // value that is not bound. An empty criterion adds neither and does not restrict the list.
    if (!criteria.areaCode.isEmpty()) {
        sql +=
            QStringLiteral(" and a.bran_comp in (select bran_comp from imbran where area_code = :area_code)");
        params.insert(QStringLiteral("area_code"), criteria.areaCode);
    }
    if (!criteria.headStore.isEmpty()) {
        sql += QStringLiteral(
            " and a.bran_comp in (select bran_comp from imbran where parent_comp = :parent_comp)");
        params.insert(QStringLiteral("parent_comp"), criteria.headStore);
    }
    if (!criteria.vendor.isEmpty()) {
        sql += QStringLiteral(" and a.fcty_no = :fcty_no");
        params.insert(QStringLiteral("fcty_no"), criteria.vendor);
    }
    sql += QStringLiteral(" order by a.bran_comp, a.slip_no");

    DbError error;
    const std::vector<QSqlRecord> rows = m_db.records(sql, params, &error, "summary slip list");
    // Looked at before the empty check, so a failed query is not reported as nothing found.
    if (error) {
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        return QueryOutcome::Failed;
    }
    if (rows.empty()) {
        m_prompter.warn(NothingFoundText);
        return QueryOutcome::Empty;
    }
    for (const QSqlRecord &r : rows)
        m_candidates << SummarySlip{Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2))};
    m_message = countText(int(m_candidates.size()));
    return QueryOutcome::Listed;
}

int SlipSummary::select(const QList<int> &markedCandidates)
{
    return moveRows(m_candidates, m_selected, markedCandidates);
}

int SlipSummary::moveBack(const QList<int> &markedSelected)
{
    return moveRows(m_selected, m_candidates, markedSelected);
}

void SlipSummary::removeSelected(int row)
{
    // The slip does not return to the candidates, unlike with moveBack(); only a new query lists
    // it again. A row out of range is ignored.
    if (row >= 0 && row < m_selected.size())
        m_selected.removeAt(row);
}

void SlipSummary::removeAll()
{
    m_selected.clear();
}

QString SlipSummary::tempTableColumns(const SqlDialect &d)
{
    // The primary key refuses a slip entered twice, which would otherwise double its quantities in
    // the join. The inserts do not name del_flag, so it stays null.
    return QStringLiteral(
               "bran_comp %1, slip_no %2, bran_bname %3, del_flag %4, primary key (bran_comp, slip_no)")
        .arg(d.textType(6), d.textType(12), d.textType(12), d.textType(1));
}

QString SlipSummary::tempTableRef() const
{
    // SQL Server marks a session's temporary tables with '#', so "oe023tmp1" is reached as
    // "#oe023tmp1". Statements written here need this form, while the dialect's create and drop
    // take the plain name.
    return m_db.dialect().engine() == SqlDialect::Engine::SqlServer ? QLatin1Char('#') + m_setup.tempTable
                                                                    : m_setup.tempTable;
}

QList<std::pair<QString, Params>> SlipSummary::insertStatements(const SqlDialect &dialect,
                                                                const QString &tempTableRef,
                                                                const QList<SummarySlip> &slips)
{
    QList<QStringList> rows;
    rows.reserve(slips.size());
    // The values stand in the same order as the column names below; the two must be changed
    // together.
    for (const SummarySlip &slip : slips)
        rows.append({slip.bran_comp, slip.slip_no, slip.bran_bname});
    return insertTextRows(dialect, tempTableRef,
                          {QStringLiteral("bran_comp"), QStringLiteral("slip_no"), QStringLiteral("bran_bname")}, rows);
}

// Must run in the server session that will read the table. On false the table may exist and be
// partly filled, so the caller must not go on to the summary.
bool SlipSummary::fillTempTable(DbError *error) const
{
    // Dropped first: a run cut short may have left the table of this window behind.
    const SqlDialect &d = m_db.dialect();
    // The outcome is not looked at: if the old table is still there, the create that follows fails
    // and reports it.
    m_db.run(d.dropTempTableIfExists(m_setup.tempTable));
    if (!m_db.run(d.createTempTable(m_setup.tempTable, tempTableColumns(d)), {}, error, "selected slips"))
        return false;
    for (const auto &[sql, params] : insertStatements(d, tempTableRef(), m_selected)) {
        if (!m_db.run(sql, params, error, "selected slips"))
            return false;
    }
    // Fresh statistics, so the planner sees how few slips the summary is about.
    if (d.isPostgreSQL())
        m_db.run(QStringLiteral("analyze ") + m_setup.tempTable);
    return true;
}

void SlipSummary::dropTempTable() const
{
    m_db.run(m_db.dialect().dropTempTableIfExists(m_setup.tempTable));
}

SummaryStatement SlipSummary::summaryStatement(const SummarySetup &setup, SummaryForm form,
                                               const QString &tempTableRef)
{
    QString key;
    switch (form) {
    case SummaryForm::ByItem:
        key.clear();
        break;
    case SummaryForm::ByDate:
        key = QStringLiteral("l.slip_date");
        break;
    case SummaryForm::BySlip:
        key = QStringLiteral("l.slip_no");
        break;
    }
    // Without a key the first column is the constant '*', so each form returns the same six
    // columns. The constant stays out of the group by, where PostgreSQL and SQL Server refuse it.
    // By slip, the column named slip_date carries the slip number.
    const QString grouping = key.isEmpty() ? QStringLiteral("'*'") : key;
    QStringList groupBy;
    if (!key.isEmpty())
        groupBy << key;
    groupBy << QStringLiteral("l.item_no");
    QString unit, spec;
    if (setup.perUnitAndSpec) {
        // Units and specifications are typed by the stores: "瓶 " and "瓶" are one unit.
        unit = QStringLiteral("trim(coalesce(l.unit_m, ''))");
        spec = QStringLiteral("trim(coalesce(l.item_spec_2, ''))");
        groupBy << unit << spec;
    } else {
        // The item is the only group here, so unit and specification need an aggregate; min()
        // picks one value and keeps the item on a single row even when its lines differ.
        unit = QStringLiteral("min(l.unit_1)");
        spec = QStringLiteral("min(l.item_spec)");
    }
    // A missing quantity counts as 0, so 5 suggested and null sent give 5 instead of null. The
    // order goes by column position: key, item, unit, then specification. In the arguments the
    // specification comes before the unit, matching %2 and %3.
    const QString sql =
        QStringLiteral("select %1 as slip_date, l.item_no as item_no, min(l.item_nbname) as item_bname,"
                       " %2 as item_spec, %3 as unit_1,"
                       " sum(coalesce(l.sug_qty, 0) + coalesce(l.sent_qty, 0)) as qty"
                       " from epuslip l join %4 t on t.bran_comp = l.bran_comp and t.slip_no = l.slip_no"
                       " where l.slip_code = :slip_code"
                       " group by %5"
                       " order by 1, 2, 5, 4")
            .arg(grouping, spec, unit, tempTableRef, groupBy.join(QStringLiteral(", ")));
    return {sql, {{QStringLiteral("slip_code"), setup.slipCode}}};
}

QStringList SlipSummary::numberLines(const QStringList &slipNumbers)
{
    QStringList lines;
    QString line;
    for (const QString &number : slipNumbers) {
        // Tested before the number is added, so a line may run past the length by one number with
        // its three blanks, but no number is ever split. The first number never leaves an empty
        // line before it.
        if (line.size() > NumberLineLength) {
            lines << line;
            line.clear();
        }
        line += QStringLiteral("   ") + number;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

SlipSummary::Result SlipSummary::summarize(SummaryForm form)
{
    Result result;
    if (m_selected.isEmpty()) {
        m_prompter.warn(NeedSelectionText);
        result.outcome = Result::Outcome::NoSelection;
        return result;
    }
    DbError error;
    std::vector<QSqlRecord> rows;
    {
        // A temporary table belongs to the session that created it, so filling and reading both
        // happen while this object holds one session. The rows are fetched completely inside the
        // block, and nothing after it needs the table.
        const WorkTableSession oneServerSession(m_db);
        if (!oneServerSession.isOpen())
            error = oneServerSession.error();
        else if (fillTempTable(&error)) {
            const SummaryStatement s = summaryStatement(m_setup, form, tempTableRef());
            rows = m_db.records(s.sql, s.params, &error, "slip summary");
        }
    }
    // A failure at any step, opening the session included, arrives here in the same variable. It
    // has to come before the empty check, because a failure leaves no rows either.
    if (error) {
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        result.outcome = Result::Outcome::Failed;
        return result;
    }
    if (rows.empty()) {
        m_prompter.warn(NothingToPrintText);
        result.outcome = Result::Outcome::Empty;
        return result;
    }
    const QStringList fields{QStringLiteral("slip_date"),  QStringLiteral("item_no"),
                             QStringLiteral("item_bname"), QStringLiteral("item_spec"),
                             QStringLiteral("unit_1"),     QStringLiteral("qty")};
    // Created only when there are rows, so the other outcomes return without a row source. The
    // field names follow the order of the statement's columns, which are read by index below.
    result.rows = std::make_unique<RowsSource>(fields);
    for (const QSqlRecord &r : rows) {
        result.rows->append({Db::text(r.value(0)), Db::text(r.value(1)), Db::text(r.value(2)),
                             Db::text(r.value(3)), Db::text(r.value(4)), r.value(5).toDouble()});
    }
    // The numbers come from the selection, not from the summary, so a slip without any matching
    // lines is still named.
    QStringList numbers;
    for (const SummarySlip &s : std::as_const(m_selected))
        numbers << s.slip_no;
    result.numberLines = numberLines(numbers);
    result.outcome = Result::Outcome::Ready;
    return result;
}

} // namespace ravo::summaries
