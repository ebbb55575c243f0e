#include "lobby/LobbyMainWindow.h"

#include "foundation/Connections.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "platform/MachineInfo.h"

#include <QFormLayout>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace ravo {

LobbyMainWindow::LobbyMainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("lobbyMainWindow"));
    setWindowTitle(QStringLiteral("會員入口"));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("lobbyCentral"));
    auto *form = new QFormLayout(central);
    m_company = new QLabel(central);
    m_company->setObjectName(QStringLiteral("sessionCompanyLabel"));
    m_user = new QLabel(central);
    m_user->setObjectName(QStringLiteral("sessionUserLabel"));
    auto *companyCaption = new QLabel(QStringLiteral("公司"), central);
    companyCaption->setBuddy(m_company);
    auto *userCaption = new QLabel(QStringLiteral("使用者"), central);
    userCaption->setBuddy(m_user);
    m_company->setAccessibleName(companyCaption->text());
    m_user->setAccessibleName(userCaption->text());
    form->addRow(companyCaption, m_company);
    form->addRow(userCaption, m_user);
    setCentralWidget(central);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setAccessibleName(QStringLiteral("狀態"));
    statusBar()->addWidget(m_status, 1);
    resize(640, 360);
}

bool LobbyMainWindow::logIn(const QString &userId, const QString &password, QString *message)
{
    SessionContext &ctx = SessionContext::current();
    ctx.pc_name = pcName();
    if (ctx.net_selector.isEmpty())
        ctx.net_selector = QStringLiteral("2");
    Connections &connections = Connections::instance();
    LoginSetup::installCredentialLogin();
    LoginSetup::installPortalLogin(userId, password);
    m_status->setText(QStringLiteral("使用者及密碼驗證中..."));
    DbError error;
    if (!connections.open(Connections::DBS0, &error)) {
        *message = QStringLiteral("連接資料庫(DBS0)失敗!");
        m_status->setText(*message);
        return false;
    }
    const Db db = connections.db(Connections::DBS0);
    const auto users = db.records(QStringLiteral("select u.user_name, u.bran_comp, b.bran_name, b.store_type"
                                                 " from ssuser u left join imbran b on b.bran_comp = u.bran_comp"
                                                 " where u.user_id = :u"),
                                  {{QStringLiteral("u"), userId}}, &error);
    if (users.empty()) {
        *message = error ? error.text() : QStringLiteral("使用者代號錯誤!");
        m_status->setText(*message);
        return false;
    }
    ctx.user_id = userId;
    ctx.user_name = Db::text(users.front().value(0));
    ctx.bran_comp = Db::text(users.front().value(1));
    ctx.bran_name = Db::text(users.front().value(2));
    ctx.store_type = Db::text(users.front().value(3));
    showSession();
    return true;
}

void LobbyMainWindow::showSession()
{
    const SessionContext &ctx = SessionContext::current();
    m_company->setText(ctx.bran_comp + QStringLiteral("  ") + ctx.bran_name);
    m_user->setText(ctx.user_id + QStringLiteral("  ") + ctx.user_name);
    m_status->setText(QStringLiteral("連線成功  ") + ctx.pc_name);
}

} // namespace ravo
