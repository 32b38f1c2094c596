#pragma once
// Inside the mixer: planning clip renders and rendering tracks in parallel
// with a fixed summing order. Used by Mixer and the stems; not a public API.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/MixTypes.h"
#include "engine/MixerEffects.h"
#include "model/Project.h"

namespace orv::MixerInternal {

// What one top-level mix may still spend on nested sequences.
struct NestedBudget {
    std::int64_t renders = 0;
    std::int64_t frames = 0;
};

using Mixer::BlockSink;
using Mixer::StopCheck;

struct MixContext {
    const MixSources* sources = nullptr;
    NestedBudget* budget = nullptr;
    const StopCheck* stop = nullptr;  // null: never stops
};

inline bool validRate(FrameRate rate) { return rate.num > 0 && rate.den > 0; }

// Asks for huge pages on a fresh, untouched allocation: mix buffers run to
// hundreds of megabytes, and faulting them in 4 KiB at a time costs more than
// the mixing. Only a hint; harmless where it is not supported.
void adviseHugePages(void* data, std::size_t bytes);

// `floats` zeros in a vector whose storage was advised before it was touched.
std::vector<float> zeroedSamples(std::size_t floats);

// One clip's render: its span, timing and sound chain, with the running state
// of its effects. Renders its work frames strictly in order, in as many calls
// as the caller likes; every effect is causal, so the frames equal those of
// one whole-span render.
class ClipRender {
public:
    // Timeline samples s0 ... s1 - 1 are the clip's span; lo ... hi - 1 the
    // part that lands in the requested range.
    std::int64_t s0 = 0, s1 = 0, lo = 0, hi = 0;
    PCMSourcePtr source;

    ClipRender(const Clip& clip, const OrvSequence& seq, std::int64_t s0, std::int64_t s1, std::int64_t lo,
               std::int64_t hi, std::int64_t dIn, bool hasIn, std::int64_t dOut, bool hasOut);

    // Renders work frames done() ... end - 1 into out (2 * (end - done()) floats).
    void render(std::int64_t end, float* out);
    std::int64_t done() const { return done_; }
    const Clip& clip() const { return *clip_; }

private:
    void resample(std::int64_t k0, std::int64_t k1, float* out) const;
    void applyGain(std::int64_t k0, std::int64_t k1, float* out);
    void blockFactors(std::int64_t blockStart);

    const Clip* clip_ = nullptr;
    double fps_ = 30, t0_ = 0, D_ = 1, rate_ = 1, consumed_ = 1, sourceIn_ = 0;
    std::optional<double> rampTo_;
    bool reverse_ = false, freeze_ = false;
    std::int64_t dIn_ = 0, dOut_ = 0;
    bool hasIn_ = false, hasOut_ = false;
    std::optional<Equaliser> equaliser_;
    std::optional<NoiseGate> gate_;
    std::optional<Compressor> compressor_;
    std::int64_t done_ = 0;
    std::int64_t factorBlock_ = -1;
    float leftFactor_ = 0, rightFactor_ = 0;
};

// Steps 1 to 5 of a clip render without the source: nothing when the clip is
// disabled or muted or misses the range from ... from + count - 1.
std::optional<ClipRender> planClip(const Clip& clip, const Clip* prev, const Clip* next, const OrvSequence& seq,
                                   std::int64_t from, std::int64_t count);

// The clips of one track with their sources, and how the track is summed.
struct TrackJob {
    std::vector<ClipRender> clips;  // in the track's list order
    float gain = 1;
    std::optional<float> leftPan, rightPan;  // factors on the summed track
};

enum class Combine {
    mix,    // out = (track sum * pan) * gain + out, tracks in order
    store,  // out = track sum * pan (one track)
    add,    // out = out + clip (one clip)
};

// Plans the clips of a track that sound in the range, resolving their
// sources (media in parallel, nested sequences in list order). Track pan is set; gain is 1.
TrackJob planTrack(const Track& track, const OrvSequence& seq, const Project& project, std::int64_t from,
                   std::int64_t count, int depth, MixContext& context);

// Renders the jobs into out (2 * count floats covering samples from ...).
// `stop` is asked before every window of samples and every clip's part of
// it; false when it stopped the render (out is then only partly made).
bool renderTracks(std::vector<TrackJob>& jobs, float* out, std::int64_t from, std::int64_t count, Combine combine,
                  const StopCheck* stop = nullptr);

// renderTracks block after block: `take` is given each block of at most
// `blockFrames` frames in order (0: the render's own choice, at most
// Mixer::longestBlockFrames), from one buffer reused for every block. The
// samples equal renderTracks' whatever the blocks. False when `stop` or `take` ended it.
bool streamTracks(std::vector<TrackJob>& jobs, std::int64_t from, std::int64_t count, std::int64_t blockFrames,
                  Combine combine, const BlockSink& take, const StopCheck* stop = nullptr);

// One track stored whole (clip chains and track pan): 2 * count floats.
std::vector<float> renderTrack(const Track& track, const OrvSequence& seq, const Project& project,
                               std::int64_t from, std::int64_t count, MixContext& context);
// The same handed to `take` block after block (streamTracks); false when
// `context.stop` or `take` ended it.
bool streamTrack(const Track& track, const OrvSequence& seq, const Project& project, std::int64_t from,
                 std::int64_t count, std::int64_t blockFrames, const BlockSink& take, MixContext& context);

PCMSourcePtr source(const Clip& clip, const Project& project, int depth, MixContext& context);

std::vector<float> renderMix(const OrvSequence& seq, const Project& project, std::int64_t from, std::int64_t count,
                             int depth, MixContext& context);
// A top-level mix handed to `take` block after block (streamTracks).
bool streamMix(const OrvSequence& seq, const Project& project, std::int64_t from, std::int64_t count,
               std::int64_t blockFrames, const BlockSink& take, MixContext& context);

}  // namespace orv::MixerInternal
