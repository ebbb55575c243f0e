/*
 * Runs the portal's main window from start-up to check-out. The constructor builds the widgets
 * with the launch panel disabled; startUp() then passes through network search, login and
 * post-login checks, and only an accepted run fills the session labels, enables the panel and
 * starts the timers. After that, signals from the panel, the notices and the timers drive slots
 * such as openMailbox() and runUpdate(). Closing and destroying the window both lead to
 * checkOut(), where m_checkedOut prevents a second check-out.
 */
#include "lobby/LobbyMainWindow.h"

#include "claims/AuthCodeDialog.h"
#include "company/RegistrationChangeWindow.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/DbLogin.h"
#include "foundation/library/ImLib.h"
#include "foundation/workwindow/ValueLabel.h"
#include "foundation/workwindow/WindowPlacement.h"
#include "lobby/LoginDialog.h"
#include "lobby/bootstrap/NetworkBootstrap.h"
#include "lobby/launch/LaunchPanel.h"
#include "lobby/notices/AnnouncementWindow.h"
#include "lobby/notices/NoticeBoard.h"
#include "lobby/notices/PortalTimers.h"
#include "lobby/notices/TextViewer.h"
#include "lobby/update/PortalUpdate.h"
#include "mailbox/MailboxWindow.h"
#include "platform/Settings.h"
#include "platform/WinPath.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

namespace ravo::lobby {

namespace {

// Keeps the opener in a function-local static, created on first use and shared by all windows.
// Returning a reference is what lets setUrlOpener() replace it.
LobbyMainWindow::UrlOpener &urlOpener()
{
    static LobbyMainWindow::UrlOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// Every label of the portal shows changing text: a screen reader hears its caption and the text.
QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new ValueLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

const QString kMailProgram = QStringLiteral("c:\\ravo\\pub\\proj\\postx.exe");

} // namespace

// An empty opener restores the desktop's own, so urlOpener() never hands out an empty function
// through this path.
void LobbyMainWindow::setUrlOpener(UrlOpener opener)
{
    urlOpener() = opener ? std::move(opener) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

// Reads the address from the settings on every call, and returns false without calling the opener
// when the address is not a web address.
bool LobbyMainWindow::openWebSite()
{
    const QUrl url(Settings::instance().value(QStringLiteral("network/web_address")));
    // Only a web page may be opened this way: the address comes from a file an administrator edits.
    if (!LaunchPanel::isWebAddress(url))
        return false;
    return urlOpener()(url);
}

// The widgets are built first and the notice board second; closeEvent() uses m_notices without a
// null check, so it must exist before the window can be closed.
LobbyMainWindow::LobbyMainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("lobbyMainWindow"));
    setWindowTitle(PortalLogin::Title);
    setAccessibleName(PortalLogin::Title);
    buildUi();
    m_notices = new NoticeBoard(this);
    // Queued: the clicked notice slides out while the mailbox is open.
    connect(m_notices, &NoticeBoard::mailboxRequested, this, &LobbyMainWindow::openMailbox,
            Qt::QueuedConnection);
    WindowPlacement::manage(this, QStringLiteral("lobby"));
}

// Covers a window destroyed without being closed. The child objects, m_timers among them, are
// still alive here because QObject deletes them only after this body has run.
LobbyMainWindow::~LobbyMainWindow()
{
    checkOut();
}

void LobbyMainWindow::buildUi()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("lobbyCentral"));
    auto *layout = new QVBoxLayout(central);

    auto *top = new QHBoxLayout;
    m_company = label(central, "sessionCompanyLabel", QStringLiteral("公司"));
    m_version = label(central, "versionLabel", QStringLiteral("版本"));
    m_version->setText(PortalLogin::Version);
    m_date = label(central, "dateLabel", QStringLiteral("日期"));
    m_clock = label(central, "clockLabel", QStringLiteral("時間"));
    top->addWidget(m_company, 1);
    top->addWidget(m_date);
    top->addWidget(m_clock);
    top->addWidget(m_version);
    layout->addLayout(top);

    m_panel = new LaunchPanel(central);
    m_panel->setObjectName(QStringLiteral("launchPanel"));
    m_panel->launcher().setPortalVersion(PortalLogin::Version);
    m_panel->launcher().setSessionCode(QStringLiteral("T"));
    // The address passed in by the panel is ignored: this opener leads only to the configured
    // site, with the check in openWebSite() applied.
    m_panel->setUrlOpener([](const QUrl &) { return openWebSite(); });
    // Stays disabled until startUp() has handed the launcher its user and password.
    m_panel->setEnabled(false);
    layout->addWidget(m_panel);
    layout->addStretch(1);

    m_footerNotice = label(central, "footerNoticeLabel", QStringLiteral("提示"));
    m_footerNotice->setText(PortalLogin::FooterNotice);
    m_footer = label(central, "footerLabel", QStringLiteral("跑馬燈"));
    // Without this the label would not paint the palette's Window colour that the footerChanged
    // handler sets.
    m_footer->setAutoFillBackground(true);
    layout->addWidget(m_footerNotice);
    layout->addWidget(m_footer);
    setCentralWidget(central);

    m_status = label(this, "statusLabel", QStringLiteral("狀態"));
    statusBar()->addWidget(m_status, 1);

    connect(m_panel, &LaunchPanel::statusTextChanged, this, &LobbyMainWindow::showStatus);
    connect(m_panel, &LaunchPanel::exitRequested, this, &QWidget::close);
    connect(m_panel, &LaunchPanel::textFileRequested, this,
            [this](const QString &path) { TextViewer::showFile(path, this); });
    connect(m_panel, &LaunchPanel::updateRequested, this, &LobbyMainWindow::runUpdate);
    connect(m_panel, &LaunchPanel::mailboxRequested, this, &LobbyMainWindow::openMailbox);
    auto *manualUpdate = new QAction(QStringLiteral("手動更新設定"), this);
    manualUpdate->setObjectName(QStringLiteral("manualUpdateAction"));
    // With Qt::ActionsContextMenu, the action appears in the context menu of the central widget,
    // which is why it is added there and not to the window.
    central->addAction(manualUpdate);
    central->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(manualUpdate, &QAction::triggered, this, [this] {
        PortalUpdate::manualReset();
        close();
    });
    connect(m_panel, &LaunchPanel::authCodeRegistrationRequested, this, [this] {
        claims::AuthCodeDialog dialog(this);
        dialog.exec();
    });
    connect(m_panel, &LaunchPanel::companyChangeRequestRequested, this, [this] {
        company::RegistrationChangeWindow window(this);
        window.exec();
    });
}

