/*
 * Watches for the main thread's event loop stalling, and logs how long the stall lasted and where
 * the thread was. A precise QTimer on the main thread stamps lastBeatNs_ every beatMs. A separate
 * thread wakes on the same period; when the stamp grows older than thresholdMs, it signals the
 * main thread, whose handler captures a backtrace into shared globals. When a newer beat shows the
 * loop is running again, the watcher compares the thread's CPU times from before and after the
 * stall, and discards time spent waiting for a CPU. It warns with the captured frames only if what
 * remains still exceeds the threshold.
 */
#include "shell/StallWatchdog.h"

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QEvent>

#include "shell/ShellLog.h"

// The sanitizers' symbolizer, when the program has one (sanitized builds).
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, std::size_t size)
    __attribute__((weak));

namespace orv {

namespace {

// The capacity of the backtrace buffer; a deeper stack is cut to its innermost frames.
constexpr int maxFrames = 48;
// How long the watcher waits for the signal handler to run before reporting a stall without
// frames.
constexpr auto catchWait = std::chrono::milliseconds(200);

// Filled by the main thread inside the signal handler, read by the watchdog.
void* caught[maxFrames];
// -1 means no capture yet. The handler publishes the frame count with release ordering, and the
// watcher reads it with acquire ordering, so the filled caught array is visible before the count
// is.
std::atomic<int> caughtCount{-1};
// Namespace-level, so the most recently constructed watchdog decides which thread is signalled and
// read.
pthread_t mainThread;
pid_t mainTid = 0;

// SIGRTMIN is not a constant expression, so the signal number is computed at each use.
int catchSignal() { return SIGRTMIN + 6; }

// Runs on the main thread in signal context. It saves and restores errno around backtrace so that
// the interrupted code sees no change.
void onCatch(int) {
    const int saved = errno;
    caughtCount.store(backtrace(caught, maxFrames), std::memory_order_release);
    errno = saved;
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads the first two fields of the Linux per-thread schedstat file, which give the time on the
// CPU and the time waiting on the run queue, in nanoseconds. Any read failure gives nullopt.
std::optional<StallWatchdog::CpuTimes> schedstat() {
    std::ifstream in("/proc/self/task/" + std::to_string(mainTid) + "/schedstat");
    StallWatchdog::CpuTimes times;
    if (!(in >> times.onCpuNs >> times.waitingNs)) return std::nullopt;
    return times;
}

// Uses the sanitizer symbolizer when it is linked in; otherwise uses backtrace_symbols, falling
// back to "?" if that returns null.
std::string frameText(void* pc) {
    if (__sanitizer_symbolize_pc) {
        char text[1024] = {};
        __sanitizer_symbolize_pc(pc, "%p %F %L", text, sizeof text);
        return text;
    }
    char** names = backtrace_symbols(&pc, 1);
    std::string text = names ? names[0] : "?";
    std::free(names);
    return text;
}

// Clamps negatives to zero and truncates, so 1'999'999 ns prints as "1".
std::string milliseconds(std::int64_t ns) { return std::to_string(std::max<std::int64_t>(ns, 0) / 1'000'000); }

}  // namespace

// Must be constructed on the main thread, because it records the calling thread as the one to
// signal and whose schedstat to read. Missing probes fall back to the /proc reader and the
// symbolizer.
StallWatchdog::StallWatchdog(QWidget* window, Probes probes) : probes_(std::move(probes)) {
    if (!probes_.cpuTimes) probes_.cpuTimes = schedstat;
    if (!probes_.frameText) probes_.frameText = frameText;
    mainThread = pthread_self();
    mainTid = gettid();
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder now, never inside the signal handler
    struct sigaction action {};
    action.sa_handler = onCatch;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(catchSignal(), &action, nullptr);

    beat_.setTimerType(Qt::PreciseTimer);
    beat_.setInterval(beatMs);
    connect(&beat_, &QTimer::timeout, this, [this] { lastBeatNs_.store(nowNs(), std::memory_order_relaxed); });
    // With a window, the beat waits for its first paint, so start-up work does not count as a
    // stall; without one, the beat starts at once.
    if (window)
        window->installEventFilter(this);
    else
        beat_.start();
    // The watcher thread starts last, after every value it reads has been set.
    thread_ = std::thread([this] { watch(); });
}

bool StallWatchdog::eventFilter(QObject* watched, QEvent* event) {
    // The beat is started on a zero-delay timer, so it begins only after the paint event has been
    // fully handled. Removing the filter makes this happen once. Returning false lets every event
    // through.
    if (event->type() == QEvent::Paint && !beat_.isActive()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { beat_.start(); });  // after the first frame is done
    }
    return false;
}

// stopping_ is set under the lock so that the wait predicate cannot miss it. The thread is joined
// before the timer is stopped.
StallWatchdog::~StallWatchdog() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    beat_.stop();
}

