/*
 * Answers type names and builds the order window's statements by passing the order pick-up profile
 * to the shared slip code.
 */
#include "orders/OrderQuery.h"

#include "orders/OrderProfiles.h"

namespace ravo::orders {

QString slipTypeName(const QString &slipCode)
{
    return orderPickupProfile().nameOf(slipCode);
}

namespace orderSql {

QString select(const SqlDialect &dialect, const OrderConditions &conditions, const QString &company,
               Params *params)
{
    return slips::slipSql::select(dialect, orderPickupProfile(), conditions, company, params);
}

// The dialect has no name here because the shared statement is built from the profile alone.
QString pendingStores(const SqlDialect &)
{
    return slips::slipSql::pendingStores(orderPickupProfile());
}

} // namespace orderSql

} // namespace ravo::orders
