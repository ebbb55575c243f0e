#pragma once

#include "salesinfo/SalesWindow.h"

class QRadioButton;

namespace ravo::salesinfo {

// "即時銷售量查詢" (oe039): the quantities the chosen stores uploaded on the chosen days, as a detail
// list or summed per store and item.
class RealTimeSalesWindow : public SalesWindow
{
    Q_OBJECT
public:
    explicit RealTimeSalesWindow(QWidget *parent = nullptr);

    QLineEdit *vendorField() const { return m_vendor; }
    QLineEdit *itemFromField() const { return m_itemFrom; }
    QLineEdit *itemToField() const { return m_itemTo; }
    QLineEdit *dateFromField() const { return m_dateFrom; }
    QLineEdit *dateToField() const { return m_dateTo; }
    QRadioButton *summaryButton() const { return m_summary; }

protected:
    Run produce() override;
    StoreCriteria storeCriteria() const override;

private:
    QLineEdit *m_vendor = nullptr;
    QLineEdit *m_itemFrom = nullptr, *m_itemTo = nullptr;
    QLineEdit *m_dateFrom = nullptr, *m_dateTo = nullptr;
    QRadioButton *m_detail = nullptr, *m_summary = nullptr;
    QString m_firstVendor;
};

} // namespace ravo::salesinfo
