#pragma once
// A red clip cut to a blue one with a 10-frame crossfade, where neither has
// footage past the cut (red ends on its file's last frame, blue starts on its
// file's first), and the check that every frame of the window mixes both.
// Shared by the tests that read the crossfade where it shows: player, export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>

#include "engine/delivery/MediaProbe.h"
#include "model/Project.h"
#include "tools/media/Synthetic.h"

namespace orv::testing {

// The flat colours of the two files (8-bit levels).
constexpr int crossfadeLevel = 200;

// The two 30-frame files, 128 x 72, made in `folder`: red, then blue.
inline std::pair<MediaItem, MediaItem> crossfadeMovies(const std::filesystem::path& folder) {
    const auto flatMovie = [&](const char* name, RGBA colour) {
        Synthetic::VideoSpec spec;
        spec.width = 128;
        spec.height = 72;
        spec.frames = 30;
        spec.solid = [colour](int) { return colour; };
        spec.toneHz.reset();
        return MediaProbe::probe(Synthetic::movie(spec, folder / name, false).string());
    };
    return {flatMovie("red.mp4", RGBA{crossfadeLevel / 255.0, 0, 0, 1}),
            flatMovie("blue.mp4", RGBA{0, 0, crossfadeLevel / 255.0, 1})};
}

// `seq` with V1 holding red over frames 0 ... 29 and blue over 30 ... 59, the
// crossfade on the cut at 30 (frames 25 ... 34).
inline void layCrossfade(OrvSequence& seq, const MediaItem& red, const MediaItem& blue) {
    Clip a;
    a.source = ClipSource::media(red.id);
    a.duration = 30;
    Clip b;
    b.source = ClipSource::media(blue.id);
    b.start = 30;
    b.duration = 30;
    b.transitionIn = Transition{TransitionKind::crossfade, 10, RGBA{0, 0, 0, 1}, Direction::left};
    seq.video[0].clips = SharedList<Clip>{a, b};
}

// Red and blue level of the picture at a frame (-1 where none came).
using RedBlueAt = std::function<std::pair<int, int>(std::int64_t frame)>;

// Pure red before the window, pure blue after it, and inside it both in every
// frame, adding up to the full level (never toward black), the blue share rising.
inline void expectCrossfadeMixedInEveryFrame(const RedBlueAt& redBlueAt) {
    EXPECT_NEAR(redBlueAt(10).first, crossfadeLevel, 6);
    EXPECT_NEAR(redBlueAt(45).second, crossfadeLevel, 6);
    double previousShare = 0;
    for (std::int64_t frame = 25; frame < 35; ++frame) {
        const auto [r, b] = redBlueAt(frame);
        EXPECT_GT(r, 0) << "frame " << frame;
        EXPECT_GT(b, 0) << "frame " << frame;
        EXPECT_NEAR(r + b, crossfadeLevel, 12) << "frame " << frame;
        const double share = static_cast<double>(b) / std::max(r + b, 1);
        EXPECT_GT(share, previousShare) << "frame " << frame;
        previousShare = share;
    }
}

}  // namespace orv::testing
