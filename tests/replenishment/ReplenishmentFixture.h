/*
 * Builds the database a replenishment test runs against, a few rows at a time, on top of a session
 * that may read sales and stock. The constructor opens the grants, sets the vendor's days and
 * creates the local work tables, so rule classes can be used as soon as it returns. The helper
 * methods then write through owner() without looking anything up, which lets a test describe a
 * store in whatever order reads best. The dates given as defaults are chosen to fit one fixed
 * server date.
 */
#pragma once

#include "replenishment/SuggestionPrintRules.h"
#include "replenishment/SuggestionSlipRules.h"
#include "replenishment/SuggestionTableRules.h"
#include "tests/orders/OrdersFixture.h"

namespace ravo::test {

// The order fixture's supplier session, with the store links granting sales and stock data and the
// store's own vendor master (7 stocking days). Items are added one by one with their terms, master,
// balance and period sales.
class ReplenishmentFixture : public OrdersFixture
{
public:
    // Server date 1151214: the sales window is 1151113 to 1151211, the change cut-off 1140422.
    static inline const QString RecentChange = QStringLiteral("1151101");
    static inline const QString WindowDay = QStringLiteral("1151201");
    static inline const QString FreshSalesEnd = QStringLiteral("1151213");

    ReplenishmentFixture(const QString &engine, const QString &tag) : OrdersFixture(engine, tag)
    {
        // Every link gets both grants. A test about missing grants has to take them away again
        // after construction.
        exec(owner(), QStringLiteral("update fctycomp set ctrl_code3 = 'Y', ctrl_code4 = 'Y'"));
        vendorMaster(StoreA, Vendor, QStringLiteral("大同食品股份有限公司"));
        // There is no where clause, so this sets the vendor rows present now. It has to follow
        // vendorMaster, and a row inserted later keeps its own days.
        exec(owner(), QStringLiteral("update safcty set ord_day = 14, ready_day = 7"));
        // The work tables the windows create when they open.
        const SqlDialect &d = local().dialect();
        // Tests use the rule classes without opening a window, so the tables have to be created
        // here, in the local database.
        for (const LocalTable &t : {replenishment::SuggestionTableRules::workTable(d),
                                    replenishment::SuggestionPrintRules::workTable(d),
                                    replenishment::SuggestionSlipRules::namesTable(d)})
            exec(local(), t.createSql);
    }

    // The defaults describe an item that passes the checks once it has sales, so a test names only
    // what it changes. Designated initializers must follow the declaration order, which makes the
    // place of a new field matter.
    struct Item
    {
        QString no;
        double sales = 0;
        bool hasSales = true;
        double multiple = 6;
        // Overrides multiple and stores a null base_ord, which is a different case from a stored
        // 0.
        bool multipleNull = false;
        QString itemClass = QStringLiteral("A01");
        QString changed = RecentChange;
        bool balance = true;
        bool stocked = true;
        QString vendor = Vendor;
        QString store = StoreA;
        QString salesEnd = FreshSalesEnd;
        double cost = 20;
        double dist = 0.9;
    };

