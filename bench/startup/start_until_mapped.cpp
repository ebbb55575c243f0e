// Times a program's start the way its user sees it: from launch until its window is on the screen.
//
//   start_until_mapped CLASS PROGRAM [ARGUMENTS...]
//
// Starts PROGRAM and prints the milliseconds from the launch until a top-level window whose WM_CLASS
// names CLASS is mapped, then ends the program (SIGTERM) and waits for it. A window that merely exists
// does not count: Qt creates a window before its show event runs, and a module's start-up checks run
// in that event, before the window is mapped. Exits 1 when the program ended first or no window was
// mapped within 30 s.
//
// It watches the display through its own connection, made before the launch, so the display never
// resets under a starting program (as no desktop's display does) whichever of the two is timed.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// WM_CLASS holds the instance and the class name, each ended by a zero byte.
bool hasClass(xcb_connection_t *c, xcb_window_t window, const std::string &wanted)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply)
        return false;
    const char *value = static_cast<const char *>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    bool found = false;
    for (int at = 0; at < length && !found;) {
        const std::string part(value + at, strnlen(value + at, size_t(length - at)));
        found = part == wanted;
        at += int(part.size()) + 1;
    }
    free(reply);
    return found;
}

void end(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: start_until_mapped CLASS PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so the watch is in place before the program starts.
    if (xcb_generic_error_t *e =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        free(e);
        std::fprintf(stderr, "cannot watch the display\n");
        return 2;
    }

    const Clock::time_point start = Clock::now();
    // Only the time goes to standard output; what the program writes goes to standard error.
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    posix_spawn_file_actions_adddup2(&output, 2, 1);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[2], &output, nullptr, argv + 2, environ) != 0) {
        std::perror("start");
        return 2;
    }
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    pollfd watch{xcb_get_file_descriptor(c), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window =
                mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
            free(event);
            if (mapped && hasClass(c, window, wanted)) {
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                end(pid);
                std::printf("%lld\n", static_cast<long long>(ms));
                xcb_disconnect(c);
                return 0;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "the program ended before its window was mapped\n");
            return 1;
        }
        poll(&watch, 1, 20);
    }
    end(pid);
    std::fprintf(stderr, "no window of class %s within 30 s\n", wanted.c_str());
    return 1;
}
