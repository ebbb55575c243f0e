/*
 * Declares the ranking form: private handlers fill in dates and names while codes are typed, and
 * produce() runs the ranking for the base window. The accessors hand out the live widgets, which
 * stay owned by their Qt parents.
 */
#pragma once

#include "salesinfo/ItemRanking.h"
#include "salesinfo/SalesWindow.h"

class QRadioButton;

namespace ravo::salesinfo {

// "廠商單品銷售排行榜" (oe036): one store's ranking of the supplier's items under one vendor number.
class ItemRankingWindow : public SalesWindow
{
    Q_OBJECT
public:
    explicit ItemRankingWindow(QWidget *parent = nullptr);
    ~ItemRankingWindow() override;

    QLineEdit *storeField() const { return m_store; }
    QLabel *storeNameLabel() const { return m_storeName; }
    QLineEdit *vendorField() const { return m_vendor; }
    QLabel *vendorNameLabel() const { return m_vendorName; }
    QLineEdit *dateFromField() const { return m_dateFrom; }
    QLineEdit *dateToField() const { return m_dateTo; }
    QLineEdit *countField() const { return m_count; }
    QRadioButton *quantityButton() const { return m_quantity; }
    QRadioButton *amountButton() const { return m_amount; }

protected:
    Run produce() override;

private:
    void storeTyped();
    void storeLeft();
    void vendorTyped();

    // Owned by the window itself, unlike the widgets below. The handlers use it without a null
    // check, so it has to be set before they are connected.
    std::unique_ptr<ItemRanking> m_ranking;
    QLineEdit *m_store = nullptr, *m_vendor = nullptr;
    QLabel *m_storeName = nullptr, *m_vendorName = nullptr;
    QLineEdit *m_dateFrom = nullptr, *m_dateTo = nullptr, *m_count = nullptr;
    QRadioButton *m_total = nullptr, *m_quantity = nullptr, *m_amount = nullptr;
};

} // namespace ravo::salesinfo
