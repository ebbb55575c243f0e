/*
 * Fills the supplier item table imitem_sup and the price table imprice_sup with demo quotations.
 * Up to 40 companies from fctycomp are walked in order; each gets two items copied from the
 * catalogue, with a price line for each of up to three linked stores, and then five items of its
 * own without price lines. Variety comes from arithmetic on the loop positions instead of random
 * numbers, so the same data and date give the same rows. Both kinds of item share one insert
 * statement and differ only in the bound values. The first error ends the work with false.
 */
#include "admin/DemoQuotations.h"

#include "admin/DemoData.h"
#include "foundation/library/ImLib.h"

#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace ravo::admin::demo {

namespace {

// Enough supplier companies that every demo login of a supplier finds its own items.
constexpr int kCompanies = 40;
// Also the number of line states, so a company with three linked stores shows every state once for
// each copied item.
constexpr int kStoresPerItem = 3;

// The literals hold Chinese text in UTF-8. An empty literal gives an empty but non-null string,
// unlike QString().
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A 13-digit barcode with its right check digit, outside the catalogue's number range.
QString ownBarcode(int company, int state)
{
    const QString body = QStringLiteral("47199%1%2000").arg(company, 3, 10, QLatin1Char('0')).arg(state);
    return body + ImLib::checkEan(body, QStringLiteral("2")).checkDigit;
}

} // namespace

