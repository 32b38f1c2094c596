/*
 * Checks makeAudioMix. It turns each pair of sequence audio track id and composition track id into
 * one input whose linear volume is 10^(dB/20) of master plus track level. That volume is zero when
 * the track is muted or another track is soloed, and is capped at 4. Pairs whose track is missing
 * from the sequence, or that the optional filter rejects, add nothing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/AudioMix.h"

namespace orv {
namespace {

struct MixCase {
    const char* name;
    std::function<void(OrvSequence&)> change;
    std::vector<float> volumes;  // A1, A2 (composition tracks 11, 12)
};

TEST(AudioMix, VolumesFromMuteSoloLevelAndMaster) {
    // Linear gains of 10^(dB/20): +6 dB is about 1.995 and −120 dB is 1e-6.
    const float sixDB = static_cast<float>(std::pow(10.0, 6.0 / 20));
    const float minus120 = static_cast<float>(std::pow(10.0, -120.0 / 20));
    const std::vector<MixCase> cases = {
        {"no solo", [](OrvSequence&) {}, {1, 1}},
        {"muted track", [](OrvSequence& s) { s.audio[1].muted = true; }, {1, 0}},
        {"one soloed", [](OrvSequence& s) { s.audio[1].solo = true; }, {0, 1}},
        {"soloed and muted", [](OrvSequence& s) { s.audio[1].solo = s.audio[1].muted = true; }, {0, 0}},
        {"+6 dB track", [](OrvSequence& s) { s.audio[0].volumeDB = 6; }, {sixDB, 1}},
        {"capped at 4", [](OrvSequence& s) { s.masterDB = 6; s.audio[0].volumeDB = 12; }, {4, sixDB}},
        {"-120 dB is not silence", [](OrvSequence& s) { s.audio[0].volumeDB = -120; }, {minus120, 1}},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrvSequence seq;
        c.change(seq);
        // The inputs keep the order of the pairs.
        const std::vector<AudioTrackPair> tracks = {{seq.audio[0].id, 11}, {seq.audio[1].id, 12}};
        const AudioMix mix = makeAudioMix(seq, tracks);
        ASSERT_EQ(mix.inputParameters.size(), 2u);
        EXPECT_EQ(mix.inputParameters[0].trackID, 11);
        EXPECT_EQ(mix.inputParameters[1].trackID, 12);
        EXPECT_FLOAT_EQ(mix.inputParameters[0].volume, c.volumes[0]);
        EXPECT_FLOAT_EQ(mix.inputParameters[1].volume, c.volumes[1]);
    }
    EXPECT_NEAR(sixDB, 1.995, 1e-3);
}

TEST(AudioMix, PairsWithoutTheirTracksAddNothing) {
    OrvSequence seq;
    // The fresh Uuid matches no sequence track, and the filter rejects composition id 5. Only A2's
    // pair with id 4 remains, at unity volume.
    const std::vector<AudioTrackPair> tracks = {{Uuid::make(), 3}, {seq.audio[1].id, 4}, {seq.audio[0].id, 5}};
    const AudioMix mix = makeAudioMix(seq, tracks, [](std::int32_t id) { return id != 5; });
    ASSERT_EQ(mix.inputParameters.size(), 1u);
    EXPECT_EQ(mix.inputParameters[0], (AudioMixInput{4, 1.0f}));
    EXPECT_TRUE(makeAudioMix(seq, {}).inputParameters.empty());  // a build without sound
}

}  // namespace
}  // namespace orv
