/*
 * Adds worked cases to demo tables that are already filled: change requests in different review
 * states, and joint purchase slips with lines and totals. Both functions choose their companies,
 * links and items by querying the central database, so imfcty, imfcty_ask, fctycomp and imitem
 * must be written first. They work statement by statement, return false at the first error and do
 * not undo what was written before it. Choices follow sort order and running numbers instead of
 * chance, so equal tables and an equal date give equal rows.
 */
#include "admin/DemoCompany.h"

#include "admin/DemoData.h"

namespace ravo::admin::demo {

namespace {

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Returns the first column of each row as text. An empty list can mean no rows or a failed query,
// so the callers look at error before they use it.
QStringList column(const Db &db, const QString &sql, const Params &params, DbError *error)
{
    QStringList out;
    for (const QSqlRecord &r : db.records(sql, params, error, "demo: company"))
        out << Db::text(r.value(0));
    return out;
}

} // namespace

// Updates existing rows only. Some statements append a suffix to the stored name or address, so a
// second run would append it again.
bool writeCompanyRequests(const Db &central, const QDate &today, DbError *error)
{
    const QStringList suppliers =
        column(central, s("select comp_no from imfcty order by comp_no"), {}, error);
    if (error && error->isError())
        return false;
    // The other requests go to the last companies (stores at the end of the list).
    const QStringList others =
        column(central, s("select comp_no from imfcty_ask where comp_no <> '100000' order by comp_no desc"),
               {}, error);
    if (error && error->isError())
        return false;
    const QDateTime stamp(today.addDays(-3), QTime(14, 20));
    // One company per review state; the first supplier keeps a request with nothing pending, so the
    // demo's first login is not met by the approval notice.
    struct State
    {
        const char *sql;
    };
    // The position in this table is the link to targets: statement i is run for company i. All of
    // them take the same two parameters, c for the company and t for the time.
    const State states[] = {
        // Order address only: no review needed.
        {"update imfcty_ask set ord_addr = comp_addr || '(倉庫)', type1_upd = '', type2_upd = 'Y',"
         " verify_ok = '', start_using = '', modify_time = :t where comp_no = :c"},
        // A new name waiting for the review.
        {"update imfcty_ask set fcty_name = fcty_name || '(新)', type1_upd = 'Y', type2_upd = '', verify_ok "
         "= '',"
         " start_using = '', modify_time = :t where comp_no = :c"},
        // A new address the review has put into use.
        {"update imfcty_ask set comp_addr = comp_addr || '2樓', type1_upd = 'Y', type2_upd = '', verify_ok = "
         "'Y',"
         " start_using = 'Y', modify_time = :t where comp_no = :c"},
        // Approved and not yet in use: the portal announces it at the company's next login.
        {"update imfcty_ask set fax_no = comp_tel, type1_upd = 'Y', type2_upd = '', verify_ok = 'Y',"
         " start_using = '', modify_time = :t where comp_no = :c"},
    };
    // The second supplier's request asks for the order address; the others show the review states.
    QStringList targets;
    // The second supplier takes position 0 and with it the order address request. With only one
    // supplier, that state goes to the first of the other companies.
    if (suppliers.size() > 1)
        targets << suppliers[1];
    for (const QString &c : others) {
        // Stopping at the number of states keeps states[i] within its array in the loop below.
        // With fewer companies the last states are simply not shown.
        if (targets.size() >= int(std::size(states)))
            break;
        // imfcty_ask holds suppliers as well as stores, so the suppliers have to be passed over
        // here; otherwise the first one could get a pending request.
        if (!suppliers.contains(c))
            targets << c;
    }
    for (int i = 0; i < targets.size(); ++i) {
        if (!central.run(s(states[i].sql), {{s("c"), targets[i]}, {s("t"), stamp}}, error,
                         "demo: imfcty_ask"))
            return false;
    }
    // The links of the second supplier: taken over, refused, and already updated centrally.
    if (suppliers.size() > 1) {
        const QStringList stores =
            column(central, s("select bran_comp from fctycomp where comp_no = :c order by bran_comp"),
                   {{s("c"), suppliers[1]}}, error);
        const char *flags[] = {"Y", "N", "K"};
        // The three flags take turns along the sorted stores: Y, N, K, then Y again for the
        // fourth.
        for (int i = 0; i < stores.size(); ++i)
            if (!central.run(s("update fctycomp set same_addr_yn = :f where comp_no = :c and bran_comp = :b"),
                             {{s("f"), s(flags[i % 3])}, {s("c"), suppliers[1]}, {s("b"), stores[i]}}, error,
                             "demo: fctycomp"))
                return false;
    }
    return true;
}

// Writes four slips per chosen link, the lines to alslip and the head to alslpm; store and slip id
// join the two. Having no items counts as success with nothing written, which also keeps the
// remainder by items.size() below from dividing by zero.
bool writeJointPurchaseSlips(const Db &central, const QDate &today, DbError *error)
{
    const QStringList items = column(
        central, s("select item_no from imitem where bran_comp = '100000' order by item_no"), {}, error);
    if ((error && error->isError()) || items.isEmpty())
        return !(error && error->isError());
    // The links of the first two suppliers, up to six stores each.
    const auto links =
        central.records(s("select f.bran_comp, f.fcty_no, f.comp_no from fctycomp f"
                          " where f.comp_no in (select comp_no from imfcty order by comp_no limit 2)"
                          " order by f.comp_no, f.bran_comp, f.fcty_no"),
                        {}, error, "demo: joint purchase");
    if (error && error->isError())
        return false;
    const QString period = rocYearMonth(today);
    // Slip ids are counted per store, across both suppliers, so a store does not use a number
    // twice. n counts on through all slips and varies the amounts.
    QHash<QString, int> ids;
    QHash<QString, int> perSupplier;
    int n = 0;
    for (const QSqlRecord &link : links) {
        const QString store = Db::text(link.value(0)), vendor = Db::text(link.value(1)),
                      supplier = Db::text(link.value(2));
        // The limit counts links, which are pairs of store and vendor number. A store with three
        // numbers of one supplier uses three of the six places. A supplier seen for the first time
        // starts at zero.
        if (perSupplier[supplier]++ >= 6)
            continue;
        // Four slips per link: waiting, signed, turned into an order, voided.
        for (int state = 0; state < 4; ++state, ++n) {
            const int id = ++ids[store];
            const QString slipNo = s("L") + store + QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
            // Only the signed slip and the one turned into an order have a signer, the supplier's
            // u0 user. The head below reads an empty signer as not signed and then leaves the
            // delivery fields empty.
            const QString signer = state == 1 || state == 2 ? s("u0") + supplier : QString();
            const int lines = 3 + n % 5;
            double total = 0;
            for (int seq = 1; seq <= lines; ++seq) {
                // Quantities are multiples of 6 up to 24 and prices run from 20 to 80. Every
                // fourth line has a 5 percent discount and every fifth takes 10 off. For n = 0 the
                // three lines are 12 at 27.5, 18 at 35 and 24 at 42.5, which makes 330, 630 and
                // 1020.
                const double qty = 6 * (1 + (n + seq) % 4), sent = seq % 3 == 0 ? 1 : 0;
                const double price = 20 + 7.5 * ((n * 3 + seq) % 9), dist = seq % 4 == 0 ? 0.95 : 1;
                const double down = seq % 5 == 0 ? 10 : 0;
                // Each line is rounded to two decimals before it is added, so the total agrees
                // with the stored lines.
                const double sub = qRound64((qty * price * dist - down) * 100) / 100.0;
                total += sub;
                if (!central.run(
                        s("insert into alslip (bran_comp, slip_id, slip_seq, slip_no, slip_date, fcty_no, "
                          "buyer, item_no,"
                          " sug_qty, sent_qty, in_amt, dist, down_price, sub_amt, cost, src_slip_no) values "
                          "(:b, :id,"
                          " :seq, :no, :d, :v, :buyer, :item, :q, :sent, :p, :dist, :down, :sub, :cost, "
                          ":src)"),
                        {{s("b"), store},
                         {s("id"), id},
                         {s("seq"), seq},
                         {s("no"), slipNo},
                         {s("d"), rocDate(today.addDays(-2 - state))},
                         {s("v"), vendor},
                         {s("buyer"), s("u1") + store},
                         {s("item"), items[(n * 5 + seq) % items.size()]},
                         {s("q"), qty},
                         {s("sent"), sent},
                         {s("p"), price},
                         {s("dist"), dist},
                         {s("down"), down},
                         {s("sub"), sub},
                         {s("cost"), sub},
                         {s("src"), s("R") + store + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'))}},
                        error, "demo: alslip"))
                    return false;
            }
            // The head is in whole amounts, and each step rounds before the next uses it. For n =
            // 0 the lines make 1980; 2 percent is 39.6 and becomes 40; the tax is 5 percent of
            // 1940, which is 97; the slip total is 2037.
            const double nde = qRound64(total);
            const double dePct = n % 3 == 0 ? 2 : 0;
            const double de = qRound64(nde * dePct / 100);
            const double tax = qRound64((nde - de) * 0.05);
            // The head follows the lines because its amounts are known only after the loop.
            // turn_ok is set only in state 2 and cancel_yn only in state 3, so a slip is not both
            // ordered and voided.
            if (!central.run(s("insert into alslpm (bran_comp, slip_id, slip_no, slip_date, req_date, "
                               "fcty_no, buyer, turn_ok,"
                               " cancel_yn, special_yn, trans_yn, app_yymm, fcty_dept_no, pay_day, "
                               "invi_type, pay_code, fcty_sign,"
                               " dlv_comp_no, dlv_fcty_no, nde_amt, de_pct, de_amt, allow_amt, cut_amt, "
                               "com_price, tax_amt,"
                               " total_amt, recv_addr, print_ok, remark) values (:b, :id, :no, :d, :req, :v, "
                               ":buyer, :turn, :cancel,"
                               " '', '', :period, '00', 30, '2', 'M', :sign, :dlv, :dlvv, :nde, :pct, :de, "
                               "0, 0, 0, :tax, :total,"
                               " '', 'Y', :remark)"),
                             {{s("b"), store},
                              {s("id"), id},
                              {s("no"), slipNo},
                              {s("d"), rocDate(today.addDays(-2 - state))},
                              {s("req"), rocDate(today.addDays(5 + state))},
                              {s("v"), vendor},
                              {s("buyer"), signer.isEmpty() ? s("u1") + store : signer},
                              {s("turn"), state == 2 ? s("Y") : QString()},
                              {s("cancel"), state == 3 ? s("Y") : QString()},
                              {s("period"), period},
                              {s("sign"), signer},
                              {s("dlv"), signer.isEmpty() ? QString() : supplier},
                              {s("dlvv"), signer.isEmpty() ? QString() : vendor},
                              {s("nde"), nde},
                              {s("pct"), dePct},
                              {s("de"), de},
                              {s("tax"), tax},
                              {s("total"), nde - de + tax},
                              {s("remark"), QStringLiteral("聯合採購第%1批").arg(1 + n % 3)}},
                             error, "demo: alslpm"))
                return false;
        }
    }
    return true;
}

} // namespace ravo::admin::demo
