// Pools sized from the CPU affinity mask: a thread pinned to two CPUs (as
// `taskset -c 0,1` pins a process) sees two, and every pool follows.
#include <gtest/gtest.h>
#include <sched.h>

#include <tbb/global_control.h>

#include <vector>

#include "platform/media/Threads.h"
#include "platform/media/VideoReader.h"
#include "tests/platform/media/MediaTestSupport.h"

using namespace orv::media;

namespace {

// Pins the calling thread to the first `count` CPUs it may use, and restores its mask.
class Pinned {
public:
    explicit Pinned(int count) {
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &fewer), ++taken;
        ok_ = taken == count && sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    ~Pinned() { sched_setaffinity(0, sizeof saved_, &saved_); }
    bool ok() const { return ok_; }

private:
    cpu_set_t saved_;
    bool ok_ = false;
};

}  // namespace

TEST(Threads, PoolsFollowTheAffinityMask) {
    TempDir dir;
    NumberedMovie movie;
    movie.width = 640;
    movie.height = 360;
    const std::string path = dir.file("clip.mp4");
    writeNumberedMovie(path, movie);

    Pinned pinned(2);
    if (!pinned.ok()) GTEST_SKIP() << "this machine lets the test use fewer than two CPUs";
    EXPECT_EQ(allowedCPUs(), 2);
    EXPECT_EQ(poolThreads(), 2);
    EXPECT_EQ(poolThreads(8), 2) << "never more than the mask allows";
    EXPECT_EQ(poolThreads(1), 1);
    EXPECT_EQ(decoderThreads(0, 1080), 3) << "one more than the CPUs, as FFmpeg sizes frame threads";
    EXPECT_EQ(decoderThreads(0, 16), 1) << "at most one per 16 rows";
    EXPECT_EQ(decoderThreads(6, 1080), 2);
    {
        ThreadLimit limit(8);
        EXPECT_EQ(limit.threads(), 2);
        EXPECT_EQ(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism), 2u);
    }
    VideoReader reader(path);
    EXPECT_EQ(reader.decoderThreadCount(), 3);
    ASSERT_TRUE(reader.nextFrame());

    Pinned one(1);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(allowedCPUs(), 1);
    EXPECT_EQ(decoderThreads(0, 1080), 1);
    EXPECT_EQ(VideoReader(path).decoderThreadCount(), 1);
}
