#pragma once

#include "sordesk/SordeskMenu.h"
#include "sordesk/SordeskRules.h"

#include "foundation/shell/ModuleMainWindow.h"

#include <QHash>

#include <memory>

class QGridLayout;
class QPushButton;

namespace ravo {
struct ModuleArguments;
}

namespace ravo::sordesk {

// The supplier platform's main window (配銷通路平台): the start-up checks when it is shown, the menu of
// work windows, the one-second run-control timer and the check-out when it closes. A refused start
// shows its message and ends the program: refused() is then true and the window closes itself.
class SordeskMainWindow : public ModuleMainWindow
{
    Q_OBJECT
public:
    static void setWindowFactory(SordeskMenu::Target target, WindowFactory factory);
    static bool hasWindow(SordeskMenu::Target target);

    // `arguments` are the module's command line as ModuleArguments::take() read it; the connections'
    // login handlers are installed by the caller (the password stays with them, not here).
    explicit SordeskMainWindow(const ModuleArguments &arguments, QWidget *parent = nullptr);
    ~SordeskMainWindow() override;

    // What the program's main() does, for a command line held as text (program name first): takes the
    // arguments (a "@file" hand-off is read and removed), installs the module logins and creates the
    // window.
    static std::unique_ptr<SordeskMainWindow> fromCommandLine(const QStringList &commandLine);

    SordeskRules &rules() { return m_rules; }
    bool started() const { return m_result.started; }
    bool refused() const { return startAttempted() && !m_result.started; }
    QString refusal() const { return m_result.refusal; }
    bool realTimeLayout() const { return m_result.realTimeLayout; }

    QPushButton *panelButton(QChar key) const { return m_panels.value(key); }
    QGridLayout *panelGrid() const { return m_grid; }

public Q_SLOTS:
    // A panel's click: its window, or the chooser of its entries.
    void choosePanel(QChar key);
    // "系統異動通告".
    void showNotice();

protected:
    void startUp() override;
    void runTick() override;
    void checkOut() override;

private:
    void applyLayout(bool realTimeLayout);
    void refreshPanels();
    void openWindow(SordeskMenu::Target target);
    int chooseEntry(const SordeskMenu::Panel &panel);

    SordeskRules m_rules;
    SordeskRules::StartResult m_result;
    QHash<QChar, QPushButton *> m_panels;
    QGridLayout *m_grid = nullptr;
};

} // namespace ravo::sordesk
