#pragma once

#include "billdesk/BilldeskMenu.h"
#include "billdesk/BilldeskRules.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QPushButton;
class QTimer;

namespace ravo {
struct ModuleArguments;
}

namespace ravo::billdesk {

// The claim program's main window (應收帳款請款作業): the start-up checks when it is shown, the menu of
// work windows, the one-second run-control timer and the check-out when it closes. A refused start
// shows its message and ends the program: refused() is then true and the window closes itself.
class BilldeskMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // How the menu creates a work window; the shell gives it the main caption, shows it modally and
    // frees it when it closes. Targets without one are shown disabled.
    using WindowFactory = std::function<QDialog *(QWidget *parent)>;
    static void setWindowFactory(BilldeskMenu::Target target, WindowFactory factory);
    static bool hasWindow(BilldeskMenu::Target target);

    explicit BilldeskMainWindow(const ModuleArguments &arguments, QWidget *parent = nullptr);
    ~BilldeskMainWindow() override;

    // What main() does, for a command line held as text (program name first).
    static std::unique_ptr<BilldeskMainWindow> fromCommandLine(const QStringList &commandLine);

    bool started() const { return m_result.started; }
    bool refused() const { return m_startAttempted && !m_result.started; }
    QString refusal() const { return m_result.refusal; }

    QPushButton *panelButton(const QString &objectName) const { return m_panels.value(objectName); }
    QPushButton *noticeButton() const { return m_notice; }
    QPushButton *exitButton() const { return m_exit; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *statusLabel() const { return m_status; }
    QTimer *runTimer() const { return m_timer; }

public Q_SLOTS:
    void choosePanel(const QString &objectName);
    void showNotice();
    void onTimer();

Q_SIGNALS:
    void programEnded(int exitCode);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void startUp();
    void checkOut();

    BilldeskRules m_rules;
    ModuleStartUp::Result m_result;
    QString m_userId;
    QString m_portalVersion;
    bool m_startAttempted = false;

    QHash<QString, QPushButton *> m_panels;
    QPushButton *m_notice = nullptr;
    QPushButton *m_exit = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace ravo::billdesk
