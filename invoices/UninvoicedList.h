#pragma once

#include "foundation/Db.h"
#include "foundation/Prompter.h"

#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace ravo::invoices {

// The stores' invoice records of the supplier's deliveries that still wait for their invoice ("未開"):
// two- and three-part invoices, not voided, of the supplier's first vendor number. A pure enquiry.
class UninvoicedList
{
public:
    static inline const QString NeedConditionText = QStringLiteral("請輸入任一條件查詢 !");
    static inline const QString NothingFoundText = QStringLiteral("找不到任何資料 !");
    // The placeholder invoice number of a record whose invoice has not arrived.
    static inline const QString NotIssued = QStringLiteral("未開");

    // The six sort orders, in the order the choice lists them.
    enum class Sort { Vendor, SlipNo, InvoiceNo, InvoiceDate, TaxNo, ReceivingStore };
    static QStringList sortCaptions();

    enum class Outcome {
        NeedCondition, // "請輸入任一條件查詢 !" shown
        NothingFound,  // "找不到任何資料 !" shown; the earlier list stays
        Failed,        // a database error, shown
        Found,
    };

    UninvoicedList(const Db &central, Prompter &prompter);

    // The vendor number the window works with for its whole life: the smallest of the company's store
    // links, so that a supplier linked under several numbers always sees the same one; empty without
    // any link.
    QString loadVendor(const QString &company, DbError *error = nullptr);
    QString vendor() const { return m_vendor; }

    // 查詢: both patterns are LIKE patterns as typed ("%" and "_" are wildcards).
    Outcome query(const QString &storePattern, const QString &slipPattern, Sort sort);
    // Every column of the listed ivmast rows, by lower-case column name.
    const std::vector<QVariantMap> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    // "共找到 " + count + " 筆 !"
    static QString foundText(int count);

private:
    QString conditions(const QString &storePattern, const QString &slipPattern, Params *params) const;

    Db m_db;
    Prompter &m_prompter;
    QString m_vendor;
    std::vector<QVariantMap> m_rows;
};

} // namespace ravo::invoices
