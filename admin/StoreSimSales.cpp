/*
 * Fills a store's sales tables with made-up figures for one vendor. simulateSales checks the two
 * codes, reads the vendor's items at that store, clears the old period rows and writes sales and,
 * where missing, a balance for each item; the bundles holding those items follow in a second pass.
 * Quantities come from spread, a hash of item and day, so no random state is involved. The first
 * failing statement ends the run with false, which leaves the rollback to the caller.
 */
#include "admin/StoreSimSales.h"

#include "admin/DemoData.h"

#include <QSqlRecord>

namespace ravo::admin {

namespace {

QString s(const char *key)
{
    return QString::fromLatin1(key);
}

bool refuse(DbError *error, const QString &text)
{
    if (error)
        *error = DbError{text, QString(), QString(), QStringLiteral("store simulator")};
    return false;
}

// A number for an item and a day that stays put when the same day is simulated again.
int spread(const QString &item, const QDate &day, int range)
{
    // The day seeds the hash and unsigned arithmetic wraps, so a positive range gives 0 to range -
    // 1. For item "A" (code 65) h is day * 31 + 65; one day later it is 31 higher, which with
    // range 5 moves the result on by 1, modulo 5.
    quint32 h = quint32(day.toJulianDay());
    for (const QChar c : item)
        h = h * 31u + c.unicode();
    return int(h % quint32(range));
}

} // namespace

bool simulateSales(const Db &central, const QString &storeIn, const QString &vendorIn, const QDate &today,
                   StoreSalesResult *result, DbError *error)
{
    const QString store = storeIn.trimmed();
    const QString vendor = vendorIn.trimmed();
    if (store.size() != 6)
        return refuse(error, QStringLiteral("store code must have 6 characters: \"%1\"").arg(store));
    if (vendor.size() != 8)
        return refuse(error, QStringLiteral("vendor number must have 8 characters: \"%1\"").arg(vendor));
    const Params key{{s("s"), store}, {s("v"), vendor}};
    DbError e;
    const auto items =
        central.records(QStringLiteral("select a.item_no from saitfc a join imitem b on b.bran_comp = "
                                       "a.bran_comp and b.item_no = a.item_no"
                                       " where a.bran_comp = :s and a.fcty_no = :v order by a.item_no"),
                        key, &e, "store simulator");
    if (e) {
        if (error)
            *error = e;
        return false;
    }
    if (items.empty())
        return refuse(error, QStringLiteral("store %1 has no items of vendor %2").arg(store, vendor));

    // Both ends count: for 29 March the period runs from 1 to 28 March, and today stays out.
    const QString start = demo::rocDate(today.addDays(-28));
    const QString end = demo::rocDate(today.addDays(-1));
    // Deleting only after the item list proved non-empty keeps the old figures when the store and
    // vendor do not belong together.
    if (!central.run(QStringLiteral("delete from powrsa where bran_comp = :s and fcty_no = :v"), key, error,
                     "store simulator"))
        return false;
    StoreSalesResult written;
    for (const QSqlRecord &row : items) {
        const QString item = Db::text(row.value(0));
        // Between 5 and 244, so an item never has zero sales.
        const double sold = 5 + spread(item, today, 240);
        const Params p{{s("s"), store},     {s("v"), vendor}, {s("i"), item},
                       {s("start"), start}, {s("end"), end},  {s("q"), sold}};
        if (!central.run(
                QStringLiteral(
                    "insert into powrsa (bran_comp, item_no, fcty_no, start_date, end_date, sale_qty)"
                    " values (:s, :i, :v, :start, :end, :q)"),
                p, error, "store simulator"))
            return false;
        // An existing balance is left alone; a new one starts between 0 and 59.
        if (!central.run(
                QStringLiteral("insert into imbaln (bran_comp, item_no, way_qty, baln_qty, on_hand_qty)"
                               " select :s, :i, 0, :b, :b where not exists (select 1 from imbaln"
                               " where bran_comp = :s and item_no = :i)"),
                {{s("s"), store}, {s("i"), item}, {s("b"), double(spread(item, today.addDays(1), 60))}},
                error, "store simulator"))
            return false;
        ++written.items;
    }

    // Without distinct, a bundle holding two of the vendor's items would be written and counted
    // twice.
    const auto bundles = central.records(
        QStringLiteral(
            "select distinct g.new_item from sagift g join saitfc a on a.bran_comp = g.bran_comp"
            " and a.item_no = g.item_no where g.bran_comp = :s and a.fcty_no = :v order by g.new_item"),
        key, &e, "store simulator");
    if (e) {
        if (error)
            *error = e;
        return false;
    }
    for (const QSqlRecord &row : bundles) {
        const QString bundle = Db::text(row.value(0));
        const Params p{
            {s("s"), store}, {s("b"), bundle}, {s("d"), end}, {s("q"), double(1 + spread(bundle, today, 5))}};
        // Only yesterday's row is replaced, so a second run does not double it and earlier days
        // stay.
        if (!central.run(
                QStringLiteral("delete from sasagi where bran_comp = :s and item_no = :b and datx = :d"), p,
                error, "store simulator") ||
            !central.run(QStringLiteral("insert into sasagi (bran_comp, item_no, datx, qty, ctrl_num) values "
                                        "(:s, :b, :d, :q, 1)"),
                         p, error, "store simulator"))
            return false;
        ++written.bundles;
    }
    if (result)
        *result = written;
    return true;
}

} // namespace ravo::admin
