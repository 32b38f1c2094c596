/*
 * Checks a cache that bakes a ColorGrade into a 33-point colour cube and grades pictures through
 * it. Grades are keyed by a compact one-line string, and any non-finite value gives the empty key.
 * Repeated grades return the same cube data, and a 65th distinct grade evicts the oldest in
 * first-in order, because a hit does not refresh an entry. The picture path (cache.apply then
 * readRGBA) is checked against the scalar apply arithmetic and known answers, and a LUT is looked
 * up by its path in LUTLibrary::shared().
 */
#include "engine/CubeCache.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "engine/ColorGrade.h"
#include "engine/LUTLibrary.h"
#include "platform/image/Image.h"

namespace orv {
namespace {

// Builds a grade that differs from the default only in exposure, so each distinct stops value
// makes a distinct cache entry.
ColorGrade exposed(double stops) {
    ColorGrade grade;
    grade.exposure = stops;
    return grade;
}

TEST(CubeCacheKey, EqualGradesGiveEqualCompactKeys) {
    const ColorGrade a = exposed(0.5);
    EXPECT_EQ(CubeCache::key(a), CubeCache::key(exposed(0.5)));
    EXPECT_NE(CubeCache::key(a), CubeCache::key(exposed(0.25)));
    // A normal grade must not produce the empty key, which is reserved for non-finite grades.
    EXPECT_FALSE(CubeCache::key(a).empty());
    // The key must stay on one line.
    EXPECT_EQ(CubeCache::key(a).find('\n'), std::string::npos);
}

TEST(CubeCacheKey, NonFiniteGradeUsesTheEmptyKey) {
    // A NaN exposure must collapse to the empty key instead of producing a key that embeds the
    // NaN.
    EXPECT_EQ(CubeCache::key(exposed(std::nan(""))), "");
    ColorGrade grade;
    // A single infinite coordinate in a curve point is enough to make the whole grade non-finite.
    grade.master.points.push_back({INFINITY, 0.5});
    EXPECT_EQ(CubeCache::key(grade), "");
}

TEST(CubeCache, ReturnsTheBakedCubeAndServesRepeatsFromTheCache) {
    CubeCache cache;
    const ColorGrade grade = exposed(1);
    const image::ColorCube first = cache.cube(grade);
    // The lattice has 33 points per axis, so its samples are spaced 1/32 apart.
    EXPECT_EQ(first.dimension, 33);
    ASSERT_NE(first.rgba, nullptr);
    EXPECT_EQ(*first.rgba, cubeData(grade));
    // Comparing pointers, not contents, shows that the second call reused the stored lattice.
    EXPECT_EQ(cache.cube(grade).rgba, first.rgba);  // same lattice, not re-baked

    const image::ColorCube neutral = cache.cube(ColorGrade{});
    ASSERT_EQ(neutral.rgba->size(), cubeFloatCount);
    // Reads entry 8 on the fastest axis, 16 on the middle axis and 32 on the slowest. For the
    // neutral grade its first float is 8/32 = 0.25, so the fastest axis drives the first channel.
    EXPECT_EQ((*neutral.rgba)[(32 * 33 + 16) * 33 * 4 + 8 * 4], 8 / 32.0f);
}

TEST(CubeCache, SixtyFifthGradeEvictsTheFirst) {
    CubeCache cache;
    std::vector<image::ColorCube> cubes;
    // Exposures 0.00 to 0.64 give 65 distinct keys, one more than the cache keeps, so the last
    // insert evicts exposed(0).
    for (int i = 0; i < 65; ++i) cubes.push_back(cache.cube(exposed(i / 100.0)));
    // A hit does not refresh: the second grade stays until its own turn.
    EXPECT_EQ(cache.cube(exposed(0.01)).rgba, cubes[1].rgba);
    EXPECT_EQ(cache.cube(exposed(0.64)).rgba, cubes[64].rgba);
    // exposed(0) was evicted, so this call bakes it again and evicts the oldest remaining entry,
    // exposed(0.01).
    const image::ColorCube again = cache.cube(exposed(0));
    EXPECT_NE(again.rgba, cubes[0].rgba);  // baked again
    // A re-baked cube is a new allocation with identical contents.
    EXPECT_EQ(*again.rgba, *cubes[0].rgba);
    // Re-baking the first pushed the second out in turn; the third stays.
    EXPECT_EQ(cache.cube(exposed(0.02)).rgba, cubes[2].rgba);
    EXPECT_NE(cache.cube(exposed(0.01)).rgba, cubes[1].rgba);
}

using RGB8 = std::array<int, 3>;

// The picture path: a 32 x 16 patch of one colour graded through the cube,
// read back at column 16, row 8.
RGB8 graded(CubeCache& cache, const ColorGrade& grade, RGB8 rgb) {
    // A constant-colour image is unbounded, so it is cropped to a finite 32 x 16 extent that
    // readRGBA can read back.
    const image::Image patch =
        image::Image::color(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1).cropped(image::Rect::make(0, 0, 32, 16));
    const std::vector<std::uint8_t> bytes = cache.apply(grade, patch).readRGBA(32, 16);
    // Pixel (16, 8) of a 32-wide RGBA buffer starts at byte (8 * 32 + 16) * 4 = 1040.
    const std::size_t offset = (8 * 32 + 16) * 4;
    // A short read returns -1 in every channel, which no tolerance check in these tests accepts.
    if (offset + 2 >= bytes.size()) return {-1, -1, -1};
    return {bytes[offset], bytes[offset + 1], bytes[offset + 2]};
}

// The arithmetic: apply on value / 255, rounded half away from zero.
RGB8 expected(const ColorGrade& grade, RGB8 rgb) {
    // Uses the free apply from ColorGrade, not the cache, so it is an independent reference for
    // the cube path.
    const Color out = apply(grade, {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0});
    return {static_cast<int>(std::round(out[0] * 255)), static_cast<int>(std::round(out[1] * 255)),
            static_cast<int>(std::round(out[2] * 255))};
}

// Checks that each of the three channels differs by at most k.
bool within(RGB8 a, RGB8 b, int k) {
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > k) return false;
    return true;
}

TEST(CubeCacheApply, NeutralGradeReturnsThePictureItself) {
    CubeCache cache;
    const image::Image red = image::Image::color(1, 0, 0, 1).cropped(image::Rect::make(0, 0, 32, 16));
    const ColorGrade neutral;
    // The shortcut under test only applies when isIdentity reports the default grade as neutral.
    ASSERT_TRUE(isIdentity(neutral));
    const image::Image out = cache.apply(neutral, red);
    // Equality of the images shows the picture came back untouched, without a pass through a cube.
    EXPECT_EQ(out, red);
    EXPECT_EQ(out.extent(), image::Rect::make(0, 0, 32, 16));
}

TEST(CubeCacheApply, PicturePathMatchesTheArithmetic) {
    CubeCache cache;
    struct Case {
        const char* name;
        std::function<void(ColorGrade&)> change;
        RGB8 input;
        RGB8 target;  // the known answer
        int tolerance;
    };
    // Each case changes one control of a default grade. The master curve gets tolerance 3,
    // presumably because a curve is approximated more coarsely by the 33-point lattice than the
    // other controls.
    const Case cases[] = {
        {"exposure +1", [](ColorGrade& g) { g.exposure = 1; }, {128, 128, 128}, {176, 176, 176}, 2},
        {"saturation 0", [](ColorGrade& g) { g.saturation = 0; }, {200, 50, 50}, {82, 82, 82}, 2},
        {"contrast 0.5", [](ColorGrade& g) { g.contrast = 0.5; }, {64, 128, 191}, {32, 128, 223}, 2},
        {"gain luma 0.2", [](ColorGrade& g) { g.gain.luma = 0.2; }, {128, 128, 128}, {154, 154, 154}, 2},
        {"lift luma 0.2", [](ColorGrade& g) { g.lift.luma = 0.2; }, {0, 0, 0}, {26, 26, 26}, 2},
        {"master curve", [](ColorGrade& g) { g.master.points = {{0, 0}, {0.5, 0.7}, {1, 1}}; }, {128, 128, 128},
         {179, 179, 179}, 3},
        {"temperature +1", [](ColorGrade& g) { g.temperature = 1; }, {128, 128, 128}, {142, 128, 112}, 2},
        {"gamma towards red", [](ColorGrade& g) { g.gamma.x = 1; }, {128, 128, 128}, {156, 108, 108}, 2},
    };
    for (const auto& c : cases) {
        ColorGrade grade;
        c.change(grade);
        // One cache serves every case, so each case's grade must produce its own key and its own
        // cube.
        const RGB8 picture = graded(cache, grade, c.input);
        EXPECT_TRUE(within(picture, c.target, c.tolerance))
            << c.name << ": " << picture[0] << ", " << picture[1] << ", " << picture[2];
        // The result is checked twice, against the fixed answer and against the scalar arithmetic,
        // so a drift in either is caught.
        EXPECT_TRUE(within(picture, expected(grade, c.input), 2)) << c.name;
    }
}

TEST(CubeCacheApply, InvertTableFoundByPath) {
    // Nothing is written at this path. Inserting into the shared library makes the path resolve to
    // this table without a file.
    const std::string path = testing::TempDir() + "orv-cube-cache-invert.cube";  // no file on disk
    // A 2-point table whose entries are one minus each input, with red varying fastest: (0,0,0)
    // gives (1,1,1), (1,0,0) gives (0,1,1), and so on.
    LUTLibrary::shared().insert(
        path, LUT::parse("TITLE \"invert\"\nLUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n"));
    ColorGrade grade;
    grade.lutPath = path;
    grade.lutAmount = 1;
    CubeCache cache;
    // With lutAmount 1 the table replaces the colour, so (200, 50, 50) becomes (255 - 200, 255 -
    // 50, 255 - 50) = (55, 205, 205).
    const RGB8 picture = graded(cache, grade, {200, 50, 50});
    EXPECT_TRUE(within(picture, {55, 205, 205}, 2)) << picture[0] << ", " << picture[1] << ", " << picture[2];
}

}  // namespace
}  // namespace orv
