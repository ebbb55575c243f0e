#include "sordesk/SordeskRules.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/library/ImLib.h"
#include "foundation/sessionlog/RunControl.h"
#include "platform/ConfigFile.h"
#include "platform/MachineInfo.h"
#include "sordesk/SordeskMenu.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSordesk, "ravo.sordesk", QtWarningMsg)

namespace ravo::sordesk {

const QString SordeskRules::Version = QStringLiteral("v100.06.27");
const QString SordeskRules::ProjectId = QStringLiteral("sordeskx");
const QString SordeskRules::ProgramId = QStringLiteral("sordesk");
const QString SordeskRules::PortalProjectId = QStringLiteral("lobbyx");
const QString SordeskRules::DefaultTitle = QStringLiteral(" 配銷通路平台 ");
const QString SordeskRules::RealTimeTitle = QStringLiteral(" 通路即時資訊 ");

const QString SordeskRules::PortalTooOldMessage =
    QStringLiteral("您的主畫面版本過舊! 請先更新主畫面,再進入本作業.");
const QString SordeskRules::ProjectMissingPrefix = QStringLiteral("對不起!專案代碼錯誤!(");
const QString SordeskRules::SuspendedMessage = QStringLiteral("對不起!本系統暫停使用!");
const QString SordeskRules::ForcedUpdateMessage =
    QStringLiteral("對不起! 版本過舊,無法執行! 請立即 【版本更新】!");
const QString SordeskRules::UnknownUserMessage = QStringLiteral("對不起!您無法使用本系統.");
const QString SordeskRules::NewerVersionMessage = QStringLiteral("本系統有新版本! 建議您版本更新.");

namespace {

constexpr int kPollEverySecs = 29;  // the run time is compared when more than this has passed
constexpr int kStampEverySecs = 59; // active_time is stamped when more than this has passed

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QString field(const QSqlRecord &row, const char *column)
{
    return Db::text(row.value(QLatin1String(column)));
}

} // namespace

QString SordeskRules::sameUserWarning(const QString &otherPc)
{
    return RunControl::sameUserWarning(otherPc);
}

void SordeskRules::disconnect()
{
    Connections &connections = Connections::instance();
    for (const QString &name : {Connections::DBS0, Connections::DBS, Connections::DBS2})
        connections.close(name);
}

void SordeskRules::prepareShow()
{
    SessionContext &ctx = SessionContext::current();
    const QDateTime now = Clock::current().pcNow();
    ctx.start_time_local = now;
    m_lastPoll = now;
    m_lastActiveStamp = now;
    ctx.net_selector = QStringLiteral("2");
    ctx.pc_name = pcName();
}

void SordeskRules::refuse(StartResult &result, const QString &message)
{
    result.refusal = message;
    // Why a run ended is worth a line in the log as well: the message box leaves no trace.
    qCInfo(lcSordesk).noquote() << "start-up refused:"
                                << QString(message).replace(QLatin1Char('\r'), QLatin1Char(' '));
    Prompter::current().show(message, Prompter::Ok, Prompter::Error);
}

void SordeskRules::refuseOnError(StartResult &result, const DbError &error)
{
    // A start-up that cannot read what it checks must not leave a menu running without its checks
    // or its session log row: the driver's message is shown and the program ends like any refusal.
    qCWarning(lcSordesk).noquote() << "start-up stopped by a database error:" << error.detail();
    refuse(result, error.text().isEmpty() ? QStringLiteral("database error") : error.text());
}

SordeskRules::StartResult SordeskRules::startUp(const QString &userId, const QString &portalVersion,
                                                const StatusSink &status)
{
    SessionContext &ctx = SessionContext::current();
    Connections &connections = Connections::instance();
    StartResult result;
    auto refused = [&](const QString &message) {
        refuse(result, message);
        return result;
    };
    auto failed = [&](const DbError &e) {
        refuseOnError(result, e);
        return result;
    };
    // The module login handler stores the same value; other login handlers need not.
    ctx.user_id = userId;

    if (!LoginSetup::connectCentral(Prompter::current(), status)) {
        result.refusal = QStringLiteral("連接資料庫(DBS0)失敗!");
        return result;
    }
    const Db central = connections.db(Connections::DBS0);
    DbError error;
    const QString projectSql = QStringLiteral("select * from ssproj where proj_id = :proj_id");

    // A portal older than its current version may not start the modules; a missing row lets it.
    const auto portal = central.records(projectSql, {{QStringLiteral("proj_id"), PortalProjectId}}, &error,
                                        "sordesk portal version");
    if (error)
        return failed(error);
    if (!portal.empty() && ImLib::versionBefore(portalVersion.trimmed(), field(portal.front(), "curr_ver")))
        return refused(PortalTooOldMessage);

    const auto project =
        central.records(projectSql, {{QStringLiteral("proj_id"), ProjectId}}, &error, "sordesk project");
    if (error)
        return failed(error);
    if (project.empty())
        return refused(ProjectMissingPrefix + ProjectId + QLatin1Char(')'));
    const QSqlRecord &own = project.front();
    if (field(own, "stop_run") == QLatin1String("Y"))
        return refused(SuspendedMessage);
    const bool inside = !ImLib::versionBefore(Version, field(own, "begin_ver")) &&
                        !ImLib::versionBefore(field(own, "end_ver"), Version);
    if (!inside) {
        if (field(own, "force_update") == QLatin1String("Y"))
            return refused(ForcedUpdateMessage);
        result.newerVersion = true;
    }
    if (ImLib::versionBefore(Version, field(own, "curr_ver")))
        result.newerVersion = true;

    const auto users = central.records(QStringLiteral("select * from ssuser where user_id = :user_id"),
                                       {{QStringLiteral("user_id"), ctx.user_id}}, &error, "sordesk user");
    if (error)
        return failed(error);
    if (users.empty())
        return refused(UnknownUserMessage);
    const QSqlRecord &user = users.front();
    ctx.mail_box_yn = field(user, "mail_box_yn");
    connections.setAlias(Connections::DBS, connections.alias(Connections::DBS0));

    ctx.system_title = DefaultTitle;
    // Written by the portal just before it starts us; a missing or unreadable file is the full menu.
    if (readFirstLine(SordeskMenu::RealTimeSwitchFile) == QLatin1String("1")) {
        result.realTimeLayout = true;
        ctx.system_title = RealTimeTitle;
    }

    ctx.sa_yn = field(user, "sa_yn");
    ctx.user_level = field(user, "user_level");
    ctx.bran_comp = field(user, "bran_comp");
    ctx.user_name = field(user, "user_name");
    const int maxLogins = user.value(QStringLiteral("max_login_cnt")).toInt();
    if (maxLogins > 1)
        ctx.max_login_cnt = maxLogins;
    DbError companyError;
    const Db company = connections.db(Connections::DBS, &companyError);
    const auto level =
        company.records(QStringLiteral("select user_level from ssuser where user_id = :user_id"),
                        {{QStringLiteral("user_id"), ctx.user_id}}, &error, "sordesk user level");
    if (error)
        return failed(companyError ? companyError : error);
    if (!level.empty())
        ctx.user_level = field(level.front(), "user_level");

    const QString branchSql = QStringLiteral("select * from imbran where bran_comp = :bran_comp");
    const Params branch{{QStringLiteral("bran_comp"), ctx.bran_comp}};
    const auto centralBranch = central.records(branchSql, branch, &error, "sordesk company");
    if (error)
        return failed(error);
    if (!centralBranch.empty()) {
        const QSqlRecord &row = centralBranch.front();
        ctx.bran_name = field(row, "bran_name");
        ctx.comp_type = field(row, "comp_type");
        ctx.trade_type = field(row, "trade_type");
        ctx.store_type = field(row, "store_type");
    }
    const auto companyBranch = company.records(branchSql, branch, &error, "sordesk company name");
    if (error)
        return failed(error);
    if (!companyBranch.empty())
        ctx.bran_name = field(companyBranch.front(), "bran_name");

    // The concurrency queries run where the session log row will be written.
    ctx.log_db = Connections::DBS0;
    const RunControl::StartVerdict verdict = RunControl::checkStart(ProgramId);
    switch (verdict.refusal) {
    case RunControl::StartVerdict::None:
        break;
    case RunControl::StartVerdict::TooManyRuns:
        return refused(RunControl::TooManyRunsMessage);
    case RunControl::StartVerdict::SameUserElsewhere:
        return refused(RunControl::sameUserRefusal(verdict));
    case RunControl::StartVerdict::DatabaseError:
        return failed(verdict.error);
    }

    const int logId =
        ImLib::instance().openSessionLog(ProgramId, ctx.system_title + QLatin1Char(' ') + Version, &error);
    if (logId <= 0)
        return failed(error);
    ctx.log_id = logId;

    result.caption = QLatin1Char('[') + ctx.bran_comp + QStringLiteral("] ") + ctx.bran_name +
                     QString(10, QLatin1Char(' ')) + ctx.system_title + s("  (操作人員: ") + ctx.user_id +
                     s(" 姓名:") + ctx.user_name + s(") (DBS:") + connections.alias(Connections::DBS) +
                     QLatin1Char(')');

    ImLib::instance().loadTimeControls();
    const QDateTime now = Clock::current().pcNow();
    ctx.last_click_time = now;
    m_runReference = now;

    if (result.newerVersion)
        Prompter::current().inform(NewerVersionMessage);
    result.started = true;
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