QString LobbyMainWindow::statusText() const
{
    return m_status->text();
}

void LobbyMainWindow::showStatus(const QString &text)
{
    m_status->setText(text);
}

// Serves as the login dialog's callback. The typed login must be installed before connect(), and
// the panel is marked logged in only when the connection succeeds.
bool LobbyMainWindow::attemptLogin(const TypedLogin &typed)
{
    m_login.installLogin(typed);
    if (!m_login.connect())
        return false;
    m_panel->setLoggedIn(true);
    return true;
}

// Works through the start stage by stage. Each early return gives Ended, some after opening the
// web site; Running is returned only once the session is shown and the timers have started.
LobbyMainWindow::StartOutcome LobbyMainWindow::startUp()
{
    PortalLogin::prepareSession();
    ImLib::instance().initialize();

    if (NetworkBootstrap::isFirstStart()) {
        Prompter::current().show(NetworkBootstrap::FirstStartHelp, Prompter::Ok, Prompter::Information);
        return StartOutcome::Ended;
    }
    NetworkBootstrap bootstrap(Prompter::current());
    QWidget *searching = nullptr;
    // Qt::Tool makes the label a window of its own although it has a parent. Without an animation
    // the pointer stays null, and the delete after the network run then does nothing.
    if (NetworkBootstrap::hasSearchAnimation()) {
        // The animation file was made for the old desktop's player; a plain searching note stands in.
        searching = new QLabel(QStringLiteral("網路搜尋中..."), this, Qt::Tool);
        searching->setObjectName(QStringLiteral("searchingWindow"));
        searching->setAccessibleName(QStringLiteral("網路搜尋中"));
        searching->show();
    }
    const NetworkBootstrap::Outcome network =
        bootstrap.run([this](const QString &text) { showStatus(text); });
    delete searching;
    if (network == NetworkBootstrap::Outcome::OpenWebAndEnd) {
        openWebSite();
        return StartOutcome::Ended;
    }
    if (network != NetworkBootstrap::Outcome::Ready)
        return StartOutcome::Ended;

    // Login attempts run inside the dialog through attemptLogin(). If the dialog is not accepted,
    // webSiteChosen() tells a request for the web site from a plain cancel.
    LoginDialog dialog([this](const TypedLogin &typed) { return attemptLogin(typed); }, this);
    if (dialog.exec() != QDialog::Accepted) {
        if (dialog.webSiteChosen())
            openWebSite();
        return StartOutcome::Ended;
    }

    // The lambda holds bootstrap by reference, which works because afterLogin() is called while
    // that local object is still in scope.
    const PortalLogin::Result result =
        m_login.afterLogin([&bootstrap] { return bootstrap.setOdbc(QStringLiteral("gxpodb")); });
    if (result.outcome == PortalLogin::Outcome::OpenWebAndEnd)
        openWebSite();
    if (result.outcome != PortalLogin::Outcome::Accepted)
        return StartOutcome::Ended;

    const SessionContext &ctx = SessionContext::current();
    m_specialPc = result.specialPc;
    setWindowTitle(result.caption);
    WindowPlacement::place(this, QStringLiteral("lobby"));
    // For example, company 01 named Main with user A1 named Lee gives "[01] Main   A1 Lee".
    m_company->setText(QLatin1Char('[') + ctx.bran_comp + QStringLiteral("] ") + ctx.bran_name +
                       QStringLiteral("   ") + ctx.user_id + QLatin1Char(' ') + ctx.user_name);
    m_date->setText(result.dateLabel);
    // The launcher receives the user, the password and the must-change flag before the panel is
    // enabled, so no launch can be clicked without them.
    ModuleLauncher &launcher = m_panel->launcher();
    launcher.setUserId(m_login.userId());
    launcher.setLoginPassword(m_login.loginPasswordText());
    launcher.setPasswordMustChange(DbLogin::instance().mustChangePassword(m_login.userId()));
    m_panel->setEnabled(true);
    m_panel->setLoggedIn(true);
    m_panel->setMailboxAvailable(true);
    showStatus(QString());
    startTimers();

    // The notice appears only when the mail program is not found at its mapped path.
    if (!QFileInfo::exists(WinPath::map(kMailProgram)))
        m_notices->showNotice(Notice{QStringLiteral("本系統個人專屬網路信箱免費開放下載,安裝"),
                                     Notice::Information, QString(), QString()});
    return StartOutcome::Running;
}

