#pragma once

#include "lobby/PortalLogin.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ravo::lobby {

// "登入系統": user id, password and company account. "確認" hands the typed values to the attempt
// function (which connects the central database); a refused attempt keeps the dialog open with the
// message and the focus on the user id, so nothing typed but the refused password is lost.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    static const QString Caption; // "登入系統 :  使用者代號、帳號、密碼確認"

    // Returns true when the login was accepted.
    using Attempt = std::function<bool(const TypedLogin &)>;
    explicit LoginDialog(Attempt attempt, QWidget *parent = nullptr);

    TypedLogin typed() const;
    // The link label was used: the caller opens the web site and ends the program.
    bool webSiteChosen() const { return m_webSiteChosen; }

    // For the context menu's "重新整理".
    void refreshKeyFile();

public Q_SLOTS:
    void confirm();

private:
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_account = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_ok = nullptr;
    Attempt m_attempt;
    bool m_webSiteChosen = false;
};

} // namespace ravo::lobby
