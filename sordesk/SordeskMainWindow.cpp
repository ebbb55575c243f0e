/*
 * Runs the main menu window: it lays out panel buttons, decides which of them can be used, and
 * opens the work window behind a choice. A click goes from choosePanel(), through a chooser dialog
 * if the panel has several entries, to openWindow(), which looks the target up in a process-wide
 * table of factories. The same table decides which buttons and options are enabled. The
 * constructor shows a default layout, and startUp() later runs the start-up checks and applies the
 * layout and caption they return. Timer ticks and the final check-out are passed on to the rules
 * object with the state of the central connection.
 */
#include "sordesk/SordeskMainWindow.h"

#include "foundation/Connections.h"
#include "foundation/credentials/ModuleArguments.h"
#include "foundation/dialogs/HelpText.h"
#include "foundation/dialogs/HelpWindow.h"
#include "foundation/dialogs/OptionChooser.h"
#include "foundation/library/ImLib.h"
#include "foundation/shell/StartupTrace.h"
#include "foundation/workwindow/ValueLabel.h"
#include "foundation/workwindow/WindowPlacement.h"
#include "company/CompanyDataWindow.h"
#include "company/PickupPasswordWindow.h"
#include "company/RegistrationChangeWindow.h"
#include "invoices/UninvoicedWindow.h"
#include "jointpurchase/JointPurchaseWindow.h"
#include "inquiries/InquiryPickupWindow.h"
#include "inquiries/InquiryReplyWindow.h"
#include "orders/OrderWindow.h"
#include "quotations/QuotationWindow.h"
#include "replenishment/SuggestionSlipWindow.h"
#include "replenishment/SuggestionTableWindow.h"
#include "salesinfo/ItemRankingWindow.h"
#include "salesinfo/ItemStockWindow.h"
#include "salesinfo/MonthlySalesWindow.h"
#include "salesinfo/RealTimeSalesWindow.h"
#include "salesinfo/Sales28Window.h"
#include "salesinfo/VendorItemsWindow.h"
#include "summaries/SlipSummaryWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <map>