// Needs a completed login, since it uses the DBS0 connection and the session's start time. Until
// it runs m_timers is null, which runUpdate() and checkOut() both test for.
void LobbyMainWindow::startTimers()
{
    m_timers = new PortalTimers(Connections::instance().db(Connections::DBS0), this);
    m_timers->setLaunchExpiry([this] { return m_panel->expireLaunch(); });
    connect(m_timers, &PortalTimers::statusTextChanged, this, &LobbyMainWindow::showStatus);
    connect(m_timers, &PortalTimers::clockTextChanged, m_clock, &QLabel::setText);
    connect(m_timers, &PortalTimers::footerChanged, this, [this](const QString &text, const QColor &colour) {
        m_footer->setText(text);
        // palette() gives a copy to work on, so the new colours take effect only through
        // setPalette() below.
        QPalette palette = m_footer->palette();
        palette.setColor(QPalette::Window, colour);
        // Light text on the dark panel colours; dark text on light ones.
        palette.setColor(QPalette::WindowText, colour.lightness() < 128 ? Qt::white : Qt::black);
        m_footer->setPalette(palette);
    });
    connect(m_timers, &PortalTimers::noticeDue, m_notices, &NoticeBoard::showNotice);
    connect(m_timers, &PortalTimers::mailboxOpenDue, this, &LobbyMainWindow::openMailbox);
    // exec() runs its own event loop, so other timer signals can still be handled while the
    // announcement is open.
    connect(m_timers, &PortalTimers::announcementDue, this, [this](const Announcement &announcement) {
        AnnouncementWindow window(PortalLogin::Title, announcement,
                                  Connections::instance().db(Connections::DBS0), this);
        window.exec();
    });
    // If checkedOut() is true, the checkOut() reached through close() returns at once; if it is
    // false, that call still stops the timers and tries to close the session log.
    connect(m_timers, &PortalTimers::closeRequested, this, [this] {
        // The hour is over: the timers have checked the run out, unless the server was away then.
        m_checkedOut = m_timers->checkedOut();
        close();
    });
    // Started last, so that a signal emitted during start() already finds its handler connected.
    m_timers->start(SessionContext::current().start_time_local);
}

// Reached from a clicked notice, the launch panel and the timers alike. The window is shown only
// if start() succeeds, and the call then blocks until it is closed.
void LobbyMainWindow::openMailbox()
{
    const SessionContext &ctx = SessionContext::current();
    Connections &c = Connections::instance();
    mailbox::MailboxWindow window(c.db(Connections::DBS0), c.db(Connections::DBS2), ctx.user_id,
                                  ctx.bran_comp, this);
    if (window.start())
        window.exec();
}

void LobbyMainWindow::runUpdate()
{
    PortalUpdate::Hooks hooks;
    hooks.openWebSite = [] { return openWebSite(); };
    // With timers running, the closing is left to them; before login there are none, so the window
    // closes at once.
    hooks.closeSoon = [this] {
        if (m_timers)
            m_timers->setClosingAfterUpdate();
        else
            close();
    };
    hooks.checkOutAndEnd = [this] { close(); };
    PortalUpdate::run(this, m_specialPc, hooks);
}

void LobbyMainWindow::checkOut()
{
    if (m_checkedOut)
        return;
    // Set before the work below, so a repeated call, such as the destructor's after closeEvent(),
    // does nothing.
    m_checkedOut = true;
    if (m_timers)
        m_timers->stop();
    SessionContext &ctx = SessionContext::current();
    // The log is closed only if a session log was opened, that is, its id is above zero, and DBS0
    // is still open; otherwise this step is skipped.
    if (ctx.log_id > 0 && Connections::instance().isOpenAtExit(Connections::DBS0))
        ImLib::instance().closeSessionLog(ctx.log_id);
}

// Accepts the event unconditionally, so a close cannot be refused here; check-out comes first,
// then the open notices are closed.
void LobbyMainWindow::closeEvent(QCloseEvent *event)
{
    checkOut();
    m_notices->closeAll();
    event->accept();
}

} // namespace ravo::lobby
