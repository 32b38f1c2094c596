#pragma once
// How many threads a pool may run. Every pool sizes itself from the CPUs of
// the process's affinity mask (as `taskset -c 0,1` sets it), so a pinned run
// gets FFmpeg decoders and scalers, the TBB arena and our own workers of the
// size the pinned machine can run, never the size of the whole machine.
// Stateless; any thread.
#include <tbb/global_control.h>

namespace orv::media {

// CPUs the calling thread may run on (its affinity mask), at least 1.
int allowedCPUs();

// Threads for a pool that asks for `requested` (0 or less: one per allowed
// CPU): never more than allowedCPUs(), at least 1.
int poolThreads(int requested = 0);

// Frame-threaded decoder threads for pictures `height` rows high: as FFmpeg
// sizes them itself (one more than the allowed CPUs, at most 16, at most one
// per 16 rows), but from allowedCPUs(); `requested` above 0 is clamped to
// poolThreads(requested).
int decoderThreads(int requested, int height);

// Limits TBB's parallelism to poolThreads(requested) while it lives; for
// benchmarks and tools that measure with fewer threads than the mask allows.
class ThreadLimit {
public:
    explicit ThreadLimit(int requested = 0);
    int threads() const { return threads_; }

private:
    int threads_ = 1;
    tbb::global_control control_;
};

}  // namespace orv::media
