/*
 * Produces a supplier's item ranking for one store as rows ready for a report, along with the
 * lookups its input needs. A run checks the request, confirms that the session company may see
 * this supplier's figures in the store, reads the rows with one limited query and reshapes them
 * into a fixed field list. The supplier's identity and the sale amount are replaced by masks on
 * the way. The result's outcome tells a ready report from an empty or a failed one, and refused
 * input is reported through the prompter and the optional focus field.
 */
#include "salesinfo/ItemRanking.h"

#include "foundation/SessionContext.h"

#include <QRegularExpression>

#include <cmath>

namespace ravo::salesinfo {

namespace {

// Rounds to one decimal, halves away from zero: 12.25 becomes 122.5, then 123, then 12.3. A null
// value counts as 0.
double oneDecimal(const QVariant &v)
{
    return std::round(v.toDouble() * 10.0) / 10.0;
}

} // namespace

ItemRanking::ItemRanking(const Db &central, Prompter &prompter) : m_db(central), m_prompter(prompter) {}

// Maps the sort key to a column of powrsa. The name goes into the SQL text, as a column cannot be
// bound as a parameter, so only these fixed literals may be returned.
QString ItemRanking::keyColumn(Key key)
{
    switch (key) {
    case Key::Quantity:
        return QStringLiteral("s_sale_qty");
    case Key::Amount:
        return QStringLiteral("s_sale_amt");
    case Key::TotalScore:
        break;
    }
    return QStringLiteral("s_total_expt");
}

// Reads a count of one to seven digits after trimming: " 20 " gives 20, while "-5", "1.5" and an
// empty text give 0. Seven digits end at 9999999, which fits an int. A typed 0 also gives 0, so
// the caller refuses it together with unreadable text.
int ItemRanking::parseCount(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,7}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return 0;
    return t.toInt();
}

// Finds the earliest start and the latest end over all the store's rows. The two dates may come
// from different rows.
QPair<QString, QString> ItemRanking::storePeriod(const QString &store) const
{
    const std::vector<QSqlRecord> rows = m_db.records(
        QStringLiteral("select min(start_date) as start_date, max(end_date) as end_date from powrsa"
                       " where bran_comp = :bran_comp"),
        {{QStringLiteral("bran_comp"), store}});
    if (rows.empty())
        return {};
    return {Db::text(rows.front().value(0)), Db::text(rows.front().value(1))};
}

QString ItemRanking::storeName(const QString &store, bool *exists) const
{
    const std::vector<QSqlRecord> rows =
        m_db.records(QStringLiteral("select bran_bname from imbran where bran_comp = :bran_comp"),
                     {{QStringLiteral("bran_comp"), store}});
    // The flag separates an unknown store from one whose name is blank, as both return an empty
    // string.
    if (exists)
        *exists = !rows.empty();
    return rows.empty() ? QString() : Db::text(rows.front().value(0));
}

// Looks the supplier up in one store, or across all stores when `store` is empty. An aggregate
// query returns a row even when nothing matches, so existence is judged by the count and not by
// the presence of a row. min() settles on one name when several records carry the number.
QString ItemRanking::vendorName(const QString &store, const QString &vendor, bool *exists) const
{
    QString sql = QStringLiteral("select min(fcty_bname), count(*) from safcty where fcty_no = :fcty_no");
    Params params{{QStringLiteral("fcty_no"), vendor}};
    if (!store.isEmpty()) {
        sql += QStringLiteral(" and bran_comp = :bran_comp");
        params.insert(QStringLiteral("bran_comp"), store);
    }
    const std::vector<QSqlRecord> rows = m_db.records(sql, params);
    const bool found = !rows.empty() && rows.front().value(1).toInt() > 0;
    if (exists)
        *exists = found;
    return found ? Db::text(rows.front().value(0)) : QString();
}

