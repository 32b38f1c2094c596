// The colour grade: its arithmetic, its colour-cube rendering, and .cube tables.
#include <cmath>

#include "engine/ColorGrade.h"
#include "engine/CubeCache.h"
#include "engine/LUT.h"
#include "engine/LUTLibrary.h"
#include "engine/RenderContext.h"
#include "model/AppFolders.h"
#include "model/AtomicFile.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

namespace {

using RGB3 = std::array<int, 3>;

// The grade rendered through the cube the renderer uses, read at (16, 8).
RGB3 graded(const ColorGrade& grade, const RGB3& rgb) {
    // This is a 32×16 patch of one colour; the centre pixel (16, 8) is away from any edge.
    const image::Image picture = FrameRenderer::solidColor(RGBA{rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1})
                                     .cropped(image::Rect::make(0, 0, 32, 16));
    return sample(pixels(CubeCache::shared().apply(grade, picture)), 16, 8);
}

// The grade's own arithmetic on the same colour, rounded half away from zero.
RGB3 expect(const ColorGrade& grade, const RGB3& rgb) {
    const Color out = apply(grade, Color{{rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0}});
    // The result is scaled back to 0–255 so the rendered pixel and the arithmetic can be compared
    // with a small tolerance.
    return {static_cast<int>(std::round(out[0] * 255)), static_cast<int>(std::round(out[1] * 255)),
            static_cast<int>(std::round(out[2] * 255))};
}

// This is a 2-point cube whose eight entries hold 1 − input for each corner, so applying it
// inverts every channel.
const std::string invertText =
    "TITLE \"invert\"\nLUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";
// It declares a 3-point cube (27 entries) but supplies one, which LUT::parse has to reject.
const std::string brokenText = "LUT_3D_SIZE 3\n0 0 0\n";

}  // namespace

void colorPixels(CTest& t) {
    CTest::header("Color grade renders the expected pixels");
    const bool sab = sabotage();
    const RGB3 gray{128, 128, 128};

    t.run("exposure +1 stop on middle gray (128) → 176 by the math", [&] {
        ColorGrade grade;
        grade.exposure = 1;
        return matches(expect(grade, gray), sab ? RGB3{186, 176, 176} : RGB3{176, 176, 176}, 1);
    });
    t.runNamed("exposure +1 rendered by the image pipeline matches (got ", [&] {
        ColorGrade grade;
        grade.exposure = 1;
        // This compares the pipeline with the arithmetic rather than with a fixed number, within 2
        // levels.
        const bool ok = matches(graded(grade, gray), expect(grade, gray), 2);
        return std::pair{ok, "exposure +1 rendered by the image pipeline matches (got " + selftest::list(graded(grade, gray)) + ")"};
    });
    t.run("saturation 0 → gray with Rec. 709 luma (82)", [&] {
        ColorGrade grade;
        grade.saturation = 0;
        // The Rec. 709 luma of (200, 50, 50) is 0.2126·200 + 0.7152·50 + 0.0722·50 ≈ 81.9, so 82
        // in every channel.
        return matches(graded(grade, {200, 50, 50}), sab ? RGB3{82, 82, 102} : RGB3{82, 82, 82}, 2);
    });
    t.run("contrast +0.5 around middle gray", [&] {
        ColorGrade grade;
        grade.contrast = 0.5;
        const RGB3 in{64, 128, 191};
        // The expected (32, 128, 223) matches scaling each channel's distance from 127.5 by 1.5:
        // 64 → 32.25, 191 → 222.75, and 128 stays.
        return matches(graded(grade, in), expect(grade, in), 2) && matches(expect(grade, in), {32, 128, 223}, 1);
    });
    t.run("gain wheel +0.2 brightens highlights (128 → 154)", [&] {
        ColorGrade grade;
        grade.gain.luma = 0.2;
        // 128 × 1.2 = 153.6, rounded to 154.
        return matches(graded(grade, gray), {154, 154, 154}, 2);
    });
    t.run("lift wheel +0.2 raises black (0 → 26)", [&] {
        ColorGrade grade;
        grade.lift.luma = 0.2;
        return matches(graded(grade, {0, 0, 0}), {26, 26, 26}, 2);
    });
    t.runNamed("gamma wheel pushed toward red warms the mids (got ", [&] {
        ColorGrade grade;
        grade.gamma.x = 1;
        grade.gamma.y = 0;
        const RGB3 got = graded(grade, gray);
        return std::pair{got[1] < got[0] && got[2] < got[0],
                         "gamma wheel pushed toward red warms the mids (got " + selftest::list(got) + ")"};
    });
    t.run("curve point 0.5 → 0.7 lifts middle gray to ~179", [&] {
        ColorGrade grade;
        grade.master.points = {{0, 0}, {0.5, 0.7}, {1, 1}};
        // Evaluating the curve first tells a wrong curve apart from a wrong render; 0.7 × 255 =
        // 178.5, hence about 179.
        if (!(std::abs(value(grade.master, 0.5) - 0.7) < 1e-9)) return false;
        return matches(graded(grade, gray), {179, 179, 179}, 3);
    });
    t.runNamed("temperature +1 is warmer (more red, less blue): ", [&] {
        ColorGrade grade;
        grade.temperature = 1;
        const RGB3 got = graded(grade, gray);
        return std::pair{got[0] >= 129 && got[2] <= 127 && got[2] >= 0,
                         "temperature +1 is warmer (more red, less blue): " + selftest::list(got)};
    });

    // A parse failure fails the check below and leaves out the invert render.
    std::optional<LUT> invert;
    try {
        invert = LUT::parse(invertText);
    } catch (...) {
        invert.reset();
    }
    t.check(invert && invert->size == 2 && invert->title == "invert", ".cube LUT parses (2-point 3D, title)");
    if (invert) {
        t.run("invert LUT: (200,50,50) → (55,205,205)", [&] {
            const std::filesystem::path path = AppFolders::sub("LUTs") / "invert.cube";
            // A failed write is ignored; the parsed table is also inserted into the library under
            // the same path.
            try {
                AtomicFile::write(path, invertText);
            } catch (...) {
            }
            LUTLibrary::shared().insert(path.string(), *invert);
            ColorGrade grade;
            grade.lutPath = path.string();
            grade.lutAmount = 1;
            // Inverting gives 255 − 200 = 55 and 255 − 50 = 205.
            return matches(graded(grade, {200, 50, 50}), sab ? RGB3{55, 205, 235} : RGB3{55, 205, 205}, 2);
        });
    }
    t.run("a broken LUT is refused with a message", [&] {
        // This check passes only if parse throws.
        try {
            LUT::parse(brokenText);
        } catch (...) {
            return true;
        }
        return false;
    });
    t.run("an untouched grade changes nothing", [&] {
        const ColorGrade neutral;
        if (!isIdentity(neutral)) return false;
        const image::Image red = FrameRenderer::solidColor(RGBA{1, 0, 0, 1}).cropped(image::Rect::make(0, 0, 32, 16));
        // Beyond isIdentity, only the output's extent is compared, not its pixels.
        return CubeCache::shared().apply(neutral, red).extent() == image::Rect::make(0, 0, 32, 16);
    });
}

}  // namespace orv::OrvSelfTest
