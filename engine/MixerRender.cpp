/*
 * Renders a sequence's audio, or one of its tracks, into interleaved stereo float samples. Each
 * clip first becomes a ClipRender covering its timeline samples, widened by its share of any
 * touching transition. resolveSources then gives it a sound: media through the cache in parallel,
 * nested sequences by a recursive mix under a budget. Rendering runs window by window: every
 * clip's chain (resample, equaliser, gate, compressor, gain) fills a pooled buffer in parallel,
 * then frames are summed in a fixed order. A ClipRender keeps its position and effect state
 * between windows, so windows must be rendered in increasing order.
 */
#include "engine/MixerRender.h"

#include <sys/mman.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "model/Numeric.h"

namespace orv::MixerInternal {

namespace {

constexpr double samplesPerSecond = static_cast<double>(Mixer::sampleRate);
// Frames a clip render pushes through its whole chain at a time (stays in cache).
constexpr std::int64_t chunkFrames = 4096;
// Gain, fade and pan factors are computed once per 32 frames, with blocks aligned to multiples of
// 32 counted from the clip render's first sample.
constexpr std::int64_t gainBlockFrames = 32;
// Frames summed at a time when tracks are combined.
constexpr std::int64_t combineFrames = 4096;

}  // namespace

// Asks Linux to back only the whole 2 MiB pages inside the range with huge pages; it is a hint and
// changes no data. Example: a block starting 3 MiB into memory and 6 MiB long gives lo = 4 MiB and
// hi = 8 MiB, so 4 MiB are advised.
void adviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    // Any range of at least 4 MiB holds at least one aligned 2 MiB page; smaller ranges are
    // skipped.
    if (bytes < 2 * huge) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t lo = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t hi = (begin + bytes) & ~(huge - 1);
    if (hi > lo) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Capacity is reserved before advising and zeroed afterwards, so the zeroing touches the pages
// after the hint is given.
std::vector<float> zeroedSamples(std::size_t floats) {
    std::vector<float> samples;
    samples.reserve(floats);
    adviseHugePages(samples.data(), floats * sizeof(float));
    samples.resize(floats, 0.0f);
    return samples;
}

// s0 and s1 are the clip's sample span including transition margins, and lo and hi are the part of
// it inside the requested range. Timing fields are kept as doubles for sourcePositions.
ClipRender::ClipRender(const Clip& clip, const OrvSequence& seq, std::int64_t s0In, std::int64_t s1In,
                       std::int64_t loIn, std::int64_t hiIn, std::int64_t dIn, bool hasIn, std::int64_t dOut,
                       bool hasOut)
    : s0(s0In), s1(s1In), lo(loIn), hi(hiIn), clip_(&clip), dIn_(dIn), dOut_(dOut), hasIn_(hasIn), hasOut_(hasOut) {
    const double num = static_cast<double>(seq.rate.num);
    const double den = static_cast<double>(seq.rate.den);
    fps_ = num / den;
    // Clip start in seconds. Example: rate 30000/1001 and start 300 give 300 * 1001 / 30000 =
    // 10.01 s.
    t0_ = den * static_cast<double>(clip.start) / num;
    D_ = static_cast<double>(clip.duration);
    rate_ = clip.speed.rate;
    consumed_ = static_cast<double>(clip.speed.consumed(clip.duration));
    sourceIn_ = static_cast<double>(clip.sourceIn);
    rampTo_ = clip.speed.rampTo;
    reverse_ = clip.speed.reverse;
    freeze_ = clip.speed.freeze;
    const AudioFX& fx = clip.audio;
    if (fx.eqOn) {
        Equaliser equaliser(fx.eq);
        // An equaliser whose bands were all dropped is not stored, so render skips the filter
        // stage.
        if (!equaliser.empty()) equaliser_ = equaliser;
    }
    if (fx.gateOn) gate_ = NoiseGate::make(fx.gateThresholdDB);
    if (fx.compOn) compressor_ = Compressor::make(fx.compThresholdDB, fx.compRatio, fx.compMakeupDB);
}

namespace {

// The timing fields handed to sourcePositions. ramp is only set when D >= 1, which keeps the ramp
// term from dividing by a zero duration.
struct Timing {
    double fps, t0, D, rate, consumed, sourceIn, rampTo;
    bool ramp, reverse;
};

// Source positions q (in source frames at 48 kHz) of work frames; `first` is
// the timeline sample of the first one. Pure arithmetic in the stated order,
// so every lane computes what the scalar loop would; the AVX2 clone only does
// four at a time (no fused multiply-add: the results are identical).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void sourcePositions(double* q, int n, double first, const Timing& t) {
    for (int i = 0; i < n; ++i) {
        const double u = t.fps * ((first + static_cast<double>(i)) / samplesPerSecond - t.t0);
        // u is the clip-local position in sequence frames; uc clamps it to the clip so the speed
        // ramp only acts inside [0, D].
        const double uc = std::min(std::max(u, 0.0), t.D);
        double p = t.rate * uc;
        // With a ramp the speed rises linearly from rate to rampTo across D, so the distance
        // travelled gains uc²·(rampTo − rate)/(2D).
        if (t.ramp) p = p + uc * ((t.rampTo - t.rate) * uc) / (2.0 * t.D);
        // Positions before or after the clip continue at the constant rate.
        p = t.rate * (u - uc) + p;
        double x = t.reverse ? t.consumed - p : p;
        x = x + t.sourceIn;
        // Converts source frames to 48 kHz sample positions. Example: fps 25, rate 1, sourceIn 100
        // and u = 50 give x = 150 and q = 150 / 25 * 48000 = 288000.
        q[i] = x / t.fps * samplesPerSecond;
    }
}

}  // namespace

