/*
 * Builds the portal's grid of buttons and turns each click into a module start through the
 * launcher it owns, a dialog opened here, or a signal for the owning window. The login flag, the
 * user and the password are kept in the launcher, so the toggle's caption, the password checks and
 * the module starts work from the same values. Status texts travel the other way, from the
 * launcher's handler out through statusTextChanged. The constructor must create and register the
 * buttons first, because later calls find them by caption or through m_loginToggle.
 */
#include "lobby/launch/LaunchPanel.h"

#include "foundation/Prompter.h"
#include "foundation/credentials/PasswordDialog.h"
#include "foundation/dialogs/HelpText.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/dialogs/OptionChooser.h"
#include "lobby/launch/PasswordConfirmDialog.h"
#include "platform/Settings.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ravo::lobby {

namespace {
// Also the key under which the toggle button is registered. updateLoginCaption() changes only the
// text on the button, so button() still finds it under this caption while it reads "登入←".
const QString kLogOut = QStringLiteral("暫時登出");
const QString kLogIn = QStringLiteral("登入←");
const QString kPleaseLogIn = QStringLiteral("請先登入!");
const QString kWrongPassword = QStringLiteral("登入密碼錯誤!");
constexpr int kColumns = 3;
} // namespace

LaunchPanel::LaunchPanel(QWidget *parent)
    : QWidget(parent), m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); }),
      m_passwordEntry([](QWidget *p) { return PasswordConfirmDialog::ask(p); })
{
    setObjectName(QStringLiteral("launchPanel"));
    // Connected before any button exists, so no launch can run without its texts reaching the
    // window.
    m_launcher.setStatusHandler([this](const QString &text) { Q_EMIT statusTextChanged(text); });

    auto *modules = new QGroupBox(this);
    modules->setObjectName(QStringLiteral("moduleButtons"));
    modules->setAccessibleName(QStringLiteral("系統模組"));
    auto *moduleGrid = new QGridLayout(modules);
    int i = 0;
    for (const ModuleLauncher::Button &b : ModuleLauncher::buttons()) {
        QPushButton *button = addButton(b.caption, b.id + QStringLiteral("Button"), modules);
        // Fills the grid row by row: with three columns, button 4 (counted from 0) lands in row 1,
        // column 1.
        moduleGrid->addWidget(button, i / kColumns, i % kColumns);
        const QString caption = b.caption;
        connect(button, &QPushButton::clicked, this, [this, caption] { launch(caption); });
        ++i;
    }

    auto *others = new QWidget(this);
    others->setObjectName(QStringLiteral("portalButtons"));
    auto *otherGrid = new QGridLayout(others);
    otherGrid->setContentsMargins(0, 0, 0, 0);
    // The second grid counts its own cells from 0 again; the lambda below captures i by reference
    // and advances it.
    i = 0;
    auto place = [&](const QString &caption, const char *name) {
        QPushButton *b = addButton(caption, QLatin1String(name), others);
        otherGrid->addWidget(b, i / kColumns, i % kColumns);
        ++i;
        return b;
    };
    QPushButton *mailbox = place(QStringLiteral("E-mail信箱"), "mailboxButton");
    QPushButton *account = place(QStringLiteral("變更密碼/我的帳號"), "accountButton");
    QPushButton *notices = place(QStringLiteral("系統異動通告"), "systemNoticesButton");
    QPushButton *vision = place(QStringLiteral("企業e化遠景"), "visionButton");
    QPushButton *profile = place(QStringLiteral("公司簡介"), "companyProfileButton");
    QPushButton *authCode = place(QStringLiteral("認證碼註冊"), "authCodeButton");
    QPushButton *mailing = place(QStringLiteral("網路寄單之"), "networkMailingButton");
    QPushButton *update = place(QStringLiteral("版本更新"), "updateButton");
    QPushButton *exit = place(QStringLiteral("&0離開"), "exitButton");
    m_loginToggle = place(kLogOut, "loginToggleButton");

    // The click is connected all the same, so setMailboxAvailable(true) is enough to bring the
    // button to life.
    mailbox->setEnabled(false);
    connect(mailbox, &QPushButton::clicked, this, &LaunchPanel::mailboxRequested);
    connect(account, &QPushButton::clicked, this, &LaunchPanel::openAccount);
    connect(notices, &QPushButton::clicked, this, &LaunchPanel::openSystemNotices);
    connect(vision, &QPushButton::clicked, this,
            [this] { Q_EMIT textFileRequested(QStringLiteral("c:\\ravo\\pub\\proj\\企業e化遠景.txt")); });
    connect(profile, &QPushButton::clicked, this, &LaunchPanel::openCompanyProfile);
    // Both buttons lead to the same signal, so the receiver cannot tell which one was pressed. A
    // cancelled or wrong password emits nothing.
    for (QPushButton *b : {authCode, mailing}) {
        connect(b, &QPushButton::clicked, this, [this] {
            if (confirmLoginPassword())
                Q_EMIT authCodeRegistrationRequested();
        });
    }
    connect(update, &QPushButton::clicked, this, &LaunchPanel::updateRequested);
    connect(exit, &QPushButton::clicked, this, &LaunchPanel::exitRequested);
    connect(m_loginToggle, &QPushButton::clicked, this, &LaunchPanel::toggleLogin);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(modules);
    layout->addWidget(others);
    layout->addStretch();
    // Needs m_loginToggle, so it comes after the buttons; it replaces the provisional caption with
    // the one that fits the launcher's flag.
    updateLoginCaption();
}

