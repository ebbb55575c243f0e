#pragma once

#include "sordesk/SordeskMenu.h"
#include "sordesk/SordeskRules.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QDialog;
class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace ravo {
struct ModuleArguments;
}

namespace ravo::sordesk {

// The supplier platform's main window (配銷通路平台): the start-up checks when it is shown, the menu of
// work windows, the one-second run-control timer and the check-out when it closes. A refused start
// shows its message and ends the program: refused() is then true and the window closes itself.
class SordeskMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // How the menu creates a work window; the shell gives it the main caption, shows it modally and
    // frees it when it closes. Targets without one are shown disabled.
    using WindowFactory = std::function<QDialog *(QWidget *parent)>;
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
    bool refused() const { return m_startAttempted && !m_result.started; }
    QString refusal() const { return m_result.refusal; }
    bool realTimeLayout() const { return m_result.realTimeLayout; }

    QPushButton *panelButton(QChar key) const { return m_panels.value(key); }
    QPushButton *noticeButton() const { return m_notice; }
    QPushButton *exitButton() const { return m_exit; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *statusLabel() const { return m_status; }
    QGridLayout *panelGrid() const { return m_grid; }
    QTimer *runTimer() const { return m_timer; }

public Q_SLOTS:
    // A panel's click: its window, or the chooser of its entries.
    void choosePanel(QChar key);
    // "系統異動通告".
    void showNotice();
    // One pass of the one-second timer.
    void onTimer();

Q_SIGNALS:
    // The start-up refused the user; the program ends with `exitCode`.
    void programEnded(int exitCode);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void startUp();
    void applyLayout(bool realTimeLayout);
    void refreshPanels();
    void openWindow(SordeskMenu::Target target);
    int chooseEntry(const SordeskMenu::Panel &panel);
    void checkOut();

    SordeskRules m_rules;
    SordeskRules::StartResult m_result;
    QString m_userId;
    QString m_portalVersion;
    bool m_startAttempted = false;

    QHash<QChar, QPushButton *> m_panels;
    QPushButton *m_notice = nullptr;
    QPushButton *m_exit = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_status = nullptr;
    QGridLayout *m_grid = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace ravo::sordesk
