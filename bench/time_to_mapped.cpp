// The start-up benchmark's stopwatch: starts a program and prints the milliseconds until a top-level window
// whose title contains TITLE is mapped, then ends the program. It sleeps on the X server's notifications
// instead of polling, so that the measured program has the processors to itself.
// Usage: time_to_mapped TITLE PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int GiveUpSeconds = 60;

bool TitleContains(Display* ADisplay, Window AWindow, const char* ATitle)
{
    XTextProperty name{};
    if (!XGetWMName(ADisplay, AWindow, &name) || !name.value)
        return false;
    const bool found = std::strstr(reinterpret_cast<const char*>(name.value), ATitle) != nullptr;
    XFree(name.value);
    return found;
}

// Waits for the window's MapNotify; false when none came within GiveUpSeconds or the program ended first
// (reaped here: AEnded tells the caller not to wait for it again).
bool WaitForMapped(Display* ADisplay, const char* ATitle, pid_t AProgram, bool& AEnded)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(GiveUpSeconds);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (waitpid(AProgram, nullptr, WNOHANG) == AProgram) {
            AEnded = true;
            return false;
        }
        while (XPending(ADisplay)) {
            XEvent event;
            XNextEvent(ADisplay, &event);
            if (event.type == MapNotify && TitleContains(ADisplay, event.xmap.window, ATitle))
                return true;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(ADisplay), &readable);
        timeval aMoment{0, 100000}; // also how soon a program that ended without a window is noticed
        select(ConnectionNumber(ADisplay) + 1, &readable, nullptr, nullptr, &aMoment);
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: time_to_mapped TITLE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "time_to_mapped: no X display\n");
        return 1;
    }
    // Without a window manager the program's windows are the root's children: their mapping reaches here.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("time_to_mapped: exec");
        _exit(127);
    }
    bool ended = false;
    const bool mapped = child > 0 && WaitForMapped(display, argv[1], child, ended);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (child > 0 && !ended) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(display);
    if (!mapped) {
        std::fprintf(stderr, "time_to_mapped: no window \"%s\" from %s\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(elapsed).count());
    return 0;
}
