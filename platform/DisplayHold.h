#pragma once

struct xcb_connection_t;

namespace ravo {

// Made before the application object: when the program runs on an X display, waits until the display
// answers and holds one connection open until release(), called once the application object has
// connected. An X server resets itself whenever its last client leaves, and refuses connections while
// it does; Qt ends the program with an abort (SIGABRT) on the first refused connection. A program
// started just as another one ended could thus crash on start (a virtual display, where nothing else
// stays connected, shows it most). The held connection keeps the server from resetting under Qt.
class DisplayHold
{
public:
    explicit DisplayHold(int timeoutMs = 10000);
    ~DisplayHold();
    DisplayHold(const DisplayHold &) = delete;
    DisplayHold &operator=(const DisplayHold &) = delete;

    // False, after telling why on stderr, when an X display did not answer in time: the program then
    // ends with an exit code instead of a crash. Always true on other platforms (offscreen, Wayland).
    bool ready() const { return m_ready; }
    void release();

private:
    xcb_connection_t *m_connection = nullptr;
    bool m_ready = true;
};

} // namespace ravo
