// Label notes, colours, thumbnail and waveform indexes and loops, volume
// keys, transition badges; and the painter's pixels for a clip's states
// (offline, disabled, selection, badge, locked, playhead).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/views/timeline/TimelineTestSupport.h"
#include "views/timeline/ClipDrawing.h"
#include "views/timeline/TimelinePainter.h"
#include "widgets/TAVOTheme.h"

namespace orv {
namespace {

using namespace clipdraw;

TEST(ClipLabel, SpeedAndGradeNotes) {
    struct Case {
        SpeedSettings speed;
        bool graded;
        const char* expected;
    };
    const Case cases[] = {
        {{1, false, false, std::nullopt}, false, "A"},
        {{0.5, false, false, std::nullopt}, false, "A  50%"},
        {{1, true, false, std::nullopt}, false, "A  ◀ 100%"},
        {{1, false, false, 1.5}, false, "A  100%→150%"},
        {{2, true, false, 0.5}, false, "A  ◀ 200%→50%"},
        {{3, false, true, std::nullopt}, true, "A  ❄ freeze  ◑"},
        {{1, false, false, std::nullopt}, true, "A  ◑"},
        {{0.333, false, false, std::nullopt}, false, "A  33%"},
    };
    for (const Case& c : cases) {
        Clip clip;
        clip.name = "A";
        clip.speed = c.speed;
        if (c.graded) clip.grade.edit().exposure = 0.5;
        EXPECT_EQ(labelText(clip).toStdString(), c.expected);
    }
}

TEST(ClipColour, ByTrackThenSource) {
    Clip clip;
    clip.source = ClipSource::media(Uuid::make());
    EXPECT_EQ(clipColour(clip, TrackKind::video), OV::clipVideo());
    EXPECT_EQ(clipColour(clip, TrackKind::audio), OV::clipAudio());
    clip.source = ClipSource::title(TitleSpec{});
    EXPECT_EQ(clipColour(clip, TrackKind::audio), OV::clipTitle());
    clip.source = ClipSource::nested(Uuid::make());
    EXPECT_EQ(clipColour(clip, TrackKind::video), OV::clipNested());
    clip.source = ClipSource::color(RGBA{1, 0, 0, 0.2});
    EXPECT_EQ(clipColour(clip, TrackKind::video), QColor::fromRgbF(1, 0, 0, 1));  // alpha ignored
}

TEST(ClipDrawing, BoxesAndVisibility) {
    // A one-frame clip at 0.05 points per frame is 2 points wide.
    EXPECT_EQ(clipBox(10, 10.05, 58, 58), (Box{10, 60, 2, 51}));
    EXPECT_EQ(clipBox(0, 100, 122, 50).height, 43);
    EXPECT_TRUE(clipVisible(-50, -2, 800));
    EXPECT_FALSE(clipVisible(-50, -2.1, 800));
    EXPECT_TRUE(clipVisible(802, 900, 800));
    EXPECT_FALSE(clipVisible(802.5, 900, 800));
}

TEST(ClipDrawing, Consumed) {
    Clip clip;
    clip.duration = 100;
    clip.speed.rate = 2;
    EXPECT_EQ(consumed(clip, 10), 20);
    clip.speed.rampTo = 4;  // + t * 2 * t / 200
    EXPECT_EQ(consumed(clip, 10), 21);
    clip.speed.freeze = true;
    EXPECT_EQ(consumed(clip, 10), 0);
}

TEST(ClipDrawing, TransitionBadgeSpan) {
    EXPECT_EQ(badgeSpan(100, 25), (BadgeSpan{88, 113}));
    EXPECT_EQ(badgeSpan(100, 30), (BadgeSpan{85, 115}));
    // A 2-frame crossfade at 0.05 points per frame is 4 points wide.
    EXPECT_EQ(badgeWidth(badgeSpan(100, 2), 0.05), 4);
    EXPECT_EQ(badgeWidth(badgeSpan(100, 25), 3), 75);
}

TEST(ClipDrawing, ThumbnailIndexes) {
    MediaItem item = timelinetest::movieItem();
    item.duration = 10;  // seconds
    Clip clip;
    clip.duration = 300;
    clip.sourceIn = 0;
    const Box box = clipBox(0, 900, 0, 58);  // 3 points per frame; H 51, th 35, tw 62.2
    const ThumbnailGrid grid = thumbnailGrid(box);
    EXPECT_EQ(grid.height, 35);
    EXPECT_NEAR(grid.width, 62.22, 0.01);
    // The first thumbnail's middle is at 31.1 points = frame 10.4 = 0.35 s of 10 s: 24 * 0.0346 -> 0.
    EXPECT_EQ(thumbnailIndex(clip, 0, box, 3, item, {30, 1}, 24), 0u);
    // The thumbnail at x 630 has its middle at frame 220.4: 7.35 s -> 17.
    EXPECT_EQ(thumbnailIndex(clip, 630, box, 3, item, {30, 1}, 24), 17u);
    // Past the source's end the index stays on the last picture.
    clip.sourceIn = 1000;
    EXPECT_EQ(thumbnailIndex(clip, 630, box, 3, item, {30, 1}, 24), 23u);
    // A still repeats its one picture.
    item.kind = MediaKind::image;
    EXPECT_EQ(thumbnailIndex(clip, 630, box, 3, item, {30, 1}, 1), 0u);
}

TEST(ClipDrawing, ThumbnailLoopWalksOnlyTheVisiblePart) {
    // A one-hour clip at 40 points per frame starting far left of the canvas.
    const double x0 = -40.0 * 50'000;
    const Box box = clipBox(x0, x0 + 40.0 * 108'000, 0, 58);
    const auto positions = thumbnailPositions(box, 0, 1920);
    ASSERT_FALSE(positions.empty());
    EXPECT_LT(positions.size(), 40u);
    const double step = thumbnailGrid(box).step();
    for (double x : positions) {
        // On the whole clip's grid, and reaching into the canvas.
        const double k = (x - box.x) / step;
        EXPECT_NEAR(k, std::round(k), 1e-6);
        EXPECT_GT(x + thumbnailGrid(box).width, 0);
        EXPECT_LT(x, 1920);
    }
    EXPECT_LE(positions.front(), 0);
}

TEST(ClipDrawing, WaveformLoopAndLevels) {
    const Box box = clipBox(-1000, 1'000'000, 122, 50);
    const auto bars = waveformPositions(box, 1920);
    EXPECT_EQ(bars.size(), 960u);  // every 2 points from 0 to the canvas's edge
    EXPECT_EQ(bars.front(), 0);
    EXPECT_EQ(waveformPositions(clipBox(10, 20, 0, 50), 1920).size(), 5u);

    Clip clip;
    clip.duration = 1000;
    clip.sourceIn = 30;  // 1 s
    // x 60 at 3 points per frame = frame 20 = 0.667 s after the source start: index 166.
    EXPECT_EQ(peakIndex(clip, 60, clipBox(0, 3000, 0, 50), 3, {30, 1}), 166);

    const std::vector<float> peaks{0.25f, 0.75f};
    EXPECT_EQ(barLevel(peaks, 0, 0), 0.25);
    EXPECT_NEAR(barLevel(peaks, 0, 6), 0.499, 0.001);  // +6 dB: about twice as tall
    EXPECT_EQ(barLevel(peaks, 1, 6), 1);                // never taller than the amplitude
    EXPECT_EQ(barLevel(peaks, 2, 0), 0);
    EXPECT_EQ(barLevel(peaks, -1, 0), 0);
}

TEST(ClipDrawing, VolumeKeyHeights) {
    const Box box = clipBox(0, 100, 122, 50);  // y 124, height 43
    EXPECT_EQ(volumeKeyY(-40, box), box.maxY());
    EXPECT_EQ(volumeKeyY(12, box), box.y + 14);  // the lower edge of the label strip
}

// ---- The painter's pixels --------------------------------------------------

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override { timelinetest::ensureApplication(); }

    QImage paint(const Project& project, const ClipIDs& selection = {}, std::int64_t playhead = 0,
                 CanvasMedia* media = nullptr) {
        QImage image(800, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        CanvasScene scene;
        scene.project = &project;
        scene.seq = &project.active();
        scene.selection = &selection;
        scene.playhead = playhead;
        scene.geo = TLGeometry::make(project.active(), 3, 0);
        scene.size = QSizeF(800, 240);
        scene.exposed = QRectF(0, 0, 800, 240);
        scene.accent = QColor(0, 200, 255);
        paintCanvas(p, scene, media ? *media : none_);
        return image;
    }

    timelinetest::NoMedia none_;
};

// How red a pixel is compared with its other channels.
int redness(QRgb c) { return qRed(c) - std::max(qGreen(c), qBlue(c)); }

TEST_F(PainterTest, OfflineDisabledAndPlayhead) {
    struct OfflineMedia final : CanvasMedia {
        std::vector<QImage> none;
        const std::vector<QImage>& strip(const MediaItem&, int) override { return none; }
        const std::vector<float>* peaks(const MediaItem&) override { return nullptr; }
        bool offline(const MediaItem&) override { return true; }
    } offline;
    Project project = timelinetest::emptyProject();
    const MediaItem item = timelinetest::movieItem();
    project.media.push_back(item);
    Clip blue = timelinetest::mediaClip(item, "m", 0, 100);
    Clip grey = timelinetest::colourClip("g", 150, 50, RGBA{0.5, 0.5, 0.5, 1});
    project.active().video[0].clips = SharedList<Clip>{blue, grey};

    const QImage online = paint(project, {}, 250);
    const QImage gone = paint(project, {}, 250, &offline);
    const QPoint inside(150, 90);  // the media clip's body on V1 (y 58 ... 116)
    EXPECT_LE(redness(online.pixel(inside)), 0);
    EXPECT_GT(redness(gone.pixel(inside)), redness(online.pixel(inside)) + 40);

    // Disabled: the same clip darker.
    Project disabled = project;
    Clip off = grey;
    off.enabled = false;
    disabled.active().video[0].clips.set(1, off);
    const QImage veiled = paint(disabled, {}, 250);
    const QPoint greyBody(525, 90);
    EXPECT_LT(qGray(veiled.pixel(greyBody)), qGray(online.pixel(greyBody)) * 0.6);

    // The playhead at frame 250 (x 750) is red over the whole height, also in the gap.
    EXPECT_GT(redness(online.pixel(750, 119)), 100);
    EXPECT_GT(redness(online.pixel(750, 10)), 100);
}

TEST_F(PainterTest, SelectionHaloLeavesTheBox) {
    Project project = timelinetest::emptyProject();
    const Clip c = timelinetest::colourClip("c", 100, 100, RGBA{0.2, 0.2, 0.2, 1});
    project.active().video[0].clips = SharedList<Clip>{c};
    const QImage plain = paint(project, {}, 0);
    const QImage selected = paint(project, ClipIDs{c.id}, 0);
    // Two points left of the box (x 300): the halo in the accent colour (blue-cyan).
    const QRgb halo = selected.pixel(298, 90);
    EXPECT_GT(qBlue(halo), 120);
    EXPECT_LT(qBlue(plain.pixel(298, 90)), 40);
}

TEST_F(PainterTest, BadgeOnlyAtACutAndLockedOverlay) {
    Project project = timelinetest::emptyProject();
    Clip a = timelinetest::colourClip("a", 0, 100, RGBA{0, 0, 0, 1});
    Clip b = timelinetest::colourClip("b", 100, 100, RGBA{0, 0, 0, 1});
    b.transitionIn = Transition{TransitionKind::crossfade, 30, RGBA{}};
    Clip c = timelinetest::colourClip("c", 220, 40, RGBA{0, 0, 0, 1});
    c.transitionIn = Transition{TransitionKind::crossfade, 30, RGBA{}};  // after a gap: no badge
    project.active().video[0].clips = SharedList<Clip>{a, b, c};
    const QImage image = paint(project);
    // The badge spans frames 85 ... 115 (x 255 ... 345), drawn in white over black clips.
    EXPECT_GT(qGray(image.pixel(262, 100)), qGray(image.pixel(240, 100)) + 20);
    EXPECT_LT(std::abs(qGray(image.pixel(665, 100)) - qGray(image.pixel(700, 100))), 6);

    // A locked track gets a red veil over its whole row, clips included.
    Project locked = project;
    locked.active().video[1].locked = true;
    EXPECT_GT(redness(paint(locked).pixel(400, 30)), redness(image.pixel(400, 30)));
}

}  // namespace
}  // namespace orv
