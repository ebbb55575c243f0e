#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

namespace ravo::lobby {

// What one tick of the run timer asks of the portal window.
struct RunTick
{
    // Set when the status text changes: the closing warning, or empty to clear a launch message.
    std::optional<QString> statusText;
    QString clockText;
    // The portal must close now (after an update, or at the end of its hour).
    bool close = false;
    // The portal's session log row was checked out by this tick.
    bool checkedOut = false;
    // The keep-alive query and the liveness stamp ran on this tick.
    bool keptAlive = false;
    bool stamped = false;
};

// The portal's run timer without the timer: every 3 s on the PC clock it closes the portal shortly
// after an update, enforces the one-hour run limit (checking the session log out itself, since the
// user may be away), keeps the central connection alive, stamps the session log row as alive, lets
// the launcher expire its launch state and writes the clock.
class PortalRunTimer
{
public:
    static constexpr int IntervalMs = 3000;
    static constexpr qint64 WarnAfterSec = 3600;
    static constexpr qint64 CloseAtSec = 3611;
    static constexpr qint64 KeepAliveAfterSec = 49;
    static constexpr qint64 StampAfterSec = 59;
    static constexpr qint64 CloseAfterUpdateSec = 2;
    static const QString ClosingText; // "主畫面 即將關閉..."

    // Returns true when the launch state has just expired (the launcher then sets it to "K"); the
    // launch message in the status bar is cleared.
    using LaunchExpiry = std::function<bool()>;

    // The portal's start: the run limit and the keep-alive and stamp cadences count from here.
    // An invalid time means now on the PC clock.
    void start(const QDateTime &startTime = QDateTime());
    QDateTime startTime() const { return m_start; }

    void setLaunchExpiry(LaunchExpiry expiry) { m_launchExpiry = std::move(expiry); }

    // Set by the update work once the web site was opened: the portal closes on the first tick
    // more than 2 s later.
    void setClosingAfterUpdate();
    bool closingAfterUpdate() const { return m_closingAfterUpdate.isValid(); }

    RunTick tick();

    // "  上午 "/"  下午 " + h:m:s on a 12-hour dial, midnight and noon as 12, no zero padding.
    static QString clockText(const QTime &time);

private:
    QDateTime m_start;
    QDateTime m_lastKeepAlive;
    QDateTime m_lastStamp;
    QDateTime m_closingAfterUpdate;
    LaunchExpiry m_launchExpiry;
    bool m_closed = false;
};

} // namespace ravo::lobby
