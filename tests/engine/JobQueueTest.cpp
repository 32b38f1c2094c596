// The one run loop of every queue: jobs start in the order queued, one at a
// time on one thread or side by side up to the limit and never beyond; the
// end either runs or drops the jobs not started; a job that throws is logged
// with the queue's label and the queue goes on.
#include "engine/JobQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/SerialQueue.h"
#include "tests/CapturedLog.h"

namespace orv {
namespace {

constexpr auto hangGuard = std::chrono::seconds(30);

TEST(JobQueue, OneThreadRunsJobsOneAfterAnotherInTheOrderQueued) {
    std::vector<int> order;
    std::atomic<int> running = 0, mostAtOnce = 0;
    {
        JobQueue queue("test-serial", {});
        for (int i = 0; i < 50; ++i)
            queue.async([&, i] {
                mostAtOnce = std::max(mostAtOnce.load(), ++running);
                order.push_back(i);  // only ever one job at a time touches it
                std::this_thread::yield();
                --running;
            });
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(mostAtOnce, 1);
}

// Six jobs on three threads: each waits until three run at once, which only
// side by side can happen, and never more than three do.
TEST(JobQueue, SeveralThreadsRunJobsSideBySideUpToTheLimit) {
    std::mutex lock;
    std::condition_variable changed;
    int running = 0, mostAtOnce = 0, met = 0;
    {
        JobQueue queue("test-parallel", {JobQueue::AtEnd::finishQueued, std::nullopt, 3});
        for (int i = 0; i < 6; ++i)
            queue.async([&] {
                std::unique_lock guard(lock);
                mostAtOnce = std::max(mostAtOnce, ++running);
                changed.notify_all();
                met += changed.wait_for(guard, hangGuard, [&] { return running >= 3; }) ? 1 : 0;
                guard.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));  // overlap the next three
                guard.lock();
                --running;
                changed.notify_all();
            });
    }
    EXPECT_EQ(mostAtOnce, 3);
    EXPECT_GE(met, 3);
}

// The first job holds the queue while three more are queued behind it; the
// end of the queue runs or drops those. Dropping them destroys the jobs,
// which releases the first (a finishing queue releases it at once).
TEST(JobQueue, TheEndRunsOrDropsTheJobsNotStarted) {
    for (const auto atEnd : {JobQueue::AtEnd::finishQueued, JobQueue::AtEnd::dropQueued}) {
        std::atomic<int> ran = 0;
        std::promise<void> started, release, gone;
        std::shared_future<void> released = release.get_future().share();
        std::future<void> jobsGone = gone.get_future();
        std::thread releaser;
        {
            JobQueue queue("test-end", {atEnd, std::nullopt, 1});
            queue.async([&, released] {
                started.set_value();
                released.wait_for(hangGuard);
                ++ran;
            });
            std::shared_ptr<int> token(new int(0), [&](int* p) {
                delete p;
                gone.set_value();
            });
            for (int i = 0; i < 3; ++i) queue.async([&ran, token] { ran += 10; });
            token.reset();
            started.get_future().wait();
            releaser = std::thread([&] {
                if (atEnd == JobQueue::AtEnd::dropQueued) EXPECT_EQ(jobsGone.wait_for(hangGuard), std::future_status::ready);
                release.set_value();
            });
        }
        releaser.join();
        EXPECT_EQ(ran, atEnd == JobQueue::AtEnd::finishQueued ? 31 : 1);
    }
}

TEST(JobQueue, AJobThatThrowsIsLoggedAndTheQueueGoesOn) {
    const CapturedLog log("orv.engine");
    std::promise<void> after;
    {
        SerialQueue queue("test-throwing");
        queue.async([] { throw std::runtime_error("no disk"); });
        queue.async([] { throw 7; });
        queue.async([&] { after.set_value(); });
        ASSERT_EQ(after.get_future().wait_for(hangGuard), std::future_status::ready);
    }
    EXPECT_EQ(log.count({"test-throwing", "a job failed: no disk"}), 1) << log.messages().join('\n').toStdString();
    EXPECT_EQ(log.count({"test-throwing", "a job failed with an unknown error"}), 1);
}

}  // namespace
}  // namespace orv
