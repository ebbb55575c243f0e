#include "lobby/notices/PortalRunTimer.h"

#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/SessionContext.h"
#include "foundation/sessionlog/SessionLog.h"

namespace ravo::lobby {

const QString PortalRunTimer::ClosingText = QStringLiteral("主畫面 即將關閉...");

void PortalRunTimer::start(const QDateTime &startTime)
{
    m_start = startTime.isValid() ? startTime : Clock::current().pcNow();
    m_lastKeepAlive = m_start;
    m_lastStamp = m_start;
    m_closingAfterUpdate = QDateTime();
    m_closed = false;
}

void PortalRunTimer::setClosingAfterUpdate()
{
    m_closingAfterUpdate = Clock::current().pcNow();
}

RunTick PortalRunTimer::tick()
{
    RunTick out;
    const QDateTime now = Clock::current().pcNow();
    if (!m_start.isValid())
        start(now);
    out.clockText = clockText(now.time());
    // Once closing was asked for, the window is going away: a late tick must not check out twice.
    if (m_closed) {
        out.close = true;
        return out;
    }

    if (m_closingAfterUpdate.isValid() && m_closingAfterUpdate.secsTo(now) > CloseAfterUpdateSec) {
        m_closed = true;
        out.close = true;
        return out;
    }

    const SessionContext &ctx = SessionContext::current();
    const bool connected = Connections::instance().isOpen(Connections::DBS0);
    const qint64 running = m_start.secsTo(now);
    if (running > WarnAfterSec)
        out.statusText = ClosingText;
    if (running >= CloseAtSec) {
        if (connected && ctx.log_id > 0)
            out.checkedOut = SessionLog::closeSessionLog(ctx.log_id);
        m_closed = true;
        out.close = true;
        return out;
    }

    if (connected && ctx.log_id > 0) {
        // Idle server connections are dropped by routers and firewalls; a cheap read keeps it open.
        // A keep-alive or stamp that failed (the server away) is tried again on the next tick, so
        // the row is alive again as soon as the server is back.
        if (m_lastKeepAlive.secsTo(now) > KeepAliveAfterSec &&
            Db(Connections::DBS0).run(QStringLiteral("select * from misctl"), {}, nullptr, "keepAlive")) {
            m_lastKeepAlive = now;
            out.keptAlive = true;
        }
        if (m_lastStamp.secsTo(now) > StampAfterSec && SessionLog::stampActive(ctx.log_id)) {
            m_lastStamp = now;
            out.stamped = true;
        }
    }

    if (m_launchExpiry && m_launchExpiry())
        out.statusText = QString();
    return out;
}

QString PortalRunTimer::clockText(const QTime &time)
{
    const int h = time.hour();
    const int dial = h % 12 == 0 ? 12 : h % 12;
    return (h < 12 ? QStringLiteral("  上午 ") : QStringLiteral("  下午 ")) + QString::number(dial) +
           QLatin1Char(':') + QString::number(time.minute()) + QLatin1Char(':') +
           QString::number(time.second());
}

} // namespace ravo::lobby