void StallWatchdog::watch() {
    CpuTimes before;
    bool stalled = false;
    std::int64_t stallFromNs = 0;
    std::int64_t seenBeat = 0;
    std::vector<void*> stack;
    std::unique_lock guard(lock_);
    // wait_for with a predicate returns true only once stopping_ is set, which ends the loop.
    // Otherwise it wakes about every beatMs.
    while (!wake_.wait_for(guard, std::chrono::milliseconds(beatMs), [this] { return stopping_; })) {
        const std::int64_t beat = lastBeatNs_.load(std::memory_order_relaxed);
        if (beat == 0) continue;  // the event loop has not run yet
        if (!stalled) {
            // The times as of the latest beat (read within a wake-up of it), so
            // that a stall's figures cover the whole stall from that beat on.
            if (beat != seenBeat) {
                seenBeat = beat;
                if (const auto times = probes_.cpuTimes()) before = *times;
            }
            // Not stalled yet: the last beat is no older than thresholdMs.
            if (nowNs() - beat <= std::int64_t{thresholdMs} * 1'000'000) continue;
            stalled = true;
            stallFromNs = beat;
            stack.clear();
            caughtCount.store(-1, std::memory_order_relaxed);
            // Asks the main thread to capture its stack. Each wait_for releases lock_ while it
            // waits, and the loop polls every millisecond until the count is set or catchWait has
            // passed.
            pthread_kill(mainThread, catchSignal());
            const auto deadline = std::chrono::steady_clock::now() + catchWait;
            while (caughtCount.load(std::memory_order_acquire) < 0 && std::chrono::steady_clock::now() < deadline)
                wake_.wait_for(guard, std::chrono::milliseconds(1));
            const int count = caughtCount.load(std::memory_order_acquire);
            // If the handler did not run in time, the stack stays empty and the report has no
            // frames.
            if (count > 0) stack.assign(caught, caught + count);
            continue;
        }
        // The beat has not moved since the stall began; one stall produces at most one report.
        if (beat == stallFromNs) continue;  // still stalled
        stalled = false;
        // Subtracts one beat period, because the next beat was due that long after the last one
        // even without a stall. For example, with a beatMs of 10 and beats 500 ms apart, the stall
        // counts as 490 ms.
        const std::int64_t stallNs = beat - stallFromNs - std::int64_t{beatMs} * 1'000'000;
        seenBeat = beat;
        const CpuTimes after = probes_.cpuTimes().value_or(before);
        const std::int64_t onCpu = after.onCpuNs - before.onCpuNs;
        const std::int64_t waiting = after.waitingNs - before.waitingNs;
        before = after;
        // before is already advanced, so the next stall measures from here. Stalls that fall under
        // the threshold once CPU waiting time is removed are dropped without a report.
        if (stallNs - waiting <= std::int64_t{thresholdMs} * 1'000'000) continue;
        // The first two frames are the signal handler and the signal's return.
        std::string frames;
        bool displayServer = false;
        for (std::size_t i = 2; i < stack.size(); ++i) {
            const std::string frame = probes_.frameText(stack[i]);
            // Marks the report as a display-server wait if any frame is inside xcb_wait_for_reply.
            displayServer = displayServer || frame.find("xcb_wait_for_reply") != std::string::npos;
            frames += "\n    " + frame;
        }
        const std::string figures = milliseconds(stallNs) + " ms (on CPU " + milliseconds(onCpu) +
                                    " ms, waiting for a CPU " + milliseconds(waiting) + " ms, blocked " +
                                    milliseconds(stallNs - onCpu - waiting) + " ms)";
        // Caught waiting for the display server's answer: the server itself was
        // slow (a starved virtual display), not work of the editor's.
        const std::string report =
            (displayServer ? std::string(displayServerPrefix) : std::string(reportPrefix)) + " " + figures + frames;
        // noquote keeps the multi-line report free of added quotes and escapes.
        qCWarning(lcShell).noquote() << QString::fromStdString(report);
    }
}

}  // namespace orv
