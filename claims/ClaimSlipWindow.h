/*
 * Connects the claim slip widgets to two rule objects, one for the slip and one for printing, both
 * owned by the window. Actions enter through the public slots, while the protected overrides are
 * the points where WorkWindow calls back in. Widgets are kept as plain pointers, with header
 * fields and totals looked up by text key. The read accessors hand out those pointers and the rule
 * objects directly, so code outside the class works on the live widgets and rules, not on copies.
 */
#pragma once

#include "claims/ClaimPrintRules.h"
#include "claims/ClaimSlipRules.h"
#include "foundation/workwindow/WorkWindow.h"

#include <QHash>

#include <memory>

// Pointers are all the class needs of these types, so declarations are enough. They stand outside
// the namespace because a declaration inside it would name a new type, such as
// ravo::claims::QLabel.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

namespace ravo::claims {

// Declared inside the namespace because it belongs there. Code that calls methods on the result of
// linesModel() must include the full definition itself.
class ClaimLinesModel;

// "請款單輸入維護" (oe025), or in progress-query mode "請款對帳審核進度查詢" (oe026) without add, edit,
// void, save and cancel. The rules decide; the window binds the query strip, the header, the lines
// grid, the totals and the panels of pending slips and deduction details.
class ClaimSlipWindow : public WorkWindow
{
    Q_OBJECT
public:
    // A parent has to go in the second place, as in ClaimSlipWindow(false, parent). A lone pointer
    // argument would convert to bool, choosing progress-query mode and leaving the window without
    // a parent.
    explicit ClaimSlipWindow(bool progressQuery = false, QWidget *parent = nullptr);
    ~ClaimSlipWindow() override;

    // Both references are valid only as long as the window lives, and the pointers behind them are
    // dereferenced without a check.
    ClaimSlipRules &claimRules() { return *m_rules; }
    ClaimPrintRules &printRules() { return *m_print; }

    // Query strip.
    QLineEdit *slipNoCondition() const { return m_qSlipNo; }
    QLineEdit *slipDateCondition() const { return m_qSlipDate; }
    QLineEdit *storeCondition() const { return m_qStore; }
    QLineEdit *vendorCondition() const { return m_qVendor; }
    QLineEdit *purchaseCondition() const { return m_qPurchase; }
    QCheckBox *unauditedBox() const { return m_unaudited; }
    QPushButton *queryPanelButton() const { return m_queryButton; }
    QPushButton *linkTestButton() const { return m_linkTest; }
    QLabel *countLabel() const { return m_count; }
    // Header: the field showing `column` of apmast_t.
    QLineEdit *headerField(const QString &column) const { return m_fields.value(column); }
    QComboBox *payDaysBox() const { return m_payDays; }
    QLineEdit *passwordField() const { return m_password; }
    QLabel *messageArea() const { return m_message; }
    // Lines.
    QTableView *linesGrid() const { return m_grid; }
    ClaimLinesModel *linesModel() const { return m_lines; }
    QPushButton *addLineButton() const { return m_addLine; }
    QPushButton *deleteLineButton() const { return m_deleteLine; }
    // Totals: "in", "out", "dist", "add", "apSum", "paid", "rounding", "approved", "supplement",
    // "deduction", "net".
    QLineEdit *totalField(const QString &name) const { return m_totals.value(name); }
    QPushButton *detailsButton() const { return m_detailsButton; }
    QPushButton *trialButton() const { return m_trial; }
    QPushButton *repairButton() const { return m_repair; }
    QGroupBox *importPanel() const { return m_importPanel; }
    QListWidget *importList() const { return m_importList; }
    QPushButton *importAllButton() const { return m_importAll; }
    // 瀏覽(&F), 列印(&P) and 列印(&P) under 店家付款單.
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *storePaymentPrintButton() const { return m_storePrint; }

public Q_SLOTS:
    void query();
    void startNew();
    void beginEdit();
    void voidSlip();
    void save();
    void cancel();
    void appendLine();
    void deleteLine();
    void importSelected();
    void importAll();
    void repair();
    void trialTotal();
    void toggleDetails();
    void runDetails();
    void linkTest();
    // The parameter type is written with its full namespace because string-based Qt connections
    // compare signatures as text, and a shortened name would not match.
    void printSlip(ravo::claims::ClaimPrintRules::Mode mode);

protected:
    bool queryData(DbError *error) override;
    // Gives an empty key for every row, so the row number is ignored.
    QString lockKeyOf(int) const override { return QString(); }
    void showRow(int row) override;
    // Reports success without using the connection or the error object, so nothing is written to
    // the database through this hook.
    bool postEdits(const Db &, DbError *) override { return true; }
    void discardEdits() override;
    // Sees events only of objects on which this window was installed as a filter. Returning true
    // stops an event from reaching its object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildQueryStrip(QWidget *area);
    void buildHeader(QWidget *area);
    void buildLines(QWidget *area);
    void buildTotals(QWidget *area);
    void buildPanels(QWidget *area);
    void showHeader();
    void showTotals();
    void syncMode(const QString &mode);
    void rebuildResult();
    void focusOn(ClaimSlipRules::Focus focus, int row);
    void leaveHeaderField(QLineEdit *field);
    void showPending(const QList<QVariantMap> &pending);

