#pragma once

#include "lobby/notices/MailPoller.h"
#include "lobby/notices/MessagePoller.h"
#include "lobby/notices/PortalRunTimer.h"
#include "lobby/notices/SystemAnnouncement.h"

#include <QColor>
#include <QObject>
#include <QStringList>

class QTimer;

namespace ravo::lobby {

// The portal's four timers: run (3 s), message (3 s, then 15 s or msg_sec + 10 s), mail (3 s, then
// 15 s, then 600 s) and footer (4 s). Each stops while it works, so a slow database or a modal window
// opened from a signal never makes its work overlap itself. The window owns one, connects the
// signals and calls start() at the end of the login and stop() when it closes.
class PortalTimers : public QObject
{
    Q_OBJECT
public:
    static constexpr int FooterIntervalMs = 4000;
    static const QStringList FooterLines;
    static const QList<QColor> FooterColours;

    // `db` is the central connection (DBS0).
    explicit PortalTimers(const Db &db, QObject *parent = nullptr);

    // The portal's start time counts the run limit; invalid means now on the PC clock.
    void start(const QDateTime &startTime = QDateTime());
    void stop();
    bool isRunning() const { return m_running; }

    // The launcher's expiry of its launch state ("S" for 5 s after a launch, then "K").
    void setLaunchExpiry(PortalRunTimer::LaunchExpiry expiry);
    // The update went to the web site: the portal closes about 2 s later.
    void setClosingAfterUpdate();

    const QTimer *runTimer() const { return m_run; }
    const QTimer *messageTimer() const { return m_message; }
    // Whether the run timer checked the session log out when the hour was over (the server may have
    // been away; the window then tries once more as it closes).
    bool checkedOut() const { return m_checkedOut; }
    const QTimer *mailTimer() const { return m_mail; }
    const QTimer *footerTimer() const { return m_footer; }
    MessagePoller &messagePoller() { return m_messagePoller; }
    MailPoller &mailPoller() { return m_mailPoller; }

public Q_SLOTS:
    // The timers' work; public so the window (and tests) can run a tick at once.
    void runTick();
    void messageTick();
    void mailTick();
    void footerTick();

Q_SIGNALS:
    void statusTextChanged(const QString &text);
    void clockTextChanged(const QString &text);
    void footerChanged(const QString &text, const QColor &panelColour);
    void noticeDue(const ravo::lobby::Notice &notice);
    // Show AnnouncementWindow modally for it.
    void announcementDue(const ravo::lobby::Announcement &announcement);
    // The once-after-start-up opening of the mailbox window.
    void mailboxOpenDue();
    // Close the portal (its hour is over, or an update is waiting); the timers have stopped.
    void closeRequested();

private:
    void resume(QTimer *timer, int intervalMs);

    PortalRunTimer m_runRules;
    MessagePoller m_messagePoller;
    MailPoller m_mailPoller;
    QTimer *m_run = nullptr;
    QTimer *m_message = nullptr;
    QTimer *m_mail = nullptr;
    QTimer *m_footer = nullptr;
    int m_footerIndex = 0;
    bool m_running = false;
    bool m_checkedOut = false;
};

} // namespace ravo::lobby
