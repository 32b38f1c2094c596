// A crossfade between two clips without spare footage, exported and read
// back: the red clip ends on its file's last frame, the blue one starts on
// its file's first, and every frame of the 10-frame window mixes both.
#include <gtest/gtest.h>

#include <utility>

#include "DeliveryFixtures.h"
#include "engine/delivery/ExportPreset.h"
#include "engine/delivery/Exporter.h"
#include "platform/media/VideoReader.h"
#include "tests/CrossfadeWithoutSpareFootage.h"

namespace orv {
namespace {

using namespace deliverytest;

using TransitionExport = DeliveryTest;

TEST_F(TransitionExport, ACrossfadeWithoutSpareFootageMixesBothPicturesInEveryFrame) {
    const auto [red, blue] = orv::testing::crossfadeMovies(folder);
    Project project;
    project.media = SharedList<MediaItem>{red, blue};
    OrvSequence seq;
    seq.width = 128;
    seq.height = 72;
    orv::testing::layCrossfade(seq, red, blue);
    project.sequences = {seq};
    project.activeSequenceID = seq.id;

    const fs::path out = folder / "crossfade.mov";
    Exporter::exportSequence(project, seq, *ExportPreset::withID("prores"), out);

    media::VideoReader reader(out.string());
    orv::testing::expectCrossfadeMixedInEveryFrame([&](std::int64_t frame) {
        const auto read = reader.frameAt(media::MediaTime(frame, 30));
        if (!read) return std::pair{-1, -1};
        const std::uint8_t* px = read->buffer.row(36) + 4 * 64;  // the centre, BGRA
        return std::pair{int{px[2]}, int{px[0]}};
    });
}

}  // namespace
}  // namespace orv
