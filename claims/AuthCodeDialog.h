/*
 * Declares a dialog that owns an AuthCodeRules and gives callers access both to that object and to
 * its widgets. The button slots are public, so each action can be started without a mouse click.
 */
#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ravo::claims {

class AuthCodeRules;

// "KeySetUp2Dlg <請款單網路郵寄認證碼註冊>": the portal opens it modally after the login password was
// typed again; exec() answers Accepted when at least one link was registered.
class AuthCodeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AuthCodeDialog(QWidget *parent = nullptr);
    // Defined out of line because AuthCodeRules is only forward-declared here, and unique_ptr
    // needs the complete type to delete it.
    ~AuthCodeDialog() override;

    AuthCodeRules &rules() { return *m_rules; }
    QTableView *linkGrid() const { return m_grid; }
    QLineEdit *codeField() const { return m_code; }
    QPushButton *getCodeButton() const { return m_getCode; }
    QPushButton *registerButton() const { return m_register; }
    QPushButton *queryButton() const { return m_query; }
    QLabel *messageLine() const { return m_message; }

public Q_SLOTS:
    void getCode();
    void registerCodes();
    void queryCodes();
    // QDialog routes accept() and reject() through done(), so overriding it catches both ways of
    // closing.
    void done(int result) override;

private:
    void showRows();
    void showCurrentCompany();

    std::unique_ptr<AuthCodeRules> m_rules;
    QLineEdit *m_user = nullptr, *m_company = nullptr, *m_code = nullptr, *m_intermediate = nullptr;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QPushButton *m_getCode = nullptr, *m_register = nullptr, *m_query = nullptr, *m_exit = nullptr;
    QLabel *m_message = nullptr;
    bool m_filling = false;
};

} // namespace ravo::claims
