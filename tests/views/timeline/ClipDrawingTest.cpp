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

TEST(ClipDrawing, BadgeNameStaysOutOfTheLabelStrip) {
    // Badges over a video row (box height 51) and an audio row (43); a name 50 wide, its line 12 high.
    const Box video{255, 60, 90, 51};
    const Box audio{255, 124, 90, 43};
    for (const Box& badge : {video, audio}) {
        const std::optional<Box> line = badgeNameBox(badge, 50, 12);
        ASSERT_TRUE(line);
        EXPECT_GE(line->y, badge.y + labelHeight);   // under the clips' names
        EXPECT_LE(line->maxY(), badge.maxY());       // inside the badge
        EXPECT_DOUBLE_EQ(line->x + line->width / 2, badge.x + badge.width / 2);  // centred across it
    }
    struct Case {
        const char* why;
        Box badge;
        double nameWidth, lineHeight;
    };
    for (const Case& c : {
             Case{"60 points wide or less", {0, 0, 60, 51}, 20, 12},
             Case{"the name and its plate wider than the badge", {0, 0, 70, 51}, 60, 12},
             Case{"no room for the line below the strip", {0, 0, 90, 26}, 50, 12},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(badgeNameBox(c.badge, c.nameWidth, c.lineHeight));
    }
}

TEST(ClipDrawing, BadgeCrossStaysOutOfTheLabelStrip) {
    // Badges over a video row (box height 51) and an audio row (43): the X spans what lies below the strip.
    for (const Box& badge : {Box{255, 60, 90, 51}, Box{255, 124, 90, 43}}) {
        const std::optional<Box> cross = badgeCrossBox(badge);
        ASSERT_TRUE(cross);
        EXPECT_EQ(*cross, (Box{badge.x, badge.y + labelHeight, badge.width, badge.height - labelHeight}));
    }
    // A badge no higher than the strip has no room for it.
    EXPECT_FALSE(badgeCrossBox({0, 0, 90, labelHeight}));
    EXPECT_TRUE(badgeCrossBox({0, 0, 90, labelHeight + 1}));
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
                 CanvasMedia* media = nullptr, std::optional<double> rowHeight = std::nullopt) {
        QImage image(800, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        CanvasScene scene;
        scene.project = &project;
        scene.seq = &project.active();
        scene.selection = &selection;
        scene.playhead = playhead;
        scene.geo = TLGeometry::make(project.active(), 3, 0);
        if (rowHeight)
            for (std::size_t i = 0; i < scene.geo.rows.size(); ++i) {
                scene.geo.rows[i].y = *rowHeight * static_cast<double>(i);
                scene.geo.rows[i].h = *rowHeight;
            }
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

// A filmstrip needs a row tall enough for its pictures: in a lower row the
// clip is drawn without one (and its pictures are not asked for at no size),
// whether or not the cache has them.
TEST_F(PainterTest, ARowTooLowForPicturesDrawsTheClipWithoutItsFilmstrip) {
    struct StripMedia final : CanvasMedia {
        std::vector<QImage> pictures{QImage(32, 18, QImage::Format_ARGB32_Premultiplied)};
        std::vector<int> askedHeights;
        const std::vector<QImage>& strip(const MediaItem&, int heightPx) override {
            askedHeights.push_back(heightPx);
            pictures.front().fill(Qt::white);
            return pictures;
        }
        const std::vector<float>* peaks(const MediaItem&) override { return nullptr; }
        bool offline(const MediaItem&) override { return false; }
    } media;
    Project project = timelinetest::emptyProject();
    const MediaItem item = timelinetest::movieItem();
    project.media.push_back(item);
    project.active().video[0].clips = SharedList<Clip>{timelinetest::mediaClip(item, "m", 0, 100)};

    const QImage low = paint(project, {}, 250, &media, 20.0);  // clip 13 points high: no room for pictures
    EXPECT_TRUE(media.askedHeights.empty());
    EXPECT_GT(qBlue(low.pixel(150, 30)), 60) << "the clip's body is drawn";

    const QImage tall = paint(project, {}, 250, &media);
    ASSERT_EQ(media.askedHeights.size(), 1u);
    EXPECT_GT(media.askedHeights.front(), 0);
    EXPECT_GT(qGray(tall.pixel(150, 100)), 200) << "the filmstrip's white picture";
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

TEST_F(PainterTest, TheBadgeNameLeavesTheLabelStripFree) {
    // Two unnamed dark clips with a 30-frame crossfade on their cut at frame 100 (x 300); the badge spans
    // x 255 ... 345 over V1's box (y 60 ... 111), its label strip y 60 ... 74.
    Project project = timelinetest::emptyProject();
    Clip a = timelinetest::colourClip("", 0, 100, RGBA{0, 0, 0, 1});
    Clip b = timelinetest::colourClip("", 100, 100, RGBA{0, 0, 0, 1});
    b.transitionIn = Transition{TransitionKind::crossfade, 30, RGBA{}};
    project.active().video[0].clips = SharedList<Clip>{a, b};
    const QImage image = paint(project);
    // White text pixels between the cross's arms (x 282 ... 318): none in the strip, where the
    // incoming clip's name goes; the name in the badge's lower part instead.
    const auto brightIn = [&](int y0, int y1) {
        int bright = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 282; x < 318; ++x) bright += qGray(image.pixel(x, y)) > 160;
        return bright;
    };
    EXPECT_EQ(brightIn(60, 74), 0);
    EXPECT_GT(brightIn(98, 110), 10);
}

TEST_F(PainterTest, TheBadgeCrossLeavesTheLabelStripFree) {
    // Two unnamed dark clips with a 30-frame crossfade on their cut at frame 100 (x 300); the badge spans
    // x 255 ... 345 over V1's box (y 60 ... 111), its label strip y 60 ... 74, the X y 74 ... 111.
    Project project = timelinetest::emptyProject();
    Clip a = timelinetest::colourClip("", 0, 100, RGBA{0, 0, 0, 1});
    Clip b = timelinetest::colourClip("", 100, 100, RGBA{0, 0, 0, 1});
    b.transitionIn = Transition{TransitionKind::crossfade, 30, RGBA{}};
    project.active().video[0].clips = SharedList<Clip>{a, b};
    const QImage image = paint(project);
    const auto brightIn = [&](int x0, int x1, int y0, int y1) {
        int bright = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) bright += qGray(image.pixel(x, y)) > 160;
        return bright;
    };
    // Nothing of the cross across the whole badge in the strip, where the incoming clip's name goes.
    EXPECT_EQ(brightIn(256, 345, 60, 74), 0);
    // Below it the X still crosses the badge: its arms near both sides, its middle at the centre.
    EXPECT_GT(brightIn(256, 282, 76, 84), 4);
    EXPECT_GT(brightIn(318, 344, 76, 84), 4);
    EXPECT_GT(brightIn(292, 308, 90, 95), 2);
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
