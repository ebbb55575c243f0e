#pragma once

#include "slips/SlipPickupWindow.h"

namespace ravo::inquiries {

// The looks of the two inquiry windows over the shared pick-up window.
slips::PickupWindowLook inquiryPickupLook();
slips::PickupWindowLook inquiryReplyLook();

// Opens the inquiry printing window modally over `parent` for the slip being picked up.
void openInquiryPrintWindow(QWidget *parent, const slips::SlipPickupRules::PrintRequest &request);

// "客戶詢價單取單、列印" (oe060): the shared pick-up window for the stores' inquiry slips; printing goes
// through "客戶詢價單列印".
class InquiryPickupWindow : public slips::SlipPickupWindow
{
    Q_OBJECT
public:
    // `openPrintWindow` replaces the inquiry printing window (tests).
    explicit InquiryPickupWindow(QWidget *parent = nullptr,
                                 slips::SlipPickupRules::PrintWindowOpener openPrintWindow = {});
};

} // namespace ravo::inquiries
