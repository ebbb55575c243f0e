#pragma once

#include "orders/OrderPickupRules.h"
#include "slips/SlipPickupWindow.h"

namespace ravo::orders {

// "客戶訂單查詢/取單(含退貨單)" (oe021): the shared pick-up window for orders and return slips, with
// the export of a slip to the exchange file.
class OrderWindow : public slips::SlipPickupWindow
{
    Q_OBJECT
public:
    // `openPrintWindow` opens the printing window for the slip being picked up; by default the
    // order printing window is shown modally over this one.
    explicit OrderWindow(QWidget *parent = nullptr, OrderPickupRules::PrintWindowOpener openPrintWindow = {});

    OrderPickupRules &pickupRules() { return static_cast<OrderPickupRules &>(SlipPickupWindow::pickupRules()); }
    OrderConditions conditions() const;
    QPushButton *exportButton() const { return m_export; }

public Q_SLOTS:
    void exportExchangeFile();

private:
    QPushButton *m_export = nullptr;
};

} // namespace ravo::orders
