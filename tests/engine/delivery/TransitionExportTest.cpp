// A crossfade between two clips without spare footage, exported and read
// back: the red clip ends on its file's last frame, the blue one starts on
// its file's first, and every frame of the 10-frame window mixes both.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "DeliveryFixtures.h"
#include "engine/delivery/ExportPreset.h"
#include "engine/delivery/Exporter.h"
#include "platform/media/VideoReader.h"

namespace orv {
namespace {

using namespace deliverytest;

using TransitionExport = DeliveryTest;

MediaItem flatMovie(const fs::path& path, RGBA colour) {
    Synthetic::VideoSpec spec;
    spec.width = 128;
    spec.height = 72;
    spec.frames = 30;
    spec.solid = [colour](int) { return colour; };
    spec.toneHz.reset();
    return MediaProbe::probe(Synthetic::movie(spec, path, false).string());
}

TEST_F(TransitionExport, ACrossfadeWithoutSpareFootageMixesBothPicturesInEveryFrame) {
    const MediaItem red = flatMovie(folder / "red.mp4", RGBA{200.0 / 255, 0, 0, 1});
    const MediaItem blue = flatMovie(folder / "blue.mp4", RGBA{0, 0, 200.0 / 255, 1});
    Project project;
    project.media = SharedList<MediaItem>{red, blue};
    OrvSequence seq;
    seq.width = 128;
    seq.height = 72;
    Clip a;
    a.source = ClipSource::media(red.id);
    a.duration = 30;
    Clip b;
    b.source = ClipSource::media(blue.id);
    b.start = 30;
    b.duration = 30;
    b.transitionIn = Transition{TransitionKind::crossfade, 10, RGBA{0, 0, 0, 1}, Direction::left};
    seq.video[0].clips = SharedList<Clip>{a, b};
    project.sequences = {seq};
    project.activeSequenceID = seq.id;

    const fs::path out = folder / "crossfade.mov";
    Exporter::exportSequence(project, seq, *ExportPreset::withID("prores"), out);

    media::VideoReader reader(out.string());
    // Red and blue of the centre pixel of a frame (BGRA).
    const auto colourAt = [&](int frame) {
        const auto read = reader.frameAt(media::MediaTime(frame, 30));
        if (!read) return std::pair{-1, -1};
        const std::uint8_t* px = read->buffer.row(36) + 4 * 64;
        return std::pair{int{px[2]}, int{px[0]}};
    };
    EXPECT_NEAR(colourAt(10).first, 200, 6);
    EXPECT_NEAR(colourAt(45).second, 200, 6);
    double previousShare = 0;
    for (int frame = 25; frame < 35; ++frame) {
        const auto [r, b] = colourAt(frame);
        EXPECT_GT(r, 0) << "frame " << frame;
        EXPECT_GT(b, 0) << "frame " << frame;
        EXPECT_NEAR(r + b, 200, 12) << "frame " << frame;  // never dips toward black
        const double share = static_cast<double>(b) / std::max(r + b, 1);
        EXPECT_GT(share, previousShare) << "frame " << frame;
        previousShare = share;
    }
}

}  // namespace
}  // namespace orv
