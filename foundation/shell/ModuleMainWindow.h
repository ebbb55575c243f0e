#pragma once

#include "foundation/credentials/LoginSetup.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace ravo {
struct ModuleArguments;

// What the portal modules' main windows share: the start-up run once when the window is first shown,
// the one-second run-control timer (off while a pass works), the title row, the notice and exit
// buttons, the status label and the check-out when the window closes. Each module gives its start-up,
// its timer pass and its check-out.
class ModuleMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // How the menu creates a work window; the shell gives it the main caption, shows it modally and
    // frees it when it closes. Targets without one are shown disabled.
    using WindowFactory = std::function<QDialog *(QWidget *parent)>;

    QPushButton *noticeButton() const { return m_notice; }
    QPushButton *exitButton() const { return m_exit; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *statusLabel() const { return m_status; }
    QTimer *runTimer() const { return m_timer; }

public Q_SLOTS:
    // One pass of the one-second timer.
    void onTimer();

Q_SIGNALS:
    // The start-up refused the user; the program ends with `exitCode`.
    void programEnded(int exitCode);

protected:
    ModuleMainWindow(const ModuleArguments &arguments, QWidget *parent);

    // A command line held as text (program name first) taken as a process's own arguments would be
    // (a "@file" hand-off is read and removed), with the module logins installed.
    static ModuleArguments takeCommandLine(const QStringList &commandLine,
                                           LoginSetup::CompanyLogin companyLogin);

    virtual void startUp() = 0;
    virtual void runTick() = 0;
    virtual void checkOut() = 0;

    const QString &userId() const { return m_userId; }
    const QString &portalVersion() const { return m_portalVersion; }
    bool startAttempted() const { return m_startAttempted; }

    // The central menu area with its title row; the caller adds the panels and then the button row.
    QVBoxLayout *addMenuArea(const QString &title, const QString &version, const QString &titleStyle);
    // The notice and exit buttons under the panels; exit closes the window.
    void addButtonRow(QVBoxLayout *layout, QPushButton *notice, QPushButton *exit);
    void addStatusLabel(QLabel *status);
    void startRunTimer();
    // After a refused start-up: the program ends once the refusal has been shown.
    void endRefused();
    // A work window shown modally under the main caption.
    void execWindow(const WindowFactory &factory);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_userId;
    QString m_portalVersion;
    bool m_startAttempted = false;

    QPushButton *m_notice = nullptr;
    QPushButton *m_exit = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace ravo
