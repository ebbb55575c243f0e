#pragma once

#include "foundation/Db.h"

#include <QString>

namespace ravo::orders {

// Document types of the slips a supplier picks up in the order window.
inline const QString OrderSlipCode = QStringLiteral("P");
inline const QString ReturnSlipCode = QStringLiteral("4");

// "訂購單" for an order, "退貨單" for a return slip, empty for anything else.
QString slipTypeName(const QString &slipCode);

// The condition fields of the order window as typed (the date already completed).
struct OrderConditions
{
    QString store;
    QString vendor;
    QString slipNo;
    QString slipDate;
    QString slipCode = OrderSlipCode;
    bool pickedUp = false;    // 查已取單
    bool distributor = false; // 是否為聯合採購之配送商

    bool hasAny() const;
};

// The statements of the order window, in one place so that the benchmark runs exactly what the window
// runs. Every statement takes the session company as :gBran_comp.
namespace orderSql {

// The slips of the conditions, ordered completely (store, vendor number, internal id: the order of the
// link index, so the first page is read without sorting every slip) so that the grid can read them a
// page at a time; fills `params`.
QString select(const SqlDialect &dialect, const OrderConditions &conditions, const QString &company,
               Params *params);

// Stores with slips still waiting for the supplier: distinct (bran_comp, slip_code).
QString pendingStores(const SqlDialect &dialect);

// The restriction of `alias` to the session company's links through column `vendorColumn`
// (fcty_no, or dlv_fcty_no for the distributor of a joint purchase).
QString linkedThrough(const QString &alias, const QString &vendorColumn);

} // namespace orderSql

} // namespace ravo::orders
