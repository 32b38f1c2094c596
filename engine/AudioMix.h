#pragma once
// The playback audio mix: one constant volume per stem sound track of a
// built composition, from the sequence's current track mute, solo and level
// and its master level. Making a new mix needs no new build, so those
// changes are heard at once. Plain data; the player applies it.
// Thread: values; any thread.
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "model/Project.h"

namespace orv {

// The volume of one composition sound track, for the whole track (linear gain).
struct AudioMixInput {
    std::int32_t trackID = 0;  // composition track id
    float volume = 0;
    friend bool operator==(const AudioMixInput&, const AudioMixInput&) = default;
};

// Input parameters in the order of the build's audio tracks.
struct AudioMix {
    std::vector<AudioMixInput> inputParameters;
    friend bool operator==(const AudioMix&, const AudioMix&) = default;
};

// A build's sound tracks: (sequence audio track id, composition track id).
using AudioTrackPair = std::pair<Uuid, std::int32_t>;

// The mix for `seq` over `audioTracks`. A pair whose sequence track is gone,
// or whose composition track `compositionHasTrack` denies (every id counts as
// present without the function), adds nothing. Volume: 0 when the track is
// muted or another track is soloed and this one is not; otherwise
// min(4, master * track level), each factor a 32-bit float.
AudioMix makeAudioMix(const OrvSequence& seq, std::span<const AudioTrackPair> audioTracks,
                      const std::function<bool(std::int32_t)>& compositionHasTrack = {});

}  // namespace orv
