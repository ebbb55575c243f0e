#pragma once

#include "foundation/workwindow/WorkWindow.h"
#include "slips/SlipPickupRules.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ravo::slips {

// One column of the lines grid: `field` of the line, or `fallback` when the field is empty.
struct PickupLineColumn
{
    QString caption;
    QString field;
    QString fallback;
    bool number = false;
};

// How a pick-up window looks beyond its rules: captions, which optional parts it shows, its lines.
struct PickupWindowLook
{
    QString programIdText;   // as the header strip shows it
    QString userCaption;     // caption before the user id; empty: none
    QString pickUpCaption;   // the pick-up-and-print button
    QString exitCaption;
    QString gotDateCaption;  // caption of get_date
    bool distributorEnabled = true;
    bool distributorFields = true; // 配送商公司碼, 配送商廠編
    bool departmentName = false;   // the department's name beside its number
    bool pendingList = true;
    bool pickedUpTicked = false;
    QList<PickupLineColumn> lineColumns;
    QString stretchColumn;
};

// The pick-up window the slip documents share: the supplier finds the slips its store links address
// to it, reads a slip's lines after typing the link's pick-up password, and picks it up by printing it
// and confirming. The rules' and window's profiles say which document (orders and returns, inquiries).
// The session, connections, prompter and clock are the process's; the shell creates it with its main
// window as parent, gives it its caption and shows it modally.
class SlipPickupWindow : public WorkWindow
{
    Q_OBJECT
public:
    // `openPrintWindow` opens the printing window for the slip being picked up.
    SlipPickupWindow(std::unique_ptr<SlipPickupRules> rules, const PickupWindowLook &look, QWidget *parent,
                     SlipPickupRules::PrintWindowOpener openPrintWindow);
    ~SlipPickupWindow() override;

    SlipPickupRules &pickupRules() { return *m_rules; }

    // The conditions as the query panel holds them.
    SlipConditions conditions() const;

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
    void refreshPendingStores();
    void takePendingStore(int row);

protected:
    // A button beside 顯示明細 / 不顯示明細, usable while the result holds slips.
    void addSlipButton(QPushButton *button);
    QLineEdit *password() const { return m_password; }
    QWidget *headerPanel() const { return m_headerPanel; }
    void setPrintWindowOpener(SlipPickupRules::PrintWindowOpener opener) { m_openPrintWindow = std::move(opener); }
    virtual void updateSlipButtons();
    // Fills the lines grid's model from the rules' lines.
    virtual void showLineRows();

    bool queryData(DbError *error) override;
    QString lockKeyOf(int row) const override;
    void showRow(int row) override;
    bool postEdits(const Db &, DbError *) override { return true; }
    void showEvent(QShowEvent *event) override;

private:
    void buildHeaderPanel(QWidget *area);
    void showHeader();
    void showPendingStores();
    void focusField(SlipPickupRules::Focus field);
    QLineEdit *display(const QString &column, const char *objectName, QWidget *parent = nullptr);

    std::unique_ptr<SlipPickupRules> m_rules;
    PickupWindowLook m_look;
    SlipPickupRules::PrintWindowOpener m_openPrintWindow;
    QList<QPushButton *> m_slipButtons;
    QHBoxLayout *m_slipButtonRow = nullptr;
    QWidget *m_headerPanel = nullptr;
    bool m_pendingLoaded = false;

    QLineEdit *m_slipNo = nullptr, *m_slipDate = nullptr, *m_store = nullptr, *m_vendor = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_pickedUp = nullptr, *m_distributor = nullptr;
    QComboBox *m_type = nullptr;
    QPushButton *m_queryButton = nullptr;
    QLineEdit *m_workState = nullptr;
    QHash<QString, QLineEdit *> m_headerFields;
    QPushButton *m_showLines = nullptr, *m_hideLines = nullptr;
    QTableView *m_resultGrid = nullptr, *m_linesGrid = nullptr, *m_pendingGrid = nullptr;
    QStandardItemModel *m_lineModel = nullptr, *m_pendingModel = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_pickUp = nullptr, *m_pendingRefresh = nullptr;
};

} // namespace ravo::slips
