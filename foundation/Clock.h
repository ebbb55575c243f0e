#pragma once

#include <QDateTime>

namespace ravo {

// The two clocks the programs mix on purpose: the server's (server_now: slip dates, locks, session
// stamps) and the PC's (end times, get_time, date windows). Tests install a ManualClock so that
// 15-second notices, 360-second lock expiry and one-hour limits run without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime serverNow() = 0;
    virtual QDateTime pcNow() = 0;
    // Lets time pass: real clocks sleep (keeping the event loop alive), manual clocks jump.
    virtual void sleepMs(int ms) = 0;

    static Clock &current();
    // Installs `clock` for the process (nullptr restores the system clock); not owned.
    static void setCurrent(Clock *clock);
};

// server_now from the central connection (DBS0), PC time from the system.
class SystemClock : public Clock
{
public:
    QDateTime serverNow() override;
    QDateTime pcNow() override;
    void sleepMs(int ms) override;
};

class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime &start = QDateTime(QDate(2026, 12, 14), QTime(9, 0)))
        : m_server(start), m_pc(start) {}
    QDateTime serverNow() override { return m_server; }
    QDateTime pcNow() override { return m_pc; }
    void sleepMs(int ms) override { advanceMs(ms); }

    void setServerNow(const QDateTime &t) { m_server = t; }
    void setPcNow(const QDateTime &t) { m_pc = t; }
    void advanceSecs(qint64 s) { advanceMs(s * 1000); }
    void advanceMs(qint64 ms)
    {
        m_server = m_server.addMSecs(ms);
        m_pc = m_pc.addMSecs(ms);
    }

private:
    QDateTime m_server;
    QDateTime m_pc;
};

} // namespace ravo
