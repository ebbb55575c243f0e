#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

namespace ravo::lobby {

// "登入密碼 確認": asks for the password the user logged in to the portal with, before the portal lets
// a temporarily logged-out user back in or opens a window that acts in the company's name.
class PasswordConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordConfirmDialog(QWidget *parent = nullptr);

    QString entry() const;

    // Shows the dialog modally: the entry after "OK", nothing after "Cancel".
    static std::optional<QString> ask(QWidget *parent = nullptr);

    // Whether `entry` is the login password. A portal that holds no login password yet lets nobody in.
    static bool matches(const QString &entry, const QString &loginPassword);

private:
    QLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace ravo::lobby
