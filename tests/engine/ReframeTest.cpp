// Fitting a canvas into another output size: sizes, scales, bars and the
// blurred background.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/Reframe.h"
#include "engine/RenderContext.h"

using namespace orv;
using image::Image;
using image::Rect;

namespace {

using Pixel = std::array<int, 4>;

Image solid(int r, int g, int b, double w, double h) {
    return FrameRenderer::solidColor(RGBA{r / 255.0, g / 255.0, b / 255.0, 1}).cropped(Rect::make(0, 0, w, h));
}

// One pixel at (x, y) in canvas coordinates (y up): the pixel whose centre is (x + 0.5, y + 0.5).
Pixel pixelAt(const Image& img, int x, int y) {
    const auto bytes = FrameRenderer::context().readRGBA(img, 1, 1, x, y);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void expectNear(const Pixel& got, const Pixel& want, int tolerance, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance)
            << what << " got (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3] << ")";
}

RenderPlan verticalPlan() {
    RenderPlan plan;
    plan.canvas = Size{64, 36};
    plan.output = Size{36, 64};
    plan.reframe = Reframe::fill;
    plan.rate = FrameRate{30, 1};
    return plan;
}

}  // namespace

TEST(Reframe, SameSizeReturnsThePictureItself) {
    const Image picture = solid(1, 2, 3, 1920, 1080);
    for (Reframe mode : allCases<Reframe>())
        EXPECT_EQ(FrameRenderer::reframe(picture, Size{1920, 1080}, Size{1920, 1080}, mode), picture) << text(mode);
}

TEST(Reframe, FillIntoVerticalOutputIsExactlyTheOutputSize) {
    const Image split = solid(200, 0, 0, 32, 36).over(solid(0, 200, 0, 64, 36)).cropped(Rect::make(0, 0, 64, 36));
    const Image out = FrameRenderer::reframe(split, verticalPlan());
    EXPECT_EQ(out.extent().width(), 36.0);
    EXPECT_EQ(out.extent().height(), 64.0);
    // The middle of the canvas scaled by 16/9: the red/green seam stays in the centre column.
    expectNear(pixelAt(out, 10, 32), {200, 0, 0, 255}, 1, "left of the seam");
    expectNear(pixelAt(out, 25, 32), {0, 200, 0, 255}, 1, "right of the seam");
}

TEST(Reframe, FitIntoVerticalOutputLeavesBlackBars) {
    // 64 x 36 at 0.5625 is a 36 x 20.25 band from y = 21.875 to 42.125.
    RenderPlan plan = verticalPlan();
    plan.reframe = Reframe::fit;
    const Image out = FrameRenderer::reframe(solid(200, 100, 50, 64, 36), plan);
    EXPECT_EQ(out.extent(), Rect::make(0, 0, 36, 64));
    expectNear(pixelAt(out, 18, 32), {200, 100, 50, 255}, 1, "inside the band");
    expectNear(pixelAt(out, 18, 22), {200, 100, 50, 255}, 1, "band bottom row");
    expectNear(pixelAt(out, 18, 41), {200, 100, 50, 255}, 1, "band top row");
    expectNear(pixelAt(out, 18, 20), {0, 0, 0, 255}, 0, "bar below");
    expectNear(pixelAt(out, 18, 43), {0, 0, 0, 255}, 0, "bar above");
}

TEST(Reframe, HdLandscapeIntoPortraitScalesAndPlaces) {
    const Image picture = solid(200, 100, 50, 1920, 1080);
    const Size canvas{1920, 1080}, output{1080, 1920};
    // fit: scale 0.5625, 1080 x 607.5 with its lower edge at 656.25.
    const Image fit = FrameRenderer::reframe(picture, canvas, output, Reframe::fit);
    expectNear(pixelAt(fit, 540, 657), {200, 100, 50, 255}, 1, "fit: just above the lower edge");
    expectNear(pixelAt(fit, 540, 655), {0, 0, 0, 255}, 0, "fit: below");
    expectNear(pixelAt(fit, 540, 1264), {0, 0, 0, 255}, 0, "fit: above 1263.75");
    // fill: scale 1920/1080 covers everything.
    const Image fill = FrameRenderer::reframe(picture, canvas, output, Reframe::fill);
    EXPECT_EQ(fill.extent(), Rect::make(0, 0, 1080, 1920));
    expectNear(pixelAt(fill, 0, 0), {200, 100, 50, 255}, 1, "fill corner");
    expectNear(pixelAt(fill, 1079, 1919), {200, 100, 50, 255}, 1, "fill far corner");
    // fitBlur: the bars show the blurred fill copy at 55 %, solid up to the corners.
    const Image blur = FrameRenderer::reframe(picture, canvas, output, Reframe::fitBlur);
    EXPECT_EQ(blur.extent(), Rect::make(0, 0, 1080, 1920));
    expectNear(pixelAt(blur, 540, 900), {200, 100, 50, 255}, 1, "fitBlur: the picture");
    for (auto [x, y] : {std::pair{540, 300}, std::pair{0, 0}, std::pair{1079, 1919}, std::pair{3, 1500}})
        expectNear(pixelAt(blur, x, y), {110, 55, 28, 255}, 2, "fitBlur: the bars");
}

