/*
 * Builds the playback mix by walking the build's (sequence track, composition track) pairs in
 * order and giving one volume to each pair whose tracks both still exist. The gain multiplies the
 * sequence master level by the track level, each converted from decibels.
 */
#include "engine/AudioMix.h"

#include <algorithm>
#include <cmath>

namespace orv {

AudioMix makeAudioMix(const OrvSequence& seq, std::span<const AudioTrackPair> audioTracks,
                      const std::function<bool(std::int32_t)>& compositionHasTrack) {
    AudioMix mix;
    // Solo is decided over every audio track of the sequence, not only those in the build.
    const bool anySolo = std::any_of(seq.audio.begin(), seq.audio.end(), [](const Track& t) { return t.solo; });
    const double master = std::pow(10.0, seq.masterDB / 20.0);
    for (const auto& [trackID, compositionTrackID] : audioTracks) {
        const auto track = std::find_if(seq.audio.begin(), seq.audio.end(), [&](const Track& t) { return t.id == trackID; });
        if (track == seq.audio.end()) continue;
        if (compositionHasTrack && !compositionHasTrack(compositionTrackID)) continue;
        float volume = 0;
        if (!track->muted && !(anySolo && !track->solo)) {
            const float level = static_cast<float>(master) * static_cast<float>(std::pow(10.0, track->volumeDB / 20.0));
            volume = std::min(4.0f, level);
        }
        mix.inputParameters.push_back(AudioMixInput{compositionTrackID, volume});
    }
    return mix;
}

}  // namespace orv
