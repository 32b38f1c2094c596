// The frame renderer on small canvases: entry ranges and transition windows,
// frame rounding, Ken Burns, placement, opacity, crops, flips, fit modes,
// nested sequences, titles and burnt-in captions. Pixels are read back in
// canvas coordinates (y up).
#include "engine/FrameRenderer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "engine/RenderContext.h"
#include "engine/TitleRenderer.h"

namespace orv {
namespace {

using image::Affine;
using image::Image;
using image::Rect;
using Pixel = std::array<int, 4>;  // R, G, B, A

// Every test needs the GUI application object, presumably because the renderer draws titles and
// captions through Qt fonts.
class FrameRendererTest : public ::testing::Test {
protected:
    void SetUp() override { guitest::ensureGuiApplication(); }
};

// Makes an opaque colour from 0 to 255 components, so expected pixels read back near the same
// integers.
RGBA rgb(int r, int g, int b) { return RGBA{r / 255.0, g / 255.0, b / 255.0, 1}; }

// Sets both the visible span and the plain span to [start, start + duration). Tests that need a
// transition narrow the plain span afterwards.
LayerItemPtr item(LayerKind kind, std::int64_t start, std::int64_t duration) {
    auto made = std::make_shared<LayerItem>();
    made->kind = std::move(kind);
    made->clip.start = start;
    made->clip.duration = duration;
    made->visFrom = made->plainFrom = start;
    made->visTo = made->plainTo = start + duration;
    return made;
}

LayerItemPtr colorItem(RGBA color, std::int64_t start = 0, std::int64_t duration = 100) {
    return item(LayerKind::color(color), start, duration);
}

// The media path does not exist. Pictures come only from the FrameSource, looked up by trackID.
LayerItemPtr mediaItem(std::int32_t trackID, std::int64_t start = 0, std::int64_t duration = 100) {
    LayerItemPtr made = item(LayerKind::media("/nowhere/clip.mov"), start, duration);
    made->trackID = trackID;
    return made;
}

// Output size equals the canvas, and the rate is 30 frames per second.
RenderPlan plan(double width, double height, std::vector<RenderEntry> entries = {}) {
    RenderPlan made;
    made.canvas = Size{width, height};
    made.output = made.canvas;
    made.rate = FrameRate{30, 1};
    made.entries = std::move(entries);
    return made;
}

// A BGRA buffer filled by `paint(x, yUp)` giving R, G, B (opaque).
template <class Paint> media::PixelBuffer buffer(int width, int height, Paint paint) {
    // Memory rows run top-down, so row r holds y-up line height - 1 - r. Channels are stored B, G,
    // R, A with alpha always 255.
    media::PixelBuffer made = media::PixelBuffer::make(width, height);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* p = made.row(row);
        for (int x = 0; x < width; ++x) {
            const RGBA c = paint(x, height - 1 - row);
            p[4 * x + 0] = static_cast<std::uint8_t>(std::lround(c.b * 255));
            p[4 * x + 1] = static_cast<std::uint8_t>(std::lround(c.g * 255));
            p[4 * x + 2] = static_cast<std::uint8_t>(std::lround(c.r * 255));
            p[4 * x + 3] = 255;
        }
    }
    return made;
}

media::PixelBuffer solidBuffer(int width, int height, RGBA color) {
    return buffer(width, height, [&](int, int) { return color; });
}

FrameRenderer::FrameSource sourceOf(std::map<std::int32_t, media::PixelBuffer> frames) {
    // The map is moved into the lambda, so the source owns its frames. A track with no entry
    // yields nullopt, which the renderer treats as having nothing to show.
    return [frames = std::move(frames)](std::int32_t trackID) -> std::optional<media::PixelBuffer> {
        const auto found = frames.find(trackID);
        if (found == frames.end()) return std::nullopt;
        return found->second;
    };
}

// The pixel whose centre is (x + 0.5, y + 0.5), y up.
Pixel pixelAt(const Image& picture, int x, int y) {
    // Reads a single pixel at (x, y) in canvas coordinates.
    const auto bytes = FrameRenderer::context().readRGBA(picture, 1, 1, x, y);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::string show(const Pixel& p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

void expectPixel(const Image& picture, int x, int y, Pixel want, int tolerance, const std::string& what) {
    const Pixel got = pixelAt(picture, x, y);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance) << what << " at (" << x << ", " << y << ") got " << show(got);
}

const Pixel black{0, 0, 0, 255};
const Pixel red{200, 0, 0, 255};
const Pixel blue{0, 0, 200, 255};
const Pixel white{255, 255, 255, 255};

// Renders the plan's own entries. An empty source means no media frames are available.
Image render(const RenderPlan& p, double frame, const FrameRenderer::FrameSource& source = {}) {
    return FrameRenderer::render(p, p.entries, frame, source);
}

TEST_F(FrameRendererTest, NoEntriesGiveOpaqueBlackExactlyCoveringTheCanvas) {
    const Image out = render(plan(64, 36), 0);
    EXPECT_EQ(out.extent(), Rect::make(0, 0, 64, 36));
    // Tolerance 0: the empty canvas is exactly opaque black.
    expectPixel(out, 0, 0, black, 0, "corner");
    expectPixel(out, 63, 35, black, 0, "opposite corner");
}

TEST_F(FrameRendererTest, FrameIndexAbsorbsValuesAHairBelowAWholeFrame) {
    const struct {
        double frame;
        std::int64_t index;
    } cases[] = {{29.9999995, 30}, {29.9999997, 30}, {29.9999985, 29}, {30, 30}, {-0.5, -1},
                 {std::numeric_limits<double>::quiet_NaN(), 0}, {1e300, std::numeric_limits<std::int64_t>::max()}};
    for (const auto& c : cases) EXPECT_EQ(FrameRenderer::frameIndex(c.frame), c.index) << c.frame;
}

TEST_F(FrameRendererTest, PlainLayerIsDrawnFromPlainFromUpToButNotIncludingPlainTo) {
    LayerItemPtr clip = colorItem(rgb(200, 0, 0), 10, 10);
    const RenderPlan p = plan(16, 9, {RenderEntry::layer(clip)});
    const struct {
        double frame;
        bool drawn;
    } cases[] = {{9, false}, {9.9999995, true}, {9.9999985, false}, {10, true}, {19, true}, {19.5, true},
                 {20, false}};
    for (const auto& c : cases) expectPixel(render(p, c.frame), 8, 4, c.drawn ? red : black, 1, std::to_string(c.frame));
}

TEST_F(FrameRendererTest, CrossfadeWindowAroundACut) {
    // A 10-frame crossfade on a cut at frame 30: outgoing (200, 0, 0), incoming (0, 0, 200).
    LayerItemPtr a = colorItem(rgb(200, 0, 0), 0, 30);
    LayerItemPtr b = colorItem(rgb(0, 0, 200), 30, 30);
    // Shrinking each clip's plain span leaves [25, 35) to be drawn only by the transition entry.
    a->plainTo = 25;
    b->plainFrom = 35;
    Transition crossfade;
    crossfade.duration = 10;
    const RenderPlan p = plan(16, 9,
                              {RenderEntry::layer(a), RenderEntry::layer(b),
                               RenderEntry::transition(a, b, crossfade, 25, 35)});
    const struct {
        double frame;
        Pixel want;
    } cases[] = {
        {24, red},
        {25, {182, 0, 18, 255}},  // progress 1/11
        {29, {109, 0, 91, 255}},  // progress 5/11
        {34, {18, 0, 182, 255}},  // progress 10/11
        {35, blue},
    };
    for (const auto& c : cases) expectPixel(render(p, c.frame), 8, 4, c.want, 1, "frame " + std::to_string(c.frame));
}

TEST_F(FrameRendererTest, TransitionWindowOfOneFrameIsHalfWayAndAMissingSideFadesToTheCanvas) {
    LayerItemPtr a = colorItem(rgb(200, 0, 0), 0, 10);
    LayerItemPtr missing = mediaItem(0, 10, 10);  // no track: nothing to show
    // The window [10, 11) has a single frame with progress (0 + 1) / 2 = 0.5. The incoming side
    // draws nothing, so red 200 is halved over black to 100.
    const RenderPlan p = plan(16, 9, {RenderEntry::transition(a, missing, Transition{}, 10, 11)});
    expectPixel(render(p, 10), 8, 4, {100, 0, 0, 255}, 1, "half of the outgoing clip over black");
}

TEST_F(FrameRendererTest, LaterEntriesCoverEarlierOnes) {
    const RenderPlan p = plan(16, 9, {RenderEntry::layer(colorItem(rgb(200, 0, 0))),
                                      RenderEntry::layer(colorItem(rgb(0, 0, 200)))});
    expectPixel(render(p, 5), 8, 4, blue, 0, "upper track");
}

TEST_F(FrameRendererTest, KenBurnsProgress) {
    // The fields appear to be start scale, end scale, start x, start y, end x, end y and the ease
    // flag; only the ease flag changes here.
    const KenBurns linear{1, 2, 0, 0, 0, 0, false};
    const KenBurns eased{1, 2, 0, 0, 0, 0, true};
    const struct {
        const KenBurns* path;
        double local;
        std::int64_t duration;
        double t;
    } cases[] = {
        {&linear, 0, 1, 0},        // a 1-frame clip stays at its start values
        {&linear, 5, 1, 0},
        {&linear, 99, 100, 1},     // the last frame of 100 reaches the end values
        {&linear, 49.5, 100, 0.5},
        {&linear, 150, 100, 1},    // held after the end
        {&linear, -3, 100, 0},     // and before the start
        {&eased, 25, 101, 0.15625},
        {&eased, 50, 101, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(FrameRenderer::kenBurnsProgress(*c.path, c.local, c.duration), c.t)
            << c.local << " of " << c.duration << (c.path->ease ? " eased" : "");
}

TEST_F(FrameRendererTest, KenBurnsReplacesScaleAndPosition) {
    // A colour clip (not fitted) on 100 x 50 with the path from scale 1 at (0, 0)
    // to scale 0.5 at (25, 12.5): at its last frame it covers the top-right quarter.
    LayerItemPtr clip = colorItem(rgb(200, 0, 0), 0, 11);
    // These static scale and x values must have no effect once kenBurns is set.
    clip->clip.transform.scale = 3;  // replaced, not multiplied
    clip->clip.transform.x = -40;
    clip->clip.transform.kenBurns = KenBurns{1, 0.5, 0, 0, 25, 12.5, false};
    const RenderPlan p = plan(100, 50, {RenderEntry::layer(clip)});
    const Image first = render(p, 0);
    expectPixel(first, 1, 1, red, 1, "first frame: full canvas");
    // Frame 10 is the last of 11, so progress is 1: the clip is at scale 0.5 and offset (25,
    // 12.5), covering x 50 to 100 and y 25 to 50.
    const Image last = render(p, 10);
    expectPixel(last, 75, 37, red, 1, "last frame: top-right quarter");
    expectPixel(last, 25, 12, black, 0, "last frame: bottom-left");
    expectPixel(last, 49, 37, black, 0, "last frame: left of the quarter");
}

TEST_F(FrameRendererTest, HalfScaleMovedByAQuarterCoversTheTopRightQuarter) {
    const int w = 64, h = 36;
    LayerItemPtr clip = mediaItem(1);
    clip->clip.transform.scale = 0.5;
    // Offsets are from the canvas centre: half of 64 x 36 is 32 x 18 centred at (32, 18). Moved by
    // (16, 9), it is centred at (48, 27) and spans x 32 to 64 and y 18 to 36.
    clip->clip.transform.x = w / 4.0;
    clip->clip.transform.y = h / 4.0;
    const RenderPlan p = plan(w, h, {RenderEntry::layer(colorItem(rgb(0, 0, 200))), RenderEntry::layer(clip)});
    const Image out = render(p, 0, sourceOf({{1, solidBuffer(w, h, rgb(255, 255, 255))}}));
    expectPixel(out, 48, 27, white, 0, "centre of the top-right quarter");
    expectPixel(out, 33, 19, white, 0, "its lower-left corner");
    expectPixel(out, 61, 33, white, 0, "near its top-right corner");
    expectPixel(out, 30, 27, blue, 0, "top-left quarter shows the layer below");
    expectPixel(out, 48, 16, blue, 0, "bottom-right quarter shows the layer below");
}

TEST_F(FrameRendererTest, OpacityOfAWhiteClipOverBlack) {
    const struct {
        double opacity;
        int level;
    } cases[] = {{0.5, 128}, {-0.5, 0}, {0, 0}, {1, 255}, {1.5, 255}};
    for (const auto& c : cases) {
        LayerItemPtr clip = colorItem(rgb(255, 255, 255));
        clip->clip.transform.opacity = c.opacity;
        const Image out = render(plan(16, 9, {RenderEntry::layer(clip)}), 0);
        expectPixel(out, 8, 4, {c.level, c.level, c.level, 255}, 0, "opacity " + std::to_string(c.opacity));
    }
}

TEST_F(FrameRendererTest, CropsMaskThePictureWhereItStands) {
    // A 200 x 100 picture on a 200 x 100 canvas: red on the left half, blue on the right.
    const auto halves = buffer(200, 100, [](int x, int) { return x < 100 ? rgb(200, 0, 0) : rgb(0, 0, 200); });
    const auto source = sourceOf({{1, halves}});
    struct Case {
        double cropL, cropR, cropT, cropB;
        int x, y;
        Pixel want;
        const char* what;
    };
    const Case cases[] = {
        {0.5, 0, 0, 0, 50, 50, black, "cropL 0.5: the left half is gone"},
        {0.5, 0, 0, 0, 150, 50, blue, "cropL 0.5: the right half stays where it stood"},
        {0.7, 0.5, 0, 0, 140, 50, blue, "a strip 1 % wide at 0.7 of the width"},
        {0.7, 0.5, 0, 0, 141, 50, blue, "its second column"},
        {0.7, 0.5, 0, 0, 139, 50, black, "left of the strip"},
        {0.7, 0.5, 0, 0, 142, 50, black, "right of the strip"},
        {0.7, 0.7, 0, 0, 140, 50, blue, "cropL 0.7 and cropR 0.7 also keep 1 %"},
        {0.7, 0.7, 0, 0, 142, 50, black, "cropL 0.7 and cropR 0.7: right of the strip"},
        {0, 0, 0, 0.5, 50, 25, black, "cropB takes the bottom"},
        {0, 0, 0, 0.5, 50, 75, red, "cropB keeps the top"},
        {0, 0, 0.5, 0, 50, 75, black, "cropT takes the top"},
        {0, 0, 0.5, 0, 50, 25, red, "cropT keeps the bottom"},
    };
    for (const Case& c : cases) {
        LayerItemPtr clip = mediaItem(1);
        clip->clip.transform.cropL = c.cropL;
        clip->clip.transform.cropR = c.cropR;
        clip->clip.transform.cropT = c.cropT;
        clip->clip.transform.cropB = c.cropB;
        expectPixel(render(plan(200, 100, {RenderEntry::layer(clip)}), 0, source), c.x, c.y, c.want, 1, c.what);
    }
}

TEST_F(FrameRendererTest, FlipThenRotate) {
    // A square picture whose top-left quarter is red, the rest blue.
    const auto quarters = buffer(64, 64, [](int x, int y) { return x < 32 && y >= 32 ? rgb(200, 0, 0) : rgb(0, 0, 200); });
    const auto source = sourceOf({{1, quarters}});
    const struct {
        bool flip;
        double rotation;
        int x, y;  // where the red quarter lands
        const char* what;
    } cases[] = {
        {false, 0, 16, 48, "unchanged: top-left"},
        {true, 0, 48, 48, "mirrored: top-right"},
        {false, 90, 16, 16, "a quarter turn counter-clockwise: bottom-left"},
        {true, 90, 16, 48, "mirrored, then turned: top-left"},
    };
    for (const auto& c : cases) {
        LayerItemPtr clip = mediaItem(1);
        clip->clip.transform.flipH = c.flip;
        clip->clip.transform.rotation = c.rotation;
        const Image out = render(plan(64, 64, {RenderEntry::layer(clip)}), 0, source);
        expectPixel(out, c.x, c.y, red, 1, c.what);
        // Sampling the point reflected through the centre shows that the red quarter did not also
        // spread to the opposite side.
        expectPixel(out, 64 - c.x, 64 - c.y, blue, 1, std::string(c.what) + " (opposite quarter)");
    }
}

TEST_F(FrameRendererTest, FitModesOfALandscapePictureOnAPortraitCanvas) {
    Clip clip;
    const Rect hd = Rect::make(0, 0, 1920, 1080);
    const Size portrait{1080, 1920};
    const struct {
        FitMode mode;
        double sx, sy;
    } cases[] = {{FitMode::fit, 0.5625, 0.5625}, {FitMode::fill, 1920.0 / 1080, 1920.0 / 1080},
                 {FitMode::stretch, 0.5625, 1920.0 / 1080}};
    for (const auto& c : cases) {
        clip.transform.fit = c.mode;
        // The third argument says the picture is fitted. The last appears to be the frame, unused
        // here since there is no Ken Burns path.
        const Affine m = FrameRenderer::placement(clip, hd, true, portrait, 0);
        EXPECT_NEAR(m.a, c.sx, 1e-12) << text(c.mode);
        EXPECT_NEAR(m.d, c.sy, 1e-12) << text(c.mode);
        EXPECT_NEAR(m.mapX(960, 540), 540, 1e-9) << "centre to centre, " << text(c.mode);
        EXPECT_NEAR(m.mapY(960, 540), 960, 1e-9) << "centre to centre, " << text(c.mode);
        // Pictures that are not fitted (colours, titles, nested sequences) keep their size.
        EXPECT_EQ(FrameRenderer::placement(clip, hd, false, portrait, 0).a, 1) << text(c.mode);
    }
}

TEST_F(FrameRendererTest, FillCropsTheSidesAndStretchShowsEverything) {
    // 64 x 36 in thirds (red, green, blue) on a 36 x 64 canvas.
    const auto thirds = buffer(64, 36, [](int x, int) {
        // Columns 0 to 20 are red, 21 to 42 green and 43 to 63 blue.
        return x < 21 ? rgb(200, 0, 0) : x < 43 ? rgb(0, 200, 0) : rgb(0, 0, 200);
    });
    const auto source = sourceOf({{1, thirds}});
    LayerItemPtr clip = mediaItem(1);
    clip->clip.transform.fit = FitMode::fill;
    // Fill scales by 64/36 ≈ 1.78, so the 36 visible columns show about 20 source columns centred
    // on 32 (roughly 22 to 42), all of them green.
    const Image filled = render(plan(36, 64, {RenderEntry::layer(clip)}), 0, source);
    expectPixel(filled, 0, 32, {0, 200, 0, 255}, 1, "fill: left edge shows the middle third");
    expectPixel(filled, 35, 32, {0, 200, 0, 255}, 1, "fill: right edge shows the middle third");
    clip->clip.transform.fit = FitMode::stretch;
    const Image stretched = render(plan(36, 64, {RenderEntry::layer(clip)}), 0, source);
    // Stretch scales x by 36/64, so canvas column 2 samples source column ≈ 3.6 (red) and column
    // 33 samples ≈ 58.7 (blue).
    expectPixel(stretched, 2, 32, red, 1, "stretch: the left third is still there");
    expectPixel(stretched, 33, 32, blue, 1, "stretch: and the right third");
    clip->clip.transform.fit = FitMode::fit;
    const Image fitted = render(plan(36, 64, {RenderEntry::layer(clip)}), 0, source);
    expectPixel(fitted, 18, 32, {0, 200, 0, 255}, 1, "fit: centred");
    // Fit scales by 36/64 = 0.5625, giving a 36 x 20.25 picture centred vertically (rows ≈ 22 to
    // 42), so row 5 is bar.
    expectPixel(fitted, 18, 5, black, 0, "fit: bar below");
}

TEST_F(FrameRendererTest, PreferredTransformTurnsTheFrameUprightBeforeFitting) {
    // A 64 x 36 frame stored sideways: red on its left, blue on its right. Turned
    // a quarter counter-clockwise (y up) it stands 36 x 64 with red at the bottom.
    const auto sideways = buffer(64, 36, [](int x, int) { return x < 32 ? rgb(200, 0, 0) : rgb(0, 0, 200); });
    LayerItemPtr clip = mediaItem(1);
    // A quarter turn counter-clockwise is applied before fitting, making the frame 36 x 64. It
    // then fits the 36 x 64 canvas at scale 1, and its left (red) side ends up at the bottom.
    clip->preferred = Affine::rotation(3.141592653589793 / 2);
    const Image out = render(plan(36, 64, {RenderEntry::layer(clip)}), 0, sourceOf({{1, sideways}}));
    expectPixel(out, 18, 8, red, 1, "bottom");
    expectPixel(out, 18, 56, blue, 1, "top");
    expectPixel(out, 1, 1, red, 1, "fills the canvas");
}

TEST_F(FrameRendererTest, LayersWithNothingToShowAreSkipped) {
    // Track 0 gives nothing even when the source has a frame for 0, as the direct layer call on
    // this item shows below.
    LayerItemPtr noTrack = mediaItem(0);
    LayerItemPtr noFrame = mediaItem(7);
    LayerItemPtr unreadable = item(LayerKind::still("/nowhere/picture.png"), 0, 100);
    // A fully transparent colour is skipped, like the layers with no picture.
    LayerItemPtr clear = colorItem(RGBA{0, 0, 0, 0});
    const RenderPlan p = plan(16, 9, {RenderEntry::layer(colorItem(rgb(200, 0, 0))), RenderEntry::layer(noTrack),
                                      RenderEntry::layer(noFrame), RenderEntry::layer(unreadable),
                                      RenderEntry::layer(clear)});
    // The source only has track 1, which no layer uses, so every layer above red gives nothing.
    expectPixel(render(p, 0, sourceOf({{1, solidBuffer(4, 4, rgb(0, 0, 200))}})), 8, 4, red, 0,
                "only the bottom layer");
    EXPECT_FALSE(FrameRenderer::layer(*noTrack, 0, Size{16, 9}, sourceOf({{0, solidBuffer(4, 4, rgb(0, 0, 200))}})));
    EXPECT_FALSE(FrameRenderer::layer(*noFrame, 0, Size{16, 9}, {}));
    EXPECT_FALSE(FrameRenderer::layer(*unreadable, 0, Size{16, 9}, {}));
}

TEST_F(FrameRendererTest, StillPicturesAreFittedLikeMovieFrames) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orv-frame-renderer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "still.png").string();
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    LayerItemPtr clip = item(LayerKind::still(path), 0, 100);
    // The 20 x 10 still is fitted at scale 2 into 40 x 40, becoming 40 x 20 centred on rows 10 to
    // 30.
    const Image out = render(plan(40, 40, {RenderEntry::layer(clip)}), 0);
    expectPixel(out, 20, 20, {0, 200, 0, 255}, 0, "centre");
    expectPixel(out, 20, 11, {0, 200, 0, 255}, 0, "bottom row of the fitted picture");
    expectPixel(out, 20, 7, black, 0, "bar below (clear of the resampled edge)");
    std::filesystem::remove_all(folder);
}

TEST_F(FrameRendererTest, ColourClipsAreGradedButNeverFitted) {
    LayerItemPtr clip = colorItem(rgb(200, 0, 0));
    // grade.edit() appears to give write access to the clip's grade. Saturation 0 turns the red
    // into an equal-channel grey.
    clip->clip.grade.edit().saturation = 0;
    const Pixel graded = pixelAt(render(plan(16, 9, {RenderEntry::layer(clip)}), 0), 8, 4);
    EXPECT_EQ(graded[0], graded[1]) << show(graded);
    EXPECT_EQ(graded[1], graded[2]) << show(graded);
    EXPECT_GT(graded[0], 0) << show(graded);

    LayerItemPtr half = colorItem(rgb(200, 0, 0));
    half->clip.transform.scale = 0.5;
    // A colour clip keeps the canvas size and is only scaled, so at 0.5 it covers x 4 to 12 and y
    // 2 to 6 of the 16 x 8 canvas.
    const Image out = render(plan(16, 8, {RenderEntry::layer(half)}), 0);
    expectPixel(out, 8, 4, red, 0, "centre");
    expectPixel(out, 1, 1, black, 0, "outside the centred half");
}

TEST_F(FrameRendererTest, NestedSequenceStartsAtItsOffsetAndHasNoBackground) {
    // The nested sequence: blue in its frames 0 ... 9, red in 10, nothing from 11 on.
    LayerItemPtr early = colorItem(rgb(0, 0, 200), 0, 10);
    LayerItemPtr frameTen = colorItem(rgb(200, 0, 0), 10, 1);
    // The second argument of group is the nested start offset. Nested frame = offset + (frame -
    // clip start), so frame 50 shows nested frame 10 + 0 = 10.
    LayerItemPtr nest = item(LayerKind::group({RenderEntry::layer(early), RenderEntry::layer(frameTen)}, 10), 50, 20);
    LayerItemPtr below = colorItem(rgb(0, 200, 0));
    const RenderPlan p = plan(16, 9, {RenderEntry::layer(below), RenderEntry::layer(nest)});
    expectPixel(render(p, 50), 8, 4, red, 0, "the nesting clip's first frame shows nested frame 10");
    // Frame 51 maps to nested frame 11, where nothing is drawn. The nested sequence adds no black
    // background, so green from the layer below shows through.
    expectPixel(render(p, 51), 8, 4, {0, 200, 0, 255}, 0, "nothing nested at 11: the layer below shows");

    LayerItemPtr at105 = colorItem(rgb(200, 0, 0), 105, 1);
    LayerItemPtr deep = item(LayerKind::group({RenderEntry::layer(at105)}, 100), 20, 10);
    // Frame 25 is local 5 of a clip at 20, so with offset 100 it shows nested frame 105.
    expectPixel(render(plan(16, 9, {RenderEntry::layer(deep)}), 25), 8, 4, red, 0, "offset 100, local 5: nested 105");
}

TEST_F(FrameRendererTest, NestedSequenceKeepsItsLayersWhereTheyStand) {
    // The picture-in-picture of the compositing checks (a white quarter-size
    // layer moved by (16, 9) on 64 x 36) inside a nested sequence over blue:
    // the nested sequence covers the canvas, so the box stays top right, and a
    // grade on the nesting clip leaves the empty rest transparent.
    LayerItemPtr box = colorItem(rgb(255, 255, 255), 0, 30);
    box->clip.transform.x = 16;
    box->clip.transform.y = 9;
    box->clip.transform.scale = 0.25;
    for (const bool graded : {false, true}) {
        LayerItemPtr nest = item(LayerKind::group({RenderEntry::layer(box)}, 0), 0, 30);
        // Lifting the nesting clip's grade must not lighten the transparent areas around the box,
        // so the blue checks keep tolerance 0.
        if (graded) nest->clip.grade.edit().lift = ColorWheel{0, 0, 0.2};
        const RenderPlan p = plan(64, 36, {RenderEntry::layer(colorItem(rgb(0, 0, 200), 0, 30)), RenderEntry::layer(nest)});
        const Image out = render(p, 5);
        const std::string what = graded ? " (graded)" : "";
        // Only the white box goes through the lift, hence tolerance 2 when graded.
        expectPixel(out, 48, 26, white, graded ? 2 : 0, "the box's centre, column 48, row 9 from the top" + what);
        expectPixel(out, 32, 18, blue, 0, "the canvas centre shows the background" + what);
        expectPixel(out, 16, 8, blue, 0, "column 16, row 27 from the top" + what);
    }
}

TEST_F(FrameRendererTest, TitlesCountFramesFromTheClipStartAndAreNeverGraded) {
    TitleSpec spec;
    spec.style = TitleStyle::centered;
    spec.text = "Hello";
    spec.fontName = "DejaVu Sans";
    spec.fadeFrames = 10;
    LayerItemPtr title = item(LayerKind::title(spec), 100, 40);
    title->clip.grade.edit().saturation = 0;  // ignored for titles
    const int w = 320, h = 180;
    // 102.9999995 snaps to frame 103, which is local frame 3 of the title starting at 100.
    const Image out = render(plan(w, h, {RenderEntry::layer(title)}), 102.9999995);
    const Image expected =
        TitleRenderer::image(spec, w, h, 3, 40).over(FrameRenderer::solidColor(RGBA{0, 0, 0, 1}).cropped(Rect::make(0, 0, w, h)));
    const auto got = FrameRenderer::context().readRGBA(out, w, h);
    const auto want = FrameRenderer::context().readRGBA(expected, w, h);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "title frame 3 of 40, faded in and ungraded";
    bool drewSomething = false;
    // Scans only the red byte of each pixel, to show the title put visible text on the canvas and
    // the match is not just two black frames.
    for (std::size_t i = 0; i < got.size(); i += 4) drewSomething = drewSomething || got[i] > 0;
    EXPECT_TRUE(drewSomething);
}

TEST_F(FrameRendererTest, OnlyTheFirstCaptionCoveringTheFrameIsBurntIn) {
    const int w = 320, h = 180;
    CaptionStyle style;
    style.fontName = "DejaVu Sans";
    const Image canvasBlack = FrameRenderer::solidColor(RGBA{0, 0, 0, 1}).cropped(Rect::make(0, 0, w, h));
    // Frame 15 falls inside both captions: First [10, 20) and Second [12, 30).
    auto rendered = [&](const RenderPlan& p) { return FrameRenderer::context().readRGBA(render(p, 15), w, h); };
    auto captionOnly = [&](const std::string& text) {
        return FrameRenderer::context().readRGBA(TitleRenderer::caption(text, style, w, h).over(canvasBlack), w, h);
    };
    const auto blackBytes = FrameRenderer::context().readRGBA(canvasBlack, w, h);

    RenderPlan p = plan(w, h);
    p.captionStyle = style;
    Caption first, second;
    first.start = 10, first.end = 20, first.text = "First";
    second.start = 12, second.end = 30, second.text = "Second";
    p.captions.push_back(first);
    p.captions.push_back(second);

    p.burnCaptions = false;
    EXPECT_TRUE(rendered(p) == blackBytes) << "burn-in off ignores the captions";

    p.burnCaptions = true;
    // Only First is drawn, even though Second also covers frame 15.
    EXPECT_TRUE(rendered(p) == captionOnly("First")) << "only the first in list order";
    EXPECT_FALSE(rendered(p) == blackBytes);

    // mut(0) appears to give writable access to the first caption. Emptied, it still counts as the
    // caption covering the frame, so Second is not drawn either.
    p.captions.mut(0).text = "";
    EXPECT_TRUE(rendered(p) == blackBytes) << "an empty first caption hides the later one";
}

}  // namespace
}  // namespace orv
