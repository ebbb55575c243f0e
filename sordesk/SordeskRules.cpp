#include "sordesk/SordeskRules.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/library/ImLib.h"
#include "foundation/sessionlog/RunControl.h"
#include "foundation/shell/ModuleStartUp.h"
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

namespace {

constexpr int kPollEverySecs = 29;  // the run time is compared when more than this has passed
constexpr int kStampEverySecs = 59; // active_time is stamped when more than this has passed

} // namespace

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
    const QDateTime now = SessionContext::current().start_time_local;
    m_lastPoll = now;
    m_lastActiveStamp = now;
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
    const ModuleStartUp::Result started = ModuleStartUp(values).run(userId, portalVersion, status);
    StartResult result;
    result.started = started.started;
    result.refusal = started.refusal;
    result.realTimeLayout = started.alternativeMenu;
    result.newerVersion = started.newerVersion;
    result.caption = started.caption;
    if (started.started)
        m_runReference = SessionContext::current().last_click_time;
    return result;
}

bool SordeskRules::stamp(const char *column, int logId)
{
    // Only the two stamp columns ever reach here.
    const QString sql = QLatin1String(column) == QLatin1String("click_time")
                            ? QStringLiteral("update ssulog set click_time = :now where id_no = :id_no")
                            : QStringLiteral("update ssulog set active_time = :now where id_no = :id_no");
    const Db db = Connections::instance().db(SessionContext::current().log_db);
    DbError error;
    if (db.run(sql, {{QStringLiteral("now"), Clock::current().serverNow()}, {QStringLiteral("id_no"), logId}},
               &error, "sordesk timer"))
        return true;
    Prompter::current().show(error.text(), Prompter::Ok, Prompter::Error);
    return false;
}

SordeskRules::TickResult SordeskRules::tick(bool centralOpen)
{
    const SessionContext &ctx = SessionContext::current();
    Clock &clock = Clock::current();
    TickResult result;
    const bool logOpen = centralOpen && ctx.log_id > 0;

    QDateTime now = clock.pcNow();
    if (logOpen && m_lastPoll.secsTo(now) > kPollEverySecs) {
        m_lastPoll = now;
        result.runTimeChecked = true;
        if (m_runReference.isValid() && m_runReference.secsTo(now) >= ctx.stop_sec) {
            result.runTimeExceeded = true;
            Prompter::current().warn(RunControl::RunTimeExceededText);
            if (!stamp("click_time", ctx.log_id)) {
                result.failed = true;
                return result;
            }
        }
    }

    // Before the start-up has set last_click_time there is no activity to measure idleness from.
    now = clock.pcNow();
    if (ctx.last_click_time.isValid() && ctx.last_click_time.secsTo(now) >= ctx.stop_sec &&
        m_lastActiveStamp.secsTo(now) > kStampEverySecs) {
        result.idleNoticeShown = true;
        result.idleContinued = showTimedNotice(RunControl::IdleNoticeText) == 0;
    }

    now = clock.pcNow();
    if (logOpen && m_lastActiveStamp.secsTo(now) > kStampEverySecs) {
        if (!stamp("active_time", ctx.log_id)) {
            result.failed = true;
            return result;
        }
        m_lastActiveStamp = now;
        result.stampedActive = true;
    }
    return result;
}

void SordeskRules::noteMenuChoice()
{
    SessionContext::current().last_click_time = Clock::current().pcNow();
}

bool SordeskRules::checkOut(bool centralOpen)
{
    if (m_checkedOut)
        return false;
    m_checkedOut = true;
    const int logId = SessionContext::current().log_id;
    if (!centralOpen || logId <= 0)
        return false;
    return ImLib::instance().closeSessionLog(logId);
}

} // namespace ravo::sordesk