QPushButton *LaunchPanel::addButton(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    // The "&" only marks the shortcut key, so it is dropped here: "&0離開" becomes "0離開" for screen
    // readers. The hash below keeps the caption with its "&", and look-ups must include it.
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    m_buttons.insert(caption, b);
    return b;
}

QPushButton *LaunchPanel::button(const QString &caption) const
{
    return m_buttons.value(caption);
}

void LaunchPanel::setLoggedIn(bool loggedIn)
{
    // Compared before the launcher is changed, since the launcher holds the only copy of the flag.
    // Setting the same state twice refreshes the caption but emits no second signal.
    const bool changed = loggedIn != m_launcher.isLoggedIn();
    m_launcher.setLoggedIn(loggedIn);
    updateLoginCaption();
    if (changed)
        Q_EMIT loggedInChanged(loggedIn);
}

void LaunchPanel::updateLoginCaption()
{
    const QString caption = m_launcher.isLoggedIn() ? kLogOut : kLogIn;
    m_loginToggle->setText(caption);
    m_loginToggle->setAccessibleName(caption);
}

void LaunchPanel::setMailboxAvailable(bool available)
{
    // The result is used unchecked, so this caption must stay identical to the one registered in
    // the constructor.
    m_buttons.value(QStringLiteral("E-mail信箱"))->setEnabled(available);
}

bool LaunchPanel::expireLaunch()
{
    if (!m_launcher.expire())
        return false;
    // The launcher's expire() only changes its state and does not call the status handler, so the
    // text is cleared from here.
    Q_EMIT statusTextChanged(QString());
    return true;
}

void LaunchPanel::launch(const QString &caption)
{
    // An unknown caption does nothing. The outcome is dropped because the launcher has already
    // shown its own messages.
    if (const ModuleLauncher::Button *b = ModuleLauncher::buttonByCaption(caption))
        m_launcher.launch(*b);
}

bool LaunchPanel::confirmLoginPassword()
{
    // No value means the user cancelled, which ends quietly. An empty text is still an entry: it
    // is compared, and gets the warning when it does not match.
    const std::optional<QString> entry = m_passwordEntry(this);
    if (!entry)
        return false;
    if (PasswordConfirmDialog::matches(*entry, m_launcher.loginPassword()))
        return true;
    Prompter::current().warn(kWrongPassword);
    return false;
}

void LaunchPanel::openAccount()
{
    if (!m_launcher.isLoggedIn()) {
        Prompter::current().inform(kPleaseLogIn);
        return;
    }
    // The values are positions in the option list below, so both must keep the same order.
    // Leaving, or any other result, falls to the default branch and does nothing.
    enum { ChangePassword, CompanyChangeRequest, Leave };
    const int chosen = OptionChooser::choose(
        {QStringLiteral("變更密碼"), QStringLiteral("公司註冊資料異動申請"), QStringLiteral("離開")}, this);
    switch (chosen) {
    case ChangePassword: {
        QString newPassword;
        if (PasswordDialog::changePassword(m_launcher.userId(), this, &newPassword)) {
            // The modules started from now on must log in with the new password.
            m_launcher.setLoginPassword(newPassword);
            // Without this the launcher would go on refusing every start, even with the new
            // password. A new password that is itself on the default list is still refused,
            // because start() checks that list separately.
            m_launcher.setPasswordMustChange(false);
            Prompter::current().inform(QStringLiteral("密碼修改成功."));
        }
        break;
    }
    case CompanyChangeRequest:
        if (confirmLoginPassword())
            Q_EMIT companyChangeRequestRequested();
        break;
    default:
        break;
    }
}

void LaunchPanel::openSystemNotices()
{
    HelpText::setHelpFamily(QStringLiteral("vman"));
    HelpWindow::open(QStringLiteral("msg_vman"), QStringLiteral("(msg_vman) 系統異動通告 "), false, this);
}

void LaunchPanel::openCompanyProfile()
{
    // A missing or blank setting becomes an empty URL, which isWebAddress() turns down; that
    // leaves a log line and no message to the user.
    const QUrl url(Settings::instance().value(QStringLiteral("network/web_address")).trimmed());
    if (isWebAddress(url))
        m_openUrl(url);
    else
        qWarning("setting network/web_address is not an http or https address; nothing opened");
}

// The address comes from a settings file: handed to the desktop's opener, a file: or other scheme
// would run or open whatever it names.
bool LaunchPanel::isWebAddress(const QUrl &url)
{
    // A bare host name without a scheme is refused as well, because QUrl reads it as a path and
    // its host stays empty. QUrl stores schemes in lower case, so "HTTP" passes the comparison.
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

void LaunchPanel::toggleLogin()
{
    // Logging out asks nothing; coming back needs the password the launcher holds. Both ways go
    // through setLoggedIn(), which keeps flag, caption and signal in step.
    if (m_launcher.isLoggedIn()) {
        setLoggedIn(false);
        return;
    }
    if (confirmLoginPassword())
        setLoggedIn(true);
}

} // namespace ravo::lobby
