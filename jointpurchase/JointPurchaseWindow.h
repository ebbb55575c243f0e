/*
 * Builds a slip window on the WorkWindow base by overriding its steps for querying, locking,
 * showing a row, editing, removing and closing. The rules object, the headers, the current slip,
 * its lines, and the vendor and department data are members kept beside the widgets that display
 * them. Condition and header inputs are found by column name through two hashes, and the public
 * accessors hand out the widgets themselves, not copies of their contents.
 */
#pragma once

#include "foundation/workwindow/WorkWindow.h"
#include "jointpurchase/JointPurchaseRules.h"

#include <QHash>

// Forward declarations are enough here because the widgets are held only as pointers; code that
// calls into one must include its Qt header itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ravo::jointpurchase {

// The window of "聯合採購-配送建議單簽認" (oe628): query, the slip's header and its read-only lines,
// the header terms open after F3 or a sign-off, the delivery company chooser, sign-off and
// withdrawal, the hidden void key, and the notices sent when it closes.
class JointPurchaseWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit JointPurchaseWindow(QWidget *parent = nullptr);

    // Returns the window's own rules object by reference, so changes made through it affect this
    // window, and the reference must not outlive the window.
    JointPurchaseRules &slipRules() { return m_rules; }

    // An unknown column yields a null pointer, because QHash::value() returns a default value for
    // a missing key; check the result before using it.
    QLineEdit *condition(const QString &column) const { return m_conditions.value(column); }
    QCheckBox *turnedBox() const { return m_turned; }
    QCheckBox *signedBox() const { return m_signed; }
    QCheckBox *keepLinesBox() const { return m_keepLines; }
    QLineEdit *headerField(const QString &column) const { return m_fields.value(column); }
    QComboBox *departmentList() const { return m_department; }
    QTableView *linesGrid() const { return m_linesGrid; }
    QStandardItemModel *linesModel() const { return m_lineModel; }
    QPushButton *signOffButton() const { return m_signOff; }
    QPushButton *withdrawButton() const { return m_withdraw; }
    QPushButton *showLinesButton() const { return m_showLines; }
    QPushButton *deliveryButton() const { return m_delivery; }
    QLabel *messagePanel() const { return m_message; }
    QLineEdit *workStateField() const { return m_workState; }

public Q_SLOTS:
    void signOff();
    void withdrawSignOff();
    void showLines();
    void deleteLines();
    void chooseDeliveryCompany();
    void recomputeTotals();

protected:
    bool queryData(DbError *error) override;
    QString lockKeyOf(int row) const override;
    void showRow(int row) override;
    void prepareEdit() override;
    // Ignores both arguments and reports success without writing anything, so nothing reaches the
    // database through this override.
    bool postEdits(const Db &, DbError *) override { return true; }
    void discardEdits() override;
    void removeCurrent() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool beginSlipEdit();
    QVariantMap editedHeader() const;
    void showHeader(const QVariantMap &header);
    void showLineRows();
    void endEdit(const QString &status);

    JointPurchaseRules m_rules;
    std::vector<QVariantMap> m_headers;
    // Being optional, it tells "no slip held" apart from a slip whose map is empty; test it before
    // dereferencing.
    std::optional<QVariantMap> m_header; // the slip as read
    std::vector<QVariantMap> m_lines;
    VendorSettings m_vendor;
    std::vector<Department> m_departments;
    bool m_noticesSent = false;

    QHash<QString, QLineEdit *> m_conditions;
    QCheckBox *m_turned = nullptr, *m_signed = nullptr, *m_keepLines = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    QComboBox *m_department = nullptr, *m_invoice = nullptr, *m_payCode = nullptr;
    QLineEdit *m_workState = nullptr;
    QStandardItemModel *m_result = nullptr, *m_lineModel = nullptr;
    QTableView *m_resultGrid = nullptr, *m_linesGrid = nullptr;
    QPushButton *m_signOff = nullptr, *m_withdraw = nullptr, *m_showLines = nullptr, *m_deleteLines = nullptr;
    QPushButton *m_delivery = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_storeName = nullptr, *m_vendorName = nullptr, *m_deliveryName = nullptr;
};

} // namespace ravo::jointpurchase
