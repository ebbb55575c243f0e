/*
 * Supplies the process-wide clock: an installed replacement if there is one, otherwise a system
 * clock that asks the central database for server time and the PC for local time.
 */
#include "foundation/Clock.h"

#include "foundation/Connections.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace ravo {

namespace {
Clock *&installed()
{
    static Clock *clock = nullptr;
    return clock;
}
} // namespace

Clock &Clock::current()
{
    static SystemClock system;
    return installed() ? *installed() : system;
}

void Clock::setCurrent(Clock *clock)
{
    installed() = clock;
}

QDateTime SystemClock::serverNow()
{
    return Connections::instance().db(Connections::DBS0).serverNow();
}

QDateTime SystemClock::pcNow()
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleepMs(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Capped by the time left: with 7 ms to go it naps 7, not 20.
        QThread::msleep(qMin<qint64>(20, qMax<qint64>(0, deadline.remainingTime())));
    }
}

} // namespace ravo
