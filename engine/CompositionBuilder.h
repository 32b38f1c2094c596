#pragma once
// Turns one sequence of a project into a composition build: a composition
// holding the black base track, the source pictures of every media layer and
// (with `audio`) one sound track per track stem; a video composition whose
// OrvInstructions cut the time line into segments for the OrvCompositor; the
// render plan; and the playback audio mix. Players and the exporter read the
// result through media::CompositionFrameReader.
//
// Threads: a build runs synchronously on its caller's thread and shares only
// the asset cache, the stem table and the base movie with other threads; its
// caller may stop it from any thread through its cancel check. The result is
// read-only once returned (apart from `audioMix`, which its holder
// may replace) and may then be shared between threads without locks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AudioMix.h"
#include "engine/BaseMovie.h"
#include "engine/RenderPlan.h"
#include "engine/Stems.h"
#include "model/Project.h"
#include "platform/media/Composition.h"
#include "platform/media/VideoComposition.h"

namespace orv {

// What one build hands to its caller. Copies share the composition, the video
// composition and the plan.
struct CompositionBuild {
    // Base, media and stem tracks. Whoever holds it (a player item, an
    // export) keeps the stem files it plays on disk.
    std::shared_ptr<const media::Composition> composition;
    std::shared_ptr<const media::VideoComposition> videoComposition;  // OrvInstructions, OrvCompositor
    RenderPlanPtr plan;                                               // shared by every instruction
    std::optional<AudioMix> audioMix;                                 // none when built without `audio`
    // (sequence audio track id, composition track of its stem), in the sequence's audio-track order.
    std::vector<AudioTrackPair> audioTracks;
    std::unordered_map<Uuid, Mixer::Stem> stems;  // by sequence audio track id
    std::int64_t duration = 1;                    // frames: max(sequence duration, 1)
    // Why some of the sequence's sound could not be prepared, in the user's
    // words ("no space left on the disk"): a stem or a decoded sound that
    // could not be written. The tracks concerned play without it.
    std::optional<std::string> soundProblem;

    // A new mix from `seq`'s current mute, solo and levels over this build's
    // sound tracks; the build is not changed.
    AudioMix makeAudioMix(const OrvSequence& seq) const;
};

// A sequence whose rate or length the composition time base cannot express
// (a rate numerator above 21474836, so that 100 * num fits a 32-bit
// timescale, a denominator below 1, or frames * den beyond 64 bits).
class CompositionBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a build whose cancel check answered true; the build leaves nothing
// behind (composition tracks, the plan and the instructions are dropped).
class CompositionBuildCancelled : public std::runtime_error {
public:
    CompositionBuildCancelled() : std::runtime_error("The composition build was cancelled.") {}
};

// Asked on the build's thread before every track, every clip and every stem,
// and while a stem renders, per clip and per stretch of samples, from the
// threads that render it (so it must be safe to call from several threads at
// once); once it answers true the build stops there and writes nothing more.
// Empty: never cancelled.
using BuildCancelCheck = std::function<bool()>;

namespace CompositionBuilder {

// Nested sequences are expanded while the nesting clip lies at most this deep
// (0 = the built sequence), so a sequence that contains itself stops.
inline constexpr int maxNestingDepth = 7;

// Per build, layers drawn inside nested sequences beyond this many make no
// more nested clips expand: those draw nothing. Nesting a sequence in itself
// several times over multiplies its layers at every level (seven self-nesting
// clips would make 5.7 million); the budget keeps such a build well under a
// second and a few hundred megabytes. It is spent depth first in track and
// clip order, so the same project always draws the same layers.
inline constexpr std::int64_t nestedLayerLimit = 100'000;

// Builds `seq` of `project`. Missing media, missing nested sequences and
// refused platform steps are skipped, never reported: every supported
// sequence gives a build. Throws CompositionBuildError only for a rate or
// length outside the time base (see above), and CompositionBuildCancelled
// when `cancelled` answers true.
CompositionBuild build(const Project& project, const OrvSequence& seq, const BuildOptions& options,
                       const BuildCancelCheck& cancelled = {});

}  // namespace CompositionBuilder

}  // namespace orv
