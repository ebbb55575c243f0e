/*
 * Drives the portal's periodic work with four timers and turns the results into signals, leaving
 * the decisions to the run rules and the two pollers. Each tick stops its own timer, does its
 * work, emits what is due and only then rearms through resume(), so a slot that blocks in a modal
 * window cannot cause the same tick to run again inside it. start() resets the rules and pollers
 * before any timer runs; stop() clears m_running, which keeps a tick still in progress from
 * rearming.
 */
#include "lobby/notices/PortalTimers.h"

#include <QTimer>

namespace ravo::lobby {

const QStringList PortalTimers::FooterLines = {
    QStringLiteral("凱泓宇商流協作共享網：訂單、詢價、請款，一個平台全部完成！"),
    QStringLiteral("網路接單即時又省紙，供應商與門市協作零距離！"),
};

const QList<QColor> PortalTimers::FooterColours = {QColor(0, 0, 128), QColor(128, 0, 0)};

PortalTimers::PortalTimers(const Db &db, QObject *parent)
    : QObject(parent), m_messagePoller(db), m_mailPoller(db)
{
    setObjectName(QStringLiteral("portalTimers"));
    // The timers are created idle; nothing fires until start().
    auto make = [this](const char *name, int interval, void (PortalTimers::*work)()) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, work);
        return t;
    };
    m_run = make("runTimer", PortalRunTimer::IntervalMs, &PortalTimers::runTick);
    m_message = make("messageTimer", MessagePoller::FirstIntervalMs, &PortalTimers::messageTick);
    m_mail = make("mailTimer", MailPoller::FirstIntervalMs, &PortalTimers::mailTick);
    m_footer = make("footerTimer", FooterIntervalMs, &PortalTimers::footerTick);
    // A coarse timer may fire up to 5% early, which would let the 600-s mail check slip a whole round.
    m_mail->setTimerType(Qt::PreciseTimer);
}

void PortalTimers::start(const QDateTime &startTime)
{
    m_runRules.start(startTime);
    m_messagePoller.reset();
    m_mailPoller.start();
    m_footerIndex = 0;
    m_running = true;
    m_run->start(PortalRunTimer::IntervalMs);
    m_message->start(MessagePoller::FirstIntervalMs);
    m_mail->start(MailPoller::FirstIntervalMs);
    m_footer->start(FooterIntervalMs);
}

void PortalTimers::stop()
{
    m_running = false;
    for (QTimer *t : {m_run, m_message, m_mail, m_footer})
        t->stop();
}

void PortalTimers::setLaunchExpiry(PortalRunTimer::LaunchExpiry expiry)
{
    m_runRules.setLaunchExpiry(std::move(expiry));
}

void PortalTimers::setClosingAfterUpdate()
{
    // Only records the moment; the close itself comes from a later runTick(), so the timers must
    // be running.
    m_runRules.setClosingAfterUpdate();
}

void PortalTimers::resume(QTimer *timer, int intervalMs)
{
    // A tick run by hand after stop(), or one whose signal stopped the timers, must not restart them.
    if (m_running)
        timer->start(intervalMs);
    else
        timer->setInterval(intervalMs);
}

void PortalTimers::runTick()
{
    m_run->stop();
    const RunTick tick = m_runRules.tick();
    // An empty text is a value too: it is emitted to clear the status bar, while no value leaves
    // the bar alone.
    if (tick.statusText)
        Q_EMIT statusTextChanged(*tick.statusText);
    Q_EMIT clockTextChanged(tick.clockText);
    // Recorded before closeRequested goes out, so a slot handling the close can already see that
    // the session log was checked out.
    if (tick.checkedOut)
        m_checkedOut = true;
    if (tick.close) {
        // All four timers stop before the signal, so no tick can fire while the receiver is
        // closing the portal.
        stop();
        Q_EMIT closeRequested();
        return;
    }
    resume(m_run, PortalRunTimer::IntervalMs);
}

void PortalTimers::messageTick()
{
    m_message->stop();
    const MessagePoller::Pass pass = m_messagePoller.searchMsg();
    if (pass.notice)
        Q_EMIT noticeDue(*pass.notice);
    resume(m_message, pass.nextIntervalMs);
}

void PortalTimers::mailTick()
{
    m_mail->stop();
    const MailPoller::Tick tick = m_mailPoller.tick();
    if (tick.notice)
        Q_EMIT noticeDue(*tick.notice);
    // If the receiver shows the announcement modally, the mailbox signal below and the next mail
    // interval wait until that window closes.
    if (tick.announcement)
        Q_EMIT announcementDue(*tick.announcement);
    if (tick.openMailbox)
        Q_EMIT mailboxOpenDue();
    resume(m_mail, tick.nextIntervalMs);
}

void PortalTimers::footerTick()
{
    m_footer->stop();
    const int i = m_footerIndex;
    m_footerIndex = (m_footerIndex + 1) % FooterLines.size();
    // The colour index wraps separately, so the two lists may differ in length. With two lines and
    // two colours the ticks alternate 0, 1, 0.
    Q_EMIT footerChanged(FooterLines.at(i), FooterColours.at(i % FooterColours.size()));
    resume(m_footer, FooterIntervalMs);
}

} // namespace ravo::lobby