    // Writes the vendor terms and the item master always, the balance and the period sales only on
    // request. The second change date is empty and the third null, so changed alone decides
    // whether the item is recent, while both forms of a missing date are present in each item.
    void item(const Item &i)
    {
        const Db db = owner();
        exec(
            db,
            QStringLiteral(
                "insert into saitfc (bran_comp, item_no, fcty_no, fcty_item, cost, dist, gross, base_ord,"
                " mod_date_1, mod_date_2, mod_date_3) values (:s, :i, :v, :fi, :cost, :dist, 25, :m, :d1, '',"
                " null)"),
            {{QStringLiteral("s"), i.store},
             {QStringLiteral("i"), i.no},
             {QStringLiteral("v"), i.vendor},
             {QStringLiteral("fi"), QStringLiteral("F-") + i.no.right(4)},
             {QStringLiteral("cost"), i.cost},
             {QStringLiteral("dist"), i.dist},
             {QStringLiteral("m"), i.multipleNull ? QVariant() : QVariant(i.multiple)},
             {QStringLiteral("d1"), i.changed}});
        exec(db,
             QStringLiteral(
                 "insert into imitem (bran_comp, item_no, class, item_name, item_bname, item_nbname,"
                 " item_spec, unit_1, pack_qty1, pric, stok_yn) values (:s, :i, :c, :n, :b, :nb, '500g',"
                 " '包', 12, 35, :y)"),
             {{QStringLiteral("s"), i.store},
              {QStringLiteral("i"), i.no},
              {QStringLiteral("c"), i.itemClass},
              {QStringLiteral("n"), QStringLiteral("大同鮮奶吐司 ") + i.no.right(4)},
              {QStringLiteral("b"), QStringLiteral("吐司") + i.no.right(4)},
              {QStringLiteral("nb"), QStringLiteral("鮮奶吐司") + i.no.right(4)},
              {QStringLiteral("y"), i.stocked ? QStringLiteral("Y") : QStringLiteral("N")}});
        if (i.balance)
            exec(db,
                 QStringLiteral(
                     "insert into imbaln (bran_comp, item_no, way_qty, baln_qty) values (:s, :i, 3, 40)"),
                 {{QStringLiteral("s"), i.store}, {QStringLiteral("i"), i.no}});
        // Without hasSales there is no row at all, so a sum gives null; sales = 0 with it gives a
        // row holding 0.
        if (i.hasSales)
            exec(db,
                 QStringLiteral(
                     "insert into powrsa (bran_comp, item_no, fcty_no, start_date, end_date, sale_qty)"
                     " values (:s, :i, :v, '1151116', :e, :q)"),
                 {{QStringLiteral("s"), i.store},
                  {QStringLiteral("i"), i.no},
                  {QStringLiteral("v"), i.vendor},
                  {QStringLiteral("e"), i.salesEnd},
                  {QStringLiteral("q"), i.sales}});
    }

    // `item` is `qty` units of the bundle `bundle`.
    void bundle(const QString &bundle, const QString &item, double qty, const QString &store = StoreA)
    {
        // item_no holds the component and new_item the bundle. A bundle of several components
        // takes one call for each.
        exec(owner(),
             QStringLiteral("insert into sagift (bran_comp, item_no, new_item, qty) values (:s, :i, :b, :q)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("i"), item},
              {QStringLiteral("b"), bundle},
              {QStringLiteral("q"), qty}});
    }

    // The units sold are qty times count, so 5 with a count of 2 equals 10 with a count of 1.
    void bundleSale(const QString &bundle, const QString &day, double qty, int count = 1,
                    const QString &store = StoreA)
    {
        exec(owner(),
             QStringLiteral(
                 "insert into sasagi (bran_comp, item_no, datx, qty, ctrl_num) values (:s, :b, :d, :q, :n)"),
             {{QStringLiteral("s"), store},
              {QStringLiteral("b"), bundle},
              {QStringLiteral("d"), day},
              {QStringLiteral("q"), qty},
              {QStringLiteral("n"), count}});
    }

    // seq is the 1-based position in a category's flag text that switches this value on.
    void coefficient(int seq, double value)
    {
        exec(owner(), QStringLiteral("insert into sacval (c_seq, c_value) values (:s, :v)"),
             {{QStringLiteral("s"), seq}, {QStringLiteral("v"), value}});
    }

    // A category never passed here takes the mean of all coefficients; one passed with only N
    // counts 1.
    void categoryFlags(const QString &category, const QString &flags)
    {
        exec(owner(), QStringLiteral("insert into sacvac (class_s, c_ctl) values (:c, :f)"),
             {{QStringLiteral("c"), category}, {QStringLiteral("f"), flags}});
    }

    // The row carries no store, so the code is ruled out for each store.
    void notStockCode(const QString &code)
    {
        exec(owner(), QStringLiteral("insert into saupcf (pos_no) values (:c)"),
             {{QStringLiteral("c"), code}});
    }
};

} // namespace ravo::test