// Linear interpolation between source frames floor(q) and floor(q) + 1 for frames k0 … k1 − 1,
// counted from s0. A frozen clip gives silence.
void ClipRender::resample(std::int64_t k0, std::int64_t k1, float* out) const {
    const std::int64_t n = k1 - k0;
    if (freeze_) {
        std::fill(out, out + 2 * n, 0.0f);
        return;
    }
    const float* samples = source->samples();
    const std::int64_t frames = source->frames();
    const double lastFrame = static_cast<double>(frames);
    const Timing timing{fps_, t0_, D_, rate_, consumed_, sourceIn_, rampTo_.value_or(0),
                        rampTo_.has_value() && D_ >= 1, reverse_};
    // One chunk of positions on the stack: 4096 doubles, 32 KiB.
    double q[chunkFrames];
    for (std::int64_t k = k0; k < k1; k += chunkFrames) {
        const int m = static_cast<int>(std::min(chunkFrames, k1 - k));
        // Timeline sample numbers stay far below 2^53, so they are exact as doubles.
        sourcePositions(q, m, static_cast<double>(s0 + k), timing);
        for (int j = 0; j < m; ++j) {
            float* o = out + 2 * (k - k0 + j);
            // whole = −1 is allowed, so the first source frame fades in from zero. The last frame
            // interpolates toward zero, and positions past it are silent. Example: q = 10.25 gives
            // i = 10, f = 0.25 and out = s10 + 0.25·(s11 − s10).
            const double whole = std::floor(q[j]);
            // Also catches a position that is not a number.
            if (!(whole >= -1.0 && whole < lastFrame)) {
                o[0] = o[1] = 0;
                continue;
            }
            const auto i = static_cast<std::int64_t>(whole);
            const float f = static_cast<float>(q[j] - whole);
            const float aL = i >= 0 ? samples[2 * i] : 0.0f;
            const float aR = i >= 0 ? samples[2 * i + 1] : 0.0f;
            const float bL = i + 1 < frames ? samples[2 * i + 2] : 0.0f;
            const float bR = i + 1 < frames ? samples[2 * i + 3] : 0.0f;
            o[0] = aL + (bL - aL) * f;
            o[1] = aR + (bR - aR) * f;
        }
    }
}

