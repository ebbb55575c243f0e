#pragma once

#include "company/PickupPasswordRules.h"
#include "foundation/workwindow/WorkWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ravo::company {

// The window of "取單密碼修改" (oe100): the supplier's store links and the password panel, always
// available (the window has no edit mode).
class PickupPasswordWindow : public WorkWindow
{
    Q_OBJECT
public:
    explicit PickupPasswordWindow(QWidget *parent = nullptr);

    QLineEdit *storeCondition() const { return m_store; }
    QLineEdit *vendorCondition() const { return m_vendor; }
    QLineEdit *nameCondition() const { return m_name; }
    QLineEdit *oldPasswordField() const { return m_old; }
    QLineEdit *newPasswordField() const { return m_new; }
    QLineEdit *confirmationField() const { return m_confirm; }
    QPushButton *changeButton() const { return m_change; }
    QLabel *changedLabel() const { return m_changed; }
    QTableView *linkGrid() const { return m_grid; }
    // The field showing the current link's store, store name, vendor, vendor short and full name.
    QLineEdit *linkField(const QString &name) const;

public Q_SLOTS:
    void changePassword();

protected:
    bool queryData(DbError *error) override;
    QString lockKeyOf(int) const override { return QString(); }
    void showRow(int row) override;
    bool postEdits(const Db &, DbError *) override { return true; }

private:
    PickupPasswordRules m_rules;
    std::vector<PickupLink> m_links;
    QStandardItemModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QLineEdit *m_store = nullptr, *m_vendor = nullptr, *m_name = nullptr;
    QLineEdit *m_linkStore = nullptr, *m_linkStoreName = nullptr, *m_linkVendor = nullptr;
    QLineEdit *m_linkShort = nullptr, *m_linkFull = nullptr;
    QLineEdit *m_old = nullptr, *m_new = nullptr, *m_confirm = nullptr;
    QPushButton *m_change = nullptr;
    QLabel *m_changed = nullptr;
};

} // namespace ravo::company
