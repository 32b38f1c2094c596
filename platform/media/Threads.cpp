/*
 * Counts the CPUs in the calling thread's affinity mask and derives the pool, decoder and TBB
 * limits from that count.
 */
#include "platform/media/Threads.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>

namespace orv::media {

namespace {
constexpr int maxDecoderThreads = 16;  // FFmpeg's own cap for automatic thread counts
}

int allowedCPUs() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // A failed query counts as one CPU.
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
    return std::max(CPU_COUNT(&mask), 1);
}

int poolThreads(int requested) {
    const int allowed = allowedCPUs();
    return requested > 0 ? std::min(requested, allowed) : allowed;
}

int decoderThreads(int requested, int height) {
    if (requested > 0) return poolThreads(requested);
    const int allowed = allowedCPUs();
    if (allowed == 1) return 1;
    int threads = std::min(allowed + 1, maxDecoderThreads);
    // With 8 CPUs and 1080 rows: min(9, 16) = 9, then min(9, 68) = 9. With 64 rows the result is
    // 4.
    if (height > 0) threads = std::min(threads, (height + 15) / 16);
    return std::max(threads, 1);
}

// threads_ is declared before control_, so it is computed first, and TBB is held to it while this
// object lives.
ThreadLimit::ThreadLimit(int requested)
    : threads_(poolThreads(requested)),
      control_(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads_)) {}

}  // namespace orv::media