// Having no catalogue items or no companies is not an error: the function then returns true
// without writing anything.
bool writeQuotations(const Db &central, const QDate &today, DbError *error)
{
    const SqlDialect &d = central.dialect();
    // A fixed time on the given day instead of the clock, so all rows of a run carry the same
    // modify_time.
    const QDateTime now(today, QTime(9, 30));
    // Sorted before the limit is applied, so the same companies are picked each time. A company's
    // position in this list later selects its items, quotation types and own barcodes.
    const auto companies = central.records(
        QStringLiteral("select distinct comp_no from fctycomp order by comp_no ") + d.limitSuffix(),
        {{QStringLiteral("limit_n"), kCompanies}}, error, "demo quotations: companies");
    if (error && *error)
        return false;
    // Twice the company count, because each company takes two items. Rows without a class are left
    // out, since the class is copied to the new items and the first one also serves the companies'
    // own items.
    const auto catalogue = central.records(
        QStringLiteral(
            "select item_no, class, item_name, item_bname, item_nbname, item_spec, unit_1, pack_qty1, pric,"
            " mod_date, dist_yn, tax_yn from imitem where bran_comp = '100000' and class <> ''"
            " order by item_no ") +
            d.limitSuffix(),
        {{QStringLiteral("limit_n"), 2 * kCompanies}}, error, "demo quotations: catalogue");
    // Besides ending early, this protects the front() call below and the modulo by the catalogue
    // size, neither of which works on an empty list.
    if ((error && *error) || catalogue.empty())
        return !(error && *error);
    // The companies' own items have no catalogue row to take a class from, so all of them borrow
    // this one.
    const QString someClass = Db::text(catalogue.front().value(1));

    // Some placeholders fill several columns: :comp_no is both the owning and the creating
    // company, :pric also fills the cost columns and ws_pric, and :one fills the safety and limit
    // quantities and dist_rate. Changing one bound value therefore changes all its columns.
    const QString itemInsert = QStringLiteral(
        "insert into imitem_sup (comp_no, item_no, class, ct_class, item_name, item_nbname, item_bname, "
        "item_spec,"
        " unit_1, pack_qty1, ins_date, mod_date, modify_time, verify_ok, verify_memo, join_ok, delete_cod, "
        "sup_code,"
        " create_comp_no, create_user_id, pack_amt, pric, safe_qty, high_safe, low_safe, avg_cost, in_cost,"
        " stock_cost, high_qty, low_qty, dist_rate, ws_pric, dist_yn, tax_yn) values (:comp_no, :item_no, "
        ":class,"
        " :ct_class, :item_name, :item_nbname, :item_bname, :item_spec, :unit_1, :pack_qty1, :ins_date, "
        ":mod_date,"
        " :modify_time, :verify_ok, :verify_memo, :join_ok, :delete_cod, 'P', :comp_no, :user_id, :pack_amt, "
        ":pric,"
        " :one, :one, :one, :pric, :pric, :pric, :one, :one, :one, :pric, :dist_yn, :tax_yn)");
    // A line repeats the comp_no and item_no of an item inserted just before it, and adds the
    // store as bran_comp together with the supplier number used there, fcty_no.
    const QString lineInsert = QStringLiteral(
        "insert into imprice_sup (comp_no, fcty_no, item_no, bran_comp, cust_item, base_ord, price, dist, "
        "trans_way,"
        " sent_bas, sent_qty, quot_type, ctrl_code2, create_date, modify_time, rtn_remark, rtn_desc, "
        "hope_price,"
        " rtn_date) values (:comp_no, :fcty_no, :item_no, :bran_comp, :cust_item, :base_ord, :price, :dist,"
        " :trans_way, :sent_bas, :sent_qty, :quot_type, :ctrl_code2, :create_date, :modify_time, :rtn_remark,"
        " :rtn_desc, :hope_price, :rtn_date)");
    // Chosen by (c + l + k) modulo the list size, so neighbouring companies, stores and items show
    // different types. For c = 0, l = 1, k = 1 this is index 2, 價格調降.
    const QStringList quotTypes{S("一般報價"), S("回應詢價"), S("價格調降"), S("市場調漲"), S("重新報價")};
    const QStringList trades{QStringLiteral("P"), QStringLiteral("E"), QStringLiteral("S")};

    for (int c = 0; c < int(companies.size()); ++c) {
        const QString company = Db::text(companies[size_t(c)].value(0));
        // Built from the company number without a lookup. The same u0 prefix is ranked early by
        // the user query in writeMailbox.
        const QString user = QStringLiteral("u0") + company;
        // Only links whose supplier number also exists in safcty for that store are used. A
        // company without such a link still gets its items, but no price lines.
        const auto links = central.records(
            QStringLiteral(
                "select l.bran_comp, l.fcty_no from fctycomp l where l.comp_no = :c and exists (select 1"
                " from safcty f where f.bran_comp = l.bran_comp and f.fcty_no = l.fcty_no)"
                " order by l.bran_comp, l.fcty_no ") +
                d.limitSuffix(),
            {{QStringLiteral("c"), company}, {QStringLiteral("limit_n"), kStoresPerItem}}, error,
            "demo quotations: links");
        if (error && *error)
            return false;
        for (int k = 0; k < 2; ++k) {
            // Company c takes rows 2c and 2c + 1, so 80 rows serve 40 companies without sharing.
            // With fewer rows the modulo starts over: with 50 rows, company 25 takes row 0 again.
            const QSqlRecord &item = catalogue[size_t((2 * c + k) % int(catalogue.size()))];
            // Reads by column name, so the long catalogue select can be reordered without touching
            // the code below, except for the class, which is also read by position above.
            const auto v = [&item](const char *f) { return item.value(QLatin1String(f)); };
            // The short name falls back from item_nbname to item_bname and then to the first 20
            // characters of the full name. An empty item_bname is in turn filled below from the
            // first 16 characters of this result.
            QString nb = Db::text(v("item_nbname"));
            if (nb.isEmpty())
                nb = Db::text(v("item_bname"));
            if (nb.isEmpty())
                nb = Db::text(v("item_name")).left(20);
            const QString barcode = Db::text(v("item_no"));
            // A copied item counts as verified at once, with verify_ok Y and the catalogue's own
            // mod_date. Only the first of the two gets join_ok Y, so both cases appear for each
            // company.
            if (!central.run(itemInsert,
                             {{QStringLiteral("comp_no"), company},
                              {QStringLiteral("item_no"), barcode},
                              {QStringLiteral("class"), Db::text(v("class"))},
                              {QStringLiteral("ct_class"), Db::text(v("class"))},
                              {QStringLiteral("item_name"), Db::text(v("item_name"))},
                              {QStringLiteral("item_nbname"), nb},
                              {QStringLiteral("item_bname"),
                               Db::text(v("item_bname")).isEmpty() ? nb.left(16) : Db::text(v("item_bname"))},
                              {QStringLiteral("item_spec"), Db::text(v("item_spec"))},
                              {QStringLiteral("unit_1"), Db::text(v("unit_1"))},
                              {QStringLiteral("pack_qty1"), v("pack_qty1").toDouble()},
                              {QStringLiteral("ins_date"), rocDate(today.addDays(-20 - k))},
                              {QStringLiteral("mod_date"), Db::text(v("mod_date"))},
                              {QStringLiteral("modify_time"), now},
                              {QStringLiteral("verify_ok"), QStringLiteral("Y")},
                              {QStringLiteral("verify_memo"), QString()},
                              {QStringLiteral("join_ok"), k == 0 ? QStringLiteral("Y") : QString()},
                              {QStringLiteral("delete_cod"), QString()},
                              {QStringLiteral("user_id"), user},
                              {QStringLiteral("pack_amt"), 0.0},
                              {QStringLiteral("pric"), v("pric").toDouble()},
                              {QStringLiteral("one"), 1.0},
                              {QStringLiteral("dist_yn"), Db::text(v("dist_yn"))},
                              {QStringLiteral("tax_yn"), Db::text(v("tax_yn"))}},
                             error, "demo quotations: taken-over item"))
                return false;
            // With three links the states run 0, 1, 2 for the first item and 1, 2, 0 for the
            // second. A company with a single link gets only states 0 and 1, so an answered line
            // needs at least two links.
            for (int l = 0; l < int(links.size()); ++l) {
                // Unsent, being uploaded, and sent with the store's answer, in turn.
                const int state = (l + k) % 3;
                // 70 percent of the catalogue price, rounded to a whole number and at least 1: 39
                // gives 27, and 0 gives 1. The lower bound also keeps hope_price, which is one
                // less, from going negative.
                const double price = std::max(1.0, std::round(v("pric").toDouble() * 0.7));
                // The store's position varies the terms: base orders of 6, 12 and 18, a 0.95
                // discount only for the second store, and sent_bas 24 with sent_qty 1 only for the
                // first. Lines date from 10 to 8 days ago, so the answer of 2 days ago always
                // follows them. The answer columns are filled only in state 2; otherwise the texts
                // are empty and hope_price is 0.
                if (!central.run(
                        lineInsert,
                        {{QStringLiteral("comp_no"), company},
                         {QStringLiteral("fcty_no"), Db::text(links[size_t(l)].value(1))},
                         {QStringLiteral("item_no"), barcode},
                         {QStringLiteral("bran_comp"), Db::text(links[size_t(l)].value(0))},
                         {QStringLiteral("cust_item"), QStringLiteral("A%1").arg(barcode.right(6))},
                         {QStringLiteral("base_ord"), double(6 * (l + 1))},
                         {QStringLiteral("price"), price},
                         {QStringLiteral("dist"), l == 1 ? 0.95 : 1.0},
                         {QStringLiteral("trans_way"), trades.at((l + k) % 3)},
                         {QStringLiteral("sent_bas"), l == 0 ? 24.0 : 0.0},
                         {QStringLiteral("sent_qty"), l == 0 ? 1.0 : 0.0},
                         {QStringLiteral("quot_type"), quotTypes.at((c + l + k) % quotTypes.size())},
                         {QStringLiteral("ctrl_code2"), state == 0   ? QString()
                                                        : state == 1 ? QStringLiteral("R")
                                                                     : QStringLiteral("S")},
                         {QStringLiteral("create_date"), rocDate(today.addDays(-10 + l))},
                         {QStringLiteral("modify_time"), now},
                         {QStringLiteral("rtn_remark"), state == 2 ? S("同意引進") : QString()},
                         {QStringLiteral("rtn_desc"), state == 2 ? S("下月起進貨") : QString()},
                         {QStringLiteral("hope_price"), state == 2 ? price - 1 : 0.0},
                         {QStringLiteral("rtn_date"), state == 2 ? rocDate(today.addDays(-2)) : QString()}},
                        error, "demo quotations: line"))
                    return false;
            }
        }
        // Items of the company's own, one in each verification state.
        const std::tuple<int, const char *, const char *, const char *, const char *> own[] = {
            {1, "", "", "", "新品蜂蜜蛋糕捲"},
            {2, "N", "條碼與品名不符,請檢查後更正", "", "手工黑糖麻花捲"},
            {3, "D", "非國際條碼商品,拒絕登錄", "", "散裝雜糧餅乾"},
            {4, "K", "分類不明確,暫不核准", "", "綜合堅果隨手包"},
            {5, "", "", "D", "試賣芒果果乾"},
        };
        // Here state is just the row's number from 1 to 5; it has no connection with the line
        // state above. It varies the barcode and the insert date, which runs from 6 to 10 days
        // ago.
        for (const auto &[state, verify, memo, deleted, name] : own) {
            // The barcode is built from the company's list position and the state, so these items
            // do not share a number within a run. Prices and quantities bound through :pack_amt,
            // :pric and :one are typed nulls here, while pack_qty1 is a real 24.
            if (!central.run(itemInsert,
                             {{QStringLiteral("comp_no"), company},
                              {QStringLiteral("item_no"), ownBarcode(c, state)},
                              {QStringLiteral("class"), someClass},
                              {QStringLiteral("ct_class"), QStringLiteral("99999998")},
                              {QStringLiteral("item_name"), S(name)},
                              {QStringLiteral("item_nbname"), S(name)},
                              {QStringLiteral("item_bname"), S(name)},
                              {QStringLiteral("item_spec"), QStringLiteral("200g")},
                              {QStringLiteral("unit_1"), S("包")},
                              {QStringLiteral("pack_qty1"), 24.0},
                              {QStringLiteral("ins_date"), rocDate(today.addDays(-5 - state))},
                              {QStringLiteral("mod_date"), QString()},
                              {QStringLiteral("modify_time"), now},
                              {QStringLiteral("verify_ok"), S(verify)},
                              {QStringLiteral("verify_memo"), S(memo)},
                              {QStringLiteral("join_ok"), QString()},
                              {QStringLiteral("delete_cod"), S(deleted)},
                              {QStringLiteral("user_id"), user},
                              {QStringLiteral("pack_amt"), QVariant(QMetaType::fromType<double>())},
                              {QStringLiteral("pric"), QVariant(QMetaType::fromType<double>())},
                              {QStringLiteral("one"), QVariant(QMetaType::fromType<double>())},
                              {QStringLiteral("dist_yn"), QString()},
                              {QStringLiteral("tax_yn"), QString()}},
                             error, "demo quotations: own item"))
                return false;
        }
    }
    return true;
}

} // namespace ravo::admin::demo