// Sets the left and right factors for the 32-frame block starting at blockStart, taken at the
// block's first frame. They combine clip gain plus volume keys, with anything under −90 dB
// becoming 1e-10, then the linear fades, equal-power transition curves and balance pan.
void ClipRender::blockFactors(std::int64_t blockStart) {
    const AudioFX& fx = clip_->audio;
    const double u = fps_ * (static_cast<double>(s0 + blockStart) / samplesPerSecond - t0_);
    const double db = fx.gainDB + fx.volumeKeys.value(u, 0);
    double g = db < -90 ? 1e-10 : std::pow(10.0, db / 20.0);
    if (fx.fadeIn >= 1 && u < static_cast<double>(fx.fadeIn)) g = g * std::max(u / static_cast<double>(fx.fadeIn), 0.0);
    if (fx.fadeOut >= 1 && u > D_ - static_cast<double>(fx.fadeOut))
        g = g * std::max(D_ - u, 0.0) / static_cast<double>(fx.fadeOut);
    // The in-transition is a sine curve over dIn frames centred on the clip start. Example: dIn =
    // 10 applies while u < 5, with v = (u + 5)/10; at u = 0, v = 0.5 and the gain is sin(π/4) ≈
    // 0.707.
    if (hasIn_ && u < static_cast<double>(dIn_ - dIn_ / 2)) {
        double v = u + static_cast<double>(dIn_ / 2);
        if (dIn_ >= 1) v = v / static_cast<double>(dIn_);
        const double angle = v < 0 ? 0.0 : std::min(v, 1.0) * std::numbers::pi * 0.5;
        g = g * std::sin(angle);
    }
    // The out-transition is the matching cosine over dOut, starting dOut/2 frames before the clip
    // end.
    if (hasOut_ && u > D_ - static_cast<double>(dOut_ / 2)) {
        double v = u - (D_ - static_cast<double>(dOut_ / 2));
        if (dOut_ >= 1) v = v / static_cast<double>(dOut_);
        const double angle = v < 0 ? 0.0 : std::min(v, 1.0) * std::numbers::pi * 0.5;
        g = g * std::cos(angle);
    }
    const double pan = fx.panKeys.keys.empty() ? fx.pan : fx.panKeys.value(u, fx.pan);
    // Balance pan: a positive pan lowers only the left side and a negative pan only the right.
    // Example: pan 0.25 gives left 0.75 and right 1.
    const double left = pan > 0 ? 1 - pan : 1;
    const double right = pan < 0 ? 1 + pan : 1;
    leftFactor_ = static_cast<float>(g * left);
    rightFactor_ = static_cast<float>(g * right);
    factorBlock_ = blockStart;
}

// Walks the frames block by block. Factors are recomputed only when a new block begins, and
// factorBlock_ survives between calls, so a block split across chunks or windows keeps one set of
// factors. Example: k0 = 4090 uses the block at 4064 computed earlier.
void ClipRender::applyGain(std::int64_t k0, std::int64_t k1, float* out) {
    for (std::int64_t k = k0; k < k1;) {
        const std::int64_t blockStart = k - k % gainBlockFrames;
        const std::int64_t blockEnd = std::min(blockStart + gainBlockFrames, k1);
        if (factorBlock_ != blockStart) blockFactors(blockStart);
        const float left = leftFactor_, right = rightFactor_;
        for (; k < blockEnd; ++k) {
            float* o = out + 2 * (k - k0);
            o[0] = o[0] * left;
            o[1] = o[1] * right;
        }
    }
}

// Advances done_ to end in chunks of 4096 frames, writing 2·(end − done_) floats to out. The
// effects carry state from frame to frame, so each frame must pass through exactly once and in
// order; an end at or before done_ writes nothing.
void ClipRender::render(std::int64_t end, float* out) {
    float* o = out;
    while (done_ < end) {
        const std::int64_t k0 = done_;
        const std::int64_t k1 = std::min(end, k0 + chunkFrames);
        const std::int64_t n = k1 - k0;
        const std::span<float> chunk(o, static_cast<std::size_t>(2 * n));
        resample(k0, k1, o);
        if (equaliser_) equaliser_->process(chunk, 0, n);
        if (gate_) gate_->process(chunk, 0, n);
        if (compressor_) compressor_->process(chunk, 0, n);
        applyGain(k0, k1, o);
        done_ = k1;
        o += 2 * n;
    }
}

