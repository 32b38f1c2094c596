// Exact time base and the scope measurement.
#include <cmath>

#include "editor/PlaybackMath.h"
#include "engine/ScopeData.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

// Checks the exact time base and the scope measurement in two groups. time tests frame-to-time
// conversion at NTSC rates, timecode formatting, frame round-trips through seconds and linear
// keyframe interpolation; scopes builds a 100×10 half-black, half-white RGBA image, measures it
// once with ScopeData::measure and checks the waveform, histograms and vectorscope of that one
// measurement. Under sabotage() some expected values are shifted so those checks fail.
void time(CTest& t) {
    CTest::header("Exact time base");
    const bool sab = sabotage();

    t.run("29.97 fps: 30 000 frames are exactly 1001 seconds", [] {
        // 30000 frames at 30000/1001 fps last 30000·1001/30000 = 1001 s, which MediaTime(30030000,
        // 30000) expresses exactly.
        const media::MediaTime start = PlaybackMath::timeOfFrame(30000, FrameRate{30000, 1001});
        return start == media::MediaTime(30030000, 30000);
    });

    t.run("timecode 01:02:03:07", [&] {
        // At 30 fps, 1 h 2 min 3 s is 3723 s = 111690 frames; plus 7 frames gives 111697.
        const std::int64_t frame = sab ? 111697 + 1 : 111697;
        return FrameRate{30, 1}.timecode(frame) == "01:02:03:07";
    });

    t.run("frames → seconds → frames round-trips (23.976, 59.94)", [] {
        // Every 7th frame up to 10000 at 24000/1001 and 60000/1001 must come back to the same
        // frame after passing through a double.
        for (const FrameRate rate : {FrameRate{24000, 1001}, FrameRate{60000, 1001}})
            for (std::int64_t frame = 0; frame <= 10000; frame += 7) {
                const double seconds = PlaybackMath::timeOfFrame(frame, rate).seconds();
                if (PlaybackMath::frameAt(seconds, rate) != frame) return false;
            }
        return true;
    });

    t.run("keyframes: straight lines between keys, held outside", [&] {
        KeyTrack keys;
        keys.set(0, 0);
        keys.set(30, -20);
        const double halfway = sab ? -9 : -10;
        // With keys 0→0 and 30→−20, frame 15 sits halfway at −10; frame 60 holds the last key's
        // −20 and frame −5 holds the first key's 0.
        return std::abs(keys.value(15, 0) - halfway) <= 1e-9 && keys.value(60, 0) == -20 && keys.value(-5, 9) == 0;
    });
}

void scopes(CTest& t) {
    CTest::header("Scopes");
    const bool sab = sabotage();
    // 100 x 10: the left half opaque black, the right half opaque white.
    std::vector<std::uint8_t> rgba(100 * 10 * 4, 255);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 50; ++x)
            for (int c = 0; c < 3; ++c) rgba[static_cast<std::size_t>((y * 100 + x) * 4 + c)] = 0;
    const ScopeData scope = ScopeData::measure(rgba, 100, 10, 10);

    t.run("waveform: left half black (0), right half white (255)", [&] {
        return scope.columnMeanLuma(0) == 0 && scope.columnMeanLuma(9) == (sab ? 256 : 255);
    });
    t.run("histogram counts 500 black and 500 white pixels", [&] {
        // Each half is 50 columns × 10 rows = 500 pixels.
        return scope.histR.at(0) == 500 && scope.histR.at(255) == 500 && scope.histY.at(0) == 500;
    });
    t.run("vectorscope: black and white sit in the center (no color)", [&] {
        // The vectorscope is read as 128-wide rows, so index 64·128 + 64 is its center; all 1000
        // pixels are colorless and must land there.
        return scope.vector.at(64 * 128 + 64) == (sab ? 1001u : 1000u);
    });
}

}  // namespace orv::OrvSelfTest
