#pragma once

#include "billdesk/BilldeskMenu.h"
#include "billdesk/BilldeskRules.h"

#include "foundation/shell/ModuleMainWindow.h"

#include <QHash>

#include <memory>

class QPushButton;

namespace ravo {
struct ModuleArguments;
}

namespace ravo::billdesk {

// The claim program's main window (應收帳款請款作業): the start-up checks when it is shown, the menu of
// work windows, the one-second run-control timer and the check-out when it closes. A refused start
// shows its message and ends the program: refused() is then true and the window closes itself.
class BilldeskMainWindow : public ModuleMainWindow
{
    Q_OBJECT
public:
    static void setWindowFactory(BilldeskMenu::Target target, WindowFactory factory);
    static bool hasWindow(BilldeskMenu::Target target);

    explicit BilldeskMainWindow(const ModuleArguments &arguments, QWidget *parent = nullptr);
    ~BilldeskMainWindow() override;

    // What main() does, for a command line held as text (program name first).
    static std::unique_ptr<BilldeskMainWindow> fromCommandLine(const QStringList &commandLine);

    bool started() const { return m_result.started; }
    bool refused() const { return startAttempted() && !m_result.started; }
    QString refusal() const { return m_result.refusal; }

    QPushButton *panelButton(const QString &objectName) const { return m_panels.value(objectName); }

public Q_SLOTS:
    void choosePanel(const QString &objectName);
    void showNotice();

protected:
    void startUp() override;
    void runTick() override;
    void checkOut() override;

private:
    BilldeskRules m_rules;
    ModuleStartUp::Result m_result;
    QHash<QString, QPushButton *> m_panels;
};

} // namespace ravo::billdesk
