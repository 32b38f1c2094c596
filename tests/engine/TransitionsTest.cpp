// The six transitions at set progress values on 64 x 36 pictures, read back
// as RGBA bytes with rows from the top; tolerance 2 unless a case says otherwise.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/RenderContext.h"
#include "engine/Transitions.h"

using namespace orv;
using image::Image;
using image::Rect;

namespace {

// Tests FrameRenderer::transition by rendering each transition kind between small solid-colour
// pictures at chosen progress values, reading the result back through the render context, and
// comparing sample pixels with expected RGB values. The expected values are worked out by hand
// from the colours and the progress. Further tests cover a half-transparent dip colour, missing
// pictures, progress outside 0 to 1, and cropping to the canvas.
constexpr int W = 64, H = 36;
using RGB = std::array<int, 3>;

Image solid(int r, int g, int b, double w = W, double h = H) {
    // Components are scaled to 0..1, so 200 becomes about 0.784 and reads back near 200. The solid
    // colour is cropped to the rectangle (0, 0, w, h), which gives it a finite extent.
    return FrameRenderer::solidColor(RGBA{r / 255.0, g / 255.0, b / 255.0, 1}).cropped(Rect::make(0, 0, w, h));
}
Image pictureA() { return solid(200, 0, 0); }
Image pictureB() { return solid(0, 0, 200); }
// Left half red, right half green.
Image split() { return solid(200, 0, 0, 32, 36).over(solid(0, 200, 0)); }

// Every transition made here passes 30 as its second field and opaque black as the default colour,
// so cases differ only in kind, direction and colour.
Transition make(TransitionKind kind, Direction direction = Direction::left, RGBA color = RGBA{0, 0, 0, 1}) {
    return Transition{kind, 30, color, direction};
}

struct Sample {
    int x, row;
    RGB want;
};

// The buffer is row-major RGBA, 4 bytes per pixel and W pixels per row; for example (10, 18)
// starts at (18 × 64 + 10) × 4 = 4648. This only holds for buffers read back at exactly W x H.
std::array<int, 4> pixel(const std::vector<std::uint8_t>& bytes, int x, int row) {
    const std::size_t i = (std::size_t(row) * W + std::size_t(x)) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
}

// Reading back at W x H keeps the layout that pixel() indexes into.
std::vector<std::uint8_t> rendered(const Image& img) { return FrameRenderer::context().readRGBA(img, W, H); }

}  // namespace