// Returns nothing for a disabled or muted clip, or one that does not reach into [from, from +
// count). A transition is used only when the neighbour touches exactly, and it is split between
// both clips. Example: an out-transition of 11 extends this clip 6 frames past its end while the
// next clip starts 11/2 = 5 frames early.
std::optional<ClipRender> planClip(const Clip& clip, const Clip* prev, const Clip* next, const OrvSequence& seq,
                                   std::int64_t from, std::int64_t count) {
    if (!clip.enabled || clip.audio->muted) return std::nullopt;
    const bool hasIn = prev && prev->end() == clip.start && clip.transitionIn.has_value();
    const std::int64_t dIn = hasIn ? clip.transitionIn->duration : 0;
    const bool hasOut = next && next->start == clip.end() && next->transitionIn.has_value();
    const std::int64_t dOut = hasOut ? next->transitionIn->duration : 0;
    const std::int64_t pre = hasIn ? dIn / 2 : 0;
    const std::int64_t post = hasOut ? dOut - dOut / 2 : 0;
    // Saturating arithmetic keeps the widened edges from overflowing at extreme frame numbers.
    const std::int64_t s0 = Mixer::samplePosition(seq.rate, subtractSaturating(clip.start, pre));
    const std::int64_t s1 = Mixer::samplePosition(seq.rate, addSaturating(clip.end(), post));
    const std::int64_t lo = std::max(s0, from);
    const std::int64_t hi = std::min(from + count, s1);
    if (lo >= hi) return std::nullopt;
    return ClipRender(clip, seq, s0, s1, lo, hi, dIn, hasIn, dOut, hasOut);
}

namespace {

// Returns a static default-constructed StopCheck when the context holds none, so callees always
// get a reference.
const StopCheck& stopOf(const MixContext& context) {
    static const StopCheck never;
    return context.stop ? *context.stop : never;
}

// Neighbours are the adjacent list entries, which planClip links only when they touch exactly.
// Track pan sets just the side it lowers; an unset side stays unscaled.
TrackJob planClips(const Track& track, const OrvSequence& seq, std::int64_t from, std::int64_t count) {
    TrackJob job;
    const std::size_t n = track.clips.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Clip* prev = i > 0 ? &track.clips[i - 1] : nullptr;
        const Clip* next = i + 1 < n ? &track.clips[i + 1] : nullptr;
        if (auto plan = planClip(track.clips[i], prev, next, seq, from, count)) job.clips.push_back(std::move(*plan));
    }
    if (track.pan > 0) job.leftPan = static_cast<float>(1 - track.pan);
    if (track.pan < 0) job.rightPan = static_cast<float>(1 + track.pan);
    return job;
}

// Gives every planned clip its sound and drops those without. Media files are
// opened in parallel (the cache decodes each at most once per key); nested
// sequences are mixed one after another in track and clip order, so the
// nesting budget is spent the same way on every run.
void resolveSources(std::vector<TrackJob>& jobs, const Project& project, int depth, MixContext& context) {
    // Collects each media item with audio once, in first-seen order; index maps each item to its
    // slot in found.
    std::vector<const MediaItem*> items;
    std::map<const MediaItem*, std::size_t> index;
    for (const TrackJob& job : jobs)
        for (const ClipRender& render : job.clips)
            if (const Uuid* id = render.clip().source.mediaID())
                if (const MediaItem* item = project.mediaItem(*id); item && item->hasAudio && !index.count(item))
                    index.emplace(item, items.size()), items.push_back(item);
    std::vector<PCMSourcePtr> found(items.size());
    // A single item is fetched directly, several through parallel_for. Each task writes only its
    // own slot of found.
    if (items.size() == 1) {
        found[0] = context.sources->mediaSource(*items[0], stopOf(context));
    } else if (!items.empty()) {
        tbb::parallel_for(std::size_t{0}, items.size(), [&](std::size_t i) {
            found[i] = context.sources->mediaSource(*items[i], stopOf(context));
        });
    }
    for (TrackJob& job : jobs) {
        for (ClipRender& render : job.clips) {
            const Clip& clip = render.clip();
            if (const Uuid* id = clip.source.mediaID()) {
                const MediaItem* item = project.mediaItem(*id);
                // Clips whose item is missing or has no audio keep no source and are removed
                // below.
                if (auto at = index.find(item); at != index.end()) render.source = found[at->second];
            } else {
                // Nested sequences are rendered here one at a time, in job and clip order.
                render.source = source(clip, project, depth, context);
            }
        }
        std::erase_if(job.clips, [](const ClipRender& render) { return render.source == nullptr; });
    }
}

