/*
 * Pins the colour grade. apply maps one RGB colour in 0..1 through the grade's controls, its tone
 * curves and an optional table mixed in by lutAmount, and clamps to 0..1 unless the grade is
 * disabled. Tone curves run monotone through their points taken in x order and stay flat beyond
 * them. isIdentity says when a grade changes nothing. cubeData bakes the grade into a 33-point
 * cube of RGBA floats that must equal apply at every lattice point, also when baked in parallel.
 */
#include "engine/ColorGrade.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "engine/LUT.h"
#include "engine/LUTLibrary.h"

namespace orv {
namespace {

using RGB8 = std::array<int, 3>;

// Size 2 gives eight corner entries, red varying fastest, each the inverse of its corner.
constexpr const char* invertCube =
    "TITLE \"invert\"\nLUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";

// 8-bit in, `apply` on value / 255, 8-bit out rounded half away from zero.
RGB8 graded8(const ColorGrade& grade, RGB8 rgb, const LUT* lut = nullptr) {
    const Color out = apply(grade, {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0}, lut);
    return {static_cast<int>(std::round(out[0] * 255)), static_cast<int>(std::round(out[1] * 255)),
            static_cast<int>(std::round(out[2] * 255))};
}

ToneCurve curve(std::vector<CurvePoint> points) {
    ToneCurve c;
    c.points = std::move(points);
    return c;
}

struct PixelCase {
    const char* name;
    ColorGrade grade;
    RGB8 input;
    RGB8 expected;
};

// A plain function pointer takes only captureless lambdas.
ColorGrade with(void (*change)(ColorGrade&)) {
    ColorGrade g;
    change(g);
    return g;
}

TEST(ColorGradeApply, EachControlMovesKnownColours) {
    // Contrast pivots on mid-grey: 128 stays put while 64 and 191 each move 32 further out.
    const PixelCase cases[] = {
        {"exposure +1", with([](ColorGrade& g) { g.exposure = 1; }), {128, 128, 128}, {176, 176, 176}},
        {"saturation 0", with([](ColorGrade& g) { g.saturation = 0; }), {200, 50, 50}, {82, 82, 82}},
        {"contrast 0.5 grey", with([](ColorGrade& g) { g.contrast = 0.5; }), {128, 128, 128}, {128, 128, 128}},
        {"contrast 0.5 red", with([](ColorGrade& g) { g.contrast = 0.5; }), {200, 50, 50}, {236, 11, 11}},
        {"contrast 0.5 ramp", with([](ColorGrade& g) { g.contrast = 0.5; }), {64, 128, 191}, {32, 128, 223}},
        {"gain luma 0.2", with([](ColorGrade& g) { g.gain.luma = 0.2; }), {128, 128, 128}, {154, 154, 154}},
        {"lift luma 0.2", with([](ColorGrade& g) { g.lift.luma = 0.2; }), {0, 0, 0}, {26, 26, 26}},
        {"gamma towards red", with([](ColorGrade& g) { g.gamma.x = 1; }), {128, 128, 128}, {156, 108, 108}},
        {"temperature +1", with([](ColorGrade& g) { g.temperature = 1; }), {128, 128, 128}, {142, 128, 112}},
        {"master curve 0.5 to 0.7",
         with([](ColorGrade& g) { g.master = curve({{0, 0}, {0.5, 0.7}, {1, 1}}); }),
         {128, 128, 128},
         {179, 179, 179}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graded8(c.grade, c.input), c.expected) << c.name;
    }
}

TEST(ColorGradeApply, InvertingTableAtFullAmount) {
    const LUT invert = LUT::parse(invertCube);
    ColorGrade grade;
    grade.lutPath = "/nonexistent/invert.cube";
    grade.lutAmount = 1;
    // 255 − 200 = 55 and 255 − 50 = 205.
    EXPECT_EQ(graded8(grade, {200, 50, 50}, &invert), (RGB8{55, 205, 205}));

    grade.lutAmount = 0.25;  // a quarter of the way to the inverse
    // Linear mix: 200 + 0.25 × (55 − 200) = 163.75 gives 164, and 50 + 0.25 × (205 − 50) = 88.75
    // gives 89.
    EXPECT_EQ(graded8(grade, {200, 50, 50}, &invert), (RGB8{164, 89, 89}));
    grade.lutAmount = 0;
    // Amount 0 returns the input unchanged.
    EXPECT_EQ(graded8(grade, {200, 50, 50}, &invert), (RGB8{200, 50, 50}));
}

TEST(ColorGradeApply, DisabledGradePassesAnythingThrough) {
    ColorGrade grade;
    grade.enabled = false;
    grade.exposure = 3;
    grade.saturation = 0;
    const Color out = apply(grade, {-0.5, 1.75, 0.25});
    // A disabled grade does not even clamp.
    EXPECT_EQ(out, (Color{-0.5, 1.75, 0.25}));
    // Disabled counts as identity whatever the other settings are.
    EXPECT_TRUE(isIdentity(grade));
}

TEST(ColorGradeApply, NeutralGradeClampsOnly) {
    const ColorGrade grade;
    EXPECT_EQ(apply(grade, {0.25, 0.5, 0.75}), (Color{0.25, 0.5, 0.75}));
    // NaN is clamped to 0.
    EXPECT_EQ(apply(grade, {-0.5, 1.5, std::nan("")}), (Color{0, 1, 0}));
}

TEST(ColorGradeApply, NonFiniteSettingsGiveColoursInRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const ColorGrade& grade : {with([](ColorGrade& g) { g.exposure = std::nan(""); }),
                                    with([](ColorGrade& g) { g.contrast = std::numeric_limits<double>::infinity(); }),
                                    with([](ColorGrade& g) { g.gamma.luma = -std::numeric_limits<double>::infinity(); }),
                                    with([](ColorGrade& g) { g.master = curve({{0, 0}, {std::nan(""), 0.3}, {1, 1}}); })}) {
        for (const Color& c : {Color{0, 0.5, 1}, Color{nan, inf, -inf}}) {
            // NaN and infinite settings or inputs still give every channel in 0..1.
            for (double v : apply(grade, c)) {
                EXPECT_GE(v, 0);
                EXPECT_LE(v, 1);
            }
        }
    }
}

TEST(ColorWheelShift, PuckAtAngleZeroFavoursRedAndRadiusIsCapped) {
    // The radius is capped at 1, so (2, 0) acts like (1, 0). Angle zero gives (1, −½, −½), which
    // sums to zero.
    for (const ColorWheel wheel : {ColorWheel{1, 0, 0}, ColorWheel{2, 0, 0}}) {
        const Color s = shift(wheel);
        EXPECT_NEAR(s[0], 1, 1e-12);
        EXPECT_NEAR(s[1], -0.5, 1e-12);
        EXPECT_NEAR(s[2], -0.5, 1e-12);
    }
    EXPECT_EQ(shift(ColorWheel{}), (Color{0, 0, 0}));
    const Color s = shift(ColorWheel{0.3, -0.4, 0});
    EXPECT_NEAR(s[0] + s[1] + s[2], 0, 1e-12);
    EXPECT_NEAR(s[0], 0.3, 1e-12);  // r cos(theta) is x inside the disc
}

TEST(ToneCurveValue, FewerThanTwoPointsReturnInput) {
    // No points and a single point both return the input.
    EXPECT_EQ(value(curve({}), 0.37), 0.37);
    EXPECT_EQ(value(curve({{0.5, 0.9}}), 0.37), 0.37);
}

TEST(ToneCurveValue, PassesThroughPointsAndIsFlatOutside) {
    const ToneCurve c = curve({{1, 1}, {0.5, 0.7}, {0, 0}});  // unsorted on purpose
    EXPECT_NEAR(value(c, 0.5), 0.7, 1e-9);
    EXPECT_EQ(value(c, 0), 0);
    EXPECT_EQ(value(c, -3), 0);
    EXPECT_EQ(value(c, 7), 1);
    EXPECT_EQ(c.points[0].x, 1);  // stored order untouched

    const ToneCurve inner = curve({{0.2, 0.2}, {0.8, 0.8}});
    // Outside its points the curve holds the end values 0.2 and 0.8.
    EXPECT_EQ(value(inner, 0.1), 0.2);
    EXPECT_EQ(value(inner, 0.9), 0.8);
}

TEST(ToneCurveValue, DiagonalInnerCurveIsSkippedByTheGrade) {
    ColorGrade grade;
    grade.master = curve({{0.2, 0.2}, {0.8, 0.8}});
    EXPECT_TRUE(isDiagonal(grade.master));
    EXPECT_TRUE(isIdentity(grade));
    EXPECT_EQ(apply(grade, {0.1, 0.95, 0.5}), (Color{0.1, 0.95, 0.5}));
    EXPECT_TRUE(isDiagonal(curve({})));
    // 2e-9 off the diagonal already counts, so the tolerance is finer than that.
    EXPECT_FALSE(isDiagonal(curve({{0, 0}, {0.5, 0.5 + 2e-9}})));
}

TEST(ToneCurveValue, FlatStretchStaysFlat) {
    const ToneCurve c = curve({{0, 0}, {0.5, 0.5}, {0.6, 0.5}, {1, 1}});
    for (int i = 0; i <= 100; ++i) {
        const double x = 0.5 + 0.1 * i / 100;
        // Between two points of equal y the curve must not rise or dip.
        EXPECT_EQ(value(c, x), 0.5) << x;
    }
}

TEST(ToneCurveValue, IncreasingPointsGiveMonotoneCurveWithoutOvershoot) {
    // A fixed seed makes the random trials repeat.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 200; ++trial) {
        // Two to seven points; sorting xs and ys separately makes the points increasing.
        std::vector<double> xs(2 + trial % 6), ys(xs.size());
        for (double& x : xs) x = unit(random);
        for (double& y : ys) y = unit(random);
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        std::vector<CurvePoint> points;
        for (std::size_t k = 0; k < xs.size(); ++k) points.push_back({xs[k], ys[k]});
        const ToneCurve c = curve(points);
        double previous = -1;
        for (int i = 0; i <= 1000; ++i) {
            const double v = value(c, i / 1000.0);
            // Slack of 1e-12 allows for rounding while still catching any overshoot.
            EXPECT_GE(v, previous - 1e-12) << "trial " << trial;
            EXPECT_GE(v, ys.front() - 1e-12);
            EXPECT_LE(v, ys.back() + 1e-12);
            previous = v;
        }
    }
}