TEST(Transitions, PixelChecksOnSmallFrames) {
    struct Case {
        std::string name;
        Transition transition;
        double progress;
        Image first, second;
        std::vector<Sample> samples;
        int tolerance = 2;
    };
    // Worked values: a crossfade at 0.25 gives 200 × 0.75 = 150 red and 200 × 0.25 = 50 blue. A
    // dip at 0.25 is A halfway to black (100), and at 0.75 it is B halfway back. A left wipe at
    // 0.25 covers the right 64 × 0.25 = 16 columns (48..63), so column 47 is still A. An up wipe
    // covers rows 27..35 (9 = 36 × 0.25). Crossfade at 5/11 gives 200 × 6/11 ≈ 109 and 200 × 5/11
    // ≈ 91.
    const std::vector<Case> cases = {
        {"crossfade halfway", make(TransitionKind::crossfade), 0.5, pictureA(), pictureB(), {{32, 18, {100, 0, 100}}}},
        {"crossfade at 25%", make(TransitionKind::crossfade), 0.25, pictureA(), pictureB(), {{10, 10, {150, 0, 50}}}},
        {"dip to black at 25%",
         make(TransitionKind::dipToColor),
         0.25,
         pictureA(),
         pictureB(),
         {{32, 18, {100, 0, 0}}}},
        {"dip to black at 50%", make(TransitionKind::dipToColor), 0.5, pictureA(), pictureB(), {{32, 18, {0, 0, 0}}}},
        {"dip to black at 75%",
         make(TransitionKind::dipToColor),
         0.75,
         pictureA(),
         pictureB(),
         {{32, 18, {0, 0, 100}}}},
        {"wipe left at 25%",
         make(TransitionKind::wipe),
         0.25,
         pictureA(),
         pictureB(),
         {{60, 18, {0, 0, 200}}, {10, 18, {200, 0, 0}}, {48, 18, {0, 0, 200}}, {47, 18, {200, 0, 0}}}},
        {"wipe right at 25%",
         make(TransitionKind::wipe, Direction::right),
         0.25,
         pictureA(),
         pictureB(),
         {{4, 18, {0, 0, 200}}, {40, 18, {200, 0, 0}}}},
        {"wipe up at 25%: bottom rows",
         make(TransitionKind::wipe, Direction::up),
         0.25,
         pictureA(),
         pictureB(),
         {{10, 35, {0, 0, 200}}, {10, 27, {0, 0, 200}}, {10, 26, {200, 0, 0}}}},
        {"wipe down at 25%: top rows",
         make(TransitionKind::wipe, Direction::down),
         0.25,
         pictureA(),
         pictureB(),
         {{10, 0, {0, 0, 200}}, {10, 8, {0, 0, 200}}, {10, 9, {200, 0, 0}}}},
        {"push left at 50%",
         make(TransitionKind::push),
         0.5,
         split(),
         pictureB(),
         {{8, 18, {0, 200, 0}}, {48, 18, {0, 0, 200}}}},
        {"slide left at 50%",
         make(TransitionKind::slide),
         0.5,
         split(),
         pictureB(),
         {{8, 18, {200, 0, 0}}, {48, 18, {0, 0, 200}}}},
        {"slide right at 50%",
         make(TransitionKind::slide, Direction::right),
         0.5,
         split(),
         pictureB(),
         {{8, 18, {0, 0, 200}}, {48, 18, {0, 200, 0}}}},
        // Up at 25%: B moved down by 0.75 H shows its top quarter in the bottom quarter; A moved up.
        {"push up at 25%",
         make(TransitionKind::push, Direction::up),
         0.25,
         split(),
         pictureB(),
         {{8, 30, {0, 0, 200}}, {8, 20, {200, 0, 0}}, {40, 10, {0, 200, 0}}}},
        {"push down at 25%",
         make(TransitionKind::push, Direction::down),
         0.25,
         split(),
         pictureB(),
         {{8, 4, {0, 0, 200}}, {40, 20, {0, 200, 0}}}},
        {"zoom through halfway", make(TransitionKind::zoom), 0.5, pictureA(), pictureB(), {{32, 18, {100, 0, 100}}}, 3},
        // The renderer's first and fifth frames of a 10-frame window.
        {"crossfade at 5/11",
         make(TransitionKind::crossfade),
         5.0 / 11,
         pictureA(),
         pictureB(),
         {{32, 18, {109, 0, 91}}}},
        {"crossfade at 1/11",
         make(TransitionKind::crossfade),
         1.0 / 11,
         pictureA(),
         pictureB(),
         {{32, 18, {182, 0, 18}}}},
    };
    // Each case must yield exactly the canvas rectangle. Every sample's RGB must lie within the
    // case's tolerance, and its alpha must be exactly 255.
    for (const Case& c : cases) {
        const Image out = FrameRenderer::transition(c.transition, c.first, c.second, c.progress, Size{W, H});
        EXPECT_EQ(out.extent(), Rect::make(0, 0, W, H)) << c.name;
        const auto bytes = rendered(out);
        for (const Sample& s : c.samples) {
            const auto got = pixel(bytes, s.x, s.row);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], s.want[k], c.tolerance) << c.name << " at (" << s.x << ", " << s.row << ") got ["
                                                            << got[0] << ", " << got[1] << ", " << got[2] << "]";
            EXPECT_EQ(got[3], 255) << c.name;
        }
    }
}