// Window length is count/8, kept between 5 s and the larger of 20 s and 120 s divided by the
// number of tracks with clips. Example: 4 tracks over 10 minutes give count/8 = 3,600,000, capped
// at 1,440,000 frames (30 s).
std::int64_t windowFrames(const std::vector<TrackJob>& jobs, std::int64_t count) {
    std::int64_t tracks = 0;
    for (const TrackJob& job : jobs) tracks += job.clips.empty() ? 0 : 1;
    tracks = std::max<std::int64_t>(tracks, 1);
    const std::int64_t second = Mixer::sampleRate;
    // Long enough that several clips render side by side, short enough that
    // the clip buffers of one window stay small next to the mix itself.
    const std::int64_t longest = std::max(20 * second, 120 * second / tracks);
    return std::clamp(count / 8, 5 * second, longest);
}

// One clip's part of one window, rendered into a pool buffer.
struct Piece {
    std::size_t job = 0;
    ClipRender* render = nullptr;
    std::int64_t from = 0, to = 0;  // timeline samples
    float* samples = nullptr;       // 2 * (to - from) floats
};

// Clip buffers reused from window to window: fresh pages for every window
// would cost a page fault per 4 KiB, more than the mixing itself.
class BufferPool {
public:
    // One buffer per slot, which only ever grows and is not cleared. A reallocation drops the old
    // pointer, so a pointer stays usable only until its slot is asked for more floats.
    float* buffer(std::size_t slot, std::size_t floats) {
        if (slot >= buffers_.size()) buffers_.resize(slot + 1);
        Buffer& b = buffers_[slot];
        if (b.capacity < floats) {
            b.data.reset(new float[floats]);
            b.capacity = floats;
            adviseHugePages(b.data.get(), floats * sizeof(float));
        }
        return b.data.get();
    }

private:
    struct Buffer {
        std::unique_ptr<float[]> data;
        std::size_t capacity = 0;
    };
    std::vector<Buffer> buffers_;
};

}  // namespace

// Wraps the single job in a vector so resolveSources can be reused unchanged.
TrackJob planTrack(const Track& track, const OrvSequence& seq, const Project& project, std::int64_t from,
                   std::int64_t count, int depth, MixContext& context) {
    std::vector<TrackJob> jobs;
    jobs.push_back(planClips(track, seq, from, count));
    resolveSources(jobs, project, depth, context);
    return std::move(jobs[0]);
}

namespace {

// `count` silent frames from `from`, handed over in blocks of `silence`'s length.
bool streamSilence(const std::vector<float>& silence, std::int64_t from, std::int64_t count, const BlockSink& take) {
    // The last block is shorter when count is not a multiple of the block; streaming ends as soon
    // as take returns false.
    const auto block = static_cast<std::int64_t>(silence.size() / 2);
    for (std::int64_t a = from; a < from + count; a += block) {
        const std::int64_t n = std::min(block, from + count - a);
        if (!take(std::span<const float>(silence.data(), static_cast<std::size_t>(2 * n)), a)) return false;
    }
    return true;
}

// Renders the jobs' frames a ... b - 1 into `out` (2 * (b - a) floats, frame a
// first); each clip carries on from where its previous window left it.
bool renderWindow(std::vector<TrackJob>& jobs, float* out, std::int64_t a, std::int64_t b, Combine combine,
                  const StopCheck* stop, BufferPool& pool) {
    // A null pointer or an empty StopCheck counts as not stopped.
    const auto stopped = [stop] { return stop && *stop && (*stop)(); };
    if (stopped()) return false;
    std::vector<Piece> pieces;
    std::vector<std::pair<std::size_t, std::size_t>> jobPieces(jobs.size());  // [first, last) per job
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        jobPieces[j].first = pieces.size();
        for (ClipRender& render : jobs[j].clips) {
            const std::int64_t f = std::max(a, render.lo);
            const std::int64_t t = std::min(b, render.hi);
            if (f < t) {
                // The slot is the piece's index, so pieces of one window never share a buffer.
                float* samples = pool.buffer(pieces.size(), static_cast<std::size_t>(2 * (t - f)));
                pieces.push_back(Piece{j, &render, f, t, samples});
            }
        }
        jobPieces[j].second = pieces.size();
    }
    // With no pieces, mix and add leave out as it is, but store must still write zeros.
    if (pieces.empty() && combine != Combine::store) return true;