TEST(ToneCurveValue, SharedXNeverDividesByZero) {
    // Shared smallest x: at or below it, the first of them in stored order.
    const ToneCurve low = curve({{0.2, 0.3}, {1, 1}, {0.2, 0.1}});
    EXPECT_EQ(value(low, 0.2), 0.3);
    EXPECT_EQ(value(low, 0.0), 0.3);
    // Shared largest x: at or above it, the last of them in stored order.
    const ToneCurve high = curve({{0.8, 0.9}, {0, 0}, {0.8, 0.4}});
    EXPECT_EQ(value(high, 0.8), 0.4);
    EXPECT_EQ(value(high, 1.0), 0.4);
    // Shared inner x: the curve reaches the earlier point from the left and
    // leaves from the later one to the right.
    const ToneCurve inner = curve({{0, 0}, {0.5, 0.2}, {0.5, 0.8}, {1, 1}});
    EXPECT_EQ(value(inner, 0.5), 0.2);
    EXPECT_NEAR(value(inner, 0.5 + 1e-12), 0.8, 1e-9);
    for (int i = 0; i <= 100; ++i) EXPECT_TRUE(std::isfinite(value(inner, i / 100.0)));
    // NaN in gives NaN out.
    EXPECT_TRUE(std::isnan(value(inner, std::nan(""))));
}

