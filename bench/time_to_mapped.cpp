// The start-up benchmark's stopwatch: starts a program and prints the milliseconds until a top-level window
// whose title contains TITLE is mapped, then ends the program. With --drawn it also waits until the program
// first draws into that window (the X server's damage report) and prints both times: a window is mapped
// before it is exposed, and a program may keep it blank a while after. It sleeps on the X server's
// notifications instead of polling, so that the measured program has the processors to itself.
// Usage: time_to_mapped [--drawn] TITLE PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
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

int IgnoreError(Display*, XErrorEvent*)
{
    return 0; // a window gone before its damage was asked for
}

using TClock = std::chrono::steady_clock;

// What the wait saw of the window: when it was mapped and when first drawn into.
struct TSeen
{
    std::optional<TClock::time_point> mapped, drawn;
};

// Waits for the window's MapNotify and, with ADrawn, its first damage after it; false when these did not
// come within GiveUpSeconds or the program ended first (reaped here: AEnded tells the caller not to wait
// for it again).
bool WaitForWindow(Display* ADisplay, const char* ATitle, bool ADrawn, int ADamageEvent, pid_t AProgram,
                   bool& AEnded, TSeen& ASeen)
{
    const auto giveUp = TClock::now() + std::chrono::seconds(GiveUpSeconds);
    while (TClock::now() < giveUp) {
        if (waitpid(AProgram, nullptr, WNOHANG) == AProgram) {
            AEnded = true;
            return false;
        }
        while (XPending(ADisplay)) {
            XEvent event;
            XNextEvent(ADisplay, &event);
            if (ADrawn && event.type == CreateNotify)
                XDamageCreate(ADisplay, event.xcreatewindow.window, XDamageReportNonEmpty);
            else if (event.type == MapNotify && !ASeen.mapped &&
                     TitleContains(ADisplay, event.xmap.window, ATitle))
                ASeen.mapped = TClock::now();
            else if (ADrawn && event.type == ADamageEvent + XDamageNotify && ASeen.mapped && !ASeen.drawn &&
                     TitleContains(ADisplay, reinterpret_cast<XDamageNotifyEvent&>(event).drawable, ATitle))
                ASeen.drawn = TClock::now();
            if (ASeen.mapped && (!ADrawn || ASeen.drawn))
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

double Milliseconds(TClock::duration AElapsed)
{
    return std::chrono::duration<double, std::milli>(AElapsed).count();
}

} // namespace

int main(int argc, char* argv[])
{
    const bool drawn = argc > 1 && std::strcmp(argv[1], "--drawn") == 0;
    if (drawn) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: time_to_mapped [--drawn] TITLE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "time_to_mapped: no X display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (drawn && !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "time_to_mapped: the X server reports no damage\n");
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    // Without a window manager the program's windows are the root's children: their making and mapping
    // reach here.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = TClock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("time_to_mapped: exec");
        _exit(127);
    }
    bool ended = false;
    TSeen seen;
    const bool shown = child > 0 && WaitForWindow(display, argv[1], drawn, damageEvent, child, ended, seen);
    if (child > 0 && !ended) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(display);
    if (!shown) {
        std::fprintf(stderr, "time_to_mapped: no window \"%s\" %s from %s\n", argv[1],
                     seen.mapped ? "drawn" : "mapped", argv[2]);
        return 1;
    }
    if (drawn)
        std::printf("%.1f %.1f\n", Milliseconds(*seen.mapped - start), Milliseconds(*seen.drawn - start));
    else
        std::printf("%.1f\n", Milliseconds(*seen.mapped - start));
    return 0;
}