TEST(Reframe, BlurredBarsFollowThePicture) {
    // Left half red, right half green: the bars are red on the left, green on
    // the right, mixed near the middle, all at 55 %.
    const Image picture =
        solid(200, 0, 0, 960, 1080).over(solid(0, 200, 0, 1920, 1080)).cropped(Rect::make(0, 0, 1920, 1080));
    const Image out = FrameRenderer::reframe(picture, Size{1920, 1080}, Size{1080, 1920}, Reframe::fitBlur);
    expectNear(pixelAt(out, 5, 200), {110, 0, 0, 255}, 2, "left bar");
    expectNear(pixelAt(out, 1075, 200), {0, 110, 0, 255}, 2, "right bar");
    const Pixel middle = pixelAt(out, 540, 200);
    EXPECT_NEAR(middle[0], 55, 6);
    EXPECT_NEAR(middle[1], 55, 6);
}

TEST(Reframe, BlurredBackgroundSigmaIsThreeHundredthsOfTheOutputWidth) {
    // A white left half over black into 1080 x 1920: across a bar the fill
    // copy's edge, blurred, falls as a Gaussian step from 0.55 x 255 to 0.
    // Its 84 % and 16 % points lie 2 sigma apart, sigma = 0.03 x 1080 = 32.4
    // (where the step lies may move by part of the blur's sampling grid).
    const Image picture =
        solid(255, 255, 255, 960, 1080).over(solid(0, 0, 0, 1920, 1080)).cropped(Rect::make(0, 0, 1920, 1080));
    const Image out = FrameRenderer::reframe(picture, Size{1920, 1080}, Size{1080, 1920}, Reframe::fitBlur);
    ASSERT_DOUBLE_EQ(FrameRenderer::reframeBlurSigmaPerWidth * 1080, 32.4);
    const auto bytes = FrameRenderer::context().readRGBA(out, 400, 1, 340, 200);
    const double top = 0.55 * 255;
    EXPECT_NEAR(bytes[0], top, 2) << "left of the step";
    EXPECT_NEAR(bytes[4 * 399], 0, 2) << "right of the step";
    // Where the falling profile crosses a level, interpolated between pixel centres.
    auto crossing = [&](double level) {
        for (int i = 1; i < 400; ++i) {
            const double a = bytes[4 * (i - 1)], b = bytes[4 * i];
            if (a >= level && b < level) return i - 1 + (a - level) / (a - b);
        }
        return -1.0;
    };
    const double upper = crossing(top * 0.8413), lower = crossing(top * 0.1587);
    ASSERT_GT(upper, 0);
    ASSERT_GT(lower, upper);
    EXPECT_NEAR((lower - upper) / 2, 32.4, 2) << "sigma, from the step's 84 % to 16 % points";
}

TEST(Reframe, HalvingGivesTheSamePictureInEveryMode) {
    // 3840 x 2160 into 1920 x 1080: scale 0.5 for all three, no bars, no background.
    const Image picture =
        solid(30, 60, 90, 1920, 2160).over(solid(90, 60, 30, 3840, 2160)).cropped(Rect::make(0, 0, 3840, 2160));
    const Size canvas{3840, 2160}, output{1920, 1080};
    const Image fit = FrameRenderer::reframe(picture, canvas, output, Reframe::fit);
    for (Reframe mode : {Reframe::fill, Reframe::fitBlur}) {
        const Image other = FrameRenderer::reframe(picture, canvas, output, mode);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{959, 540}, std::pair{960, 540}, std::pair{1919, 1079}})
            EXPECT_EQ(pixelAt(other, x, y), pixelAt(fit, x, y)) << text(mode) << " at " << x << "," << y;
    }
    expectNear(pixelAt(fit, 959, 540), {30, 60, 90, 255}, 0, "left half");
    expectNear(pixelAt(fit, 960, 540), {90, 60, 30, 255}, 0, "right half");
}

TEST(Reframe, PortraitIntoLandscapeHasSideBars) {
    const Image out =
        FrameRenderer::reframe(solid(250, 250, 250, 1080, 1920), Size{1080, 1920}, Size{1920, 1080}, Reframe::fit);
    // 1080 x 1920 at 0.5625 is 607.5 wide, from x = 656.25.
    expectNear(pixelAt(out, 655, 540), {0, 0, 0, 255}, 0, "left bar");
    expectNear(pixelAt(out, 960, 540), {250, 250, 250, 255}, 1, "picture");
    expectNear(pixelAt(out, 1264, 540), {0, 0, 0, 255}, 0, "right bar");
}

TEST(Reframe, UnusableSizesGiveBlackOrNothing) {
    const Image picture = solid(1, 2, 3, 10, 10);
    EXPECT_TRUE(FrameRenderer::reframe(picture, Size{10, 10}, Size{0, 20}, Reframe::fit).isEmpty());
    const Image black = FrameRenderer::reframe(picture, Size{0, 10}, Size{20, 20}, Reframe::fitBlur);
    EXPECT_EQ(black.extent(), Rect::make(0, 0, 20, 20));
    EXPECT_EQ(pixelAt(black, 5, 5), (Pixel{0, 0, 0, 255}));
}