TEST(ColorGradeIdentity, FollowsEveryControlAndTheTablePath) {
    const ColorGrade neutral;
    EXPECT_TRUE(isIdentity(neutral));
    ColorGrade emptyPath;
    emptyPath.lutPath = "";
    // An empty path counts as no table.
    EXPECT_TRUE(isIdentity(emptyPath));

    ColorGrade withPath;
    withPath.lutPath = "/nonexistent/table.cube";
    withPath.lutAmount = 0;
    // A table path alone makes the grade non-identity, even at amount 0.
    EXPECT_FALSE(isIdentity(withPath));

    const ColorGrade changed[] = {
        with([](ColorGrade& g) { g.exposure = 0.1; }), with([](ColorGrade& g) { g.contrast = 0.1; }),
        with([](ColorGrade& g) { g.saturation = 0.9; }), with([](ColorGrade& g) { g.temperature = 0.1; }),
        with([](ColorGrade& g) { g.tint = 0.1; }), with([](ColorGrade& g) { g.lift.x = 0.1; }),
        with([](ColorGrade& g) { g.gamma.y = 0.1; }), with([](ColorGrade& g) { g.gain.luma = 0.1; }),
        with([](ColorGrade& g) { g.red = curve({{0, 0.1}, {1, 1}}); }),
        with([](ColorGrade& g) { g.blue = curve({{0.5, 0.6}}); }),
    };
    // Even the one-point blue curve counts as a change, although value() ignores curves of fewer
    // than two points.
    for (const auto& grade : changed) EXPECT_FALSE(isIdentity(grade));
    ColorGrade amountOnly;
    amountOnly.lutAmount = 0.3;
    // An amount without a path changes nothing.
    EXPECT_TRUE(isIdentity(amountOnly));
}

