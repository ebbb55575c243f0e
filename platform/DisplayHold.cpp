/*
 * Opens a spare X connection before Qt does, retrying every 50 ms until the display answers or the
 * time runs out, and keeps it until release() or destruction.
 */
#include "platform/DisplayHold.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdio>

namespace ravo {

DisplayHold::DisplayHold(int timeoutMs)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A set QT_QPA_PLATFORM decides, "xcb" at its start meaning X; otherwise a non-empty DISPLAY
    // does.
    const bool x11 = platform.isEmpty() ? !qEnvironmentVariableIsEmpty("DISPLAY") : platform.startsWith("xcb");
    if (!x11)
        return;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        const int error = xcb_connection_has_error(connection);
        if (error == 0) {
            m_connection = connection;
            return;
        }
        // xcb_connect returns an object even on failure, and it must be freed before the next try.
        xcb_disconnect(connection);
        if (waited.elapsed() >= timeoutMs) {
            std::fprintf(stderr, "cannot connect to the display %s (xcb error %d)\n",
                         qEnvironmentVariable("DISPLAY").toLocal8Bit().constData(), error);
            m_ready = false;
            return;
        }
        QThread::msleep(50);
    }
}

DisplayHold::~DisplayHold()
{
    release();
}

void DisplayHold::release()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    // Cleared so that the destructor does not close the connection again after release().
    m_connection = nullptr;
}

} // namespace ravo
