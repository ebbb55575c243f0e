#include "foundation/shell/ModuleStartUp.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/library/ImLib.h"
#include "foundation/sessionlog/RunControl.h"
#include "foundation/sessionlog/SessionLog.h"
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
    // What the checks read centrally, in one round trip: the portal's and the module's project rows,
    // the user row and the user's company row (keys of each, so at most one of each); a missing row
    // leaves its columns empty and its key tells.
    const auto checked = central.records(
        QStringLiteral(
            "select portal.proj_id as portal_id, portal.curr_ver as portal_ver,"
            " own.proj_id as own_id, own.curr_ver, own.begin_ver, own.end_ver, own.force_update, "
            "own.stop_run,"
            " u.user_id, u.user_name, u.user_level, u.sa_yn, u.bran_comp, u.mail_box_yn, u.max_login_cnt,"
            " b.bran_comp as branch_id, b.bran_name, b.comp_type, b.trade_type, b.store_type"
            " from (select 1 as one) start"
            " left join ssproj portal on portal.proj_id = :portal_id"
            " left join ssproj own on own.proj_id = :own_id"
            " left join ssuser u on u.user_id = :user_id"
            " left join imbran b on b.bran_comp = u.bran_comp"),
        {{QStringLiteral("portal_id"), PortalProjectId},
         {QStringLiteral("own_id"), v.projectId},
         {QStringLiteral("user_id"), ctx.user_id}},
        &error, "start-up checks");
    if (error || checked.empty())
        return failed(error);
    const QSqlRecord &row = checked.front();
    auto found = [&row](const char *key) { return !row.value(QLatin1String(key)).isNull(); };

    // A portal older than its current version may not start the modules; a missing row lets it.
    if (found("portal_id") && ImLib::versionBefore(portalVersion.trimmed(), field(row, "portal_ver")))
        return refused(PortalTooOldMessage);

    if (!found("own_id"))
        return refused(ProjectMissingPrefix + v.projectId + QLatin1Char(')'));
    if (field(row, "stop_run") == QLatin1String("Y"))
        return refused(SuspendedMessage);
    const bool inside = !ImLib::versionBefore(v.version, field(row, "begin_ver")) &&
                        !ImLib::versionBefore(field(row, "end_ver"), v.version);
    if (!inside) {
        if (field(row, "force_update") == QLatin1String("Y"))
            return refused(ForcedUpdateMessage);
        result.newerVersion = true;
    }
    if (ImLib::versionBefore(v.version, field(row, "curr_ver")))
        result.newerVersion = true;

    StartupTrace::mark("project rows checked");
    if (!found("user_id"))
        return refused(UnknownUserMessage);
    if (v.readsMailBox)
        ctx.mail_box_yn = field(row, "mail_box_yn");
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

    ctx.sa_yn = field(row, "sa_yn");
    ctx.user_level = field(row, "user_level");
    ctx.bran_comp = field(row, "bran_comp");
    ctx.user_name = field(row, "user_name");
    const int maxLogins = row.value(QStringLiteral("max_login_cnt")).toInt();
    if (maxLogins > 1)
        ctx.max_login_cnt = maxLogins;
    if (found("branch_id")) {
        ctx.bran_name = field(row, "bran_name");
        ctx.comp_type = field(row, "comp_type");
        ctx.trade_type = field(row, "trade_type");
        ctx.store_type = field(row, "store_type");
    }

    // The company connection's own user level and company name, where it has them, in one round trip.
    DbError companyError;
    const Db company = connections.db(Connections::DBS, &companyError);
    const auto own = company.records(
        QStringLiteral("select u.user_id, u.user_level, b.bran_comp as branch_id, b.bran_name"
                       " from (select 1 as one) start"
                       " left join ssuser u on u.user_id = :user_id"
                       " left join imbran b on b.bran_comp = :bran_comp"),
        {{QStringLiteral("user_id"), ctx.user_id}, {QStringLiteral("bran_comp"), ctx.bran_comp}}, &error,
        "start-up company");
    if (error || own.empty())
        return failed(companyError ? companyError : error);
    StartupTrace::mark("company connection and user level");
    const QSqlRecord &companyRow = own.front();
    if (!companyRow.value(QStringLiteral("user_id")).isNull())
        ctx.user_level = field(companyRow, "user_level");
    if (!companyRow.value(QStringLiteral("branch_id")).isNull())
        ctx.bran_name = field(companyRow, "bran_name");

    StartupTrace::mark("company rows read");
    // The concurrency queries run where the session log row will be written.
    ctx.log_db = Connections::DBS0;
    // One reading of the server's clock serves the concurrency rules and the session log row.
    const QDateTime serverNow = Clock::current().serverNow();
    const RunControl::StartVerdict verdict = RunControl::checkStart(v.programId, serverNow);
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
    const int logId = SessionLog::openSessionLog(v.programId, ctx.system_title + QLatin1Char(' ') + v.version,
                                                 &error, serverNow);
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
