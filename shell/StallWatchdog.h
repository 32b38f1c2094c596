#pragma once
// StallWatchdog: reports each stretch longer than `thresholdMs` in which the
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
//
// Given a window, it starts watching once that window has been painted the
// first time (the launch's first frame is not a stall of a running editor).
// Made and destroyed on the main thread (one per process); needs a running
// event loop to beat.
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace orv {

class StallWatchdog final : public QObject {
public:
    static constexpr int thresholdMs = 100;
    static constexpr int beatMs = 10;
    // The text every report starts with (for tests that look for reports).
    static constexpr const char* reportPrefix = "main thread stalled";

    explicit StallWatchdog(QWidget* window = nullptr);
    ~StallWatchdog() override;  // stops and joins its thread
    StallWatchdog(const StallWatchdog&) = delete;
    StallWatchdog& operator=(const StallWatchdog&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();

    QTimer beat_;
    std::atomic<std::int64_t> lastBeatNs_{0};  // steady clock; 0 until the loop first runs
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orv
