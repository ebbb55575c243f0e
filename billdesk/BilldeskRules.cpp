/*
 * Feeds this program's constants into the shared start-up and keeps the run control and check-out
 * that follow from it. A successful startUp creates the run control, and tick does nothing until
 * then. Check-out has its own member and does not depend on a run having started.
 */
#include "billdesk/BilldeskRules.h"

#include "foundation/shell/ShellCheckOut.h"

namespace ravo::billdesk {

const QString BilldeskRules::Version = QStringLiteral("v.99.09.16");
const QString BilldeskRules::ProjectId = QStringLiteral("billdeskx");
const QString BilldeskRules::ProgramId = QStringLiteral("billdesk");
const QString BilldeskRules::SystemTitle = QStringLiteral(" 應收帳請款作業 ");
const QString BilldeskRules::ApplicationTitle = QStringLiteral("應收帳款請款作業");
const QString BilldeskRules::InitialCaption = QStringLiteral("billdeskForm 應收帳請款作業");
const QString BilldeskRules::ClosingAnnouncement =
    QStringLiteral("請款單網路批次郵寄作業已經開放使用!\n"
                   "您是否已經申請認證了 ? 若尚未申請 , 請盡速向您的客戶申請辦理!");

// Builds a fresh set on each call, so a caller may alter its copy without affecting later starts.
ModuleStartUp::Values BilldeskRules::startUpValues()
{
    ModuleStartUp::Values v;
    v.version = Version;
    v.projectId = ProjectId;
    v.programId = ProgramId;
    v.systemTitle = SystemTitle;
    v.checkCompanyConnection = true;
    v.readsMailBox = false;
    v.closingAnnouncement = ClosingAnnouncement;
    return v;
}

void BilldeskRules::disconnect()
{
    ModuleStartUp::disconnect();
}

void BilldeskRules::prepareShow()
{
    ModuleStartUp::prepareShow();
}

ModuleStartUp::Result BilldeskRules::startUp(const QString &userId, const QString &portalVersion,
                                             const ModuleStartUp::StatusSink &status)
{
    const ModuleStartUp::Result result = ModuleStartUp(startUpValues()).run(userId, portalVersion, status);
    if (result.started) {
        // Created only after a successful start, so a null m_runControl means that no run exists.
        // It is prepared before the run starts, and a second successful start would replace it.
        m_runControl = std::make_unique<RunControl>();
        m_runControl->prepare();
        m_runControl->startRun();
    }
    return result;
}

RunControl::TickResult BilldeskRules::tick(bool centralOpen)
{
    // Before a successful start there is no run to control.
    if (!m_runControl)
        return {};
    return m_runControl->tick(centralOpen);
}

void BilldeskRules::noteMenuChoice()
{
    ShellCheckOut::noteMenuChoice();
}

bool BilldeskRules::checkOut(bool centralOpen)
{
    return m_checkOut.checkOut(centralOpen);
}

} // namespace ravo::billdesk
