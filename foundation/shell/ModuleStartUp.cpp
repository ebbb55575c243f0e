#include "foundation/shell/ModuleStartUp.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/library/ImLib.h"
#include "foundation/sessionlog/RunControl.h"
#include "foundation/shell/StartupTrace.h"
#include "platform/ConfigFile.h"
#include "platform/MachineInfo.h"

#include <QLoggingCategory>
#include <QSqlRecord>

#include <memory>

namespace ravo {

namespace {

QString field(const QSqlRecord &row, const char *column)
{
    return Db::text(row.value(QLatin1String(column)));
}

} // namespace

void ModuleStartUp::disconnect()
{
    Connections &connections = Connections::instance();
    for (const QString &name : {Connections::DBS0, Connections::DBS, Connections::DBS2})
        connections.close(name);
}

void ModuleStartUp::prepareShow()
{
    SessionContext &ctx = SessionContext::current();
    ctx.start_time_local = Clock::current().pcNow();
    ctx.net_selector = QStringLiteral("2");
    ctx.pc_name = pcName();
}

QString ModuleStartUp::caption(const QString &systemTitle)
{
    const SessionContext &ctx = SessionContext::current();
    return QLatin1Char('[') + ctx.bran_comp + QStringLiteral("] ") + ctx.bran_name +
           QString(10, QLatin1Char(' ')) + systemTitle + QStringLiteral("  (操作人員: ") + ctx.user_id +
           QStringLiteral(" 姓名:") + ctx.user_name + QStringLiteral(") (DBS:") +
           Connections::instance().alias(Connections::DBS) + QLatin1Char(')');
}

ModuleStartUp::Result ModuleStartUp::run(const QString &userId, const QString &portalVersion,
                                         const StatusSink &status) const
{
    SessionContext &ctx = SessionContext::current();
    Connections &connections = Connections::instance();
    const Values &v = m_values;
    Result result;
    // Each program logs under its own name ("ravo.sordesk", "ravo.billdesk"), as its shell always did.
    const QByteArray categoryName = "ravo." + v.programId.toLatin1();
    const auto log = std::make_unique<QLoggingCategory>(categoryName.constData(), QtWarningMsg);
    auto refused = [&](const QString &message) {
        result.refusal = message;
        // Why a run ended is worth a line in the log as well: the message box leaves no trace.
        qCInfo(*log).noquote() << "start-up refused:"
                               << QString(message).replace(QLatin1Char('\r'), QLatin1Char(' '));
        Prompter::current().show(message, Prompter::Ok, Prompter::Error);
        return result;
    };
    // A start-up that cannot read what it checks must not leave a menu running without its checks or
    // its session log row: the driver's message is shown and the program ends like any refusal.
    auto failed = [&](const DbError &error) {
        qCWarning(*log).noquote() << "start-up stopped by a database error:" << error.detail();
        return refused(error.text().isEmpty() ? QStringLiteral("database error") : error.text());
    };
    // The module login handler stores the same value; other login handlers need not.
    ctx.user_id = userId;

    if (!LoginSetup::connectCentral(Prompter::current(), status)) {
        result.refusal = CentralFailedMessage;
        return result;
    }
    StartupTrace::mark("central database connected");
    const Db central = connections.db(Connections::DBS0);
    DbError error;
    const QString projectSql = QStringLiteral("select * from ssproj where proj_id = :proj_id");

    // A portal older than its current version may not start the modules; a missing row lets it.
    const auto portal = central.records(projectSql, {{QStringLiteral("proj_id"), PortalProjectId}}, &error,
                                        "start-up portal version");
    if (error)
        return failed(error);
    if (!portal.empty() && ImLib::versionBefore(portalVersion.trimmed(), field(portal.front(), "curr_ver")))
        return refused(PortalTooOldMessage);

    const auto project =
        central.records(projectSql, {{QStringLiteral("proj_id"), v.projectId}}, &error, "start-up project");
    if (error)
        return failed(error);
    if (project.empty())
        return refused(ProjectMissingPrefix + v.projectId + QLatin1Char(')'));
    const QSqlRecord &own = project.front();
    if (field(own, "stop_run") == QLatin1String("Y"))
        return refused(SuspendedMessage);
    const bool inside = !ImLib::versionBefore(v.version, field(own, "begin_ver")) &&
                        !ImLib::versionBefore(field(own, "end_ver"), v.version);
    if (!inside) {
        if (field(own, "force_update") == QLatin1String("Y"))
            return refused(ForcedUpdateMessage);
        result.newerVersion = true;
    }
    if (ImLib::versionBefore(v.version, field(own, "curr_ver")))
        result.newerVersion = true;

    StartupTrace::mark("project rows checked");
    const auto users = central.records(QStringLiteral("select * from ssuser where user_id = :user_id"),
                                       {{QStringLiteral("user_id"), ctx.user_id}}, &error, "start-up user");
    if (error)
        return failed(error);
    if (users.empty())
        return refused(UnknownUserMessage);
    const QSqlRecord &user = users.front();
    if (v.readsMailBox)
        ctx.mail_box_yn = field(user, "mail_box_yn");
    connections.setAlias(Connections::DBS, connections.alias(Connections::DBS0));
    if (v.checkCompanyConnection) {
        if (status)
            status(VerifyingText);
        if (!connections.open(Connections::DBS, &error)) {
            qCWarning(*log).noquote() << "company connection:" << error.detail();
            return refused(CompanyFailedMessage);
        }
    }

    StartupTrace::mark("user row read");
    ctx.system_title = v.systemTitle;
    // Written by the portal just before it starts the module; a missing or unreadable file is the
    // full menu.
    if (!v.switchFile.isEmpty() && readFirstLine(v.switchFile) == QLatin1String("1")) {
        result.alternativeMenu = true;
        ctx.system_title = v.alternativeTitle;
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
                        {{QStringLiteral("user_id"), ctx.user_id}}, &error, "start-up user level");
    if (error)
        return failed(companyError ? companyError : error);
    if (!level.empty())
        ctx.user_level = field(level.front(), "user_level");

    StartupTrace::mark("company connection and user level");
    const QString branchSql = QStringLiteral("select * from imbran where bran_comp = :bran_comp");
    const Params branch{{QStringLiteral("bran_comp"), ctx.bran_comp}};
    const auto centralBranch = central.records(branchSql, branch, &error, "start-up company");
    if (error)
        return failed(error);
    if (!centralBranch.empty()) {
        const QSqlRecord &row = centralBranch.front();
        ctx.bran_name = field(row, "bran_name");
        ctx.comp_type = field(row, "comp_type");
        ctx.trade_type = field(row, "trade_type");
        ctx.store_type = field(row, "store_type");
    }
    const auto companyBranch = company.records(branchSql, branch, &error, "start-up company name");
    if (error)
        return failed(error);
    if (!companyBranch.empty())
        ctx.bran_name = field(companyBranch.front(), "bran_name");

    StartupTrace::mark("company rows read");
    // The concurrency queries run where the session log row will be written.
    ctx.log_db = Connections::DBS0;
    const RunControl::StartVerdict verdict = RunControl::checkStart(v.programId);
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

    StartupTrace::mark("same-user rules checked");
    const int logId = ImLib::instance().openSessionLog(
        v.programId, ctx.system_title + QLatin1Char(' ') + v.version, &error);
    if (logId <= 0)
        return failed(error);
    ctx.log_id = logId;

    StartupTrace::mark("session log row written");
    result.caption = caption(ctx.system_title);
    ImLib::instance().loadTimeControls();
    ctx.last_click_time = Clock::current().pcNow();
    StartupTrace::mark("time controls read");

    if (result.newerVersion)
        Prompter::current().inform(NewerVersionMessage);
    if (!v.closingAnnouncement.isEmpty())
        Prompter::current().inform(v.closingAnnouncement);
    result.started = true;
    return result;
}

} // namespace ravo
