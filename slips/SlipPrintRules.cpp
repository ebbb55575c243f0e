/*
 * Turns a requested range of slips into rows of a local work table for the print layouts, and
 * afterwards marks the printed slips in the central database. `prepare` completes and checks the
 * range, counts the matching lines, then has `fillWorkTable` copy them with page numbers already
 * worked out; `workRows` reads them back in print order. `markPrinted` takes its slips from that
 * same table and the document type from the last `prepare`, so it has to run after a successful
 * `prepare` and before the next one. The column list `kWorkColumns` drives the table's creation,
 * its inserts and its reads.
 */
#include "slips/SlipPrintRules.h"

#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"

#include <QHash>
#include <QSqlRecord>

#include <cmath>

namespace ravo::slips {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

struct WorkColumn
{
    // The name serves as the SQL column, the `:name` placeholder and the key in the row's
    // parameters, so all three have to be spelled alike.
    const char *name;
    char kind; // 'C' text, 'F' float, 'I' integer
    // Used for 'C' columns only; the numeric kinds carry 0.
    int width;
};

// The work table's columns in the order the layouts were designed with; the widths of specification
// and unit come from the profile.
const WorkColumn kWorkColumns[] = {
    {"slip_no", 'C', 12},    {"slip_date", 'C', 7},  {"fcty_no", 'C', 8},     {"fcty_name", 'C', 30},
    {"comp_addr", 'C', 60},  {"comp_tel", 'C', 12},  {"fax_no", 'C', 12},     {"bran_comp", 'C', 6},
    {"bran_bname", 'C', 24}, {"bran_addr", 'C', 60}, {"bran_tel", 'C', 12},   {"bran_fax", 'C', 12},
    {"item_no", 'C', 15},    {"fcty_item", 'C', 15}, {"item_bname", 'C', 20}, {"item_spec", 'C', 6},
    {"pack_qty1", 'F', 0},   {"unit_1", 'C', 2},     {"sug_qty", 'F', 0},     {"act_qty", 'F', 0},
    {"in_amt", 'F', 0},      {"dist", 'F', 0},       {"down_price", 'F', 0},  {"sub_amt", 'F', 0},
    {"sent_qty", 'F', 0},    {"cost", 'F', 0},       {"pric", 'F', 0},        {"gross", 'F', 0},
    {"pay_way", 'C', 1},     {"comm_code", 'C', 1},  {"invi_type", 'C', 1},   {"trans_way", 'C', 1},
    {"guser_name", 'C', 8},  {"buyer", 'C', 8},      {"page_no", 'F', 0},     {"slip_seq", 'F', 0},
    {"total_page", 'F', 0},  {"cnt", 'F', 0},        {"paper", 'I', 0},       {"sent_yn", 'C', 1},
    {"remark", 'C', 70},     {"remark2", 'C', 70},   {"pay_code", 'F', 0},    {"app_yymm", 'C', 5},
    {"gbran_comp", 'C', 6},
};

// Lines meet their header by document type too: a store counts its order and return numbers
// separately, so the same number names an order and a return.
const QString kFrom = QStringLiteral(
    " from epuslip a join epuslpm f on (f.bran_comp = a.bran_comp and f.slip_code = a.slip_code"
    " and f.slip_no = a.slip_no)");

// `std::round` takes halves away from zero, whatever the sign: with 0 decimals 2.5 gives 3 and
// -2.5 gives -3. With 3 decimals 1.23456 is scaled to 1234.56, rounded to 1235 and returned as
// 1.235.
double roundHalfAway(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

// MidCut leaves the switch for the last return, so every path yields a name. With no default
// label, a compiler can warn when a new Paper value is left out here.
QString paperName(Paper paper)
{
    switch (paper) {
    case Paper::A4:
        return QStringLiteral("A4");
    case Paper::A5:
        return QStringLiteral("A5");
    case Paper::MidCut:
        break;
    }
    return QStringLiteral("中一刀");
}

QString SlipPrintProfile::layoutName(Paper paper) const
{
    switch (paper) {
    case Paper::A4:
        return layoutPrefix;
    case Paper::A5:
        return layoutPrefix + QLatin1Char('a');
    case Paper::MidCut:
        break;
    }
    return layoutPrefix + QLatin1Char('b');
}

namespace {

// Both the create statement and the cutting of values take their widths from here, so a profile
// that widens the specification or unit changes the column and the cut together.
int widthOf(const WorkColumn &c, const SlipPrintProfile &profile)
{
    if (qstrcmp(c.name, "item_spec") == 0)
        return profile.specWidth;
    if (qstrcmp(c.name, "unit_1") == 0)
        return profile.unitWidth;
    return c.width;
}

} // namespace

QString SlipPrintRules::tooManyText(int limit)
{
    return QStringLiteral("筆數超過") + QString::number(limit) + QStringLiteral("筆 請縮小列印範圍");
}

int SlipPrintRules::linesPerPage(Paper paper)
{
    // A5 and MidCut share 7 lines a page. `fillWorkTable` stores page numbers computed from this,
    // so a layout has to fit the same number of lines or its pages would disagree with the numbers
    // printed.
    return paper == Paper::A4 ? 20 : 7;
}

int SlipPrintRules::pageOfLine(int slipSeq, int perPage)
{
    return slipSeq <= 0 ? 1 : (slipSeq + perPage - 1) / perPage;
}

// Rounds up, so a part-filled page counts: 45 lines at 20 a page give 64 / 20 = 3. The page of a
// line stays within this count as long as the slip's sequence numbers run from 1 without gaps.
int SlipPrintRules::pageCount(int lines, int perPage)
{
    return lines <= 0 ? 0 : (lines + perPage - 1) / perPage;
}

// Columns are declared in `kWorkColumns` order, with the type names taken from the dialect so that
// one list serves different database engines.
LocalTable SlipPrintRules::workTable(const SlipPrintProfile &profile, const SqlDialect &d)
{
    QStringList columns;
    for (const WorkColumn &c : kWorkColumns) {
        const QString type = c.kind == 'C'   ? d.textType(widthOf(c, profile))
                             : c.kind == 'F' ? d.realType()
                                             : d.integerType();
        columns << QString::fromLatin1(c.name) + QLatin1Char(' ') + type;
    }
    return {profile.workTable,
            QStringLiteral("create table ") + profile.workTable + QStringLiteral(" (") +
                columns.join(QStringLiteral(", ")) + QLatin1Char(')'),
            false};
}

SlipPrintRules::SlipPrintRules(const SlipPrintProfile &profile, const Db &central, const Db &local,
                               Prompter &prompter, Clock &clock, QObject *parent)
    : QObject(parent), m_profile(profile), m_central(central), m_local(local), m_prompter(prompter), m_clock(clock)
{}

void SlipPrintRules::showDbError(const DbError &error) const
{
    // An error without text of its own is shown as a busy database.
    const QString text = error.text().isEmpty() ? QStringLiteral("資料庫忙碌中, 請稍後再試!") : error.text();
    m_prompter.show(text, Prompter::Ok, Prompter::Error);
}

int SlipPrintRules::maxLines() const
{
    // The limit is kept per program in ssprog. A null value reads as 0, and a profile that limits
    // its lines then refuses every range that matches any line.
    return m_central
        .scalar(QStringLiteral("select max_qry_cnt from ssprog where program_id = :program_id"),
                {{s("program_id"), m_profile.programId}}, nullptr, "slip print limit")
        .toInt();
}

QString SlipPrintRules::storeShortName(const QString &store) const
{
    return Db::text(
        m_central.scalar(QStringLiteral("select bran_bname from imbran where bran_comp = :bran_comp"),
                         {{s("bran_comp"), store}}, nullptr, "slip print store name"));
}

QString SlipPrintRules::vendorShortName(const QString &company, const QString &vendor) const
{
    return Db::text(
        m_central.scalar(QStringLiteral("select fcty_bname from safcty where bran_comp = :bran_comp"
                                        " and fcty_no = :fcty_no"),
                         {{s("bran_comp"), company}, {s("fcty_no"), vendor}}, nullptr, "slip print vendor name"));
}

// Builds the where clause for both the count and the line query and puts its values into `params`.
// The clause relies on the aliases a (lines) and f (headers) from `kFrom`, so it fits only after
// that join.
QString SlipPrintRules::conditions(const PrintRange &r, Params *params, bool forCount) const
{
    Params &p = *params;
    // A first print takes slips whose mark is null or empty, a reprint only those marked 'Y'. The
    // two sets never overlap, so one run cannot mix new and already printed slips.
    QString sql = r.reprint ? QStringLiteral(" where (f.print_ok = 'Y')")
                            : QStringLiteral(" where (f.print_ok is null or f.print_ok = '')");
    // Limits the run to slips whose store and vendor are linked to the session's company. Being an
    // exists test and not a join, it cannot repeat a line when several link rows match.
    sql += QStringLiteral(" and f.slip_code = :slip_code and exists (select 1 from fctycomp lnk"
                          " where lnk.comp_no = :gBran_comp and lnk.bran_comp = f.bran_comp"
                          " and lnk.fcty_no = f.fcty_no)");
    p.insert(s("slip_code"), r.slipCode);
    p.insert(s("gBran_comp"), SessionContext::current().bran_comp);
    // The count tests the store through the dialect's like expression and the line query tests it
    // by equality, so the two are not bound to see the same rows. `fillWorkTable` depends on the
    // equality: it keeps its line counts by slip number alone.
    sql += forCount ? QStringLiteral(" and ") + m_central.dialect().like(s("a.bran_comp"), s("bran_comp"))
                    : QStringLiteral(" and a.bran_comp = :bran_comp");
    p.insert(s("bran_comp"), r.store);
    // Only the lower bound decides whether a range applies; an upper bound given alone is ignored.
    // `prepare` has already filled an empty upper bound from the lower one, so a single slip
    // number becomes a range from itself to itself.
    if (!r.slipNoFrom.isEmpty()) {
        sql += QStringLiteral(" and a.slip_no between :slip_no1 and :slip_no2");
        p.insert(s("slip_no1"), r.slipNoFrom);
        p.insert(s("slip_no2"), r.slipNoTo);
    }
    if (!r.vendorFrom.isEmpty()) {
        sql += QStringLiteral(" and a.fcty_no between :fcty_no1 and :fcty_no2");
        p.insert(s("fcty_no1"), r.vendorFrom);
        p.insert(s("fcty_no2"), r.vendorTo);
    }
    if (!r.dateFrom.isEmpty()) {
        sql += QStringLiteral(" and a.slip_date between :slip_date1 and :slip_date2");
        p.insert(s("slip_date1"), r.dateFrom);
        p.insert(s("slip_date2"), r.dateTo);
    }
    return sql;
}

SlipPrintRules::Outcome SlipPrintRules::prepare(PrintRange &r)
{
    // Reset before any check, so a refused run does not keep the previous run's row count. The
    // slip type is remembered because `markPrinted` receives no range.
    m_rows = 0;
    m_slipCode = r.slipCode;
    if (r.store.isEmpty()) {
        m_prompter.inform(NeedStoreText);
        Q_EMIT focusRequested(Field::Store);
        return Outcome::Refused;
    }
    // The store alone is not enough: at least one lower bound must be given, or the run would take
    // in all of the store's slips of this type.
    if (r.slipNoFrom.isEmpty() && r.vendorFrom.isEmpty() && r.dateFrom.isEmpty()) {
        m_prompter.inform(NeedRangeText);
        return Outcome::Refused;
    }
    // Dates are normalized before they are checked and bound, so the check and the query see the
    // same text. The range is the caller's own object, so the caller sees the completed values as
    // well.
    r.dateFrom = ImLib::normalizeRocDate(r.dateFrom);
    r.dateTo = ImLib::normalizeRocDate(r.dateTo);
    if (r.dateTo.isEmpty())
        r.dateTo = r.dateFrom;
    if (!r.dateFrom.isEmpty()) {
        if (!ImLib::instance().checkRocDate(r.dateFrom)) {
            Q_EMIT focusRequested(Field::DateFrom);
            return Outcome::Refused;
        }
        if (!ImLib::instance().checkRocDate(r.dateTo)) {
            Q_EMIT focusRequested(Field::DateTo);
            return Outcome::Refused;
        }
    }
    if (r.slipNoTo.isEmpty())
        r.slipNoTo = r.slipNoFrom;
    if (r.vendorTo.isEmpty())
        r.vendorTo = r.vendorFrom;

    Params countParams;
    const QString countSql = QStringLiteral("select count(*)") + kFrom + conditions(r, &countParams, true);
    DbError error;
    const QVariant count = m_central.scalar(countSql, countParams, &error, "slip print count");
    if (error) {
        showDbError(error);
        return Outcome::Failed;
    }
    // The count comes before the work table is touched, so a refused range leaves the earlier rows
    // in place. A count equal to the limit still passes: with a limit of 500, 500 lines print and
    // 501 are refused.
    const int limit = maxLines();
    if (m_profile.limitsLines && count.toInt() > limit) {
        // The refusal also drops the reprint choice, in the range and through the signal, so a
        // listener can bring its own state into line.
        r.reprint = false;
        Q_EMIT reprintCleared();
        m_prompter.warn(tooManyText(limit));
        return Outcome::Refused;
    }
    if (!fillWorkTable(r, &error)) {
        showDbError(error);
        return Outcome::Failed;
    }
    // Decided by the rows actually written, not by the count above.
    if (m_rows == 0) {
        m_prompter.inform(NothingToPrintText);
        return Outcome::Empty;
    }
    return Outcome::Ready;
}

bool SlipPrintRules::fillWorkTable(const PrintRange &r, DbError *error)
{
    // Emptied first and outside the transaction below, so when the central query then fails the
    // table holds no rows of an earlier run.
    if (!m_local.run(QStringLiteral("delete from ") + m_profile.workTable, {}, error, "slip print work table"))
        return false;

    Params params;
    // Vendor and store are outer joins: a slip whose vendor or store has no master row still
    // prints, with those fields blank. The vendor row comes either from the profile's fixed
    // company or from the slip's own store.
    const QString sql =
        QStringLiteral("select a.*, b.fcty_name, b.comp_addr, b.comp_tel, b.fax_no, b.pay_way, b.invi_type,"
                       " b.trans_way, b.pay_code, c.bran_bname, c.bran_addr, c.bran_tel, c.bran_fax,"
                       " f.app_yymm, f.turn_ok, f.remark, f.remark2") +
        kFrom +
        (m_profile.vendorMasterCompany.isEmpty()
             ? QStringLiteral(" left outer join safcty b on (b.bran_comp = a.bran_comp and b.fcty_no = a.fcty_no)")
             : QStringLiteral(" left outer join safcty b on (b.bran_comp = :vendor_master"
                              " and b.fcty_no = a.fcty_no)")) +
        QStringLiteral(" left outer join imbran c on (c.bran_comp = a.bran_comp)") +
        conditions(r, &params, false) + QStringLiteral(" order by a.slip_no, a.slip_seq");
    // Bound only when the SQL above contains the placeholder, so statement and values stay
    // matched.
    if (!m_profile.vendorMasterCompany.isEmpty())
        params.insert(s("vendor_master"), m_profile.vendorMasterCompany);
    const auto lines = m_central.records(sql, params, error, "slip print lines");
    if (*error)
        return false;

    const int perPage = linesPerPage(r.paper);
    const SessionContext &session = SessionContext::current();
    QStringList names;
    QStringList marks;
    // The insert statement is generated from the column list while the row's values are written
    // out by hand below, so a column added to `kWorkColumns` also needs an entry there.
    for (const WorkColumn &c : kWorkColumns) {
        names << QString::fromLatin1(c.name);
        marks << QLatin1Char(':') + QString::fromLatin1(c.name);
    }
    const QString insert = QStringLiteral("insert into ") + m_profile.workTable + QStringLiteral(" (") +
                           names.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                           marks.join(QStringLiteral(", ")) + QLatin1Char(')');

    Transaction tx(m_local);
    QHash<QString, int> lineCounts;
    for (const QSqlRecord &rec : lines) {
        auto text = [&rec](const char *field) { return Db::text(rec.value(QString::fromLatin1(field))); };
        auto number = [&rec](const char *field) { return rec.value(QString::fromLatin1(field)).toDouble(); };
        const QString slipNo = text("slip_no");
        // Counted once per slip, at its first line, from the whole slip and without the range's
        // conditions. The slip number is enough as a key because store and slip type are fixed for
        // the run.
        if (!lineCounts.contains(slipNo)) {
            const QVariant n = m_central.scalar(
                QStringLiteral("select count(*) as cnt from epuslip where bran_comp = :bran_comp"
                               " and slip_code = :slip_code and slip_no = :slip_no"),
                {{s("bran_comp"), text("bran_comp")}, {s("slip_code"), r.slipCode}, {s("slip_no"), slipNo}},
                error, "slip print slip lines");
            if (*error)
                return false;
            lineCounts.insert(slipNo, n.toInt());
        }
        const int cnt = lineCounts.value(slipNo);
        const int seq = rec.value(s("slip_seq")).toInt();
        const QString nbname = text("item_nbname");
        // A column the profile leaves unnamed, or one holding only blanks, gives way to the
        // standard column; otherwise the preferred text is taken as it stands.
        auto preferred = [&rec, &text](const QString &column, const char *fallback) {
            const QString own = column.isEmpty() ? QString() : Db::text(rec.value(column));
            return own.trimmed().isEmpty() ? text(fallback) : own;
        };
        Params row{
            {s("slip_no"), slipNo},
            {s("slip_date"), text("slip_date")},
            {s("fcty_no"), text("fcty_no")},
            {s("fcty_name"), text("fcty_name")},
            {s("comp_addr"), text("comp_addr")},
            {s("comp_tel"), text("comp_tel")},
            {s("fax_no"), text("fax_no")},
            {s("bran_comp"), text("bran_comp")},
            {s("bran_bname"), text("bran_bname")},
            {s("bran_addr"), text("bran_addr")},
            {s("bran_tel"), text("bran_tel")},
            {s("bran_fax"), text("bran_fax")},
            {s("item_no"), text("item_no")},
            {s("fcty_item"), text("fcty_item")},
            {s("item_bname"), nbname.isEmpty() ? text("item_bname") : nbname},
            {s("item_spec"), preferred(m_profile.preferredSpecColumn, "item_spec").trimmed()},
            {s("pack_qty1"), number("pack_qty1")},
            {s("unit_1"), preferred(m_profile.preferredUnitColumn, "unit_1")},
            {s("sug_qty"), number("sug_qty")},
            {s("act_qty"), number("act_qty")},
            {s("in_amt"), roundHalfAway(number("in_amt"), 3)},
            {s("dist"), number("dist")},
            {s("down_price"), number("down_price")},
            {s("sub_amt"), roundHalfAway(number("sub_amt"), 0)},
            {s("sent_qty"), number("sent_qty")},
            {s("cost"), QVariant()},
            {s("pric"), QVariant()},
            {s("gross"), QVariant()},
            {s("pay_way"), text("pay_way")},
            {s("comm_code"), QVariant()},
            {s("invi_type"), text("invi_type")},
            {s("trans_way"), text("trans_way")},
            {s("guser_name"), session.user_name},
            {s("buyer"), text("buyer")},
            {s("page_no"), pageOfLine(seq, perPage)},
            {s("slip_seq"), seq},
            {s("total_page"), pageCount(cnt, perPage)},
            {s("cnt"), cnt},
            {s("paper"), QVariant()},
            {s("sent_yn"), text("sent_yn")},
            {s("remark"), text("remark")},
            {s("remark2"), text("remark2")},
            {s("pay_code"), rec.value(s("pay_code"))},
            {s("app_yymm"), text("app_yymm")},
            {s("gbran_comp"), session.bran_comp},
        };
        // Each value is cut to its column, so the table holds the same on every engine.
        for (const WorkColumn &c : kWorkColumns) {
            if (c.kind != 'C')
                continue;
            // Only values that really are strings are cut. Columns deliberately left null, such as
            // comm_code, hold an invalid QVariant and must stay null instead of becoming empty
            // text. `left` counts QString's UTF-16 units, not bytes.
            auto it = row.find(QString::fromLatin1(c.name));
            if (it != row.end() && it->metaType().id() == QMetaType::QString)
                *it = it->toString().left(widthOf(c, m_profile));
        }
        if (!m_local.run(insert, row, error, "slip print work row"))
            return false;
        ++m_rows;
    }
    // A failed commit takes the row count back to 0, since the counted rows were not stored. The
    // general message is set only when the error does not already carry something more precise.
    if (tx.isActive() && !tx.commit()) {
        if (error && !*error)
            error->userMessage = QStringLiteral("暫存檔寫入失敗!");
        m_rows = 0;
        return false;
    }
    return true;
}

// The source's names and the select list come from the same loop, so values can be appended by
// position. If the query fails, the caller gets a source with the column names and no rows, and
// has to look at `error` to tell that from an empty table.
std::unique_ptr<RowsSource> SlipPrintRules::workRows(DbError *error) const
{
    QStringList names;
    for (const WorkColumn &c : kWorkColumns)
        names << QString::fromLatin1(c.name);
    auto source = std::make_unique<RowsSource>(names);
    auto q =
        m_local.exec(QStringLiteral("select ") + names.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                         m_profile.workTable + QStringLiteral(" order by bran_comp, slip_no, slip_seq"),
                     {}, error, "slip print work rows");
    if (!q)
        return source;
    while (q->next()) {
        QVariantList row;
        row.reserve(names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = q->value(i);
            row << (v.metaType().id() == QMetaType::QString ? QVariant(Db::text(v)) : v);
        }
        source->append(row);
    }
    return source;
}

int SlipPrintRules::markPrinted(const QString &todayIn)
{
    // Only the types the profile marks: a return slip of an order's number is another document.
    if (!m_profile.markedTypes.contains(m_slipCode))
        return 0;
    const QString today = todayIn.isEmpty() ? ImLib::instance().todayRoc() : todayIn;
    DbError error;
    // The work table holds a row per line, so distinct reduces it to one entry per slip.
    const auto slips =
        m_local.records(QStringLiteral("select distinct bran_comp, slip_no from ") + m_profile.workTable, {},
                        &error, "slip print printed slips");
    if (error) {
        showDbError(error);
        return 0;
    }
    const SessionContext &session = SessionContext::current();
    int marked = 0;
    for (const QSqlRecord &rec : slips) {
        const Params p{{s("bran_comp"), Db::text(rec.value(0))},
                       {s("slip_code"), m_slipCode},
                       {s("slip_no"), Db::text(rec.value(1))},
                       {s("get_date"), today},
                       {s("get_user"), session.user_id},
                       {s("get_time"), m_clock.pcNow()}};
        // Each slip has its own transaction, so a failure on one leaves the others marked, and the
        // loop warns and goes on.
        Transaction tx(m_central);
        const int n =
            tx.isActive()
                ? m_central.affected(
                      QStringLiteral("update epuslpm set print_ok = 'Y', get_date = :get_date,"
                                     " get_user = :get_user, get_time = :get_time"
                                     " where bran_comp = :bran_comp and slip_no = :slip_no"
                                     " and slip_code = :slip_code and (print_ok is null or print_ok <> 'Y')"),
                      p, &error, "slip print mark")
                : -1;
        // -1 stands for a transaction that did not start. Zero rows is no failure: the slip was
        // already marked, so there is nothing to commit, no warning appears and it is left out of
        // the returned count.
        if (n < 0 || (n > 0 && !tx.commit())) {
            m_prompter.warn(MarkFailedText);
            continue;
        }
        marked += n > 0 ? 1 : 0;
    }
    return marked;
}

} // namespace ravo::slips
