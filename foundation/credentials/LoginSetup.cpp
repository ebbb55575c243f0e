#include "foundation/credentials/LoginSetup.h"

#include "foundation/ConnectionHealth.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/CredentialService.h"
#include "foundation/credentials/DbLogin.h"
#include "foundation/credentials/LoginAccounts.h"
#include "foundation/credentials/LoginComposition.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/shell/StartupTrace.h"
#include "platform/OdbcDataSources.h"
#include "platform/Settings.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QUuid>

#include <utility>

namespace ravo {

namespace {
QString &capturedLoginName()
{
    static QString name;
    return name;
}

// Fills the session and returns the login values, or none under maintenance.
std::optional<Connections::Login> centralLogin(const QString &userId, const QString &password)
{
    if (userId.isEmpty())
        return std::nullopt;
    const CentralLogin login = DbLogin::instance().centralLogin(userId, password);
    StartupTrace::mark("credential lookup");
    SessionContext &ctx = SessionContext::current();
    ctx.user_id = userId;
    ctx.db_password = login.password;
    capturedLoginName() = login.user;
    if (login.blocked)
        return std::nullopt;
    return Connections::Login{login.user, login.password};
}

// The company connection of a module started with the captured password, opened beside the central
// one: its login is known as soon as the central login's credential look-up is done, and on a server
// each connection costs a TLS handshake and a password exchange, which two connections can wait for
// side by side. Only while connectCentral() connects, and only to a PostgreSQL server (an embedded
// file costs CPU, not waiting); connectCentral() takes the connection over before it returns.
bool &centralConnecting()
{
    static bool connecting = false;
    return connecting;
}

QThread *&companyOpening()
{
    static QThread *opening = nullptr;
    return opening;
}

void openCompanyBeside()
{
    Connections &connections = Connections::instance();
    if (!centralConnecting() || companyOpening() || connections.isOpen(Connections::DBS))
        return;
    // The start-up gives the company connection the central alias; it is the same database.
    const QString alias = connections.alias(Connections::DBS0);
    if (OdbcDataSources::read(alias).kind != DataSource::Kind::PostgreSQL)
        return;
    connections.setAlias(Connections::DBS, alias);
    Settings::instance(); // made here, not raced for on the other thread
    QThread *home = QThread::currentThread();
    companyOpening() = QThread::create([home] {
        // A failure leaves nothing behind: the start-up then opens it as before and reports it.
        if (Connections::instance().open(Connections::DBS))
            QSqlDatabase::database(Connections::DBS, false).driver()->moveToThread(home);
    });
    companyOpening()->start();
}

// On an embedded platform a module's login is CPU, not waiting: the credential database's login check,
// the look-up of the user's credentials, and the central database's login check (each check a
// PBKDF2 derivation) took a third of the start before the menu. They run ahead, on a thread of their
// own, while the window is built; the login then finds the look-up made and the central check
// accepted (LoginAccounts remembers it). Nothing of this is shown or kept when it fails: the login
// then goes the usual way and reports as it always did.
void lookUpAhead(const QString &userId, const QString &password)
{
    const QString selector = SessionContext::current().net_selector;
    const QString alias = LoginComposition::credentialAlias(selector);
    const DataSource credentials = OdbcDataSources::read(alias);
    const DataSource central = OdbcDataSources::read(Connections::instance().alias(Connections::DBS0));
    if (userId.isEmpty() || password.isEmpty() || credentials.kind != DataSource::Kind::SQLite ||
        central.kind != DataSource::Kind::SQLite)
        return;
    const QString credentialUser = LoginComposition::credentialUser();
    const QString credentialPassword =
        LoginComposition::credentialPassword(LoginComposition::keyString(selector));
    // Made here, not raced for on the other thread.
    ConnectionHealth::instance();
    DbLogin::instance().lookUpAhead(userId, password, alias, [=]() -> std::optional<UserCredentials> {
        if (!LoginAccounts::verifyEmbedded(credentials.database, credentialUser, credentialPassword, nullptr))
            return std::nullopt;
        const QString name =
            QStringLiteral("credential-look-up-") + QUuid::createUuid().toString(QUuid::Id128);
        std::optional<UserCredentials> found;
        {
            QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            sql.setDatabaseName(credentials.database);
            sql.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000"));
            if (sql.open())
                found = CredentialService(Db(name)).fetchUserCredentials(userId, password, nullptr);
            sql.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (found && !found->dbsPassword.isEmpty() &&
            !LoginComposition::underMaintenance(found->controlRecord))
            LoginAccounts::verifyEmbedded(
                central.database, LoginComposition::loginName(userId, found->dbUser),
                LoginComposition::compose(found->controlRecord, found->dbsPassword, userId, found->dbUser),
                nullptr);
        return found;
    });
}

void awaitCompany()
{
    if (QThread *opening = std::exchange(companyOpening(), nullptr)) {
        opening->wait();
        delete opening;
        StartupTrace::mark("company connection opened beside the central one");
    }
}
} // namespace

void LoginSetup::installCredentialLogin()
{
    Connections &connections = Connections::instance();
    connections.setLoginHandler(
        Connections::DBSSWD, [](const QString &) -> std::optional<Connections::Login> {
            const QString user = LoginComposition::credentialUser();
            if (user.isEmpty())
                return std::nullopt;
            return Connections::Login{user, LoginComposition::credentialPassword(LoginComposition::keyString(
                                                SessionContext::current().net_selector))};
        });
    connections.setEmbeddedLoginCheck(
        [](const QString &, const DataSource &source, const Connections::Login &login, DbError *error) {
            return LoginAccounts::verifyEmbedded(source.database, login.user, login.password, error);
        });
}

void LoginSetup::installModuleLogins(const ModuleArguments &arguments, CompanyLogin company)
{
    Connections &connections = Connections::instance();
    connections.setAlias(Connections::DBS0, QStringLiteral("posdata"));
    const QString userId = arguments.userId;
    const QString password = arguments.password;
    connections.setLoginHandler(Connections::DBS0, [userId, password, company](const QString &) {
        std::optional<Connections::Login> login = centralLogin(userId, password);
        if (login && company == CompanyLogin::CapturedPassword)
            openCompanyBeside();
        return login;
    });
    lookUpAhead(userId, password);
    if (company == CompanyLogin::CapturedPassword) {
        connections.setLoginHandler(
            Connections::DBS, [userId](const QString &) -> std::optional<Connections::Login> {
                const SessionContext &ctx = SessionContext::current();
                if (userId.isEmpty() || capturedLoginName().isEmpty() || ctx.db_password.isEmpty())
                    return std::nullopt;
                return Connections::Login{capturedLoginName(), ctx.db_password};
            });
    } else {
        connections.setLoginHandler(
            Connections::DBS, [userId, password](const QString &) { return centralLogin(userId, password); });
    }
}

void LoginSetup::installPortalLogin(const QString &userId, const QString &password,
                                    const std::optional<Connections::Login> &operatorLogin)
{
    Connections &connections = Connections::instance();
    auto login = [userId, password, operatorLogin](const QString &) -> std::optional<Connections::Login> {
        if (!operatorLogin)
            return centralLogin(userId, password);
        if (userId.isEmpty())
            return std::nullopt;
        SessionContext &ctx = SessionContext::current();
        ctx.user_id = userId;
        ctx.db_password = operatorLogin->password;
        capturedLoginName() = operatorLogin->user;
        return operatorLogin;
    };
    connections.setLoginHandler(Connections::DBS0, login);
    connections.setLoginHandler(Connections::DBS, login);
}

bool LoginSetup::connectCentral(Prompter &prompter, const std::function<void(const QString &)> &status)
{
    if (status)
        status(QStringLiteral("使用者及密碼驗證中..."));
    DbError error;
    centralConnecting() = true;
    const bool connected = Connections::instance().open(Connections::DBS0, &error);
    centralConnecting() = false;
    awaitCompany();
    if (connected)
        return true;
    qCWarning(lcLogin).noquote() << "central database login failed:" << error.text().simplified();
    const QString message = QStringLiteral("連接資料庫(DBS0)失敗!");
    if (status)
        status(message);
    prompter.show(message, Prompter::Ok, Prompter::Error);
    return false;
}

QString LoginSetup::centralLoginName()
{
    return capturedLoginName();
}

} // namespace ravo
