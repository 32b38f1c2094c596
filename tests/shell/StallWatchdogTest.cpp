// The debug builds' stall watchdog: a main thread that does not come back to
// its event loop for longer than the threshold is reported once, with how
// long, how much of it was spent blocked, and where it was; shorter pauses
// are not reported.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <thread>

#include "shell/StallWatchdog.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

QStringList* captured = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (captured && message.startsWith(QLatin1String(StallWatchdog::reportPrefix))) captured->push_back(message);
}

// Runs the event loop for `ms`, the main thread sleeping (blocked) for each
// of `pauses` milliseconds in turn from inside it.
void runWithPauses(std::initializer_list<int> pauses, int ms) {
    int delay = 50;
    for (int pause : pauses) {
        QTimer::singleShot(delay, [pause] { std::this_thread::sleep_for(std::chrono::milliseconds(pause)); });
        delay += pause + 100;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(StallWatchdog, ReportsEachStallOverTheThresholdWithItsStack) {
    shelltest::ensureWidgetsApplication();
    QStringList reports;
    captured = &reports;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    {
        const StallWatchdog watchdog;
        runWithPauses({30, 400, 60}, 1200);
    }
    qInstallMessageHandler(previous);
    captured = nullptr;

    ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
    const QString& report = reports.front();
    // "main thread stalled 4xx ms (on CPU n ms, waiting for a CPU n ms, blocked n ms)"
    const QStringList words = report.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
    ASSERT_GE(words.size(), 15) << report.toStdString();
    EXPECT_GE(words[3].toInt(), 380) << report.toStdString();
    EXPECT_LT(words[3].toInt(), 1000) << report.toStdString();
    EXPECT_GE(report.section(QLatin1String("blocked "), 1).section(QLatin1Char(' '), 0, 0).toInt(), 200)
        << report.toStdString();
    EXPECT_GT(report.count(QLatin1Char('\n')), 2) << "the main thread's stack: " << report.toStdString();
}

}  // namespace
}  // namespace orv
