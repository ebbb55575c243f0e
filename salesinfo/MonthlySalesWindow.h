#pragma once

#include "salesinfo/Sales28Window.h"

namespace ravo::salesinfo {

// "月份銷售資料查詢" (oe037): the 28-day window for one closed calendar month.
class MonthlySalesWindow : public Sales28Window
{
    Q_OBJECT
public:
    explicit MonthlySalesWindow(QWidget *parent = nullptr);

    QLineEdit *monthField() const { return m_month; }

protected:
    Run produce() override;

private:
    QLineEdit *m_month = nullptr;
};

} // namespace ravo::salesinfo
