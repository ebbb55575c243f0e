#include "billdesk/BilldeskMainWindow.h"

#include "claims/ClaimPasswordWindow.h"
#include "claims/ClaimSlipWindow.h"
#include "foundation/Connections.h"
#include "foundation/SessionContext.h"
#include "foundation/credentials/LoginSetup.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/dialogs/HelpText.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/library/ImLib.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <vector>

namespace ravo::billdesk {

namespace {

using Target = BilldeskMenu::Target;

std::map<Target, BilldeskMainWindow::WindowFactory> &factories()
{
    static std::map<Target, BilldeskMainWindow::WindowFactory> registry{
        {Target::ClaimEntry,
         [](QWidget *parent) -> QDialog * { return new claims::ClaimSlipWindow(false, parent); }},
        {Target::ClaimProgress,
         [](QWidget *parent) -> QDialog * { return new claims::ClaimSlipWindow(true, parent); }},
        {Target::ClaimPassword,
         [](QWidget *parent) -> QDialog * { return new claims::ClaimPasswordWindow(parent); }},
    };
    return registry;
}

const QString kTitleStyle = QStringLiteral("QLabel { font-size: 22pt; font-weight: bold; }");

} // namespace

void BilldeskMainWindow::setWindowFactory(BilldeskMenu::Target target, WindowFactory factory)
{
    if (factory)
        factories()[target] = std::move(factory);
    else
        factories().erase(target);
}

bool BilldeskMainWindow::hasWindow(BilldeskMenu::Target target)
{
    return target != Target::None && factories().count(target) > 0;
}

BilldeskMainWindow::BilldeskMainWindow(const ModuleArguments &arguments, QWidget *parent)
    : QMainWindow(parent), m_userId(arguments.userId), m_portalVersion(arguments.portalVersion)
{
    setObjectName(QStringLiteral("billdeskMainWindow"));
    setWindowTitle(BilldeskRules::InitialCaption);
    setAccessibleName(windowTitle());

    BilldeskRules::disconnect();
    ImLib::instance().initialize();

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("menuArea"));
    auto *layout = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    m_title = new QLabel(BilldeskRules::ApplicationTitle, central);
    m_title->setObjectName(QStringLiteral("systemTitle"));
    m_title->setAccessibleName(m_title->text());
    m_title->setStyleSheet(kTitleStyle);
    m_version = new QLabel(BilldeskRules::Version, central);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_version->setAccessibleName(m_version->text());
    m_version->setAlignment(Qt::AlignRight | Qt::AlignTop);
    top->addWidget(m_title, 1);
    top->addWidget(m_version);
    layout->addLayout(top);

    auto *grid = new QGridLayout;
    for (const BilldeskMenu::Panel &panel : BilldeskMenu::panels()) {
        auto *b = new QPushButton(panel.caption, central);
        b->setObjectName(panel.objectName);
        // A panel without a caption still needs a name a screen reader can say.
        b->setAccessibleName(panel.caption.isEmpty() ? QStringLiteral("(空白)") : panel.caption.trimmed());
        b->setMinimumHeight(40);
        b->setEnabled(panel.target == Target::None || hasWindow(panel.target));
        const QString name = panel.objectName;
        connect(b, &QPushButton::clicked, this, [this, name] { choosePanel(name); });
        grid->addWidget(b, panel.row, panel.column);
        m_panels.insert(name, b);
    }
    layout->addLayout(grid);

    auto *bottom = new QHBoxLayout;
    m_notice = new QPushButton(BilldeskMenu::NoticeCaption, central);
    m_notice->setObjectName(QStringLiteral("noticeButton"));
    m_notice->setAccessibleName(BilldeskMenu::NoticeCaption);
    connect(m_notice, &QPushButton::clicked, this, &BilldeskMainWindow::showNotice);
    m_exit = new QPushButton(BilldeskMenu::ExitCaption, central);
    m_exit->setObjectName(QStringLiteral("exitButton"));
    m_exit->setAccessibleName(BilldeskMenu::ExitCaption);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(m_notice);
    bottom->addStretch(1);
    bottom->addWidget(m_exit);
    layout->addLayout(bottom);
    setCentralWidget(central);

    m_status = new QLabel(statusBar());
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setAccessibleName(QStringLiteral("狀態"));
    statusBar()->addWidget(m_status, 1);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("runTimer"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &BilldeskMainWindow::onTimer);
    m_timer->start();
}

BilldeskMainWindow::~BilldeskMainWindow()
{
    checkOut();
}

std::unique_ptr<BilldeskMainWindow> BilldeskMainWindow::fromCommandLine(const QStringList &commandLine)
{
    // Writable copies laid out like a process's own arguments, since take() blanks a clear password.
    std::vector<QByteArray> storage;
    for (const QString &a : commandLine)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const ModuleArguments arguments = ModuleArguments::take(int(storage.size()), argv.data());
    for (QByteArray &a : storage)
        a.fill('\0');
    SessionContext::current().net_selector = QStringLiteral("2");
    LoginSetup::installCredentialLogin();
    LoginSetup::installModuleLogins(arguments, LoginSetup::CompanyLogin::ComposedAgain);
    return std::make_unique<BilldeskMainWindow>(arguments);
}

void BilldeskMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_startAttempted)
        startUp();
}

void BilldeskMainWindow::startUp()
{
    m_startAttempted = true;
    m_rules.prepareShow();
    m_result = m_rules.startUp(m_userId, m_portalVersion, [this](const QString &text) {
        m_status->setText(text);
        m_status->setAccessibleName(QStringLiteral("狀態 ") + text);
    });
    if (!m_result.started) {
        m_timer->stop();
        Q_EMIT programEnded(1);
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    m_status->clear();
    m_status->setAccessibleName(QStringLiteral("狀態"));
    setWindowTitle(m_result.caption);
    setAccessibleName(m_result.caption);
}

void BilldeskMainWindow::choosePanel(const QString &objectName)
{
    const auto &panels = BilldeskMenu::panels();
    const auto it = std::find_if(panels.cbegin(), panels.cend(),
                                 [&](const BilldeskMenu::Panel &p) { return p.objectName == objectName; });
    if (it == panels.cend() || it->target == Target::None)
        return;
    const auto factory = factories().find(it->target);
    if (factory == factories().end())
        return;
    m_rules.noteMenuChoice();
    std::unique_ptr<QDialog> window(factory->second(this));
    if (!window)
        return;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(windowTitle());
    window->exec();
}

void BilldeskMainWindow::showNotice()
{
    m_rules.noteMenuChoice();
    HelpWindow::closeCurrent();
    HelpText::setHelpFamily(BilldeskMenu::NoticeHelpFamily);
    HelpWindow::open(BilldeskMenu::NoticeProgramId, BilldeskMenu::NoticeTitle, false, this);
}

void BilldeskMainWindow::onTimer()
{
    // Off while it works: its messages are modal and must not stack up behind each other.
    m_timer->stop();
    m_rules.tick(Connections::instance().isOpen(Connections::DBS0));
    m_timer->start();
}

void BilldeskMainWindow::closeEvent(QCloseEvent *event)
{
    m_timer->stop();
    if (HelpWindow *help = HelpWindow::current(); help && help->parent() == this)
        HelpWindow::closeCurrent();
    checkOut();
    QMainWindow::closeEvent(event);
}

void BilldeskMainWindow::checkOut()
{
    m_rules.checkOut(Connections::instance().isOpen(Connections::DBS0));
}

} // namespace ravo::billdesk
