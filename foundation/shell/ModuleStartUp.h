#pragma once

#include "foundation/DbError.h"

#include <QString>

#include <functional>

namespace ravo {

// The start-up checks the portal's modules (sordeskx, billdeskx) run when their main window is shown:
// central login, the portal's and the module's own version against the project table, the user, the
// company, the same-user rule and the session log row. Each module gives its own values; a refusal is
// shown through the prompter and the program ends after it. Time comes from the current clock, the
// session's values go into the session context and the connections through Connections.
class ModuleStartUp
{
public:
    static inline const QString PortalTooOldMessage =
        QStringLiteral("您的主畫面版本過舊! 請先更新主畫面,再進入本作業.");
    static inline const QString ProjectMissingPrefix = QStringLiteral("對不起!專案代碼錯誤!(");
    static inline const QString SuspendedMessage = QStringLiteral("對不起!本系統暫停使用!");
    static inline const QString ForcedUpdateMessage =
        QStringLiteral("對不起! 版本過舊,無法執行! 請立即 【版本更新】!");
    static inline const QString UnknownUserMessage = QStringLiteral("對不起!您無法使用本系統.");
    static inline const QString NewerVersionMessage = QStringLiteral("本系統有新版本! 建議您版本更新.");
    static inline const QString CentralFailedMessage = QStringLiteral("連接資料庫(DBS0)失敗!");
    static inline const QString CompanyFailedMessage = QStringLiteral("連接資料庫(DBS)失敗!");
    static inline const QString VerifyingText = QStringLiteral("使用者及密碼驗證中...");
    static inline const QString PortalProjectId = QStringLiteral("lobbyx");

    // What differs between the modules.
    struct Values
    {
        QString version;     // the version label, compared with the project row
        QString projectId;   // own row in ssproj
        QString programId;   // session log and same-user rule
        QString systemTitle; // system_title
        // The company connection DBS is opened as soon as the user row is known, and its failure ends
        // the start; otherwise DBS is first used for the user level.
        bool checkCompanyConnection = false;
        // The user's mail_box_yn goes into the session.
        bool readsMailBox = true;
        // A control file whose first line "1" switches to the alternative menu and title (empty: none).
        QString switchFile;
        QString alternativeTitle;
        // Shown after a successful start, after the newer-version advice (empty: nothing).
        QString closingAnnouncement;
    };

    struct Result
    {
        bool started = false;
        QString refusal;              // the message that ended the start (already shown)
        bool alternativeMenu = false; // the switch file read "1"
        bool newerVersion = false;    // noted, and told at the end
        QString caption;              // the main window's caption
    };

    using StatusSink = std::function<void(const QString &)>;

    explicit ModuleStartUp(Values values) : m_values(std::move(values)) {}
    const Values &values() const { return m_values; }

    // At window creation: the central, company and local connections are closed (the start-up opens
    // them afresh with this run's login).
    static void disconnect();
    // At window show: the start time, the network selector and the PC name.
    static void prepareShow();

    // The checks, in their order, for the user of the command line and the portal's version text
    // (argument 6). `status` receives the status-bar text while the connections are made.
    Result run(const QString &userId, const QString &portalVersion, const StatusSink &status = {}) const;

    // "[" + company + "] " + name + ten blanks + title + "  (操作人員: " + user + " 姓名:" + name +
    // ") (DBS:" + alias + ")".
    static QString caption(const QString &systemTitle);

private:
    Values m_values;
};

} // namespace ravo
