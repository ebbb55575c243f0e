/*
 * Turns the static menu table into buttons and connects them to the work windows, while
 * BilldeskRules does the start-up, timer and check-out work. A click carries the panel's object
 * name to choosePanel, which looks up the panel's target and then the target's factory in a
 * registry shared by all instances. The result of startUp is kept in m_result, from which the
 * started and refused queries answer. The timer, the notice and the menu entries all report to the
 * same m_rules object.
 */
#include "billdesk/BilldeskMainWindow.h"

#include "claims/ClaimMailingWindow.h"
#include "claims/ClaimPasswordWindow.h"
#include "claims/ClaimSlipWindow.h"
#include "foundation/Connections.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/dialogs/HelpText.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/library/ImLib.h"
#include "invoices/UninvoicedWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <map>

namespace ravo::billdesk {

namespace {

using Target = BilldeskMenu::Target;

// The registry is a function-local static, so it is filled on first use and does not depend on the
// order in which static objects are initialised. Callers get a reference and may change it. Entry
// and progress query share one window class and differ only in the flag passed to it.
std::map<Target, BilldeskMainWindow::WindowFactory> &factories()
{
    static std::map<Target, BilldeskMainWindow::WindowFactory> registry{
        {Target::ClaimEntry,
         [](QWidget *parent) -> QDialog * { return new claims::ClaimSlipWindow(false, parent); }},
        {Target::ClaimProgress,
         [](QWidget *parent) -> QDialog * { return new claims::ClaimSlipWindow(true, parent); }},
        {Target::ClaimMailing,
         [](QWidget *parent) -> QDialog * { return new claims::ClaimMailingWindow(parent); }},
        {Target::ClaimPassword,
         [](QWidget *parent) -> QDialog * { return new claims::ClaimPasswordWindow(parent); }},
        {Target::Uninvoiced, [](QWidget *parent) -> QDialog * { return new invoices::UninvoicedWindow(parent); }},
    };
    return registry;
}

const QString kTitleStyle = QStringLiteral("QLabel { font-size: 22pt; font-weight: bold; }");

} // namespace

// An empty factory removes the entry. Buttons read the registry once, in the constructor, so a
// change made later does not alter the enabled state of an existing window's buttons, although
// choosePanel sees it at once.
void BilldeskMainWindow::setWindowFactory(BilldeskMenu::Target target, WindowFactory factory)
{
    if (factory)
        factories()[target] = std::move(factory);
    else
        factories().erase(target);
}

// None is rejected even if a factory was registered under it.
bool BilldeskMainWindow::hasWindow(BilldeskMenu::Target target)
{
    return target != Target::None && factories().count(target) > 0;
}

BilldeskMainWindow::BilldeskMainWindow(const ModuleArguments &arguments, QWidget *parent)
    : ModuleMainWindow(arguments, parent)
{
    setObjectName(QStringLiteral("billdeskMainWindow"));
    setWindowTitle(BilldeskRules::InitialCaption);
    setAccessibleName(windowTitle());

    BilldeskRules::disconnect();
    ImLib::instance().initialize();

    QVBoxLayout *layout = addMenuArea(BilldeskRules::ApplicationTitle, BilldeskRules::Version, kTitleStyle);
    QWidget *central = layout->parentWidget();

    auto *grid = new QGridLayout;
    for (const BilldeskMenu::Panel &panel : BilldeskMenu::panels()) {
        auto *b = new QPushButton(panel.caption, central);
        b->setObjectName(panel.objectName);
        // A panel without a caption still needs a name a screen reader can say.
        b->setAccessibleName(panel.caption.isEmpty() ? QStringLiteral("(空白)") : panel.caption.trimmed());
        b->setMinimumHeight(40);
        // Panels without a function stay enabled and choosePanel ignores their clicks; only a real
        // target lacking a factory is greyed out.
        b->setEnabled(panel.target == Target::None || hasWindow(panel.target));
        const QString name = panel.objectName;
        // The name is captured by value because the lambda outlives this loop pass.
        connect(b, &QPushButton::clicked, this, [this, name] { choosePanel(name); });
        grid->addWidget(b, panel.row, panel.column);
        m_panels.insert(name, b);
    }
    layout->addLayout(grid);

    auto *notice = new QPushButton(BilldeskMenu::NoticeCaption, central);
    notice->setAccessibleName(BilldeskMenu::NoticeCaption);
    connect(notice, &QPushButton::clicked, this, &BilldeskMainWindow::showNotice);
    auto *exit = new QPushButton(BilldeskMenu::ExitCaption, central);
    exit->setAccessibleName(BilldeskMenu::ExitCaption);
    addButtonRow(layout, notice, exit);

    auto *status = new QLabel(statusBar());
    status->setAccessibleName(QStringLiteral("狀態"));
    addStatusLabel(status);

    // Ticks may arrive before startUp has succeeded; the rules answer them with an empty result
    // until a run exists.
    startRunTimer();
}

BilldeskMainWindow::~BilldeskMainWindow()
{
    // This has to happen here: m_rules still exists, and once the base destructor runs the
    // override can no longer be reached. A check-out already done makes this call a no-op.
    checkOut();
}

std::unique_ptr<BilldeskMainWindow> BilldeskMainWindow::fromCommandLine(const QStringList &commandLine)
{
    return std::make_unique<BilldeskMainWindow>(
        takeCommandLine(commandLine, LoginSetup::CompanyLogin::ComposedAgain));
}

// On refusal the last status text and the initial caption stay as they are, and endRefused takes
// over. On success the progress text is cleared and the caption delivered by the start-up replaces
// the initial one.
void BilldeskMainWindow::startUp()
{
    m_rules.prepareShow();
    QLabel *status = statusLabel();
    m_result = m_rules.startUp(userId(), portalVersion(), [status](const QString &text) {
        status->setText(text);
        // The accessible name follows the text, so a screen reader announces the current step and
        // not just the label's role.
        status->setAccessibleName(QStringLiteral("狀態 ") + text);
    });
    if (!m_result.started) {
        endRefused();
        return;
    }
    status->clear();
    status->setAccessibleName(QStringLiteral("狀態"));
    setWindowTitle(m_result.caption);
    setAccessibleName(m_result.caption);
}

// An unknown name, a panel without a function and a target without a factory all return silently,
// and none of them counts as activity.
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
    execWindow(factory->second);
}

void BilldeskMainWindow::showNotice()
{
    m_rules.noteMenuChoice();
    HelpWindow::closeCurrent();
    // HelpWindow::open takes no family argument, so the family is set before the call.
    HelpText::setHelpFamily(BilldeskMenu::NoticeHelpFamily);
    HelpWindow::open(BilldeskMenu::NoticeProgramId, BilldeskMenu::NoticeTitle, false, this);
}

void BilldeskMainWindow::runTick()
{
    // The connection state is asked for on each tick, so the rules learn of a connection that has
    // closed since the last one.
    m_rules.tick(Connections::instance().isOpen(Connections::DBS0));
}

void BilldeskMainWindow::checkOut()
{
    m_rules.checkOut(Connections::instance().isOpen(Connections::DBS0));
}

} // namespace ravo::billdesk