// Builds the ranking query without running it. The inner joins leave out items that have no imitem
// or safcty record in the same store.
Statement ItemRanking::statement(const Request &request, const SqlDialect &dialect, int count)
{
    Params params{{QStringLiteral("fcty_no"), request.vendor},
                  {QStringLiteral("bran_comp"), request.store},
                  {QStringLiteral("limit_n"), count}};
    QString sql =
        QStringLiteral("select") + dialect.limitPrefix() +
        QStringLiteral(
            " a.item_no, b.item_bname, b.item_spec, b.unit_1, a.start_date, a.end_date, a.sale_qty,"
            " a.s_sale_qty, a.s_sale_amt, a.turnover, a.s_turnover, a.gross, a.s_gross, a.gross_amt,"
            " a.s_gross_amt, a.cross_pct, a.s_cross_pct, a.total_expt, a.s_total_expt, a.sale_grow,"
            " a.s_sale_grow, a.sale_expt, a.s_sale_expt"
            " from powrsa a"
            " join imitem b on b.bran_comp = a.bran_comp and b.item_no = a.item_no"
            " join safcty c on c.bran_comp = a.bran_comp and c.fcty_no = a.fcty_no"
            " where c.fcty_no = :fcty_no and a.bran_comp = :bran_comp");
    // ROC dates are fixed-width digits: as text they compare as the numbers they stand for.
    if (!request.dateFrom.isEmpty()) {
        // Each date condition is added together with its parameter, so an open end of the range
        // leaves neither behind.
        sql += QStringLiteral(" and a.start_date >= :date1");
        params.insert(QStringLiteral("date1"), request.dateFrom);
    }
    if (!request.dateTo.isEmpty()) {
        sql += QStringLiteral(" and a.end_date <= :date2");
        params.insert(QStringLiteral("date2"), request.dateTo);
    }
    // In-house codes of fresh goods ("20...") are not the supplier's.
    sql +=
        QStringLiteral(" and a.item_no not like '20%' order by a.%1, a.item_no").arg(keyColumn(request.key));
    // Rows are sorted ascending before the limit applies, so the lowest values of the key column
    // are kept. The item number breaks ties, which keeps the cut the same from run to run when
    // equal values straddle it.
    sql += dialect.limitSuffix();
    return {sql, params};
}

