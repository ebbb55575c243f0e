/*
 * Declares the window that joins the shared sales form to the supplier item query, overriding the
 * two hooks that supply store criteria and the finished report.
 */
#pragma once

#include "salesinfo/SalesWindow.h"
#include "salesinfo/VendorItems.h"

class QRadioButton;

namespace ravo::salesinfo {

// "客戶廠商單品基本資料查詢" (oe042): how the chosen stores registered the supplier's items.
class VendorItemsWindow : public SalesWindow
{
    Q_OBJECT
public:
    explicit VendorItemsWindow(QWidget *parent = nullptr);
    ~VendorItemsWindow() override;

    QLineEdit *vendorField() const { return m_vendor; }
    QLineEdit *classFromField() const { return m_classFrom; }
    QLineEdit *classToField() const { return m_classTo; }
    QRadioButton *byCategoryButton() const { return m_byCategory; }

protected:
    Run produce() override;
    StoreCriteria storeCriteria() const override;

private:
    // Created in the constructor and used by each produce() call, so it keeps no state from one
    // run to the next.
    std::unique_ptr<VendorItems> m_items;
    QLineEdit *m_vendor = nullptr;
    QLineEdit *m_classFrom = nullptr, *m_classTo = nullptr;
    QRadioButton *m_byItem = nullptr, *m_byCategory = nullptr;
    QString m_firstVendor;
};

} // namespace ravo::salesinfo
