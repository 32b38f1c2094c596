// The debug builds' stall watchdog: a main thread that does not come back to
// its event loop for longer than the threshold is reported once, with how
// long, how much of it was spent blocked, and where it was; shorter pauses
// are not reported, nor a pause spent waiting for a CPU, and one caught
// waiting for the display server is reported as that.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/StallWatchdog.h"
#include "tests/CapturedLog.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

constexpr int stallMs = 4 * StallWatchdog::thresholdMs;
static_assert(60 < StallWatchdog::thresholdMs);

std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the event loop for `ms`, the main thread sleeping (blocked) for each
// of `pauses` milliseconds in turn from inside it; around pause i it calls
// around(i, true) and around(i, false).
void runWithPauses(std::vector<int> pauses, int ms, std::function<void(std::size_t, bool)> around = {}) {
    int delay = 50;
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        const int pause = pauses[i];
        QTimer::singleShot(delay, [pause, i, around] {
            if (around) around(i, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            if (around) around(i, false);
        });
        delay += pause + 100;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The watchdog's reports (in the shell's log) while running `run`.
QStringList reportsWhile(StallWatchdog::Probes probes, const std::function<void()>& run) {
    shelltest::ensureWidgetsApplication();
    const CapturedLog log("orv.shell");
    {
        const StallWatchdog watchdog(nullptr, std::move(probes));
        run();
    }
    QStringList reports;
    for (const QString& message : log.messages())
        if (message.startsWith(QLatin1String(StallWatchdog::reportPrefix)) ||
            message.startsWith(QLatin1String(StallWatchdog::displayServerPrefix)))
            reports.push_back(message);
    return reports;
}

// The number after `label` in a report's first line ("blocked 8 ms" -> 8).
int figure(const QString& report, const char* label) {
    return report.section(QLatin1Char('\n'), 0, 0).section(QLatin1String(label), 1).section(QLatin1Char(' '), 0, 0).toInt();
}

TEST(StallWatchdog, ReportsEachStallOverTheThresholdWithItsStack) {
    // One pause well over the threshold, two under it; the real probes.
    const QStringList reports = reportsWhile({}, [] { runWithPauses({30, stallMs, 60}, 800 + stallMs); });

    ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
    const QString& report = reports.front();
    // "main thread stalled n ms (on CPU n ms, waiting for a CPU n ms, blocked n ms)"
    ASSERT_TRUE(report.startsWith(QLatin1String(StallWatchdog::reportPrefix))) << report.toStdString();
    const QStringList words = report.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
    ASSERT_GE(words.size(), 15) << report.toStdString();
    EXPECT_GE(words[3].toInt(), stallMs - 20) << report.toStdString();
    EXPECT_LT(words[3].toInt(), stallMs + 600) << report.toStdString();
    EXPECT_GE(figure(report, "blocked "), stallMs / 2) << report.toStdString();
    EXPECT_GT(report.count(QLatin1Char('\n')), 2) << "the main thread's stack: " << report.toStdString();
}

// Two equal pauses over the threshold. The system says the main thread spent
// the first waiting for a CPU (a machine too busy to run it) but for its last
// half threshold, and the second blocked. Only the second is the editor's
// stall: the figures of a stall cover it from its last beat on, not from when
// it was noticed.
TEST(StallWatchdog, TimeSpentWaitingForACPUIsNoStall) {
    constexpr std::int64_t waitsNs = (stallMs - StallWatchdog::thresholdMs / 2) * std::int64_t{1'000'000};
    struct Waiting {
        std::mutex lock;
        std::int64_t doneNs = 0;  // of the pauses that ended
        std::int64_t fromNs = 0;  // start of the one going on, 0 when none
    } waiting;
    StallWatchdog::Probes probes;
    probes.cpuTimes = [&]() -> std::optional<StallWatchdog::CpuTimes> {
        const std::lock_guard guard(waiting.lock);
        const std::int64_t now = waiting.fromNs ? std::min(steadyNs() - waiting.fromNs, waitsNs) : 0;
        return StallWatchdog::CpuTimes{0, waiting.doneNs + now};
    };
    const auto around = [&](std::size_t pause, bool starting) {
        if (pause != 0) return;  // the second pause waits for nothing
        const std::lock_guard guard(waiting.lock);
        if (starting) {
            waiting.fromNs = steadyNs();
        } else {
            waiting.doneNs += std::min(steadyNs() - waiting.fromNs, waitsNs);
            waiting.fromNs = 0;
        }
    };
    const QStringList reports =
        reportsWhile(probes, [&] { runWithPauses({stallMs, stallMs}, 800 + 2 * stallMs, around); });

    ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(figure(reports.front(), "waiting for a CPU "), 0) << reports.front().toStdString();
    EXPECT_GE(figure(reports.front(), "blocked "), stallMs - 20) << reports.front().toStdString();
}

// A stall whose caught stack waits for the display server's reply is the
// server's slowness, reported under its own words; the others are not.
TEST(StallWatchdog, AStallWaitingForTheDisplayServerIsReportedAsThat) {
    for (const bool inDisplayServer : {true, false}) {
        StallWatchdog::Probes probes;
        probes.frameText = [inDisplayServer](void*) {
            return std::string(inDisplayServer ? "0x1 in xcb_wait_for_reply libxcb.so.1" : "0x1 in work editor");
        };
        const QStringList reports = reportsWhile(probes, [] { runWithPauses({stallMs}, 800 + stallMs); });
        ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
        const char* expected = inDisplayServer ? StallWatchdog::displayServerPrefix : StallWatchdog::reportPrefix;
        EXPECT_TRUE(reports.front().startsWith(QLatin1String(expected))) << reports.front().toStdString();
        EXPECT_GT(reports.front().count(QLatin1Char('\n')), 2) << reports.front().toStdString();
    }
}

}  // namespace
}  // namespace orv
