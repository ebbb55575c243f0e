/*
 * Computes order suggestions for one store and vendor by reading the category coefficients first,
 * then a joined row per item, and judging those rows in memory. generate() drives the pass:
 * readCoefficients() supplies a factor per category, the item statement supplies sales, bundle and
 * balance facts, and suggestedQuantity() turns them into a multiple of base_ord. A row ends either
 * as a suggestion or as a skip message, so the order of the checks decides which message the user
 * sees. The result is cleared before reading, so a failed read leaves it empty.
 */
#include "replenishment/SuggestionGenerator.h"

#include <QSqlRecord>

#include <cmath>

namespace ravo::replenishment {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

// The item pass with everything its rules need, one row per item of the store and vendor. Bundle
// sales of the window are summed once and serve both the bundles' own gate and the components' usage;
// usage counts only bundles the vendor does not deliver itself (those are suggested as items of their
// own). Items not changed since the cut-off are left out here: they are skipped without a word anyway.
const char *const kItemPass = R"(
with bundle_sales as (
    select item_no, sum(qty * ctrl_num) as g_qty
    from sasagi
    where bran_comp = :bran_comp and datx between :s_date and :e_date
    group by item_no),
usage as (
    select g.item_no,
           sum(case when own.item_no is null then coalesce(g.qty, 0) * coalesce(bs.g_qty, 0) else 0 end) as b_qty
    from sagift g
    left join saitfc own on own.bran_comp = g.bran_comp and own.item_no = g.new_item and own.fcty_no = :fcty_no
    left join bundle_sales bs on bs.item_no = g.new_item
    where g.bran_comp = :bran_comp
    group by g.item_no),
bundles as (
    select distinct new_item from sagift where bran_comp = :bran_comp),
sales as (
    select item_no, sum(sale_qty) as sale_qty from powrsa where bran_comp = :bran_comp group by item_no)
select a.item_no, a.fcty_item, a.gross, a.dist, a.base_ord, a.cost,
       b.class, b.pric, b.item_nbname, b.item_name, b.item_spec, b.unit_1, b.pack_qty1,
       case when exists (select 1 from saupcf x where x.pos_no = a.item_no) then 1 else 0 end as not_stock,
       case when bd.new_item is null then 0 else 1 end as is_bundle,
       coalesce(bs.g_qty, 0) as own_sales,
       case when c.item_no is null then 0 else 1 end as has_balance,
       c.way_qty,
       coalesce(sa.sale_qty, 0) as sale_qty,
       case when u.item_no is null then 0 else 1 end as is_component,
       coalesce(u.b_qty, 0) as b_qty
from saitfc a
join imitem b on b.bran_comp = a.bran_comp and b.item_no = a.item_no
left join bundles bd on bd.new_item = a.item_no
left join bundle_sales bs on bs.item_no = a.item_no
left join imbaln c on c.bran_comp = a.bran_comp and c.item_no = a.item_no
left join sales sa on sa.item_no = a.item_no
left join usage u on u.item_no = a.item_no
where b.stok_yn = 'Y' and a.bran_comp = :bran_comp and a.fcty_no = :fcty_no
  and (a.mod_date_1 >= :cutoff or a.mod_date_2 >= :cutoff or a.mod_date_3 >= :cutoff))";

// Positions in the select list of kItemPass, used to read the rows by index. The order must match
// that list exactly: a column inserted in the statement needs its entry at the same place here, or
// the later values are read from the wrong columns without an error.
enum Col {
    ItemNo,
    FctyItem,
    Gross,
    Dist,
    BaseOrd,
    Cost,
    Class,
    Pric,
    ItemNbname,
    ItemName,
    ItemSpec,
    Unit1,
    PackQty1,
    NotStock,
    IsBundle,
    OwnSales,
    HasBalance,
    WayQty,
    SaleQty,
    IsComponent,
    Usage,
};

} // namespace

SuggestionGenerator::SuggestionGenerator(const Db &central) : m_central(central) {}

// generate() does not call this but builds its text from the same constant, because its range
// conditions must go in before the order by.
QString SuggestionGenerator::itemPassSql()
{
    return QString::fromLatin1(kItemPass) + QStringLiteral(" order by a.item_no");
}

QString SuggestionGenerator::notStockText(const QString &item)
{
    return QStringLiteral("[") + item + QStringLiteral("] 不是庫存碼不處理");
}

QString SuggestionGenerator::zeroText(const QString &item)
{
    return QStringLiteral("[") + item + QStringLiteral("]此單品的建議量為 ") + QStringLiteral("0");
}

