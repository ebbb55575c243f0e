#pragma once

#include "slips/SlipQuery.h"

#include <QString>

namespace ravo::orders {

// Document types of the slips a supplier picks up in the order window.
inline const QString OrderSlipCode = QStringLiteral("P");
inline const QString ReturnSlipCode = QStringLiteral("4");

// "訂購單" for an order, "退貨單" for a return slip, empty for anything else.
QString slipTypeName(const QString &slipCode);

// The condition fields of the order window: an order unless the type choice says otherwise.
struct OrderConditions : slips::SlipConditions
{
    OrderConditions() { slipCode = OrderSlipCode; }
};

// The statements of the order window, so that the benchmark runs exactly what the window runs.
namespace orderSql {

QString select(const SqlDialect &dialect, const OrderConditions &conditions, const QString &company,
               Params *params);
QString pendingStores(const SqlDialect &dialect);
using slips::slipSql::linkedThrough;

} // namespace orderSql

} // namespace ravo::orders
