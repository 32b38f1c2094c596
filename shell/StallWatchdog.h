#pragma once
// StallWatchdog: reports each stretch longer than `thresholdMs` (100 ms; 400
// in sanitizer builds, which run about four times slower) in which the
// main thread did not come back to its event loop (so the window could not
// repaint or take input), for debug builds and the end-to-end tests. A timer
// on the main thread beats every `beatMs`; a thread of the watchdog's own
// notices a late beat, catches the main thread's stack mid-stall (a signal
// makes the main thread record its own return addresses), and once the beats
// resume writes one warning to the shell's log:
//   "main thread stalled 153 ms (on CPU 140 ms, waiting for a CPU 5 ms,
//    blocked 8 ms)", then the stack, one frame a line.
// On CPU is work done on the main thread; waiting for a CPU is a loaded
// machine; blocked is the main thread waiting (a lock, the disk, a device).
// A stall counts when what is left of it after waiting for a CPU is over the
// threshold: a machine too busy to run the editor is not the editor waiting.
// One caught waiting for the display server's reply is reported apart
// ("main thread waited for the display server …"): the server was slow.
//
// Given a window, it starts watching once that window has been painted the
// first time (the launch's first frame is not a stall of a running editor).
// Made and destroyed on the main thread (one per process); needs a running
// event loop to beat. What it reads of the system (the main thread's CPU
// times, the names of caught frames) goes through Probes, which tests replace.
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orv {

class StallWatchdog final : public QObject {
public:
#if defined(__SANITIZE_ADDRESS__)
    // Sanitizer builds run the same work about four times slower.
    static constexpr int sanitizerSlowdown = 4;
#else
    static constexpr int sanitizerSlowdown = 1;
#endif
    static constexpr int thresholdMs = 100 * sanitizerSlowdown;
    static constexpr int beatMs = 10;
    // The text every report starts with (for tests that look for reports).
    static constexpr const char* reportPrefix = "main thread stalled";
    // The text of a stall caught waiting for the display server's reply.
    static constexpr const char* displayServerPrefix = "main thread waited for the display server";

    // The main thread's time so far on a CPU and waiting for one.
    struct CpuTimes {
        std::int64_t onCpuNs = 0;
        std::int64_t waitingNs = 0;
    };
    // Called on the watchdog's own thread. An empty function is the real one:
    // the main thread's schedstat; the sanitizers' symbolizer, else the
    // unwinder's names.
    struct Probes {
        std::function<std::optional<CpuTimes>()> cpuTimes;  // none when the system does not tell
        std::function<std::string(void* pc)> frameText;     // one caught return address
    };

    explicit StallWatchdog(QWidget* window = nullptr, Probes probes = {});
    ~StallWatchdog() override;  // stops and joins its thread
    StallWatchdog(const StallWatchdog&) = delete;
    StallWatchdog& operator=(const StallWatchdog&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();

    Probes probes_;
    QTimer beat_;
    std::atomic<std::int64_t> lastBeatNs_{0};  // steady clock; 0 until the loop first runs
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orv