void expectIdentityLattice(const std::vector<float>& cube) {
    ASSERT_EQ(cube.size(), cubeFloatCount);
    // 33³ entries × 4 floats × 4 bytes = 574 992 bytes.
    EXPECT_EQ(cube.size() * sizeof(float), 574992u);
    for (int bi = 0; bi < 33; ++bi)
        for (int gi = 0; gi < 33; ++gi)
            for (int ri = 0; ri < 33; ++ri) {
                // Red varies fastest, then green, then blue; the fourth float is 1.
                const float* entry = cube.data() + ((bi * 33 + gi) * 33 + ri) * 4;
                ASSERT_EQ(entry[0], ri / 32.0f);
                ASSERT_EQ(entry[1], gi / 32.0f);
                ASSERT_EQ(entry[2], bi / 32.0f);
                ASSERT_EQ(entry[3], 1.0f);
            }
}

TEST(ColorGradeCube, NeutralGradeBakesTheExactLattice) {
    expectIdentityLattice(cubeData(ColorGrade{}));
    ColorGrade tableWithoutAmount;
    tableWithoutAmount.lutPath = "/nonexistent/table.cube";
    tableWithoutAmount.lutAmount = 0;
    // A path with amount 0 still bakes the plain lattice, although isIdentity is false for that
    // grade.
    expectIdentityLattice(cubeData(tableWithoutAmount));
}

TEST(ColorGradeCube, BakeEqualsApplyAtEveryLatticePoint) {
    const LUT invert = LUT::parse(invertCube);
    ColorGrade grade;
    grade.exposure = 0.4;
    grade.contrast = 0.2;
    grade.saturation = 1.3;
    grade.temperature = -0.3;
    grade.tint = 0.2;
    grade.lift = {0.1, -0.2, 0.05};
    grade.gamma = {-0.3, 0.1, -0.1};
    grade.gain = {0.2, 0.2, 0.1};
    grade.master = curve({{0, 0.05}, {0.4, 0.35}, {1, 0.95}});
    grade.green = curve({{0, 0}, {0.5, 0.55}, {1, 1}});
    grade.lutAmount = 0.4;
    grade.lutPath = testing::TempDir() + "orv-grade-bake-invert.cube";
    // The table is registered under the path so cubeData can find it; no file is written there.
    LUTLibrary::shared().insert(*grade.lutPath, invert);

    const std::vector<float> cube = cubeData(grade);
    ASSERT_EQ(cube.size(), cubeFloatCount);
    for (int bi = 0; bi < 33; ++bi)
        for (int gi = 0; gi < 33; ++gi)
            for (int ri = 0; ri < 33; ++ri) {
                const Color expected = apply(grade, {ri / 32.0, gi / 32.0, bi / 32.0}, &invert);
                const float* entry = cube.data() + ((bi * 33 + gi) * 33 + ri) * 4;
                // Exact equality after the cast to float: the bake must use the same arithmetic as
                // apply.
                ASSERT_EQ(entry[0], static_cast<float>(expected[0]));
                ASSERT_EQ(entry[1], static_cast<float>(expected[1]));
                ASSERT_EQ(entry[2], static_cast<float>(expected[2]));
                ASSERT_EQ(entry[3], 1.0f);
            }
    std::vector<float> serial;
    // An arena of one thread forces a serial bake.
    tbb::task_arena(1).execute([&] { serial = cubeData(grade); });
    EXPECT_EQ(serial, cube);  // the parallel bake equals the one-thread bake
}

}  // namespace
}  // namespace orv
