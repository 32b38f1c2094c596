/*
 * Public entry points of the mixer. Each call builds its own NestedBudget and MixContext and hands
 * the work to MixerInternal, so nothing outlives the call. Only the two streaming calls put a
 * StopCheck into the context, so the whole-buffer renders always run to the end. addClip writes
 * into the caller's buffer, and peakDB only reads one.
 */
#include "engine/Mixer.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/MixerRender.h"

namespace orv {

namespace Mixer {

using namespace MixerInternal;

std::vector<float> renderMix(const OrvSequence& seq, const Project& project, std::int64_t from, std::int64_t count,
                             int depth, const MixSources& sources) {
    // Each top-level call gets a new budget, so nested sequences count against the nested-render
    // limits once per call.
    NestedBudget budget;
    MixContext context{&sources, &budget};
    return MixerInternal::renderMix(seq, project, from, count, depth, context);
}

void addClip(const Clip& clip, const Clip* prev, const Clip* next, const OrvSequence& seq, const Project& project,
             std::span<float> into, std::int64_t from, std::int64_t count, int depth, const MixSources& sources) {
    // The span bounds the work. With 10 floats and count 8, only 5 frames are rendered, so nothing
    // is written past its end.
    count = std::min<std::int64_t>(count, static_cast<std::int64_t>(into.size() / 2));
    if (count <= 0 || !validRate(seq.rate)) return;
    NestedBudget budget;
    MixContext context{&sources, &budget};
    auto plan = planClip(clip, prev, next, seq, from, count);
    if (!plan) return;
    // The source is null for titles, colours, missing items and nesting that is too deep, and such
    // a clip adds nothing.
    plan->source = MixerInternal::source(clip, project, depth, context);
    if (!plan->source) return;
    std::vector<TrackJob> jobs(1);
    jobs[0].clips.emplace_back(std::move(*plan));
    // One job holds this one clip and uses Combine::add, so its samples are summed onto what
    // `into` already holds.
    renderTracks(jobs, into.data(), from, count, Combine::add);
}

PCMSourcePtr source(const Clip& clip, const Project& project, int depth, const MixSources& sources) {
    NestedBudget budget;
    MixContext context{&sources, &budget};
    return MixerInternal::source(clip, project, depth, context);
}

std::vector<float> renderTrack(const Track& track, const OrvSequence& seq, const Project& project, std::int64_t from,
                               std::int64_t count, const MixSources& sources) {
    NestedBudget budget;
    MixContext context{&sources, &budget};
    return MixerInternal::renderTrack(track, seq, project, from, count, context);
}

bool streamMix(const OrvSequence& seq, const Project& project, std::int64_t from, std::int64_t count,
               const BlockSink& take, const MixSources& sources, std::int64_t blockFrames, const StopCheck& stop) {
    NestedBudget budget;
    MixContext context{&sources, &budget, &stop};
    return MixerInternal::streamMix(seq, project, from, count, blockFrames, take, context);
}

bool streamTrack(const Track& track, const OrvSequence& seq, const Project& project, std::int64_t from,
                 std::int64_t count, const BlockSink& take, const MixSources& sources, std::int64_t blockFrames,
                 const StopCheck& stop) {
    NestedBudget budget;
    MixContext context{&sources, &budget, &stop};
    return MixerInternal::streamTrack(track, seq, project, from, count, blockFrames, take, context);
}

void applyEQ(std::span<const double> gainsDB, std::span<float> stereo) {
    // A new Equaliser starts with zeroed filter state, so every call filters the buffer as if
    // silence came before it.
    Equaliser equaliser(gainsDB);
    equaliser.process(stereo, 0, static_cast<std::int64_t>(stereo.size() / 2));
}

double peakDB(std::span<const float> stereo, std::int64_t from, std::optional<std::int64_t> to) {
    const auto frames = static_cast<std::int64_t>(stereo.size() / 2);
    // Both ends are clamped, and an end at or before the start leaves the loop empty. For example,
    // 3 frames with from 5 gives first = end = 3 and peak 0, which yields 20 * log10(1e-9) = -180
    // dB.
    const std::int64_t first = std::clamp<std::int64_t>(from, 0, frames);
    const std::int64_t end = std::clamp<std::int64_t>(to.value_or(frames), 0, frames);
    float peak = 0;
    for (std::int64_t f = first; f < end; ++f) {
        const float l = std::abs(stereo[static_cast<std::size_t>(2 * f)]);
        const float r = std::abs(stereo[static_cast<std::size_t>(2 * f + 1)]);
        if (l > peak) peak = l;  // NaN never compares greater
        if (r > peak) peak = r;
    }
    return 20.0 * std::log10(std::max(static_cast<double>(peak), 1e-9));
}

}  // namespace Mixer

}  // namespace orv