    // Each clip renders its part of the window; a clip that starts before
    // the range first runs through the frames before it.
    std::atomic<bool> halted{false};
    // Grain 1 makes each piece its own task; scratch is reused within a task for catch-up
    // rendering.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pieces.size(), 1), [&](const auto& range) {
        std::vector<float> scratch;
        for (std::size_t p = range.begin(); p != range.end(); ++p) {
            // A window may hold thousands of clips: a stop is heard per clip.
            if (halted.load(std::memory_order_relaxed) || stopped()) {
                halted.store(true, std::memory_order_relaxed);
                return;
            }
            Piece& piece = pieces[p];
            ClipRender& render = *piece.render;
            const std::int64_t k0 = piece.from - render.s0;
            // A clip whose render is behind the piece's start, such as one beginning before the
            // requested range, is rendered into scratch in steps of at most 65536 frames, and that
            // output is discarded. This brings done_ and the effect state up to the piece's start.
            // Example: s0 = 0 and from = 100000 render 65536 frames, then 34464.
            while (render.done() < k0) {
                const std::int64_t step = std::min<std::int64_t>(k0 - render.done(), 65536);
                scratch.resize(static_cast<std::size_t>(2 * step));
                render.render(render.done() + step, scratch.data());
            }
            render.render(piece.to - render.s0, piece.samples);
        }
    });

    // After a stop, out may hold partly written frames from earlier windows.
    if (halted.load()) return false;

    // Sums every frame in the same order: clips in list order within a
    // track, then tracks in order; frames are independent of each other.
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(a, b, combineFrames), [&](const auto& range) {
        const std::int64_t r0 = range.begin(), r1 = range.end();
        std::vector<float> sum(static_cast<std::size_t>(2 * (r1 - r0)));
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            const auto [first, last] = jobPieces[j];
            bool touched = false;
            for (std::size_t p = first; p < last; ++p) touched |= pieces[p].from < r1 && r0 < pieces[p].to;
            // Store still writes an untouched track, as zeros.
            if (!touched && combine != Combine::store) continue;
            // Add sums clip samples straight into out, without track pan or gain.
            if (combine == Combine::add) {
                for (std::size_t p = first; p < last; ++p) {
                    const Piece& piece = pieces[p];
                    const std::int64_t f = std::max(r0, piece.from), t = std::min(r1, piece.to);
                    for (std::int64_t s = f; s < t; ++s) {
                        float* o = out + 2 * (s - a);
                        const float* c = piece.samples + 2 * (s - piece.from);
                        o[0] = o[0] + c[0];
                        o[1] = o[1] + c[1];
                    }
                }
                continue;
            }
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (std::size_t p = first; p < last; ++p) {
                const Piece& piece = pieces[p];
                const std::int64_t f = std::max(r0, piece.from), t = std::min(r1, piece.to);
                for (std::int64_t s = f; s < t; ++s) {
                    float* o = sum.data() + 2 * (s - r0);
                    const float* c = piece.samples + 2 * (s - piece.from);
                    o[0] = o[0] + c[0];
                    o[1] = o[1] + c[1];
                }
            }
            const TrackJob& job = jobs[j];
            const std::int64_t n = r1 - r0;
            // Track pan scales the summed clips of this track before it is stored or mixed.
            if (job.leftPan)
                for (std::int64_t s = 0; s < n; ++s) sum[static_cast<std::size_t>(2 * s)] *= *job.leftPan;
            if (job.rightPan)
                for (std::int64_t s = 0; s < n; ++s) sum[static_cast<std::size_t>(2 * s + 1)] *= *job.rightPan;
            float* o = out + 2 * (r0 - a);
            if (combine == Combine::store) {
                std::copy(sum.begin(), sum.end(), o);
            } else {
                const float gain = job.gain;
                // Mix adds this track's sum times its gain onto what earlier tracks left in out,
                // so out must start zeroed.
                for (std::int64_t s = 0; s < 2 * n; ++s) o[s] = sum[static_cast<std::size_t>(s)] * gain + o[s];
            }
        }
    });
    return true;
}

}  // namespace

