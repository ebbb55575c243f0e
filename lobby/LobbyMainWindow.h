#pragma once

#include "lobby/PortalLogin.h"

#include <QMainWindow>

#include <functional>

class QLabel;
class QUrl;

namespace ravo::lobby {

class LaunchPanel;
class NoticeBoard;
class PortalTimers;

// The member portal's main window (TlobbyForm): it finds the platform's servers, logs the user in,
// applies the portal's checks, then offers the module buttons and keeps the user informed with its
// timers and notices until it is closed or its hour is over.
class LobbyMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit LobbyMainWindow(QWidget *parent = nullptr);
    ~LobbyMainWindow() override;

    enum class StartOutcome { Running, Ended };
    // The start-up in its order: network bootstrap, login dialog, checks, timers. Ended: the program
    // must end (every refusal has shown its message).
    StartOutcome startUp();

    // How web addresses are opened (the desktop's URL opener by default); tests replace it.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);
    static bool openWebSite();

    LaunchPanel *panel() const { return m_panel; }
    PortalTimers *timers() const { return m_timers; }
    NoticeBoard *notices() const { return m_notices; }
    const PortalLogin &login() const { return m_login; }
    QString statusText() const;

    // "E-mail信箱", and once after start-up: the platform mailbox, modally.
    void openMailbox();
    // "版本更新".
    void runUpdate();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void showStatus(const QString &text);
    bool attemptLogin(const TypedLogin &typed);
    void startTimers();
    void checkOut();

    PortalLogin m_login;
    LaunchPanel *m_panel = nullptr;
    PortalTimers *m_timers = nullptr;
    NoticeBoard *m_notices = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_company = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_footerNotice = nullptr;
    QLabel *m_footer = nullptr;
    bool m_checkedOut = false;
    bool m_specialPc = false;
};

} // namespace ravo::lobby