    // Members are destroyed in reverse order, so m_print goes before m_rules, and both are gone
    // before the WorkWindow destructor runs.
    std::unique_ptr<ClaimSlipRules> m_rules;
    std::unique_ptr<ClaimPrintRules> m_print;
    bool m_progressQuery = false;
    bool m_showingHeader = false;

    // The widget pointers start as null, and the accessors pass on whatever is stored, null
    // included.
    QLineEdit *m_qSlipNo = nullptr, *m_qSlipDate = nullptr, *m_qStore = nullptr, *m_qVendor = nullptr,
              *m_qPurchase = nullptr;
    // Of these three boxes only m_unaudited has a public accessor; the other two are reachable
    // only from within the class.
    QCheckBox *m_unaudited = nullptr, *m_unconfirmed = nullptr, *m_unprinted = nullptr;
    QPushButton *m_queryButton = nullptr, *m_linkTest = nullptr;
    QLabel *m_count = nullptr;

    // Keyed by apmast_t column. An unknown column makes headerField() return null, and the lookup
    // does not add an entry.
    QHash<QString, QLineEdit *> m_fields;
    QLineEdit *m_storeName = nullptr;
    QComboBox *m_payDays = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_auditLegend = nullptr, *m_receiptLegend = nullptr;

    QTableView *m_grid = nullptr;
    ClaimLinesModel *m_lines = nullptr;
    QPushButton *m_addLine = nullptr, *m_deleteLine = nullptr;

    // Keyed by the names listed at totalField(), matched with case: "apSum" finds a field stored
    // under that key, "apsum" gives null.
    QHash<QString, QLineEdit *> m_totals;
    QPushButton *m_detailsButton = nullptr, *m_notesButton = nullptr, *m_tipsButton = nullptr,
                *m_trial = nullptr;
    QPushButton *m_repair = nullptr;
    QPushButton *m_browse = nullptr, *m_printButton = nullptr, *m_storePrint = nullptr;
    QLabel *m_notes = nullptr;

    QGroupBox *m_importPanel = nullptr;
    QListWidget *m_importList = nullptr;
    QPushButton *m_importSelected = nullptr, *m_importAll = nullptr, *m_importCancel = nullptr;
    // Each entry is a map from name to value, in the same list type that showPending() takes.
    QList<QVariantMap> m_pending;

    QGroupBox *m_detailsPanel = nullptr;
    QRadioButton *m_kindDeduction = nullptr, *m_kindSupplement = nullptr, *m_kindBoth = nullptr;
    QTableView *m_detailsGrid = nullptr;
    QStandardItemModel *m_detailsModel = nullptr;
    QLabel *m_detailsSum = nullptr;

    QStandardItemModel *m_result = nullptr;
};

} // namespace ravo::claims