// Renders [from, from + count) into out (2·count floats) window by window in increasing order,
// sharing one buffer pool. Returns false when stopped.
bool renderTracks(std::vector<TrackJob>& jobs, float* out, std::int64_t from, std::int64_t count, Combine combine,
                  const StopCheck* stop) {
    const std::int64_t end = from + count;
    const std::int64_t window = windowFrames(jobs, count);
    BufferPool pool;
    for (std::int64_t a = from; a < end; a += window)
        if (!renderWindow(jobs, out + 2 * (a - from), a, std::min(end, a + window), combine, stop, pool)) return false;
    return true;
}

bool streamTracks(std::vector<TrackJob>& jobs, std::int64_t from, std::int64_t count, std::int64_t blockFrames,
                  Combine combine, const BlockSink& take, const StopCheck* stop) {
    if (count <= 0) return true;
    // Without a requested size, a block is one window, capped at Mixer::longestBlockFrames.
    const std::int64_t block =
        blockFrames > 0 ? blockFrames : std::min(windowFrames(jobs, count), Mixer::longestBlockFrames);
    const std::int64_t end = from + count;
    // One block's storage, reused for every block.
    std::vector<float> samples = zeroedSamples(static_cast<std::size_t>(2 * std::min(block, count)));
    BufferPool pool;
    for (std::int64_t a = from; a < end; a += block) {
        const std::int64_t b = std::min(end, a + block);
        const auto floats = static_cast<std::size_t>(2 * (b - a));
        // Store overwrites every frame of the window, while mix and add accumulate and need a
        // cleared buffer.
        if (combine != Combine::store) std::fill_n(samples.begin(), floats, 0.0f);
        if (!renderWindow(jobs, samples.data(), a, b, combine, stop, pool)) return false;
        // The span points into the reused buffer, so its contents change when the next block is
        // rendered.
        if (!take(std::span<const float>(samples.data(), floats), a)) return false;
    }
    return true;
}

namespace {

// The one job of a track stored alone (clip chains and track pan, gain 1).
std::vector<TrackJob> trackJobs(const Track& track, const OrvSequence& seq, const Project& project,
                                std::int64_t from, std::int64_t count, MixContext& context) {
    std::vector<TrackJob> jobs(1);
    jobs[0] = planTrack(track, seq, project, from, count, 0, context);
    jobs[0].gain = 1;
    return jobs;
}

}  // namespace

// An invalid rate or an empty track gives silence. After a stop, frames not yet written stay zero.
std::vector<float> renderTrack(const Track& track, const OrvSequence& seq, const Project& project, std::int64_t from,
                               std::int64_t count, MixContext& context) {
    if (count <= 0) return {};
    std::vector<float> out = zeroedSamples(static_cast<std::size_t>(2 * count));
    if (!validRate(seq.rate)) return out;
    std::vector<TrackJob> jobs = trackJobs(track, seq, project, from, count, context);
    renderTracks(jobs, out.data(), from, count, Combine::store, context.stop);
    return out;
}

bool streamTrack(const Track& track, const OrvSequence& seq, const Project& project, std::int64_t from,
                 std::int64_t count, std::int64_t blockFrames, const BlockSink& take, MixContext& context) {
    if (count <= 0) return true;
    if (!validRate(seq.rate)) {
        const std::vector<float> silence(static_cast<std::size_t>(2 * std::min(count, Mixer::longestBlockFrames)), 0.0f);
        return streamSilence(silence, from, count, take);
    }
    std::vector<TrackJob> jobs = trackJobs(track, seq, project, from, count, context);
    // A stop heard while planning ends the stream before any block is handed over.
    if (context.stop && *context.stop && (*context.stop)()) return false;
    return streamTracks(jobs, from, count, blockFrames, Combine::store, take, context.stop);
}

