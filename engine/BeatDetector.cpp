/*
 * Finds energy onsets in 48 kHz interleaved stereo. The mean square of the mid signal (half of
 * left plus right) is taken per 512-frame window. A window is a beat when its level exceeds twice
 * the mean of up to 93 windows before it plus a small floor, and also 1.5 times the window just
 * before it.
 */
#include "engine/BeatDetector.h"

#include <algorithm>
#include <cstdint>

namespace orv::BeatDetector {

namespace {
constexpr std::int64_t windowFrames = 512;
constexpr std::int64_t historyWindows = 93;
constexpr std::int64_t minimumFrames = 2049;
constexpr double levelFactor = 2;
constexpr double levelFloor = 0.000001;
constexpr double riseFactor = 1.5;
constexpr double sampleRateHz = 48000;
}  // namespace

std::vector<double> beats(std::span<const float> samples, double minGapSeconds) {
    const auto frames = static_cast<std::int64_t>(samples.size() / 2);
    // Buffers under 2049 frames give no beats; trailing frames that do not fill a whole window are
    // never examined.
    if (frames < minimumFrames) return {};
    const std::int64_t windows = frames / windowFrames;
    std::vector<double> level(static_cast<std::size_t>(windows));
    const float* s = samples.data();
    for (std::int64_t k = 0; k < windows; ++k) {
        double sum = 0;
        for (std::int64_t i = k * windowFrames; i < (k + 1) * windowFrames; ++i) {
            const float both = s[2 * i] + s[2 * i + 1];  // added in single precision
            const double m = static_cast<double>(both) * 0.5;
            sum += m * m;
        }
        // 0.001953125 is 1/512, so the level is the mean square over the window.
        level[static_cast<std::size_t>(k)] = sum * 0.001953125;
    }

    std::vector<double> result;
    // Starts far in the past so the first candidate passes any gap under 1e9 s.
    double last = -1e9;
    // Window 0 has no history and is never reported as a beat.
    for (std::int64_t k = 1; k < windows; ++k) {
        // The history: at most 93 windows before k, summed in window order.
        const std::int64_t lo = std::max<std::int64_t>(0, k - historyWindows);
        double sum = 0;
        for (std::int64_t h = lo; h < k; ++h) sum += level[static_cast<std::size_t>(h)];
        const double mean = sum / static_cast<double>(std::max<std::int64_t>(1, k - lo));
        const double e = level[static_cast<std::size_t>(k)];
        if (e > levelFactor * mean + levelFloor && e > riseFactor * level[static_cast<std::size_t>(k - 1)]) {
            const double t = static_cast<double>(windowFrames * k) / sampleRateHz;
            if (t - last >= minGapSeconds) {
                result.push_back(t);
                last = t;
            }
        }
    }
    return result;
}

}  // namespace orv::BeatDetector
