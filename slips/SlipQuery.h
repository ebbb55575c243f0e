#pragma once

#include "foundation/Db.h"
#include "slips/PickupProfile.h"

#include <QString>

namespace ravo::slips {

// The condition fields of a pick-up window as typed (the date already completed).
struct SlipConditions
{
    QString store;
    QString vendor;
    QString slipNo;
    QString slipDate;
    QString slipCode;
    bool pickedUp = false;    // 查已取單
    bool distributor = false; // 是否為聯合採購之配送商

    bool hasAny() const;
};

// The statements of the pick-up windows, in one place so that the benchmark runs exactly what the
// windows run. Every statement takes the session company as :gBran_comp.
namespace slipSql {

// The slips of the conditions, ordered completely (store, vendor number, internal id: the order of the
// link index, so the first page is read without sorting every slip) so that the grid can read them a
// page at a time; fills `params`.
QString select(const SqlDialect &dialect, const PickupProfile &profile, const SlipConditions &conditions,
               const QString &company, Params *params);

// Stores with slips of the profile's types still waiting for the supplier: distinct (bran_comp,
// slip_code).
QString pendingStores(const PickupProfile &profile);

// The restriction of `alias` to the session company's links through column `vendorColumn`
// (fcty_no, or dlv_fcty_no for the distributor of a joint purchase).
QString linkedThrough(const QString &alias, const QString &vendorColumn);

// "(alias.close_yn = '' or ... is null)", with "N" open too when the profile says so.
QString openCondition(const PickupProfile &profile, const QString &alias);

} // namespace slipSql

} // namespace ravo::slips