// Media clips come from the source cache. A nested sequence is mixed in full from frame 0 at depth
// + 1, or refused beyond maxNestingDepth, with an invalid rate, or once the shared budget is
// spent.
PCMSourcePtr source(const Clip& clip, const Project& project, int depth, MixContext& context) {
    if (const Uuid* id = clip.source.mediaID()) {
        const MediaItem* item = project.mediaItem(*id);
        if (!item || !item->hasAudio) return nullptr;
        return context.sources->mediaSource(*item, stopOf(context));
    }
    if (const Uuid* id = clip.source.nestedID()) {
        if (depth >= Mixer::maxNestingDepth) return nullptr;
        const OrvSequence* nested = project.sequence(*id);
        if (!nested || !validRate(nested->rate)) return nullptr;
        const double seconds = static_cast<double>(nested->rate.den) * static_cast<double>(nested->duration()) /
                               static_cast<double>(nested->rate.num);
        // Example: 250 frames at 25 fps are 10 s, so count = 480000 + 1 = 480001.
        const std::int64_t count = truncToInt64(seconds * samplesPerSecond) + 1;
        NestedBudget& budget = *context.budget;
        // The check is written as count > limit − frames so that frames + count cannot overflow;
        // frames only grows after passing it.
        if (budget.renders >= Mixer::nestedRenderLimit || count > Mixer::nestedFrameLimit - budget.frames) return nullptr;
        budget.renders += 1;
        budget.frames += count;
        return PCMSource::fromSamples(renderMix(*nested, project, 0, count, depth + 1, context));
    }
    return nullptr;
}

namespace {

// The tracks a mix hears, with their gains and sources.
std::vector<TrackJob> mixJobs(const OrvSequence& seq, const Project& project, std::int64_t from, std::int64_t count,
                              int depth, MixContext& context) {
    // If any track is soloed, only soloed tracks that are not muted are heard. Each track's gain
    // is master times track volume, e.g. master −6 dB (≈0.501) and track 0 dB give ≈0.501. Gains
    // that are not above zero, including NaN, drop the track.
    const bool anySolo = std::any_of(seq.audio.begin(), seq.audio.end(), [](const Track& t) { return t.solo; });
    const float master = static_cast<float>(std::pow(10.0, seq.masterDB / 20.0));
    std::vector<TrackJob> jobs;
    for (const Track& track : seq.audio) {
        if (track.muted || (anySolo && !track.solo)) continue;
        const float gain = master * static_cast<float>(std::pow(10.0, track.volumeDB / 20.0));
        if (!(gain > 0)) continue;
        TrackJob job = planClips(track, seq, from, count);
        job.gain = gain;
        jobs.push_back(std::move(job));
    }
    resolveSources(jobs, project, depth, context);
    return jobs;
}

}  // namespace

std::vector<float> renderMix(const OrvSequence& seq, const Project& project, std::int64_t from, std::int64_t count,
                             int depth, MixContext& context) {
    if (count <= 0) return {};
    // The buffer starts zeroed because Combine::mix adds each track onto it.
    std::vector<float> result = zeroedSamples(static_cast<std::size_t>(2 * count));
    if (!validRate(seq.rate)) return result;
    std::vector<TrackJob> jobs = mixJobs(seq, project, from, count, depth, context);
    renderTracks(jobs, result.data(), from, count, Combine::mix, context.stop);
    return result;
}

bool streamMix(const OrvSequence& seq, const Project& project, std::int64_t from, std::int64_t count,
               std::int64_t blockFrames, const BlockSink& take, MixContext& context) {
    if (count <= 0) return true;
    if (!validRate(seq.rate)) {
        const std::vector<float> silence(static_cast<std::size_t>(2 * std::min(count, Mixer::longestBlockFrames)), 0.0f);
        return streamSilence(silence, from, count, take);
    }
    // Streaming always starts at nesting depth 0; nested sequences inside it are mixed through
    // source at deeper levels.
    std::vector<TrackJob> jobs = mixJobs(seq, project, from, count, 0, context);
    return streamTracks(jobs, from, count, blockFrames, Combine::mix, take, context.stop);
}

}  // namespace orv::MixerInternal
