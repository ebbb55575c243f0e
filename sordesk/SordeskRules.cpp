/*
 * Ties the supplier platform's own names, titles and switch file to the start-up, run-control and
 * check-out rules in the foundation, and holds almost no logic itself. A run goes through
 * prepareShow(), startUp(), the timer's ticks and checkOut(), in that order. The run-control and
 * check-out members keep their state between these calls, so one object has to serve the whole
 * run.
 */
#include "sordesk/SordeskRules.h"

#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/sessionlog/RunControl.h"
#include "foundation/shell/ModuleStartUp.h"
#include "foundation/shell/ShellCheckOut.h"
#include "sordesk/SordeskMenu.h"

namespace ravo::sordesk {

const QString SordeskRules::Version = QStringLiteral("v100.06.27");
const QString SordeskRules::ProjectId = QStringLiteral("sordeskx");
const QString SordeskRules::ProgramId = QStringLiteral("sordesk");
const QString SordeskRules::PortalProjectId = QStringLiteral("lobbyx");
const QString SordeskRules::DefaultTitle = QStringLiteral(" 配銷通路平台 ");
const QString SordeskRules::RealTimeTitle = QStringLiteral(" 通路即時資訊 ");

const QString SordeskRules::PortalTooOldMessage = ModuleStartUp::PortalTooOldMessage;
const QString SordeskRules::ProjectMissingPrefix = ModuleStartUp::ProjectMissingPrefix;
const QString SordeskRules::SuspendedMessage = ModuleStartUp::SuspendedMessage;
const QString SordeskRules::ForcedUpdateMessage = ModuleStartUp::ForcedUpdateMessage;
const QString SordeskRules::UnknownUserMessage = ModuleStartUp::UnknownUserMessage;
const QString SordeskRules::NewerVersionMessage = ModuleStartUp::NewerVersionMessage;


QString SordeskRules::sameUserWarning(const QString &otherPc)
{
    return RunControl::sameUserWarning(otherPc);
}

void SordeskRules::disconnect()
{
    ModuleStartUp::disconnect();
}

void SordeskRules::prepareShow()
{
    ModuleStartUp::prepareShow();
    m_runControl.prepare();
}

SordeskRules::StartResult SordeskRules::startUp(const QString &userId, const QString &portalVersion,
                                                const StatusSink &status)
{
    ModuleStartUp::Values values;
    values.version = Version;
    values.projectId = ProjectId;
    values.programId = ProgramId;
    values.systemTitle = DefaultTitle;
    values.switchFile = SordeskMenu::RealTimeSwitchFile;
    values.alternativeTitle = RealTimeTitle;
    // The start-up object lives only for this statement; what the shell needs later is copied from
    // its result, for a refused start too.
    const ModuleStartUp::Result started = ModuleStartUp(values).run(userId, portalVersion, status);
    StartResult result;
    result.started = started.started;
    result.refusal = started.refusal;
    result.realTimeLayout = started.alternativeMenu;
    result.newerVersion = started.newerVersion;
    result.caption = started.caption;
    // Run control starts only after the checks have passed, so a refused start begins no run.
    if (started.started)
        m_runControl.startRun();
    return result;
}

// Does not look at which panel was chosen: the caller asks SordeskMenu::setsLastClickTime() first
// and leaves this call out for panel 6.
void SordeskRules::noteMenuChoice()
{
    ShellCheckOut::noteMenuChoice();
}

bool SordeskRules::checkOut(bool centralOpen)
{
    return m_checkOut.checkOut(centralOpen);
}

} // namespace ravo::sordesk
