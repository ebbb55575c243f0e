#pragma once

#include "foundation/DbError.h"
#include "foundation/sessionlog/RunControl.h"
#include "foundation/shell/ShellCheckOut.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace ravo {
struct ModuleArguments;
}

namespace ravo::sordesk {

// The supplier platform's shell without its widgets: the start-up checks that decide whether the user
// may run the program (each refusal shown through the prompter, after which the program ends), the
// one-second timer's run-time check, idle notice and liveness stamp, and the check-out at the end.
// Time comes from the current clock, messages go through the current prompter, the session's values
// through the session context and the connections through Connections.
class SordeskRules
{
public:
    static const QString Version;         // "v100.06.27"
    static const QString ProjectId;       // "sordeskx"
    static const QString ProgramId;       // "sordesk", in the session log
    static const QString PortalProjectId; // "lobbyx"
    static const QString DefaultTitle;    // " 配銷通路平台 "
    static const QString RealTimeTitle;   // " 通路即時資訊 "

    // The refusals, in the order the checks run.
    static const QString PortalTooOldMessage;
    static const QString ProjectMissingPrefix; // "對不起!專案代碼錯誤!(" + project id + ")"
    static const QString SuspendedMessage;
    static const QString ForcedUpdateMessage;
    static const QString UnknownUserMessage;
    static const QString NewerVersionMessage; // not a refusal: the program goes on
    // The same-user warning naming the other run's PC.
    static QString sameUserWarning(const QString &otherPc);

    struct StartResult
    {
        bool started = false;
        // The message of the refusal that ended the start (already shown).
        QString refusal;
        bool realTimeLayout = false; // "c:\chk.ctl" reads "1"
        bool newerVersion = false;   // noted, and told at the end
        QString caption;             // the main window's caption
    };

    // Reports the status text the window shows while the central database is being connected.
    using StatusSink = std::function<void(const QString &)>;

    SordeskRules() = default;

    // At window creation: the central, company and local connections are closed (the start-up opens
    // them afresh with this run's login).
    static void disconnect();

    // At window show: the times the timer counts from, and the context values the start-up fixes.
    void prepareShow();

    // The start-up checks with the portal's version text (argument 6).
    StartResult startUp(const QString &userId, const QString &portalVersion, const StatusSink &status = {});

    // --- The one-second timer: the run-control rules every module shell shares ---------------------
    using TickResult = RunControl::TickResult;
    // One pass on the clock's PC time; `centralOpen` says whether DBS0 is connected.
    TickResult tick(bool centralOpen) { return m_runControl.tick(centralOpen); }

    // A menu choice (every one but panel 6) counts as activity.
    void noteMenuChoice();

    // At the end: the session log row is checked out when the central connection is open. Only the
    // first call does anything.
    bool checkOut(bool centralOpen);

    QDateTime runReference() const { return m_runControl.runReference(); }
    QDateTime lastPoll() const { return m_runControl.lastPoll(); }
    QDateTime lastActiveStamp() const { return m_runControl.lastActiveStamp(); }

private:
    RunControl m_runControl;
    ShellCheckOut m_checkOut;
};

} // namespace ravo::sordesk
