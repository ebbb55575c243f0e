#pragma once

#include "salesinfo/SalesWindow.h"

namespace ravo::salesinfo {

// "廠商單品-銷售、庫存一覽表" (oe035): per item and chosen store the period sales, today's sales so far
// and the stock net of today, with a subtotal per item.
class ItemStockWindow : public SalesWindow
{
    Q_OBJECT
public:
    explicit ItemStockWindow(QWidget *parent = nullptr);

    QLineEdit *vendorField() const { return m_vendor; }

protected:
    Run produce() override;
    StoreCriteria storeCriteria() const override;

private:
    QLineEdit *m_vendor = nullptr;
    QString m_firstVendor;
};

} // namespace ravo::salesinfo