QString SuggestionGenerator::noBalanceText(const QString &store, const QString &item)
{
    return QStringLiteral("店碼:[ ") + store + QStringLiteral(" ] 條碼:[ ") + item +
           QStringLiteral(" ]讀不到庫存檔 不處理 !");
}

QString SuggestionGenerator::noMultipleText(const QString &item)
{
    return QStringLiteral("[") + item + QStringLiteral("]讀不到最低定量不處理!");
}

double SuggestionGenerator::roundHalfAway(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The quotient is the need counted in multiples, and the added fraction makes the rounding act as
// a ceiling that tolerates a millionth. Safety 1, 7 days, average 2, coefficient 1 and multiple 12
// give 14 / 12 = 1.1667, plus 0.499999 is 1.6667, rounded to 2, so 24 is suggested. A quotient of
// exactly 2 stays 2. The multiple must not be zero, which generate() checks before calling. A
// strongly negative average gives a negative quantity.
double SuggestionGenerator::suggestedQuantity(double safety, double readyDays, double dailyAverage,
                                              double coefficient, double multiple)
{
    // 0.499999 instead of 0.5: a quotient just above a whole number only goes up once it passes the
    // half by a millionth, as the stores' buyers have always seen it.
    const double q = std::round(safety * readyDays * dailyAverage * coefficient / multiple + 0.499999);
    return multiple * q;
}

// Builds a factor per category from two tables: sacval holds numbered coefficients, and sacvac
// holds a string of flags per category that picks among them. Returns false as soon as one of the
// three reads fails.
bool SuggestionGenerator::readCoefficients(Coefficients *out, DbError *error) const
{
    QHash<int, double> values;
    {
        auto q = m_central.exec(QStringLiteral("select c_seq, c_value from sacval"), {}, error,
                                "oe030 coefficients");
        if (!q)
            return false;
        QSqlQuery rows = std::move(*q);
        while (rows.next()) {
            // A null coefficient is left out, so a flag pointing at it counts in neither the sum
            // nor the divisor. AVG in the next statement ignores nulls in the same way.
            if (!rows.value(1).isNull())
                values.insert(rows.value(0).toInt(), rows.value(1).toDouble());
        }
    }
    // scalar() returns the value itself, so a failure has to be told from an empty answer through
    // a separate error object, which is then copied to the caller's if there is one.
    DbError e;
    const QVariant mean =
        m_central.scalar(QStringLiteral("select AVG(c_value) t_value from sacval where 1=1"), {}, &e,
                         "oe030 mean coefficient");
    if (e) {
        if (error)
            *error = e;
        return false;
    }
    // AVG over no rows is null. Both that and a zero mean become 1, since a zero factor would turn
    // every suggestion using the fallback into 0.
    out->fallback = mean.isNull() || !mean.isValid() || mean.toDouble() == 0 ? 1.0 : mean.toDouble();

    auto q = m_central.exec(QStringLiteral("select class_s, c_ctl from sacvac"), {}, error,
                            "oe030 category flags");
    if (!q)
        return false;
    QSqlQuery rows = std::move(*q);
    while (rows.next()) {
        const QString flags = Db::text(rows.value(1));
        double sum = 0;
        int n = 0;
        // Flag positions count from 1 and match c_seq, while the string index counts from 0. Flags
        // "YNY" with coefficient 1 at 1.2 and coefficient 3 at 1.6 give (1.2 + 1.6) / 2 = 1.4.
        // Positions past 99 are ignored.
        for (int p = 1; p <= 99 && p <= flags.size(); ++p) {
            if (flags.at(p - 1) != QLatin1Char('Y'))
                continue;
            const auto it = values.constFind(p);
            if (it == values.constEnd())
                continue;
            sum += *it;
            ++n;
        }
        // A category that has a row but no usable flag gets 1, not the overall mean; the mean is
        // kept for categories with no row at all.
        const double k = n > 0 ? sum / n : 0;
        out->byClass.insert(Db::text(rows.value(0)), k == 0 ? 1.0 : k);
    }
    return true;
}

// The checks run from the cheapest exclusion to the computed ones, and the first that applies
// writes the message and ends the row. Skipped items are not errors: the method returns true even
// when no suggestion is left.
bool SuggestionGenerator::generate(const SuggestionRequest &r, GenerationResult *result, DbError *error) const
{
    result->rows.clear();
    result->messages.clear();
    Coefficients k;
    if (!readCoefficients(&k, error))
        return false;

    // The constant ends inside its where clause, so the optional ranges can be appended with "and"
    // and the order by has to come last.
    QString sql = QString::fromLatin1(kItemPass);
    Params p{{s("bran_comp"), r.store},
             {s("fcty_no"), r.vendor},
             {s("s_date"), r.startDate},
             {s("e_date"), r.endDate},
             {s("cutoff"), r.cutoff}};
    // Only the "from" value decides whether a range applies, so "to" must already be filled when
    // "from" is. The placeholders are bound only when their condition is in the text.
    if (!r.itemFrom.isEmpty()) {
        sql += QStringLiteral(" and a.item_no between :item_no1 and :item_no2");
        p.insert(s("item_no1"), r.itemFrom);
        p.insert(s("item_no2"), r.itemTo);
    }
    if (!r.classFrom.isEmpty()) {
        sql += QStringLiteral(" and b.class between :class1 and :class2");
        p.insert(s("class1"), r.classFrom);
        p.insert(s("class2"), r.classTo);
    }
    sql += QStringLiteral(" order by a.item_no");
    auto q = m_central.exec(sql, p, error, "oe030 item pass");
    if (!q)
        return false;
    QSqlQuery rows = std::move(*q);

    // Held as a double so that the averages below are not cut to whole numbers. A window of zero
    // days gives an average of 0 instead of a division by zero, and the item ends with the zero
    // message.
    const double n = r.windowDays;
    while (rows.next()) {
        const QString item = Db::text(rows.value(ItemNo));
        if (rows.value(NotStock).toInt() != 0) {
            result->messages << notStockText(item);
            continue;
        }
        const QString itemClass = Db::text(rows.value(Class));
        const double coefficient = k.byClass.value(itemClass, k.fallback);
        const double multiple = rows.value(BaseOrd).toDouble();
        // A bundle must first earn a suggestion from its own sales in the window. Passing this
        // gate does not set the quantity: the item goes on through the common checks and is
        // computed again from its powrsa sales.
        if (rows.value(IsBundle).toInt() != 0) {
            if (multiple == 0) {
                result->messages << noMultipleText(item);
                continue;
            }
            const double own = n != 0 ? rows.value(OwnSales).toDouble() / n : 0;
            if (suggestedQuantity(r.safety, r.readyDays, own, coefficient, multiple) == 0) {
                result->messages << zeroText(item);
                continue;
            }
        }
        if (rows.value(HasBalance).toInt() == 0) {
            result->messages << noBalanceText(r.store, item);
            continue;
        }
        // Bundles were already checked for this above; the other items reach their first division
        // by the multiple just below.
        if (multiple == 0) {
            result->messages << noMultipleText(item);
            continue;
        }
        const double sales = rows.value(SaleQty).toDouble();
        // Pieces sold inside bundles are taken off before averaging, so 280 sold less 56 used in
        // bundles over 28 days gives 8 a day. The statement sums powrsa without a date condition,
        // so the division presumes that the table holds just the window's sales.
        const double average = n != 0 ? (sales - rows.value(Usage).toDouble()) / n : 0;
        const double quantity = suggestedQuantity(r.safety, r.readyDays, average, coefficient, multiple);
        if (quantity == 0) {
            result->messages << zeroText(item);
            continue;
        }
        // IsComponent only says that the item is part of some bundle, even if its usage came out
        // as 0. As zero quantities have left the loop already, this catches averages negative
        // enough to round to a negative quantity: -2 a day for 7 days with multiple 12 gives -12
        // at factors of 1.
        if (rows.value(IsComponent).toInt() != 0 && average <= 0) {
            result->messages << BundleRestText;
            continue;
        }
        Suggestion row;
        row.item_no = item;
        row.fcty_item = Db::text(rows.value(FctyItem));
        row.item_class = itemClass;
        row.item_nbname = Db::text(rows.value(ItemNbname));
        row.item_name = Db::text(rows.value(ItemName));
        row.item_spec = Db::text(rows.value(ItemSpec));
        row.unit_1 = Db::text(rows.value(Unit1));
        row.pack_qty1 = rows.value(PackQty1).toDouble();
        row.pric = rows.value(Pric).toDouble();
        row.cost = rows.value(Cost).toDouble();
        row.dist = rows.value(Dist).toDouble();
        row.gross = rows.value(Gross).toDouble();
        row.sale_qty = sales;
        row.way_qty = rows.value(WayQty).toDouble();
        row.sug_qty = quantity;
        // Rounded only for storing; the quantity was computed from the full average.
        row.avg_sale_qty = roundHalfAway(average, 2);
        result->rows.push_back(std::move(row));
    }
    return true;
}

} // namespace ravo::replenishment
