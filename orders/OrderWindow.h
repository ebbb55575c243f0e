#pragma once

#include "foundation/workwindow/WorkWindow.h"
#include "orders/OrderPickupRules.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ravo::orders {

// "客戶訂單查詢/取單(含退貨單)" (oe021): the supplier finds the slips its store links address to it,
// reads a slip's lines after typing the link's pick-up password, picks it up by printing it and
// confirming, and exports a slip to the exchange file. The session, connections, prompter and clock
// are the process's; the shell creates it with its main window as parent, gives it its caption and
// shows it modally.
class OrderWindow : public WorkWindow
{
    Q_OBJECT
public:
    // `openPrintWindow` opens the printing window for the slip being picked up; by default the
    // printing window of this subsystem is shown modally over this one.
    explicit OrderWindow(QWidget *parent = nullptr, OrderPickupRules::PrintWindowOpener openPrintWindow = {});
    ~OrderWindow() override;

    OrderPickupRules &pickupRules() { return *m_rules; }

    // The conditions as the query panel holds them.
    OrderConditions conditions() const;

    QLineEdit *storeField() const { return m_store; }
    QLineEdit *vendorField() const { return m_vendor; }
    QLineEdit *slipNoField() const { return m_slipNo; }
    QLineEdit *slipDateField() const { return m_slipDate; }
    QLineEdit *passwordField() const { return m_password; }
    QCheckBox *pickedUpBox() const { return m_pickedUp; }
    QCheckBox *distributorBox() const { return m_distributor; }
    QComboBox *typeBox() const { return m_type; }
    QPushButton *queryPanelButton() const { return m_queryButton; }
    QPushButton *showLinesButton() const { return m_showLines; }
    QPushButton *hideLinesButton() const { return m_hideLines; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *pickUpButton() const { return m_pickUp; }
    QPushButton *pendingButton() const { return m_pendingRefresh; }
    QTableView *resultGrid() const { return m_resultGrid; }
    QTableView *linesGrid() const { return m_linesGrid; }
    QTableView *pendingGrid() const { return m_pendingGrid; }
    QStandardItemModel *linesModel() const { return m_lineModel; }
    QStandardItemModel *pendingModel() const { return m_pendingModel; }
    QLabel *messageBar() const { return m_message; }
    QLineEdit *workStateField() const { return m_workState; }
    // The header field showing `column` of epuslpm.
    QLineEdit *headerField(const QString &column) const;

public Q_SLOTS:
    void query();
    void showLines();
    void hideLines();
    void pickUpAndPrint();
    void exportExchangeFile();
    void refreshPendingStores();
    void takePendingStore(int row);

protected:
    bool queryData(DbError *error) override;
    QString lockKeyOf(int row) const override;
    void showRow(int row) override;
    bool postEdits(const Db &, DbError *) override { return true; }
    void showEvent(QShowEvent *event) override;

private:
    void buildHeaderPanel(QWidget *area);
    void showHeader();
    void showLineRows();
    void showPendingStores();
    void updateSlipButtons();
    void focusField(OrderPickupRules::Focus field);
    QLineEdit *display(const QString &column, const char *objectName, QWidget *parent = nullptr);
    void openDefaultPrintWindow(const OrderPickupRules::PrintRequest &request);

    std::unique_ptr<OrderPickupRules> m_rules;
    OrderPickupRules::PrintWindowOpener m_openPrintWindow;
    bool m_pendingLoaded = false;

    QLineEdit *m_slipNo = nullptr, *m_slipDate = nullptr, *m_store = nullptr, *m_vendor = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_pickedUp = nullptr, *m_distributor = nullptr;
    QComboBox *m_type = nullptr;
    QPushButton *m_queryButton = nullptr;
    QLineEdit *m_workState = nullptr;
    QHash<QString, QLineEdit *> m_headerFields;
    QPushButton *m_showLines = nullptr, *m_hideLines = nullptr, *m_export = nullptr;
    QTableView *m_resultGrid = nullptr, *m_linesGrid = nullptr, *m_pendingGrid = nullptr;
    QStandardItemModel *m_lineModel = nullptr, *m_pendingModel = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_pickUp = nullptr, *m_pendingRefresh = nullptr;
};

} // namespace ravo::orders
