// A tiny X client for the end-to-end test: starts a program (an argument
// list, never a shell), waits for its top-level window with the given title
// to be shown, optionally for a file to appear and for files to be removed,
// optionally for a second window (an alert) that it then closes, optionally
// keeps the window open a while longer, then asks the window to close as a
// window manager's close button does (WM_DELETE_WINDOW) and waits for the
// program to end. Exits with the program's status, or 90+ when the window
// never showed (91), the file never came or a file never went (92), the
// program did not end (93), could not start (94), ended while held open (95)
// or the second window never showed (96); 2 without a display or with bad
// arguments.
//
//   orvanel_xdriver TITLE SECONDS [--after FILE] [--gone FILE]... [--dismiss TITLE] [--hold SECONDS] -- PROGRAM [ARGS...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string titleOf(Display* d, Window w) {
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// A shown top-level window (a child of the root) with exactly this title.
Window findWindow(Display* d, const std::string& title) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable &&
            titleOf(d, children[i]) == title)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The child's exit status once it has ended (-1 after a signal); none while it runs.
std::optional<int> ended(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) != child) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a window manager's close button sends.
void askToClose(Display* d, Window w) {
    XEvent close;
    std::memset(&close, 0, sizeof close);
    close.xclient.type = ClientMessage;
    close.xclient.window = w;
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &close);
    XFlush(d);
}

int giveUp(pid_t child, int code, const char* why) {
    std::fprintf(stderr, "xdriver: %s\n", why);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string title = argv[1];
    const auto limit = std::chrono::seconds(std::atoi(argv[2]));
    std::string after;
    std::vector<std::string> gone;
    std::string dismiss;
    std::chrono::milliseconds hold{0};
    int at = 3;
    for (; at + 1 < argc && std::strcmp(argv[at], "--") != 0; at += 2) {
        if (std::strcmp(argv[at], "--after") == 0) after = argv[at + 1];
        else if (std::strcmp(argv[at], "--gone") == 0) gone.emplace_back(argv[at + 1]);
        else if (std::strcmp(argv[at], "--dismiss") == 0) dismiss = argv[at + 1];
        else if (std::strcmp(argv[at], "--hold") == 0)
            hold = std::chrono::milliseconds(std::lround(std::atof(argv[at + 1]) * 1000));
        else return 2;
    }
    if (at >= argc || std::strcmp(argv[at], "--") != 0 || at + 1 >= argc) return 2;
    char** program = argv + at + 1;

    Display* display = XOpenDisplay(nullptr);
    // A window that goes between being found and being asked is no error of the run.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (!display) {
        std::fprintf(stderr, "xdriver: no display\n");
        return 2;
    }
    pid_t child = 0;
    if (posix_spawn(&child, program[0], nullptr, nullptr, program, environ) != 0) return 94;
    const auto deadline = Clock::now() + limit;

    Window window = 0;
    while (!window) {
        if (const auto status = ended(child)) {
            std::fprintf(stderr, "xdriver: the program ended (%d) before showing its window\n", *status);
            return 91;
        }
        if (Clock::now() > deadline) return giveUp(child, 91, "the window never showed");
        window = findWindow(display, title);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("shown: %s\n", title.c_str());
    std::fflush(stdout);

    while (!after.empty() && !exists(after)) {
        if (Clock::now() > deadline) return giveUp(child, 92, "the awaited file never appeared");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const std::string& file : gone) {
        while (exists(file)) {
            if (Clock::now() > deadline) return giveUp(child, 92, "an awaited removal never happened");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!dismiss.empty()) {
        Window second = 0;
        while (!(second = findWindow(display, dismiss))) {
            if (ended(child)) return 96;
            if (Clock::now() > deadline) return giveUp(child, 96, "the second window never showed");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::printf("shown: %s\n", dismiss.c_str());
        std::fflush(stdout);
        // A window made again under the same title (a sheet shown anew) is asked again.
        while ((second = findWindow(display, dismiss))) {
            askToClose(display, second);
            if (Clock::now() > deadline) return giveUp(child, 96, "the second window did not close");
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    for (const auto until = Clock::now() + hold; Clock::now() < until;) {
        if (const auto status = ended(child)) {
            std::printf("ended while held open: %d\n", *status);
            return 95;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    askToClose(display, window);
    std::printf("asked to close\n");
    std::fflush(stdout);

    while (true) {
        if (const auto status = ended(child)) {
            std::printf("ended: %d\n", *status);
            XCloseDisplay(display);
            return *status < 0 ? 93 : *status;
        }
        if (Clock::now() > deadline) return giveUp(child, 93, "the program did not end");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
