/*
 * Offers three query conditions, a grid of links, show fields for one link and the password fields
 * with their change button. query() and changePassword() are the slots that start the two jobs,
 * while reading goes through the base class's hooks queryData() and showRow(). The rule object is
 * reached through passwordRules(), and the other accessors hand out the window's own widgets.
 */
#pragma once

#include "claims/ClaimPasswordRules.h"
#include "foundation/workwindow/WorkWindow.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ravo::claims {

// "請款密碼修改": the store links of the supplier and the change of one link's claim password. The shell
// creates it with its main window as parent, gives it its caption and shows it modally.
class ClaimPasswordWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit ClaimPasswordWindow(QWidget *parent = nullptr);
    ~ClaimPasswordWindow() override;

    // Dereferences m_rules without a check, so it may be called only while the window holds a rule
    // object; the reference ends with the window.
    ClaimPasswordRules &passwordRules() { return *m_rules; }
    QLineEdit *storeCondition() const { return m_store; }
    QLineEdit *vendorCondition() const { return m_vendor; }
    QLineEdit *nameCondition() const { return m_name; }
    QPushButton *queryPanelButton() const { return m_queryButton; }
    QLineEdit *oldPasswordField() const { return m_old; }
    QLineEdit *newPasswordField() const { return m_new; }
    QLineEdit *repeatPasswordField() const { return m_repeat; }
    QPushButton *changeButton() const { return m_change; }
    QLabel *changeMessage() const { return m_message; }
    QLabel *workState() const { return m_workState; }
    QTableView *linkGrid() const { return m_grid; }

public Q_SLOTS:
    void query();
    void changePassword();

protected:
    bool queryData(DbError *error) override;
    QString lockKeyOf(int) const override { return QString(); }
    void showRow(int row) override;
    // Writes nothing and reports success, so this step of the base class neither changes data nor
    // fails here.
    bool postEdits(const Db &, DbError *) override { return true; }

private:
    std::unique_ptr<ClaimPasswordRules> m_rules;
    QLineEdit *m_store = nullptr, *m_vendor = nullptr, *m_name = nullptr;
    QPushButton *m_queryButton = nullptr;
    QLineEdit *m_showStore = nullptr, *m_showStoreName = nullptr, *m_showVendor = nullptr;
    QLineEdit *m_showName = nullptr, *m_showFullName = nullptr;
    QLineEdit *m_old = nullptr, *m_new = nullptr, *m_repeat = nullptr;
    QPushButton *m_change = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_workState = nullptr;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
};

} // namespace ravo::claims
