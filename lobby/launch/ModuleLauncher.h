#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace ravo {
class Clock;
class Prompter;
} // namespace ravo

namespace ravo::lobby {

// Starts the platform's programs from the portal with the user's login on their command line, and
// keeps the short launch state that swallows a second click while a program is still coming up.
class ModuleLauncher
{
public:
    enum class Form {
        Main, // `Run_main`: arguments 1-6
        Main2 // `Run_main2`: arguments 1-7, the seventh "2"
    };

    // One launch button of the portal.
    struct Button
    {
        QString id;          // stable name for the window's objectName ("sordesk", "channelInfo", ...)
        QString caption;     // exactly as on the button
        QString programFile; // in the program directory ("sordeskx.exe")
        Form form = Form::Main;
        QString chkCtl;         // the line written to "c:\chk.ctl" before the start; empty: none
        bool ownModule = false; // our own programs take the password from a one-time file
    };

    enum class Outcome {
        Ignored,         // a launch is still in progress
        LoggedOut,       // "請先登入!"
        DefaultPassword, // the password must be changed first
        Started,
        Failed // the program could not be started; the user was told
    };

    static const QList<Button> &buttons();
    static const Button *buttonByCaption(const QString &caption);

    // The mapped "c:\ravo\pub\proj\", also the programs' working directory.
    static QString programDirectory();
    // The file a program name of the table starts: the mapped file when it exists, else the same name
    // without ".exe" (how our own programs are installed on this platform); for our own programs not in
    // the program folder, the one in the setting paths/module_folder or beside the portal.
    static QString resolveProgram(const QString &programFile);
    static bool isDefaultPassword(const QString &password);
    static bool isOwnModule(const QString &programFile);

    // Prompter and clock default to the process's current ones at the moment of use.
    explicit ModuleLauncher(Prompter *prompter = nullptr, Clock *clock = nullptr);

    // What the portal window knows about its login.
    void setUserId(const QString &userId) { m_userId = userId; }
    QString userId() const { return m_userId; }
    void setLoginPassword(const QString &password) { m_password = password; }
    // The password is the operator's one-time value of a reset: launching waits for a change, as it
    // does for the default passwords.
    void setPasswordMustChange(bool mustChange) { m_mustChange = mustChange; }
    QString loginPassword() const { return m_password; }
    void setPortalVersion(const QString &version) { m_version = version; }
    QString portalVersion() const { return m_version; }
    void setSessionCode(const QString &code) { m_sessionCode = code; }
    QString sessionCode() const { return m_sessionCode; }
    void setLoggedIn(bool loggedIn) { m_loggedIn = loggedIn; }
    bool isLoggedIn() const { return m_loggedIn; }

    // Receives the status texts of a launch ("系統起動.網路安全驗證中...請稍待...").
    void setStatusHandler(std::function<void(const QString &)> handler) { m_status = std::move(handler); }
    // Where the one-time password files go; empty: the user's runtime directory.
    void setHandOffDirectory(const QString &dir) { m_handOffDir = dir; }

    // A click on a launch button.
    Outcome launch(const Button &button);

    // The start itself, with the login checks before it. Our own modules (by the table) get the
    // one-time file hand-off.
    Outcome Run_main(const QString &file);
    Outcome Run_main2(const QString &file);

    // The command line of a start; `passwordArgument` is what goes in position 2.
    QStringList arguments(Form form, const QString &passwordArgument) const;

    // Called by the portal's run timer: true when a launch older than 5 s was just cleared (the window
    // then clears its status text).
    bool expire();

    QString launchState() const { return m_state; }
    QDateTime launchTime() const { return m_launchTime; }

private:
    Outcome start(Form form, const QString &file);
    void fail(const QString &file);
    Prompter &prompter() const;
    Clock &clock() const;

    Prompter *m_prompter = nullptr;
    Clock *m_clock = nullptr;
    QString m_userId;
    QString m_password;
    bool m_mustChange = false;
    QString m_version;
    QString m_sessionCode;
    bool m_loggedIn = false;
    QString m_state = QStringLiteral("K");
    QDateTime m_launchTime;
    QString m_handOffDir;
    std::function<void(const QString &)> m_status;
};

} // namespace ravo::lobby
