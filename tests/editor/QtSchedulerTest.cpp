// The application's scheduler on the Qt main loop: delayed work, repeating
// timers, cancelling by dropping the handle (also from inside its own tick),
// and work posted from another thread.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <thread>
#include <vector>

#include "editor/EditorScheduler.h"
#include "tests/editor/EditorTestSupport.h"

using namespace orv;

namespace {

// Turns the main loop until `done` holds; false after 20 s (a hang guard).
template <class Predicate>
bool pumpUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(QtScheduler, RunsDelayedWorkInTimeOrderAndNeverCancelledWork) {
    orv::testing::ensureApplication();
    QtScheduler scheduler;
    std::vector<int> ran;
    EditorTimer cancelled = scheduler.singleShot(0.01, [&] { ran.push_back(0); });
    EditorTimer kept = scheduler.singleShot(0.02, [&] { ran.push_back(2); });
    scheduler.after(0.015, [&] { ran.push_back(1); });
    cancelled.reset();
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(QtScheduler, RepeatsUntilTheHandleGoesEvenFromItsOwnTick) {
    orv::testing::ensureApplication();
    QtScheduler scheduler;
    int ticks = 0;
    EditorTimer timer;
    timer = scheduler.repeating(0.001, [&] {
        if (++ticks == 3) timer.reset();
    });
    bool later = false;
    scheduler.after(0.05, [&] { later = true; });
    ASSERT_TRUE(pumpUntil([&] { return later; }));
    EXPECT_EQ(ticks, 3);
}

TEST(QtScheduler, RunsWorkPostedFromAnotherThreadOnTheMainThread) {
    orv::testing::ensureApplication();
    QtScheduler scheduler;
    std::thread::id ranOn;
    std::thread poster([&] { scheduler.post([&] { ranOn = std::this_thread::get_id(); }); });
    poster.join();
    ASSERT_TRUE(pumpUntil([&] { return ranOn != std::thread::id(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    const Date now = scheduler.now();
    EXPECT_GT(now.secondsSince2001, 700'000'000);  // after 2023
}

}  // namespace
