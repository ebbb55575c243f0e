/*
 * Adds three fixed invoice records per supplier with one insert-select that is run once for each
 * record. Suppliers, stores and titles are read from fctycomp, imbran and imfcty, so those must be
 * filled first; with no vendor links it inserts nothing and still succeeds.
 */
#include "admin/DemoInvoices.h"

#include "admin/DemoData.h"

#include <cmath>

namespace ravo::admin::demo {

bool writeUninvoicedRecords(const Db &central, const QDate &today, DbError *error)
{
    struct Record
    {
        // Despite its name it goes in front of the vendor number: "IV1" and vendor "A01" give slip
        // number "IV1A01", which keeps the three records of a supplier apart.
        const char *suffix;
        const char *type;
        const char *cancel;
        double amount;
        const char *remark;
    };
    const Record records[] = {
        {"IV1", "2", "", 12600, "發票未到"},
        {"IV2", "2", "Y", 3150, "重複登錄作廢"},
        {"IV3", "3", "", 840, "收據"},
    };
    // The smallest vendor number of each supplier, at its first store.
    const QString sql = QStringLiteral(
        "insert into ivmast (bran_comp, inv_no, slip_code, slip_no, fcty_no, inv_own, inv_amt, inv_ym,"
        " inv_close_yn, create_date, create_user, inv_title, tax_code, invi_type, remark, inv_date,"
        " recv_bran_comp, share_amt, tax_title, tax_no, inv_net_amt, inv_tax_amt, modify_user, trans_yn,"
        " cancel_yn)"
        " select f.store, :not_issued, '1', :suffix || f.fcty_no, f.fcty_no, '', :amt, :ym, '', :today,"
        " b.main_buyer, b.bran_name, 'Y', :type, :remark, '', f.store, :amt, c.fcty_name, c.unit_no,"
        " :net, :tax, b.main_buyer, '', :cancel"
        " from (select l.comp_no, l.fcty_no, min(l.bran_comp) as store from fctycomp l"
        "       where l.fcty_no = (select min(m.fcty_no) from fctycomp m where m.comp_no = l.comp_no)"
        "       group by l.comp_no, l.fcty_no) f"
        " join imbran b on b.bran_comp = f.store"
        " left join imfcty c on c.comp_no = f.comp_no");
    for (const Record &r : records) {
        // The amount includes 5% tax: 12600 splits into 12000 net and 600 tax. Tax is taken as the
        // remainder, not rounded by itself, so net and tax add up to the amount.
        const double net = std::round(r.amount / 1.05);
        if (!central.run(sql,
                         {{QStringLiteral("not_issued"), QStringLiteral("未開")},
                          {QStringLiteral("suffix"), QLatin1String(r.suffix)},
                          {QStringLiteral("amt"), r.amount},
                          {QStringLiteral("ym"), rocYearMonth(today)},
                          {QStringLiteral("today"), rocDate(today)},
                          {QStringLiteral("type"), QLatin1String(r.type)},
                          {QStringLiteral("remark"), QString::fromUtf8(r.remark)},
                          {QStringLiteral("net"), net},
                          {QStringLiteral("tax"), r.amount - net},
                          {QStringLiteral("cancel"), QLatin1String(r.cancel)}},
                         error, "demo: uninvoiced records"))
            return false;
    }
    return true;
}

} // namespace ravo::admin::demo
