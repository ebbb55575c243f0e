#include "lobby/LoginDialog.h"

#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/download/PdUpdate.h"
#include "foundation/workwindow/ValueLabel.h"
#include "foundation/workwindow/WindowPlacement.h"
#include "platform/Settings.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ravo::lobby {

const QString LoginDialog::Caption = QStringLiteral("登入系統 :  使用者代號、帳號、密碼確認");

namespace {
QLineEdit *field(QWidget *parent, const char *name, const QString &caption, QFormLayout *form,
                 QLineEdit::EchoMode echo = QLineEdit::Normal)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(8);
    edit->setEchoMode(echo);
    auto *label = new QLabel(caption, parent);
    label->setBuddy(edit);
    edit->setAccessibleName(caption.simplified());
    form->addRow(label, edit);
    return edit;
}
} // namespace

LoginDialog::LoginDialog(Attempt attempt, QWidget *parent) : QDialog(parent), m_attempt(std::move(attempt))
{
    setObjectName(QStringLiteral("loginDialog"));
    setWindowTitle(Caption);
    setAccessibleName(Caption);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_user = field(this, "userIdEdit", QStringLiteral("使用者代號"), form);
    m_password = field(this, "passwordEdit", QStringLiteral("密     碼"), form, QLineEdit::Password);
    m_account = field(this, "accountEdit", QStringLiteral("帳     號 "), form);
    layout->addLayout(form);

    m_status = new ValueLabel(QStringLiteral("狀態"), this);
    m_status->setObjectName(QStringLiteral("loginStatusLabel"));
    layout->addWidget(m_status);

    auto *web = new QLabel(this);
    web->setObjectName(QStringLiteral("webSiteLink"));
    const QString address = Settings::instance().value(QStringLiteral("network/web_address"));
    web->setText(QStringLiteral("<a href=\"web\">%1</a>").arg(address.toHtmlEscaped()));
    web->setAccessibleName(address);
    web->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(web, &QLabel::linkActivated, this, [this] {
        m_webSiteChosen = true;
        reject();
    });
    layout->addWidget(web);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("確認"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("confirmButton"));
    m_ok->setAccessibleName(m_ok->text());
    m_ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleName(cancel->text());
    connect(m_ok, &QPushButton::clicked, this, &LoginDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    auto *refresh = new QAction(QStringLiteral("重新整理"), this);
    refresh->setObjectName(QStringLiteral("refreshKeyFileAction"));
    connect(refresh, &QAction::triggered, this, &LoginDialog::refreshKeyFile);
    addAction(refresh);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    m_user->setFocus();
    WindowPlacement::manage(this, objectName());
}

TypedLogin LoginDialog::typed() const
{
    return TypedLogin{m_user->text().trimmed(), m_password->text(), m_account->text().trimmed()};
}

void LoginDialog::refreshKeyFile()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PdUpdate::instance().downloadKeyFile(SessionContext::current().net_selector);
    QApplication::restoreOverrideCursor();
}

void LoginDialog::confirm()
{
    m_status->setText(PortalLogin::CheckingText);
    m_ok->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool accepted = m_attempt && m_attempt(typed());
    QApplication::restoreOverrideCursor();
    m_ok->setEnabled(true);
    if (accepted) {
        accept();
        return;
    }
    m_status->clear();
    Prompter::current().show(PortalLogin::WrongLoginMessage, Prompter::Ok, Prompter::Warning);
    m_password->clear();
    m_user->setFocus();
    m_user->selectAll();
}

} // namespace ravo::lobby