// Changes the request in place: store and vendor come back trimmed, and an empty end date comes
// back filled. `focus` is written only when input is refused, not on a failed or empty read.
ReportResult ItemRanking::run(Request &request, Field *focus)
{
    ReportResult result;
    // Moves `result` out, so a call must be the return expression and `result` must not be used
    // afterwards.
    auto refuse = [&](const QString &text, Field field) {
        m_prompter.warn(text);
        if (focus)
            *focus = field;
        return std::move(result);
    };
    request.store = request.store.trimmed();
    request.vendor = request.vendor.trimmed();
    if (request.store.isEmpty())
        return refuse(NeedStoreText, Field::Store);
    if (request.vendor.isEmpty())
        return refuse(NeedVendorText, Field::Vendor);

    // Only the session company's own link, granted for sales, opens a store's ranking: a vendor
    // number typed here must never show a competitor's figures.
    const std::vector<QSqlRecord> links = m_db.records(
        QStringLiteral(
            "select ctrl_code3, comp_no from fctycomp where bran_comp = :bran_comp and fcty_no = :fcty_no"),
        {{QStringLiteral("bran_comp"), request.store}, {QStringLiteral("fcty_no"), request.vendor}});
    const bool granted = !links.empty() && Db::text(links.front().value(0)) == QLatin1String("Y") &&
                         Db::text(links.front().value(1)) == SessionContext::current().bran_comp;
    if (!granted)
        return refuse(StoreSelection::notGrantedText(request.store, false), Field::Store);

    const int count = parseCount(request.count);
    if (count <= 0)
        return refuse(BadCountText, Field::Count);
    // A start date alone thus selects the rows that both start and end on that date. With both
    // empty the query has no date condition.
    if (request.dateTo.isEmpty())
        request.dateTo = request.dateFrom;

    DbError error;
    const std::unique_ptr<ReportSource> raw =
        SalesReports::readRows(m_db, statement(request, m_db.dialect(), count), &error);
    // Must be checked before `raw` is dereferenced below.
    if (error) {
        m_prompter.show(error.text(), Prompter::Ok, Prompter::Error);
        result.outcome = ReportResult::Outcome::Failed;
        return result;
    }
    if (raw->rowCount() == 0) {
        m_prompter.warn(SalesReports::NothingToPrintText);
        result.outcome = ReportResult::Outcome::Empty;
        return result;
    }

    // The order here is the order in which each row is filled below: 9 texts and masks, 8
    // one-decimal values and 9 whole numbers make the 26 fields. A field added or moved in one
    // place needs the same change in the other.
    static const QStringList fields{
        QStringLiteral("item_no"),     QStringLiteral("item_bname"),   QStringLiteral("item_spec"),
        QStringLiteral("unit_1"),      QStringLiteral("start_date"),   QStringLiteral("end_date"),
        QStringLiteral("fcty_no"),     QStringLiteral("fcty_bname"),   QStringLiteral("sale_amt"),
        QStringLiteral("sale_qty"),    QStringLiteral("turnover"),     QStringLiteral("gross"),
        QStringLiteral("sale_grow"),   QStringLiteral("gross_amt"),    QStringLiteral("cross_pct"),
        QStringLiteral("sale_expt"),   QStringLiteral("total_expt"),   QStringLiteral("s_sale_amt"),
        QStringLiteral("s_sale_qty"),  QStringLiteral("s_turnover"),   QStringLiteral("s_gross"),
        QStringLiteral("s_sale_grow"), QStringLiteral("s_gross_amt"),  QStringLiteral("s_cross_pct"),
        QStringLiteral("s_sale_expt"), QStringLiteral("s_total_expt"),
    };
    std::vector<QVariantList> rows;
    rows.reserve(size_t(raw->rowCount()));
    // Reads by field name, so the column order of the select does not matter, but each name used
    // must be in its list.
    auto v = [&](int r, const char *f) { return raw->value(r, raw->fieldIndex(QLatin1String(f))); };
    for (int r = 0; r < raw->rowCount(); ++r) {
        QVariantList row{Db::text(v(r, "item_no")),
                         Db::text(v(r, "item_bname")),
                         Db::text(v(r, "item_spec")).trimmed(),
                         Db::text(v(r, "unit_1")),
                         Db::text(v(r, "start_date")),
                         Db::text(v(r, "end_date")),
                         MaskedVendor,
                         MaskedVendorName,
                         MaskedAmount};
        for (const char *f : {"sale_qty", "turnover", "gross", "sale_grow", "gross_amt", "cross_pct",
                              "sale_expt", "total_expt"})
            row << oneDecimal(v(r, f));
        // The "s_" columns are shown as whole numbers, halves rounded away from zero: 2.5 becomes
        // 3.
        for (const char *f : {"s_sale_amt", "s_sale_qty", "s_turnover", "s_gross", "s_sale_grow",
                              "s_gross_amt", "s_cross_pct", "s_sale_expt", "s_total_expt"})
            row << qint64(std::llround(v(r, f).toDouble()));
        rows.push_back(std::move(row));
    }
    result.rows = std::make_unique<RowsSource>(fields, std::move(rows));
    result.startDate = request.dateFrom;
    result.endDate = request.dateTo;
    // Counts all the store's powrsa rows, without the vendor, date, item prefix or limit
    // conditions of the ranking, so it can be far larger than the number of rows returned.
    result.storeItemCount =
        m_db.scalar(QStringLiteral("select count(*) as cnt from powrsa where bran_comp = :bran_comp"),
                    {{QStringLiteral("bran_comp"), request.store}})
            .toInt();
    result.outcome = ReportResult::Outcome::Ready;
    return result;
}

} // namespace ravo::salesinfo
