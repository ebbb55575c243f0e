/*
 * Extends the order tests' fixture with what a joint-purchase sign-off needs: two head offices
 * with a main buyer, a store of the second group, the local work tables and one item. A test
 * writes slips through the owner connection, then reads them back and acts on them through the
 * rules object. That object is built anew at each call, so what carries over from one step to the
 * next lies in the databases.
 */
#pragma once

#include "jointpurchase/JointPurchaseRules.h"
#include "tests/orders/OrdersFixture.h"

namespace ravo::test {

using namespace ravo::jointpurchase;

inline QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The supplier of the order tests with delivery suggestion slips of three stores of two groups.
class JointFixture : public OrdersFixture
{
public:
    JointFixture(const QString &engine, const QString &tag) : OrdersFixture(engine, tag)
    {
        Connections::instance().db(Connections::DBS2);
        store(s("110100"), QStringLiteral("好鄰居總公司"));
        store(s("120200"), QStringLiteral("大家樂總公司"));
        store(s("120201"), QStringLiteral("大家樂一店"));
        // The buyers become u1110100 and u1120200, the users the notice test expects as receivers
        // at the two head offices.
        exec(owner(),
             s("update imbran set main_buyer = 'u1' || bran_comp where bran_comp in ('110100', '120200')"));
        link(s("120201"), Vendor, Supplier, s("0201"));
        // The sign-off and notice steps keep work rows here, so the tables must exist before rules
        // are used.
        for (const LocalTable &t : JointPurchaseRules::localTables())
            exec(local(), t.createSql);
        exec(owner(), s("insert into imitem (bran_comp, item_no, item_nbname, item_spec, unit_1) values"
                          " ('100000', '4710000000011', '純麥土司', '500g', '條')"));
    }

    JointPurchaseRules rules() const { return JointPurchaseRules(central(), central(), local()); }

    void slip(const QString &store, int id, const QString &slipNo, const QString &period = s("11512"),
              double dist = 0.9, const QString &sign = QString())
    {
        exec(owner(),
             s("insert into alslpm (bran_comp, slip_id, slip_no, slip_date, req_date, fcty_no, buyer, "
               "app_yymm,"
               " fcty_dept_no, pay_day, invi_type, pay_code, fcty_sign, de_pct, special_yn, trans_yn, "
               "turn_ok, cancel_yn)"
               " values (:s, :id, :no, '1151210', '1151220', :v, 'u1110101', :p, '', 30, '2', 'M', :sign, 5, "
               "'', '', '', '')"),
             {{s("s"), store},
              {s("id"), id},
              {s("no"), slipNo},
              {s("v"), Vendor},
              {s("p"), period},
              {s("sign"), sign}});
        // Both lines get the same discount. Their amounts, 160.4 and 100.3, add up to 260.7.
        for (int seq = 1; seq <= 2; ++seq)
            exec(owner(),
                 s("insert into alslip (bran_comp, slip_id, slip_seq, item_no, sug_qty, sent_qty, in_amt, "
                   "dist,"
                   " down_price, sub_amt, cost) values (:s, :id, :seq, '4710000000011', 10, 2, 18.5, :d, 6, "
                   ":amt, 150)"),
                 {{s("s"), store},
                  {s("id"), id},
                  {s("seq"), seq},
                  {s("d"), dist},
                  {s("amt"), seq == 1 ? 160.4 : 100.3}});
    }

    // Reads the optional without a test, so the slip must exist.
    QVariantMap header(const QString &store, int id) const { return *rules().header(store, id); }
    std::vector<QVariantMap> lines(const QString &store, int id) const { return rules().lines(store, id); }
};

} // namespace ravo::test
