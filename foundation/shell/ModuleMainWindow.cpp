#include "foundation/shell/ModuleMainWindow.h"

#include "foundation/SessionContext.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/dialogs/HelpWindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace ravo {

ModuleMainWindow::ModuleMainWindow(const ModuleArguments &arguments, QWidget *parent)
    : QMainWindow(parent), m_userId(arguments.userId), m_portalVersion(arguments.portalVersion)
{
}

ModuleArguments ModuleMainWindow::takeCommandLine(const QStringList &commandLine,
                                                  LoginSetup::CompanyLogin companyLogin)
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
    LoginSetup::installModuleLogins(arguments, companyLogin);
    return arguments;
}

QVBoxLayout *ModuleMainWindow::addMenuArea(const QString &title, const QString &version,
                                           const QString &titleStyle)
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("menuArea"));
    auto *layout = new QVBoxLayout(central);

    auto *top = new QHBoxLayout;
    m_title = new QLabel(title, central);
    m_title->setObjectName(QStringLiteral("systemTitle"));
    m_title->setAccessibleName(m_title->text());
    m_title->setStyleSheet(titleStyle);
    m_version = new QLabel(version, central);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_version->setAccessibleName(m_version->text());
    m_version->setAlignment(Qt::AlignRight | Qt::AlignTop);
    top->addWidget(m_title, 1);
    top->addWidget(m_version);
    layout->addLayout(top);
    return layout;
}

void ModuleMainWindow::addButtonRow(QVBoxLayout *layout, QPushButton *notice, QPushButton *exit)
{
    m_notice = notice;
    m_notice->setObjectName(QStringLiteral("noticeButton"));
    m_exit = exit;
    m_exit->setObjectName(QStringLiteral("exitButton"));
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_notice);
    bottom->addStretch(1);
    bottom->addWidget(m_exit);
    layout->addLayout(bottom);
    setCentralWidget(layout->parentWidget());
}

void ModuleMainWindow::addStatusLabel(QLabel *status)
{
    m_status = status;
    m_status->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(m_status, 1);
}

void ModuleMainWindow::startRunTimer()
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("runTimer"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ModuleMainWindow::onTimer);
    m_timer->start();
}

void ModuleMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_startAttempted) {
        m_startAttempted = true;
        startUp();
    }
}

void ModuleMainWindow::endRefused()
{
    m_timer->stop();
    Q_EMIT programEnded(1);
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void ModuleMainWindow::execWindow(const WindowFactory &factory)
{
    std::unique_ptr<QDialog> window(factory(this));
    if (!window)
        return;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(windowTitle());
    window->exec();
}

void ModuleMainWindow::onTimer()
{
    // Off while it works: its messages are modal and must not stack up behind each other. Also back
    // on after a failed stamp (its message has been shown): a timer left off would end the liveness
    // stamps for good, and ten minutes later the same user could start a second copy.
    m_timer->stop();
    runTick();
    m_timer->start();
}

void ModuleMainWindow::closeEvent(QCloseEvent *event)
{
    m_timer->stop();
    // The notice window belongs to this run; it must not keep the program alive after the menu.
    if (HelpWindow *help = HelpWindow::current(); help && help->parent() == this)
        HelpWindow::closeCurrent();
    checkOut();
    QMainWindow::closeEvent(event);
}

} // namespace ravo
