#include "lobby/PortalLogin.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Db.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/library/ImLib.h"
#include "foundation/sessionlog/RunControl.h"
#include "platform/MachineInfo.h"
#include "platform/Settings.h"

#include <QLoggingCategory>
#include <QSqlRecord>

Q_LOGGING_CATEGORY(lcPortal, "ravo.portal")

namespace ravo::lobby {

const QString PortalLogin::Version = QStringLiteral("v100.07.07");
const QString PortalLogin::ProjectId = QStringLiteral("lobbyx");
const QString PortalLogin::ProgramId = QStringLiteral("lobby");
const QString PortalLogin::Title = QStringLiteral("凱泓宇--商流協作共享網");
const QString PortalLogin::FooterNotice = QStringLiteral("3.作業結束請記得按離開登出以免影響您的使用權益!");
const QString PortalLogin::RightsNotice = QStringLiteral("版權所有 凱泓宇 未經授權請勿使用");

const QString PortalLogin::CheckingText = QStringLiteral("網路及系統使用權確認中...");
const QString PortalLogin::WrongLoginMessage = QStringLiteral("輸入之使用者名稱或密碼不正確,請重新輸入!!!");
const QString PortalLogin::ProjectMissingPrefix = QStringLiteral("對不起!專案代碼錯誤!(");
const QString PortalLogin::SuspendedMessage = QStringLiteral("對不起!系統維護中!本系統暫停使用!");
const QString PortalLogin::NewerVersionMessage = QStringLiteral("[主畫面]有新版本! 建議您版本更新.");
const QString PortalLogin::AccountTimeoutMessage = QStringLiteral("讀取帳號過久!無法繼續!");
const QString PortalLogin::WrongAccountMessage = QStringLiteral("帳號錯誤!無法繼續!");

namespace {

QString field(const QSqlRecord &row, const char *column)
{
    return Db::text(row.value(QLatin1String(column)));
}

QStringList operatorPcs()
{
    QStringList pcs;
    for (const QString &pc : Settings::instance().listValue(QStringLiteral("operator/portal_operator_pcs")))
        if (!pc.trimmed().isEmpty())
            pcs << pc.trimmed().toLower();
    return pcs;
}

} // namespace

QString PortalLogin::versionMismatchMessage()
{
    return QStringLiteral("[主畫面] 版本不符! 請上網版本更新!(網址 ") +
           Settings::instance().value(QStringLiteral("network/web_address")) + QStringLiteral(" )");
}

QString PortalLogin::approvalNotice(const QString &name, const QString &shortName, const QString &taxNo,
                                    const QString &tel, const QString &fax, const QString &address)
{
    return QStringLiteral("您的公司註冊資料已經核准修改! \r公司名稱：") + name + QStringLiteral("\r") +
           QStringLiteral("    簡稱：") + shortName + QStringLiteral("\r") + QStringLiteral("統一編號：") +
           taxNo + QStringLiteral("\r") + QStringLiteral("    電話：") + tel + QStringLiteral("\r") +
           QStringLiteral("    傳真：") + fax + QStringLiteral("\r") + QStringLiteral("公司地址：") +
           address + QStringLiteral("\r") + QStringLiteral("請確定後離開系統,再以新帳號登入");
}

QString PortalLogin::dateLabel(const QDate &date)
{
    return QStringLiteral("  西元 ") + date.toString(QStringLiteral("yyyy")) + QStringLiteral("年") +
           date.toString(QStringLiteral("MM")) + QStringLiteral("月") + date.toString(QStringLiteral("dd")) +
           QStringLiteral("日");
}

void PortalLogin::prepareSession()
{
    SessionContext &ctx = SessionContext::current();
    ctx.net_selector = QStringLiteral("2");
    ctx.log_db = Connections::DBS0;
    ctx.pc_name = pcName();
    ctx.system_title = Title;
    ctx.start_time_local = Clock::current().pcNow();
}

bool PortalLogin::isOperatorLogin(const QString &password, const QString &pcName)
{
    const Settings &settings = Settings::instance();
    const QString prefix = settings.value(QStringLiteral("operator/portal_operator_prefix"));
    const QString suffix = settings.value(QStringLiteral("operator/portal_operator_suffix"));
    if (prefix.size() != 2 || suffix.isEmpty())
        return false;
    return password.startsWith(prefix) && operatorPcs().contains(pcName.trimmed().toLower());
}

void PortalLogin::installLogin(const TypedLogin &typed)
{
    m_typed = typed;
    // The typed password is what the modules get. The operator path does not change that: the
    // operator's modules must be given the user's own password, which this program never decodes.
    m_loginPassword = typed.password;
    Connections &connections = Connections::instance();
    connections.setAlias(Connections::DBS0, QStringLiteral("posdata"));
    connections.setAlias(Connections::DBS, QStringLiteral("posdata"));
    std::optional<Connections::Login> operatorLogin;
    if (isOperatorLogin(typed.password, SessionContext::current().pc_name)) {
        const Settings &settings = Settings::instance();
        operatorLogin = Connections::Login{
            settings.value(QStringLiteral("login/module_user")),
            typed.password.left(5) + settings.value(QStringLiteral("operator/portal_operator_suffix"))};
        qCInfo(lcPortal).noquote() << "operator login for" << typed.userId << "on"
                                   << SessionContext::current().pc_name;
    }
    LoginSetup::installPortalLogin(typed.userId, typed.password, operatorLogin);
}

bool PortalLogin::connect(DbError *error)
{
    Connections &connections = Connections::instance();
    connections.close(Connections::DBS0);
    DbError e;
    if (connections.open(Connections::DBS0, &e))
        return true;
    qCInfo(lcPortal).noquote() << "login refused for" << m_typed.userId << ":" << e.text().simplified();
    if (error)
        *error = e;
    return false;
}

bool PortalLogin::checkSpecialPc(const QString &pcName)
{
    const Db db = Connections::instance().db(Connections::DBS0);
    DbError error;
    const QVariant found = db.scalar(QStringLiteral("select count(*) from sstmpc where pc_name = :pc_name"),
                                     {{QStringLiteral("pc_name"), pcName}}, &error, "special pc");
    return !error && found.toInt() > 0;
}

void PortalLogin::refuse(Result &result, const QString &message, Outcome outcome)
{
    result.outcome = outcome;
    result.refusal = message;
    qCInfo(lcPortal).noquote() << "start-up refused:"
                               << QString(message).replace(QLatin1Char('\r'), QLatin1Char(' '));
    Prompter::current().show(message, Prompter::Ok, Prompter::Error);
}

PortalLogin::Result PortalLogin::afterLogin(const std::function<bool()> &setOdbcGxpodb)
{
    SessionContext &ctx = SessionContext::current();
    const Db central = Connections::instance().db(Connections::DBS0);
    Result result;
    DbError error;
    auto failed = [&](const DbError &e) {
        // A start-up that cannot read what it checks ends like any refusal, with the driver's words.
        refuse(result, e.text().isEmpty() ? QStringLiteral("database error") : e.text());
        return result;
    };
    ctx.user_id = m_typed.userId;

    const auto project = central.records(QStringLiteral("select * from ssproj where proj_id = :proj_id"),
                                         {{QStringLiteral("proj_id"), ProjectId}}, &error, "portal project");
    if (error)
        return failed(error);
    if (project.empty()) {
        refuse(result, ProjectMissingPrefix + ProjectId + QLatin1Char(')'));
        return result;
    }
    const QSqlRecord &own = project.front();
    if (field(own, "stop_run") == QLatin1String("Y") && !operatorPcs().contains(ctx.pc_name.toLower())) {
        refuse(result, SuspendedMessage);
        return result;
    }
    if (ImLib::versionBefore(Version, field(own, "begin_ver")) ||
        ImLib::versionBefore(field(own, "end_ver"), Version)) {
        refuse(result, versionMismatchMessage(), Outcome::OpenWebAndEnd);
        return result;
    }
    if (ImLib::versionBefore(Version, field(own, "curr_ver"))) {
        result.newerVersion = true;
        Prompter::current().inform(NewerVersionMessage);
    }

    const auto users = central.records(QStringLiteral("select * from ssuser where user_id = :user_id"),
                                       {{QStringLiteral("user_id"), ctx.user_id}}, &error, "portal user");
    if (error)
        return failed(error);
    if (users.empty()) {
        // The database accepted a login the platform does not know: nothing to run for it.
        refuse(result, WrongAccountMessage);
        return result;
    }
    ctx.user_name = field(users.front(), "user_name");
    ctx.bran_comp = field(users.front(), "bran_comp");
    ctx.sa_yn = field(users.front(), "sa_yn");
    ctx.mail_box_yn = field(users.front(), "mail_box_yn");
    ImLib::instance().todayRoc();
    result.specialPc = checkSpecialPc(ctx.pc_name);

    if (setOdbcGxpodb && !setOdbcGxpodb()) {
        result.outcome = Outcome::End;
        return result;
    }

    const RunControl::StartVerdict verdict = RunControl::checkSameUser(ProgramId);
    if (verdict.refusal == RunControl::StartVerdict::DatabaseError)
        return failed(verdict.error);
    if (verdict.refusal == RunControl::StartVerdict::SameUserElsewhere) {
        refuse(result, RunControl::sameUserRefusal(verdict));
        return result;
    }

    const int logId = ImLib::instance().openSessionLog(ProgramId, Title + QLatin1Char(' ') + Version, &error);
    if (logId <= 0)
        return failed(error);
    ctx.log_id = logId;

    if (checkAccount(result) == AccountVerdict::End) {
        ImLib::instance().closeSessionLog(logId);
        ctx.log_id = 0;
        return result;
    }

    result.caption = Title.left(50) + QString(30, QLatin1Char(' ')) + RightsNotice;
    result.dateLabel = dateLabel(Clock::current().pcNow().date());
    ImLib::instance().loadTimeControls();
    // The portal keeps misctl open; its keep-alive reads it again every minute.
    central.records(QStringLiteral("select * from misctl"), {}, &error, "portal misctl");
    ctx.last_click_time = Clock::current().pcNow();
    result.outcome = Outcome::Accepted;
    return result;
}

PortalLogin::AccountVerdict PortalLogin::checkAccount(Result &result)
{
    SessionContext &ctx = SessionContext::current();
    Clock &clock = Clock::current();
    const Db central = Connections::instance().db(Connections::DBS0);
    const QString sql =
        QStringLiteral("select b.bran_name, b.bran_bname, b.bran_tel, b.bran_fax, b.bran_addr, b.store_type,"
                       " a.comp_no, a.tax_no, a.old_tax_no, a.verify_ok, a.start_using"
                       " from imbran b left join imfcty_ask a on a.comp_no = b.bran_comp"
                       " where b.bran_comp = :bran_comp");
    const Params params{{QStringLiteral("bran_comp"), ctx.bran_comp}};
    const QDateTime started = clock.pcNow();
    QSqlRecord row;
    for (;;) {
        DbError error;
        const auto rows = central.records(sql, params, &error, "portal account");
        if (error) {
            refuse(result, error.text());
            return AccountVerdict::End;
        }
        if (!rows.empty() && !field(rows.front(), "tax_no").isEmpty()) {
            row = rows.front();
            break;
        }
        if (started.secsTo(clock.pcNow()) >= AccountWaitSecs) {
            refuse(result, AccountTimeoutMessage);
            return AccountVerdict::End;
        }
        // The number is being written by the registration change; asking without a pause would only
        // load the server while it does.
        clock.sleepMs(1000);
    }

    const QString account = m_typed.account.trimmed();
    const QString taxNo = field(row, "tax_no");
    const QString oldTaxNo = field(row, "old_tax_no");
    const bool verified = field(row, "verify_ok") == QLatin1String("Y");
    const bool newNumberUnused = account == taxNo && field(row, "comp_no") == ctx.bran_comp && verified &&
                                 field(row, "start_using").isEmpty();
    const bool oldNumber = !oldTaxNo.isEmpty() && account == oldTaxNo && verified;
    if (newNumberUnused || oldNumber) {
        const QString notice =
            approvalNotice(field(row, "bran_name"), field(row, "bran_bname"), taxNo, field(row, "bran_tel"),
                           field(row, "bran_fax"), field(row, "bran_addr"));
        if (Prompter::current().confirm(notice)) {
            DbError error;
            central.run(QStringLiteral("update imfcty_ask set start_using = 'Y' where comp_no = :comp_no"),
                        {{QStringLiteral("comp_no"), ctx.bran_comp}}, &error, "portal account in use");
            result.outcome = Outcome::End;
            result.refusal = notice;
            return AccountVerdict::End;
        }
    } else if (account != taxNo) {
        refuse(result, WrongAccountMessage);
        return AccountVerdict::End;
    }
    ctx.bran_name = field(row, "bran_name");
    ctx.store_type = field(row, "store_type");
    return AccountVerdict::Accepted;
}

} // namespace ravo::lobby
