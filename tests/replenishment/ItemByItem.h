/*
 * Works out one vendor's order suggestions for one store by querying the database afresh for each
 * item, and returns the suggested rows with the messages about skipped items. One query lists the
 * candidates in item order; each then passes a chain of checks, and the first that fails ends that
 * item. A survivor's daily average, less what bundles used up, is scaled by days and coefficient
 * and rounded to its order multiple. The order of the checks is part of the result, because it
 * decides which message an item gets.
 */
#pragma once

#include "foundation/Db.h"
#include "replenishment/SuggestionGenerator.h"

#include <QSqlRecord>

#include <cmath>

namespace ravo::test {

// The replenishment suggestions the literal way: the item pass, then for every item its own
// statements, step by step as the buyers' rules read. The tests hold the set-based generation to it,
// the benchmark races it.

inline double number(const QVariant &v)
{
    // A sum over no rows is null, and base_ord can be null as well; both become 0, so callers test
    // for 0 only.
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

inline replenishment::GenerationResult itemByItem(const Db &db, const replenishment::SuggestionRequest &r)
{
    replenishment::GenerationResult out;
    QString sql = QString::fromUtf8(
        "select a.item_no,a.fcty_no,a.bran_comp,a.fcty_item,a.gross,a.dist,a.base_ord, "
        " a.cost,b.class,b.pric,b.stok_yn,a.mod_date_1,a.mod_date_2,a.mod_date_3 from saitfc a "
        "join imitem b on (b.bran_comp=a.bran_comp and b.item_no=a.item_no) "
        "where b.stok_yn='Y' and a.bran_comp = :bran_comp and a.fcty_no = :fcty_no");
    Params p{{QString::fromUtf8("bran_comp"), r.store}, {QString::fromUtf8("fcty_no"), r.vendor}};
    if (!r.itemFrom.isEmpty()) {
        sql += QString::fromUtf8(" and a.item_no between :item_no1 and :item_no2");
        p.insert(QString::fromUtf8("item_no1"), r.itemFrom);
        p.insert(QString::fromUtf8("item_no2"), r.itemTo);
    }
    if (!r.classFrom.isEmpty()) {
        sql += QString::fromUtf8(" and b.class between :class1 and :class2");
        p.insert(QString::fromUtf8("class1"), r.classFrom);
        p.insert(QString::fromUtf8("class2"), r.classTo);
    }
    sql += QString::fromUtf8(" order by a.item_no");
    const Params window{{QString::fromUtf8("bran_comp"), r.store},
                        {QString::fromUtf8("s_date"), r.startDate},
                        {QString::fromUtf8("e_date"), r.endDate}};
    // Units of a bundle sold in the window, both end days included: a row with qty 5 and ctrl_num
    // 2 counts 10. The window parameters are copied, so one call's item number never reaches the
    // next.
    auto bundleSales = [&](const QString &bundle) {
        Params q = window;
        q.insert(QString::fromUtf8("item_no"), bundle);
        return number(db.scalar(
            QString::fromUtf8("select sum(qty*ctrl_num) as g_qty0 from sasagi where bran_comp = :bran_comp"
                              " and item_no = :item_no and datx between :s_date and :e_date"),
            q));
    };
    // Rounds up to whole multiples unless the excess is below a millionth of one. With safety 1, 7
    // days, a = 10 and k = 1, a multiple of 6 gives 11.667 + 0.499999, so 12 and 72; a multiple of
    // 7 gives 10.499999, so 10 and 70. m must not be 0; both callers check that first.
    auto quantity = [&](double a, double k, double m) {
        return m * std::round(r.safety * r.readyDays * a * k / m + 0.499999);
    };
    for (const QSqlRecord &row : db.records(sql, p)) {
        const QString item = Db::text(row.value(QString::fromUtf8("item_no")));
        // One change date on or after the cut-off is enough. Dates are compared as text, which
        // needs them all in the same fixed-width form. An item without a recent date is dropped
        // silently.
        bool recent = false;
        for (const char *d : {"mod_date_1", "mod_date_2", "mod_date_3"}) {
            const QString t = Db::text(row.value(QString::fromLatin1(d)));
            recent = recent || (!t.isEmpty() && t >= r.cutoff);
        }
        if (!recent)
            continue;
        if (db.scalar(QString::fromUtf8("select count(*) from saupcf where pos_no = :i"),
                      {{QString::fromUtf8("i"), item}})
                .toInt() > 0) {
            out.messages << QString::fromUtf8("[") + item + QString::fromUtf8("] 不是庫存碼不處理");
            continue;
        }
        double k = 0;
        const auto flags =
            db.records(QString::fromUtf8("select c_ctl from sacvac where class_s = :c"),
                       {{QString::fromUtf8("c"), Db::text(row.value(QString::fromUtf8("class")))}});
        if (!flags.empty()) {
            const QString ctl = Db::text(flags.front().value(0));
            double sum = 0;
            int n = 0;
            // The flag at position n, counted from 1, switches on the coefficient with c_seq n. A
            // flagged number without a value counts neither in the sum nor in n.
            for (int pos = 1; pos <= 99 && pos <= ctl.size(); ++pos) {
                if (ctl.at(pos - 1) != QLatin1Char('Y'))
                    continue;
                const QVariant v = db.scalar(QString::fromUtf8("select c_value from sacval where c_seq = :p"),
                                             {{QString::fromUtf8("p"), pos}});
                if (v.isValid() && !v.isNull()) {
                    sum += v.toDouble();
                    ++n;
                }
            }
            k = n ? sum / n : 0;
        } else {
            // Only a category with no flag row takes the mean of all coefficients. A row that
            // flags nothing leaves k at 0 and so ends at 1.
            k = number(db.scalar(QString::fromUtf8("select AVG(c_value) t_value from sacval where 1=1")));
        }
        if (k == 0)
            k = 1;
        const double m = number(row.value(QString::fromUtf8("base_ord")));
        const Params one{{QString::fromUtf8("bran_comp"), r.store}, {QString::fromUtf8("item_no"), item}};
        // An item that is itself a bundle must first reach a non-zero quantity on its bundle
        // sales. This is only a gate: the suggested quantity still comes from the period sales.
        // The multiple is checked here because quantity divides by it, so a bundle lacking both
        // multiple and balance is reported for the multiple, any other item for the balance.
        if (db.scalar(QString::fromUtf8(
                          "select count(*) from sagift where bran_comp = :bran_comp and new_item = :item_no"),
                      one)
                .toInt() > 0) {
            if (m == 0) {
                out.messages << QString::fromUtf8("[") + item + QString::fromUtf8("]讀不到最低定量不處理!");
                continue;
            }
            if (quantity(r.windowDays ? bundleSales(item) / r.windowDays : 0, k, m) == 0) {
                out.messages << QString::fromUtf8("[") + item + QString::fromUtf8("]此單品的建議量為 0");
                continue;
            }
        }
        const auto balance =
            db.records(QString::fromUtf8(
                           "select way_qty from imbaln where bran_comp = :bran_comp and item_no = :item_no"),
                       one);
        if (balance.empty()) {
            out.messages << QString::fromUtf8("店碼:[ ") + r.store + QString::fromUtf8(" ] 條碼:[ ") + item +
                                QString::fromUtf8(" ]讀不到庫存檔 不處理 !");
            continue;
        }
        if (m == 0) {
            out.messages << QString::fromUtf8("[") + item + QString::fromUtf8("]讀不到最低定量不處理!");
            continue;
        }
        const double sales =
            number(db.scalar(QString::fromUtf8("select sum(sale_qty) from powrsa where bran_comp = :bran_comp"
                                               " and item_no = :item_no"),
                             one));
        // Units used up inside bundles: 70 bundles holding 2 each take off 140. A bundle that this
        // vendor itself supplies to the store takes nothing off.
        double usage = 0;
        const auto bundles = db.records(
            QString::fromUtf8(
                "select new_item, qty from sagift where bran_comp = :bran_comp and item_no = :item_no"),
            one);
        for (const QSqlRecord &b : bundles) {
            const QString bundle = Db::text(b.value(0));
            const bool own = db.scalar(QString::fromUtf8("select count(*) from saitfc where bran_comp = :s "
                                                         "and fcty_no = :v and item_no = :b"),
                                       {{QString::fromUtf8("s"), r.store},
                                        {QString::fromUtf8("v"), r.vendor},
                                        {QString::fromUtf8("b"), bundle}})
                                 .toInt() > 0;
            if (!own)
                usage += number(b.value(1)) * bundleSales(bundle);
        }
        const double a = r.windowDays ? (sales - usage) / r.windowDays : 0;
        const double sug = quantity(a, k, m);
        // Comes before the bundle check, so which message appears can depend on the multiple. Net
        // sales of -10 over 28 days and 7 ready days need -2.5: a multiple of 6 rounds that to 0
        // and stops here, a multiple of 1 gives -2 and goes on.
        if (sug == 0) {
            out.messages << QString::fromUtf8("[") + item + QString::fromUtf8("]此單品的建議量為 0");
            continue;
        }
        if (!bundles.empty() && a <= 0) {
            out.messages << QString::fromUtf8("扣除組合品餘量=0");
            continue;
        }
        replenishment::Suggestion x;
        x.item_no = item;
        x.sug_qty = sug;
        // Net of bundle usage and rounded to two decimals for the row only; the quantity used the
        // unrounded value, and sale_qty stays gross.
        x.avg_sale_qty = std::round(a * 100) / 100;
        x.way_qty = number(balance.front().value(0));
        x.sale_qty = sales;
        out.rows.push_back(x);
    }
    return out;
}

} // namespace ravo::test
