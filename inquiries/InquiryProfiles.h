#pragma once

#include "slips/PickupProfile.h"
#include "slips/SlipPrintProfile.h"

namespace ravo::inquiries {

// The inquiry slips' document type.
inline const QString InquirySlipCode = QStringLiteral("0");

// Inquiries in the shared pick-up procedure: "客戶詢價單取單、列印" (oe060).
const slips::PickupProfile &inquiryPickupProfile();
// The same procedure inside the reply window "客戶詢價單回報輸入" (oe065).
const slips::PickupProfile &inquiryReplyProfile();

// Inquiries in the shared printing engine: "客戶詢價單列印" (oe062).
const slips::SlipPrintProfile &inquiryPrintProfile();

} // namespace ravo::inquiries