// A white dip colour at alpha 0.5, at progress 0.5, gives only the colour. Each byte reads back as
// 128 (255 × 0.5 rounded), so the colour channels come back scaled by alpha.
TEST(Transitions, DipToHalfTransparentColourLetsTheLayersBelowShow) {
    const Transition t = make(TransitionKind::dipToColor, Direction::left, RGBA{1, 1, 1, 0.5});
    const Image mid = FrameRenderer::transition(t, pictureA(), pictureB(), 0.5, Size{W, H});
    const auto alone = pixel(rendered(mid), 32, 18);
    EXPECT_EQ(alone, (std::array<int, 4>{128, 128, 128, 128}));
    // Composited over blue 200, red stays 128 and blue becomes 128 + 200 × 0.5 = 228.
    const auto overBlue = pixel(rendered(mid.over(solid(0, 0, 200))), 32, 18);
    EXPECT_NEAR(overBlue[0], 128, 1);
    EXPECT_NEAR(overBlue[2], 228, 1);  // 128 + 200 * 0.5
}

TEST(Transitions, MissingSidesContributeNothing) {
    // Crossfade from nothing: B faded by p over what lies below.
    const Image fromNothing =
        FrameRenderer::transition(make(TransitionKind::crossfade), Image(), pictureB(), 0.25, Size{W, H});
    // With no A, B at progress 0.25 gives blue 200 × 0.25 = 50 and alpha 255 × 0.25 ≈ 64, with the
    // colour again scaled by alpha.
    EXPECT_EQ(pixel(rendered(fromNothing), 5, 5), (std::array<int, 4>{0, 0, 50, 64}));
    // Push with only A: A moves, the uncovered part is transparent.
    const Image pushed = FrameRenderer::transition(make(TransitionKind::push), split(), Image(), 0.5, Size{W, H});
    const auto bytes = rendered(pushed);
    EXPECT_EQ(pixel(bytes, 8, 18), (std::array<int, 4>{0, 200, 0, 255}));
    EXPECT_EQ(pixel(bytes, 48, 18), (std::array<int, 4>{0, 0, 0, 0}));
    // Both missing: an empty picture.
    EXPECT_TRUE(FrameRenderer::transition(make(TransitionKind::wipe), Image(), Image(), 0.5, Size{W, H}).isEmpty());
}

// Progress -0.5 acts like 0 (pure A), 7 acts like 1 (pure B), and NaN acts like 0.
TEST(Transitions, ProgressIsHeldWithinZeroToOne) {
    const Transition fade = make(TransitionKind::crossfade);
    EXPECT_EQ(pixel(rendered(FrameRenderer::transition(fade, pictureA(), pictureB(), -0.5, Size{W, H})), 1, 1),
              (std::array<int, 4>{200, 0, 0, 255}));
    EXPECT_EQ(pixel(rendered(FrameRenderer::transition(fade, pictureA(), pictureB(), 7, Size{W, H})), 1, 1),
              (std::array<int, 4>{0, 0, 200, 255}));
    EXPECT_EQ(pixel(rendered(FrameRenderer::transition(fade, pictureA(), pictureB(), std::nan(""), Size{W, H})), 1, 1),
              (std::array<int, 4>{200, 0, 0, 255}));
}

TEST(Transitions, ResultIsCroppedToTheCanvas) {
    // A larger-than-canvas picture pushed still yields exactly the canvas.
    const Image big = solid(10, 10, 10, 200, 200);
    // allCases walks every TransitionKind. A 200 x 200 input must still come out exactly 64 x 36,
    // and text(kind) names the kind that failed.
    for (TransitionKind kind : allCases<TransitionKind>()) {
        const Image out = FrameRenderer::transition(make(kind), big, big, 0.3, Size{W, H});
        EXPECT_EQ(out.extent(), Rect::make(0, 0, W, H)) << text(kind);
    }
}
