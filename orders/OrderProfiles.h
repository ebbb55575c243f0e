#pragma once

#include "slips/PickupProfile.h"
#include "slips/SlipPrintProfile.h"

namespace ravo::orders {

// Orders and return slips in the shared pick-up procedure: "客戶訂單查詢/取單(含退貨單)" (oe021).
const slips::PickupProfile &orderPickupProfile();

// Orders and return slips in the shared printing engine: "客戶訂單或退貨單明細列印" (oe022).
const slips::SlipPrintProfile &orderPrintProfile();

} // namespace ravo::orders