namespace ravo::sordesk {

namespace {

using Target = SordeskMenu::Target;

// A static inside the function is built on first use, so factories can be replaced before any main
// window exists. It is returned by reference, and changes hold for the whole process.
std::map<Target, SordeskMainWindow::WindowFactory> &factories()
{
    static std::map<Target, SordeskMainWindow::WindowFactory> registry{
        {Target::OrderQuery, [](QWidget *parent) -> QDialog * { return new orders::OrderWindow(parent); }},
        {Target::InquiryPickup,
         [](QWidget *parent) -> QDialog * { return new inquiries::InquiryPickupWindow(parent); }},
        {Target::InquiryReply,
         [](QWidget *parent) -> QDialog * { return new inquiries::InquiryReplyWindow(parent); }},
        {Target::OrderReports,
         [](QWidget *parent) -> QDialog * { return new summaries::OrderSummaryWindow(parent); }},
        {Target::InquirySummary,
         [](QWidget *parent) -> QDialog * { return new summaries::InquirySummaryWindow(parent); }},
        {Target::Uninvoiced, [](QWidget *parent) -> QDialog * { return new invoices::UninvoicedWindow(parent); }},
        {Target::ReplenishmentTable,
         [](QWidget *parent) -> QDialog * { return new replenishment::SuggestionTableWindow(parent); }},
        {Target::SuggestionSlips,
         [](QWidget *parent) -> QDialog * { return new replenishment::SuggestionSlipWindow(parent); }},
        {Target::CompanyData, [](QWidget *parent) -> QDialog * { return new company::CompanyDataWindow(parent); }},
        {Target::PickupPassword,
         [](QWidget *parent) -> QDialog * { return new company::PickupPasswordWindow(parent); }},
        {Target::RegistrationChange,
         [](QWidget *parent) -> QDialog * { return new company::RegistrationChangeWindow(parent); }},
        {Target::JointPurchase,
         [](QWidget *parent) -> QDialog * { return new jointpurchase::JointPurchaseWindow(parent); }},
        {Target::Quotation, [](QWidget *parent) -> QDialog * { return new quotations::QuotationWindow(parent); }},
        {Target::VendorItems, [](QWidget *parent) -> QDialog * { return new salesinfo::VendorItemsWindow(parent); }},
        {Target::Sales28Days, [](QWidget *parent) -> QDialog * { return new salesinfo::Sales28Window(parent); }},
        {Target::MonthlySales, [](QWidget *parent) -> QDialog * { return new salesinfo::MonthlySalesWindow(parent); }},
        {Target::ItemSalesStock, [](QWidget *parent) -> QDialog * { return new salesinfo::ItemStockWindow(parent); }},
        {Target::ItemRanking, [](QWidget *parent) -> QDialog * { return new salesinfo::ItemRankingWindow(parent); }},
        {Target::RealTimeSales, [](QWidget *parent) -> QDialog * { return new salesinfo::RealTimeSalesWindow(parent); }},
    };
    return registry;
}

const QString kTitleStyle = QStringLiteral("QLabel { font-size: 22pt; font-weight: bold; }");
const QString kRealTimeTitleStyle =
    QStringLiteral("QLabel { font-size: 22pt; font-weight: bold; color: yellow; background-color: blue; }");

QPushButton *menuButton(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAccessibleName(caption.trimmed());
    b->setMinimumHeight(40);
    return b;
}

// A chooser panel is worth enabling once one of its entries leads to a window. Entries without a
// target do not count, though chooseEntry() leaves them selectable.
bool anyEntryBuilt(const SordeskMenu::Panel &panel)
{
    for (const SordeskMenu::Entry &e : panel.entries) {
        if (e.target != Target::None && SordeskMainWindow::hasWindow(e.target))
            return true;
    }
    return false;
}

} // namespace

// An empty factory removes the target. openWindow() sees a change at once, but buttons take their
// state from refreshPanels() and show it after the next refresh.
void SordeskMainWindow::setWindowFactory(SordeskMenu::Target target, WindowFactory factory)
{
    if (factory)
        factories()[target] = std::move(factory);
    else
        factories().erase(target);
}

// None is refused before the lookup, so it has no window even if a factory was registered under
// it.
bool SordeskMainWindow::hasWindow(SordeskMenu::Target target)
{
    return target != Target::None && factories().count(target) > 0;
}

SordeskMainWindow::SordeskMainWindow(const ModuleArguments &arguments, QWidget *parent)
    : ModuleMainWindow(arguments, parent)
{
    setObjectName(QStringLiteral("sordeskMainWindow"));
    setWindowTitle(SordeskRules::DefaultTitle.trimmed());
    setAccessibleName(windowTitle());

    // A run starts from closed connections; the library object comes after the window, as it always
    // did, and makes the local session-log copy.
    SordeskRules::disconnect();
    ImLib::instance().initialize();
    StartupTrace::mark("library and local work database");

    QVBoxLayout *layout = addMenuArea(SordeskRules::DefaultTitle.trimmed(), SordeskRules::Version, kTitleStyle);
    QWidget *central = layout->parentWidget();

    m_grid = new QGridLayout;
    // Buttons are made once for all panels and kept by key; applyLayout() decides later where each
    // one goes and whether it shows.
    for (const SordeskMenu::Panel &panel : SordeskMenu::panels()) {
        QPushButton *b = menuButton(panel.caption, panel.objectName, central);
        // The key is copied because the lambda outlives the loop variable; choosePanel() looks the
        // panel up again at each click.
        const QChar key = panel.key;
        connect(b, &QPushButton::clicked, this, [this, key] { choosePanel(key); });
        m_panels.insert(key, b);
    }
    layout->addLayout(m_grid);

    QPushButton *notice = menuButton(SordeskMenu::NoticeCaption, QStringLiteral("noticeButton"), central);
    connect(notice, &QPushButton::clicked, this, &SordeskMainWindow::showNotice);
    addButtonRow(layout, notice, menuButton(SordeskMenu::ExitCaption, QStringLiteral("exitButton"), central));

    addStatusLabel(new ValueLabel(QStringLiteral("狀態"), statusBar()));

    // The layout for real-time sales is not known until startUp() has its result, so the window
    // begins with the default one.
    applyLayout(false);
    refreshPanels();

    startRunTimer();
    WindowPlacement::manage(this, QStringLiteral("sordesk"));
}

SordeskMainWindow::~SordeskMainWindow()
{
    // A window destroyed without a close (the application quit under it) still checks its run out.
    checkOut();
}

std::unique_ptr<SordeskMainWindow> SordeskMainWindow::fromCommandLine(const QStringList &commandLine)
{
    return std::make_unique<SordeskMainWindow>(
        takeCommandLine(commandLine, LoginSetup::CompanyLogin::CapturedPassword));
}

// Can be called repeatedly, as the constructor and startUp() both do. Buttons are moved and not
// recreated, so their connections and enabled state survive a change of layout.
void SordeskMainWindow::applyLayout(bool realTimeLayout)
{
    for (const SordeskMenu::Panel &panel : SordeskMenu::panels()) {
        QPushButton *b = m_panels.value(panel.key);
        // Each button leaves its old cell first, so a hidden one takes no place in the grid and a
        // moved one is not left in two cells. For a button not yet in the grid this does nothing.
        m_grid->removeWidget(b);
        const SordeskMenu::Position at = SordeskMenu::position(panel.key, realTimeLayout);
        b->setVisible(at.visible);
        if (at.visible)
            m_grid->addWidget(b, at.row, at.column);
    }
    const QString title =
        (realTimeLayout ? SordeskRules::RealTimeTitle : SordeskRules::DefaultTitle).trimmed();
    titleLabel()->setText(title);
    titleLabel()->setAccessibleName(title);
    titleLabel()->setStyleSheet(realTimeLayout ? kRealTimeTitleStyle : kTitleStyle);
}

void SordeskMainWindow::refreshPanels()
{
    // A chooser panel needs one usable entry, a direct panel needs its own target; otherwise its
    // button stays visible but disabled.
    for (const SordeskMenu::Panel &panel : SordeskMenu::panels())
        m_panels.value(panel.key)->setEnabled(panel.usesChooser() ? anyEntryBuilt(panel)
                                                                  : hasWindow(panel.target));
}

// The order matters: the rules are prepared, then the checks run, and layout and caption are
// applied just when they pass. A refusal ends through endRefused() and leaves the default layout
// and title as they were.
void SordeskMainWindow::startUp()
{
    StartupTrace::mark("start-up checks begin");
    m_rules.prepareShow();
    QLabel *status = statusLabel();
    // The callback writes progress texts to the status label while the checks run. The result is
    // kept in a member for use after this call.
    m_result = m_rules.startUp(userId(), portalVersion(), [status](const QString &text) { status->setText(text); });
    if (!m_result.started) {
        endRefused();
        return;
    }
    // Removes the last progress text, which would otherwise stay in the status bar after a good
    // start.
    status->clear();
    applyLayout(m_result.realTimeLayout);
    setWindowTitle(m_result.caption);
    setAccessibleName(m_result.caption);
    // The caption is known only now: the window takes the room it needs before it appears.
    WindowPlacement::place(this, QStringLiteral("sordesk"));
}

void SordeskMainWindow::choosePanel(QChar key)
{
    const SordeskMenu::Panel *panel = SordeskMenu::panel(key);
    if (!panel)
        return;
    // Noted before the chooser opens, so choosing such a panel counts even if the user then leaves
    // the chooser without a choice.
    if (SordeskMenu::setsLastClickTime(key))
        m_rules.noteMenuChoice();
    if (!panel->usesChooser()) {
        openWindow(panel->target);
        return;
    }
    const int chosen = chooseEntry(*panel);
    // A negative index means nothing was chosen. The index is used directly as a position in
    // panel.entries, so the captions given to the chooser must keep the order of the entries.
    if (chosen >= 0)
        openWindow(panel->entries.at(chosen).target);
}

int SordeskMainWindow::chooseEntry(const SordeskMenu::Panel &panel)
{
    OptionChooser chooser(this);
    chooser.setOptions(SordeskMenu::entryCaptions(panel));
    for (int i = 0; i < panel.entries.size(); ++i) {
        const Target target = panel.entries.at(i).target;
        // Options are found by object name: "option2" belongs to entries.at(2). A missing radio
        // button is skipped. Entries without a target stay enabled, and choosing one ends in
        // openWindow() without opening anything.
        if (auto *radio = chooser.findChild<QRadioButton *>(QStringLiteral("option%1").arg(i)))
            radio->setEnabled(target == Target::None || hasWindow(target));
    }
    chooser.exec();
    // Read after exec() returns and before the chooser, a local object, is destroyed.
    return chooser.chosenIndex();
}

void SordeskMainWindow::openWindow(SordeskMenu::Target target)
{
    const auto it = factories().find(target);
    // Checks again although buttons and options are disabled for missing windows: the table may
    // have changed since, and an end iterator must not be dereferenced.
    if (target == Target::None || it == factories().end())
        return;
    execWindow(it->second);
}

void SordeskMainWindow::showNotice()
{
    // Counts as a menu choice without asking setsLastClickTime(), as the notice is no panel and
    // has no key.
    m_rules.noteMenuChoice();
    // The help family is set before the window opens because open() is given just the program id
    // and title.
    HelpText::setHelpFamily(SordeskMenu::NoticeHelpFamily);
    HelpWindow::open(SordeskMenu::NoticeProgramId, SordeskMenu::NoticeTitle, false, this);
}

void SordeskMainWindow::runTick()
{
    const SordeskRules::TickResult result = m_rules.tick(Connections::instance().isOpen(Connections::DBS0));
    // The status text is cleared when the rules report that an idle period was continued; on other
    // ticks it is left alone.
    if (result.idleContinued)
        statusLabel()->clear();
}

void SordeskMainWindow::checkOut()
{
    m_rules.checkOut(Connections::instance().isOpenAtExit(Connections::DBS0));
}

} // namespace ravo::sordesk
