#pragma once

#include "lobby/launch/ModuleLauncher.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QUrl;

namespace ravo::lobby {

// The portal's button panel: the launch buttons and the window's other buttons. What needs a window
// that lives elsewhere is announced by a signal for the portal window to connect.
class LaunchPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LaunchPanel(QWidget *parent = nullptr);

    ModuleLauncher &launcher() { return m_launcher; }
    const ModuleLauncher &launcher() const { return m_launcher; }

    // Logged in or temporarily logged out; sets the launcher's flag and the log-out button's caption.
    void setLoggedIn(bool loggedIn);
    bool isLoggedIn() const { return m_launcher.isLoggedIn(); }

    // The mailbox button stays disabled until the portal has a mailbox window to open.
    void setMailboxAvailable(bool available);

    // The button with exactly this caption (as in the window), or nullptr.
    QPushButton *button(const QString &caption) const;

    // Hooks for the parts that leave the process or ask the user; tests replace them.
    using UrlOpener = std::function<bool(const QUrl &)>;
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    // Only these are ever handed to the opener.
    static bool isWebAddress(const QUrl &url);
    using PasswordEntry = std::function<std::optional<QString>(QWidget *parent)>;
    void setPasswordEntry(PasswordEntry entry) { m_passwordEntry = std::move(entry); }

    // The portal's run timer calls this every 3 s; it clears the status text when a launch ran out.
    bool expireLaunch();

    // The button actions, for keyboard users and tests.
    void launch(const QString &caption);
    void openAccount();        // "變更密碼/我的帳號"
    void openSystemNotices();  // "系統異動通告"
    void openCompanyProfile(); // "公司簡介"
    void toggleLogin();        // "暫時登出" / "登入←"

Q_SIGNALS:
    void statusTextChanged(const QString &text);
    void loggedInChanged(bool loggedIn);
    void mailboxRequested();                            // "E-mail信箱"
    void textFileRequested(const QString &windowsPath); // "企業e化遠景"
    void updateRequested();                             // "版本更新"
    void authCodeRegistrationRequested(); // "認證碼註冊", "網路寄單之" after the password
    void companyChangeRequestRequested(); // "公司註冊資料異動申請" after the password
    void exitRequested();                 // "&0離開"

private:
    QPushButton *addButton(const QString &caption, const QString &objectName, QWidget *parent);
    // Asks for the login password again; true when it was right. Wrong: "登入密碼錯誤!".
    bool confirmLoginPassword();
    void updateLoginCaption();

    ModuleLauncher m_launcher;
    QHash<QString, QPushButton *> m_buttons;
    QPushButton *m_loginToggle = nullptr;
    UrlOpener m_openUrl;
    PasswordEntry m_passwordEntry;
};

} // namespace ravo::lobby
