/*
 * Declares a window that plugs into SalesWindow through overrides for producing the report,
 * supplying the store criteria and reacting to a store query. Its input widgets are held as
 * pointers and exposed through read-only accessors, so callers reach the live widgets and not
 * copies of their values.
 */
#pragma once

#include "salesinfo/SalesWindow.h"

class QComboBox;
class QRadioButton;

namespace ravo::salesinfo {

// "28天銷售資料查詢" (oe033): per chosen store and item, the sales of the last 28 days, the latest
// receipt and the reference stock.
class Sales28Window : public SalesWindow
{
    Q_OBJECT
public:
    explicit Sales28Window(QWidget *parent = nullptr);

    QLineEdit *headStoreField() const { return m_headStore; }
    QLabel *headStoreNameLabel() const { return m_headStoreName; }
    QComboBox *areaBox() const { return m_area; }
    QLineEdit *vendorField() const { return m_vendor; }
    QRadioButton *byStoreButton() const { return m_byStore; }

protected:
    // Lets a subclass keep these inputs and overrides while supplying its own Setup and report
    // name.
    Sales28Window(const Setup &setup, const QString &reportName, QWidget *parent);
    Run produce() override;
    StoreCriteria storeCriteria() const override;
    void storesQueried() override;
    void showEvent(QShowEvent *event) override;

    SalesReports::Sort sort() const;
    SalesHeading heading() const { return m_heading; }

private:
    QLineEdit *m_headStore = nullptr;
    QLabel *m_headStoreName = nullptr;
    QComboBox *m_area = nullptr;
    QLineEdit *m_vendor = nullptr;
    QRadioButton *m_byItem = nullptr, *m_byStore = nullptr;
    SalesHeading m_heading;
    bool m_prepared = false;
};

} // namespace ravo::salesinfo
