// How large the exporter decodes each source: the output scale of every
// composition track from the render plan, the covering decode size, and an
// export whose sources are decoded smaller still putting every part of the
// picture in its place.
#include "engine/delivery/ComposedFrames.h"

#include <gtest/gtest.h>

#include "DeliveryFixtures.h"
#include "engine/delivery/Exporter.h"
#include "platform/media/VideoReader.h"

namespace orv {
namespace {

using namespace deliverytest;

LayerItemPtr mediaItem(std::int32_t trackID, double scale, std::optional<KenBurns> path = std::nullopt) {
    auto item = std::make_shared<LayerItem>();
    item->kind = LayerKind::media("/m.mov");
    item->trackID = trackID;
    item->clip.transform.scale = scale;
    item->clip.transform.kenBurns = path;
    return item;
}

TEST(ComposedFrames, OutputScalesFollowLayersGroupsTransitionsAndReframing) {
    RenderPlan plan;
    plan.canvas = {1920, 1080};
    plan.output = {1920, 1080};
    KenBurns path;
    path.startScale = 1.2;
    path.endScale = 1.5;
    auto group = std::make_shared<LayerItem>();
    group->clip.transform.scale = 0.5;
    group->kind = LayerKind::group({RenderEntry::layer(mediaItem(5, 0.8))}, 0);
    Transition zoom;
    zoom.kind = TransitionKind::zoom;
    plan.entries = {RenderEntry::layer(mediaItem(1, 1)), RenderEntry::layer(mediaItem(2, 0.32)),
                    RenderEntry::layer(mediaItem(2, 0.25)), RenderEntry::layer(mediaItem(3, 1, path)),
                    RenderEntry::layer(group),
                    RenderEntry::transition(mediaItem(6, 1), mediaItem(7, 0.5), zoom, 0, 10)};
    const std::map<std::int32_t, double> expected{{1, 1}, {2, 0.32}, {3, 1.5}, {5, 0.4}, {6, 1.6}, {7, 0.8}};
    EXPECT_EQ(outputScales(plan), expected);

    plan.output = {1080, 1920};  // a vertical output: fit shrinks, fill grows
    plan.reframe = Reframe::fit;
    EXPECT_DOUBLE_EQ(outputScales(plan).at(1), 1080 / 1920.0);
    plan.reframe = Reframe::fill;
    EXPECT_DOUBLE_EQ(outputScales(plan).at(1), 1920 / 1080.0);
}

TEST(ComposedFrames, CoveringSizesNeverEnlargeASource) {
    const media::AffineTransform upright;
    int w = 0, h = 0;
    coveringSize(3840, 2160, upright, {1920, 1080}, 1.0, w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    coveringSize(3840, 2160, upright, {1920, 1080}, 0.32, w, h);
    EXPECT_NEAR(w, 614.4, 1);
    EXPECT_NEAR(h, 345.6, 1);
    coveringSize(3840, 2160, upright, {1920, 1080}, 2.0, w, h);
    EXPECT_EQ(w, 0);  // the natural size: a source is never enlarged
    coveringSize(1920, 1080, upright, {1920, 1080}, 1.0, w, h);
    EXPECT_EQ(w, 0);
    // A 4:3 source in a 16:9 canvas: it must cover the canvas for a fill.
    coveringSize(4000, 3000, upright, {1920, 1080}, 1.0, w, h);
    EXPECT_GE(w, 1919);
    EXPECT_GE(h, 1439);
    // Stored sideways, shown upright: the shown height is the stored width.
    coveringSize(3840, 2160, media::AffineTransform::rotationClockwise(90, 3840, 2160), {1080, 1920}, 1.0, w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
}

TEST_F(DeliveryTest, SourcesDecodedSmallerKeepEveryPartInItsPlace) {
    // Four flat quadrants, red, green, blue and white, from 640 × 360 into a
    // 320 × 180 sequence: decoded at 320 × 180.
    const fs::path source = folder / "quadrants.mov";
    {
        media::MediaWriter writer(source.string(), media::ContainerFormat::mov);
        media::VideoWriterSettings settings;
        settings.codec = media::VideoCodec::prores422HQ;
        settings.width = 640;
        settings.height = 360;
        writer.addVideoInput(settings);
        writer.start();
        media::PixelBuffer picture = media::PixelBuffer::make(640, 360, media::PixelFormat::rgba8);
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x) {
                const int quadrant = (y < 180 ? 0 : 2) + (x < 320 ? 0 : 1);
                const std::uint8_t c[4][3] = {{220, 0, 0}, {0, 220, 0}, {0, 0, 220}, {255, 255, 255}};
                std::uint8_t* p = picture.row(y) + 4 * x;
                p[0] = c[quadrant][0], p[1] = c[quadrant][1], p[2] = c[quadrant][2], p[3] = 255;
            }
        for (int i = 0; i < 3; ++i) writer.appendVideo(picture, media::MediaTime(i, 30));
        writer.finish();
    }
    MovieProject made = movieProject(source.string(), 320, 180);
    const fs::path out = folder / "out.mov";
    Exporter::exportSequence(made.project, made.sequence(), *ExportPreset::withID("prores"), out);
    media::VideoReaderOptions options;
    options.format = media::PixelFormat::rgba8;
    media::VideoReader reader(out.string(), options);
    auto frame = reader.frameAt(media::MediaTime(1, 30));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->buffer.width, 320);
    const int expected[4][3] = {{220, 0, 0}, {0, 220, 0}, {0, 0, 220}, {255, 255, 255}};
    const int spots[4][2] = {{80, 45}, {240, 45}, {80, 135}, {240, 135}};  // x, y from the top
    for (int q = 0; q < 4; ++q) {
        const std::uint8_t* p = frame->buffer.row(spots[q][1]) + 4 * spots[q][0];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], expected[q][c], 6) << "quadrant " << q << " channel " << c;
    }
}

}  // namespace
}  // namespace orv
