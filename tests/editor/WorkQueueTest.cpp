// The editor's own work queues: tasks side by side on a ConcurrentQueue, and
// what destroying one does to tasks that have not started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "editor/WorkQueue.h"

using namespace orv;

namespace {

TEST(ConcurrentQueue, TasksRunSideBySide) {
    // The first task waits for the second: a serial queue would never get there.
    auto queue = std::make_unique<ConcurrentQueue>("test-jobs", 2);
    std::promise<void> secondRan;
    std::future<void> secondDone = secondRan.get_future();
    std::promise<bool> firstSaw;
    std::future<bool> result = firstSaw.get_future();
    queue->async([&] { firstSaw.set_value(secondDone.wait_for(std::chrono::seconds(30)) == std::future_status::ready); });
    queue->async([&] { secondRan.set_value(); });
    EXPECT_TRUE(result.get());
}

TEST(ConcurrentQueue, DestroyingDropsWaitingTasksAndWaitsForRunningOnes) {
    std::atomic<int> ran = 0;
    std::promise<void> started, dropped, release;
    std::shared_future<void> released = release.get_future().share();
    std::future<void> droppedSeen = dropped.get_future();
    // Releases the running task once the waiting one is dropped (or after a hang guard).
    std::thread releaser([&] {
        const bool seen = droppedSeen.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(seen);
        release.set_value();
    });
    {
        ConcurrentQueue queue("test-jobs", 1);
        queue.async([&, released] {
            started.set_value();
            released.wait();
            ++ran;
        });
        // Waits behind the first; its captured token signals when the task is thrown away.
        std::shared_ptr<int> token(new int(0), [&](int* p) {
            delete p;
            dropped.set_value();
        });
        queue.async([&ran, token = std::move(token)] { ran += 10; });
        started.get_future().wait();
    }
    releaser.join();
    EXPECT_EQ(ran, 1);
}

}  // namespace
