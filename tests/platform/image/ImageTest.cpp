// Pixel tables of the image layer: blending in encoded values, exact
// identity sampling, affine maps, crops, additive mixing, colour cubes,
// prefiltered shrinking, blur and edge clamping, and the output buffer.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/image/Image.h"

using namespace orv::image;

namespace {

using RGBA8 = std::array<int, 4>;

// Pixel (x, rowFromTop) of tightly packed RGBA bytes.
RGBA8 at(const std::vector<std::uint8_t>& bytes, int width, int x, int row) {
    const std::size_t i = (std::size_t(row) * std::size_t(width) + std::size_t(x)) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
}

void expectNear(const RGBA8& got, const RGBA8& want, int tolerance, const char* what) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance) << what << " channel " << c << " got (" << got[0] << ", " << got[1]
                                                << ", " << got[2] << ", " << got[3] << ")";
}

Image solid(int r, int g, int b, int w, int h) {
    return Image::color(r / 255.0, g / 255.0, b / 255.0, 1).cropped(Rect::make(0, 0, w, h));
}

// An RGBA picture from a function of (x, rowFromTop).
template <class F>
Image picture(int w, int h, F colourAt, PixelFormat format = PixelFormat::rgba8) {
    std::vector<std::uint8_t> bytes(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const RGBA8 c = colourAt(x, y);
            std::uint8_t* p = &bytes[(std::size_t(y) * w + x) * 4];
            if (format == PixelFormat::rgba8) {
                p[0] = std::uint8_t(c[0]), p[1] = std::uint8_t(c[1]), p[2] = std::uint8_t(c[2]);
            } else {
                p[0] = std::uint8_t(c[2]), p[1] = std::uint8_t(c[1]), p[2] = std::uint8_t(c[0]);
            }
            p[3] = std::uint8_t(c[3]);
        }
    return Image::fromPixels(bytes.data(), w, h, std::ptrdiff_t(w) * 4, format);
}

ColorCube cubeOf(int n, bool invert) {
    auto data = std::make_shared<std::vector<float>>(std::size_t(n) * n * n * 4);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                float* e = &(*data)[(std::size_t(b) * n * n + std::size_t(g) * n + r) * 4];
                const float fr = float(r) / float(n - 1), fg = float(g) / float(n - 1), fb = float(b) / float(n - 1);
                e[0] = invert ? 1 - fr : fr;
                e[1] = invert ? 1 - fg : fg;
                e[2] = invert ? 1 - fb : fb;
                e[3] = 1;
            }
    return ColorCube{n, data};
}

RGBA8 randomOpaque(std::mt19937& rng) {
    std::uniform_int_distribution<int> d(0, 255);
    return {d(rng), d(rng), d(rng), 255};
}

}  // namespace

TEST(ImageBlend, WhiteAtHalfOpacityOverBlackReads128) {
    const Image img = solid(255, 255, 255, 4, 4).alphaScaled(0.5).over(solid(0, 0, 0, 4, 4));
    const auto bytes = img.readRGBA(4, 4);
    expectNear(at(bytes, 4, 2, 2), {128, 128, 128, 255}, 0, "mid grey");
}

TEST(ImageBlend, SourceOverMixesPremultipliedEncodedValues) {
    // Red at alpha 0.25 over blue: 0.25 * 200 red, 0.75 * 200 blue.
    const Image top = Image::color(200 / 255.0, 0, 0, 0.25).cropped(Rect::make(0, 0, 2, 2));
    const auto bytes = top.over(solid(0, 0, 200, 2, 2)).readRGBA(2, 2);
    expectNear(at(bytes, 2, 0, 0), {50, 0, 150, 255}, 1, "over");
}

TEST(ImageBlend, AdditiveSumsChannels) {
    const Image a = solid(200, 0, 0, 3, 3).alphaScaled(0.5);
    const Image b = solid(0, 0, 200, 3, 3).alphaScaled(0.5);
    expectNear(at(b.added(a).readRGBA(3, 3), 3, 1, 1), {100, 0, 100, 255}, 1, "half and half");
    // Sums above 1 clamp at the output.
    expectNear(at(solid(200, 0, 0, 1, 1).added(solid(200, 0, 0, 1, 1)).readRGBA(1, 1), 1, 0, 0), {255, 0, 0, 255}, 0,
               "clamped");
}

TEST(ImageSampling, IdentityAndWholePixelMovesKeepExactPixels) {
    std::mt19937 rng(7);
    std::vector<RGBA8> colours(9 * 5);
    for (auto& c : colours) c = randomOpaque(rng);
    for (PixelFormat format : {PixelFormat::rgba8, PixelFormat::bgra8}) {
        const Image src = picture(
            9, 5, [&](int x, int y) { return colours[std::size_t(y) * 9 + x]; }, format);
        const auto same = src.transformed(Affine{}).readRGBA(9, 5);
        const auto moved = src.transformed(Affine::translation(3, 2)).readRGBA(9, 5, 3, 2);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                EXPECT_EQ(at(same, 9, x, y), colours[std::size_t(y) * 9 + x]);
                EXPECT_EQ(at(moved, 9, x, y), colours[std::size_t(y) * 9 + x]);
            }
    }
}

TEST(ImageSampling, RowsRunFromTheTopAndYGrowsUpwards) {
    // Top row red, bottom row blue in the source; moving up by one shows blue at row 1.
    const Image src = picture(2, 2, [](int, int y) { return y == 0 ? RGBA8{255, 0, 0, 255} : RGBA8{0, 0, 255, 255}; });
    EXPECT_EQ(src.extent(), Rect::make(0, 0, 2, 2));
    const auto up = src.transformed(Affine::translation(0, 1)).readRGBA(2, 3);
    EXPECT_EQ(at(up, 2, 0, 0), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(at(up, 2, 0, 1), (RGBA8{0, 0, 255, 255}));
    EXPECT_EQ(at(up, 2, 0, 2), (RGBA8{0, 0, 0, 0}));
}

TEST(ImageSampling, AffineMapsAtChosenPixels) {
    // 4 x 2 source: left half red, right half green.
    const Image src = picture(4, 2, [](int x, int) { return x < 2 ? RGBA8{255, 0, 0, 255} : RGBA8{0, 255, 0, 255}; });
    const RGBA8 red{255, 0, 0, 255}, green{0, 255, 0, 255};
    struct Case {
        const char* name;
        Affine map;
        Rect extent;
        int x, row;
        RGBA8 want;
    };
    const double quarter = 3.141592653589793 / 2;
    const Case cases[] = {
        {"flip: red on the right", Affine::scale(-1, 1).then(Affine::translation(4, 0)), Rect::make(0, 0, 4, 2), 3, 0,
         red},
        {"flip: green on the left", Affine::scale(-1, 1).then(Affine::translation(4, 0)), Rect::make(0, 0, 4, 2), 0, 1,
         green},
        {"quarter turn: red at the bottom", Affine::rotation(quarter).then(Affine::translation(2, 0)),
         Rect::make(0, 0, 2, 4), 0, 3, red},
        {"quarter turn: green at the top", Affine::rotation(quarter).then(Affine::translation(2, 0)),
         Rect::make(0, 0, 2, 4), 1, 0, green},
        {"doubled: red block", Affine::scale(2, 2), Rect::make(0, 0, 8, 4), 1, 1, red},
        {"doubled: green block", Affine::scale(2, 2), Rect::make(0, 0, 8, 4), 6, 2, green},
    };
    for (const Case& c : cases) {
        const Image out = src.transformed(c.map);
        EXPECT_NEAR(out.extent().minX, c.extent.minX, 1e-9) << c.name;
        EXPECT_NEAR(out.extent().maxX, c.extent.maxX, 1e-9) << c.name;
        EXPECT_NEAR(out.extent().minY, c.extent.minY, 1e-9) << c.name;
        EXPECT_NEAR(out.extent().maxY, c.extent.maxY, 1e-9) << c.name;
        const int w = int(std::lround(c.extent.width())), h = int(std::lround(c.extent.height()));
        expectNear(at(out.readRGBA(w, h), w, c.x, c.row), c.want, 1, c.name);
    }
}

TEST(ImageSampling, HalfScaleAveragesTwoByTwoBlocks) {
    // 4 x 2 source of four values per row; 0.5 gives the average of each 2 x 2 block.
    const int values[2][4] = {{0, 100, 200, 40}, {20, 60, 0, 80}};
    const Image src = picture(4, 2, [&](int x, int y) {
        const int v = values[y][x];
        return RGBA8{v, v, v, 255};
    });
    const auto half = src.transformed(Affine::scale(0.5, 0.5), true).readRGBA(2, 1);
    EXPECT_EQ(at(half, 2, 0, 0), (RGBA8{45, 45, 45, 255}));
    EXPECT_EQ(at(half, 2, 1, 0), (RGBA8{80, 80, 80, 255}));
}

TEST(ImageSampling, LargeReductionsDoNotAlias) {
    // One-pixel checkerboard shrunk by 7.7 and by 5.3: every pixel is mid grey,
    // where plain bilinear sampling would give moving light and dark patterns.
    const Image board = picture(256, 256, [](int x, int y) {
        const int v = (x + y) % 2 ? 255 : 0;
        return RGBA8{v, v, v, 255};
    });
    for (double k : {1.0 / 7.7, 1.0 / 5.3}) {
        const int n = int(256 * k) - 2;
        const auto bytes = board.transformed(Affine::scale(k, k), true).readRGBA(n, n);
        for (int y = 1; y < n - 1; ++y)
            for (int x = 1; x < n - 1; ++x)
                ASSERT_NEAR(at(bytes, n, x, y)[0], 128, 12) << "scale " << k << " at " << x << "," << y;
    }
}

TEST(ImageCrop, ExtentsAndPixelCentres) {
    struct Case {
        Rect source, crop, extent;
    };
    const Case cases[] = {
        {Rect::make(0, 0, 8, 8), Rect::make(2, 1, 3, 4), Rect::make(2, 1, 3, 4)},
        {Rect::make(0, 0, 8, 8), Rect::make(-5, -5, 100, 100), Rect::make(0, 0, 8, 8)},
        {Rect::make(0, 0, 8, 8), Rect::make(6, 6, 10, 10), Rect::make(6, 6, 2, 2)},
        {Rect::make(0, 0, 8, 8), Rect::make(9, 9, 1, 1), Rect{}},
        {Rect::infinite(), Rect::make(0, 0, 64, 36), Rect::make(0, 0, 64, 36)},
    };
    for (const Case& c : cases) {
        const Image base = c.source.isInfinite() ? Image::color(1, 0, 0, 1) : solid(255, 0, 0, 8, 8);
        EXPECT_EQ(base.cropped(c.crop).extent(), c.extent);
    }
    // A fractional crop keeps the pixels whose centres lie inside: of 1.4 ... 3.6
    // the centres 1.5, 2.5 and 3.5 lie inside, 0.5 and 4.5 do not.
    const auto bytes = solid(255, 255, 255, 6, 1).cropped(Rect::make(1.4, 0, 2.2, 1)).readRGBA(6, 1);
    const int want[6] = {0, 255, 255, 255, 0, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(at(bytes, 6, x, 0)[3], want[x]) << x;
    EXPECT_TRUE(solid(1, 1, 1, 4, 4).cropped(Rect::make(10, 10, 2, 2)).isEmpty());
}

TEST(ImageCube, IdentityLatticeKeepsPixels) {
    std::mt19937 rng(3);
    std::vector<RGBA8> colours(16 * 4);
    for (auto& c : colours) c = randomOpaque(rng);
    const Image src = picture(16, 4, [&](int x, int y) { return colours[std::size_t(y) * 16 + x]; });
    for (int n : {2, 17, 33}) {
        const auto bytes = src.colorCube(cubeOf(n, false)).readRGBA(16, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(at(bytes, 16, x, y), colours[std::size_t(y) * 16 + x]) << "dimension " << n;
    }
}

TEST(ImageCube, InvertingLatticeInvertsAndKeepsAlpha) {
    const Image src = picture(3, 1, [](int x, int) {
        const RGBA8 c[3] = {{0, 128, 255, 255}, {10, 20, 30, 255}, {200, 100, 50, 255}};
        return c[x];
    });
    const auto bytes = src.colorCube(cubeOf(33, true)).readRGBA(3, 1);
    expectNear(at(bytes, 3, 0, 0), {255, 127, 0, 255}, 1, "first");
    expectNear(at(bytes, 3, 1, 0), {245, 235, 225, 255}, 1, "second");
    expectNear(at(bytes, 3, 2, 0), {55, 155, 205, 255}, 1, "third");
    // Half-transparent white: looked up unpremultiplied (white -> black), alpha kept.
    const auto half =
        Image::color(1, 1, 1, 0.5).cropped(Rect::make(0, 0, 1, 1)).colorCube(cubeOf(17, true)).readRGBA(1, 1);
    expectNear(at(half, 1, 0, 0), {0, 0, 0, 128}, 0, "half white");
}

TEST(ImageCube, UnusableCubeLeavesThePictureUnchanged) {
    const Image src = solid(10, 20, 30, 2, 2);
    auto shortData = std::make_shared<std::vector<float>>(10, 0.5f);
    EXPECT_EQ(src.colorCube(ColorCube{}), src);
    EXPECT_EQ(src.colorCube(ColorCube{1, std::make_shared<std::vector<float>>(4, 0.f)}), src);
    EXPECT_EQ(src.colorCube(ColorCube{3, shortData}), src);
}

TEST(ImageBlur, FlatColourStaysFlatWhenClamped) {
    const Image flat = solid(200, 100, 50, 64, 36);
    for (double sigma : {1.5, 5.0, 20.0}) {
        const auto bytes =
            flat.clampedToExtent().gaussianBlurred(sigma).cropped(Rect::make(0, 0, 64, 36)).readRGBA(64, 36);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_TRUE(std::abs(at(bytes, 64, x, y)[0] - 200) <= 1 && at(bytes, 64, x, y)[3] == 255)
                    << "sigma " << sigma << " at " << x << "," << y;
    }
}

TEST(ImageBlur, UnclampedEdgesFadeAndStepsSpread) {
    const Image flat = solid(200, 200, 200, 64, 36);
    const auto faded = flat.gaussianBlurred(4).readRGBA(64, 36);
    EXPECT_LT(at(faded, 64, 0, 0)[3], 128);    // a corner loses about three quarters
    EXPECT_EQ(at(faded, 64, 32, 18)[3], 255);  // the middle stays solid
    EXPECT_GT(flat.gaussianBlurred(4).extent().width(), 64);
    // A black-to-white step blurred: the value climbs through the edge, half way at it.
    const Image step = picture(200, 1, [](int x, int) {
        return x < 100 ? RGBA8{0, 0, 0, 255} : RGBA8{255, 255, 255, 255};
    });
    const auto row = step.clampedToExtent().gaussianBlurred(40).readRGBA(200, 1);
    EXPECT_NEAR(at(row, 200, 99, 0)[0] + at(row, 200, 100, 0)[0], 255, 12);
    int previous = -1;
    for (int x = 0; x < 200; x += 10) {
        EXPECT_GE(at(row, 200, x, 0)[0], previous);
        previous = at(row, 200, x, 0)[0];
    }
    EXPECT_GT(at(row, 200, 70, 0)[0], 10);  // sigma 40 reaches 30 pixels out
    EXPECT_LT(at(row, 200, 130, 0)[0], 245);
}

TEST(ImageClamp, EdgesRepeatWithoutEnd) {
    const Image src = picture(2, 1, [](int x, int) { return x == 0 ? RGBA8{255, 0, 0, 255} : RGBA8{0, 255, 0, 255}; });
    const Image clamped = src.clampedToExtent();
    EXPECT_TRUE(clamped.extent().isInfinite());
    const auto bytes = clamped.readRGBA(4, 3, -1, -1);
    EXPECT_EQ(at(bytes, 4, 0, 0), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(at(bytes, 4, 3, 2), (RGBA8{0, 255, 0, 255}));
    // Through a scale the clamp still repeats solid edge colour.
    const auto scaled = src.transformed(Affine::scale(3, 3)).clampedToExtent().readRGBA(10, 5, -2, -1);
    EXPECT_EQ(at(scaled, 10, 0, 0), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(at(scaled, 10, 9, 4), (RGBA8{0, 255, 0, 255}));
    // Clamping a composite (here a crop over a colour) also keeps edges solid.
    const Image composite = solid(0, 0, 255, 4, 4).over(solid(255, 255, 255, 4, 4)).cropped(Rect::make(0, 0, 4, 4));
    const auto beyond = composite.clampedToExtent().readRGBA(1, 1, 10, 10);
    EXPECT_EQ(at(beyond, 1, 0, 0), (RGBA8{0, 0, 255, 255}));
}

TEST(ImageSources, StraightAlphaIsPremultipliedAndQImageRowsKeepTheirOrder) {
    const std::uint8_t straight[4] = {200, 100, 50, 128};
    const auto bytes = Image::fromPixels(straight, 1, 1, 4, PixelFormat::rgba8, AlphaMode::straight).readRGBA(1, 1);
    expectNear(at(bytes, 1, 0, 0), {100, 50, 25, 128}, 1, "premultiplied");

    QImage q(2, 2, QImage::Format_ARGB32);
    q.fill(Qt::transparent);
    q.setPixelColor(0, 0, QColor(255, 0, 0, 255));  // top-left in Qt's rows
    const Image img = Image::fromQImage(q);
    EXPECT_EQ(img.extent(), Rect::make(0, 0, 2, 2));
    const auto read = img.readRGBA(2, 2);
    EXPECT_EQ(at(read, 2, 0, 0), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(at(read, 2, 1, 1), (RGBA8{0, 0, 0, 0}));
    EXPECT_TRUE(Image::fromQImage(QImage()).isEmpty());
    EXPECT_TRUE(Image::fromPixels(nullptr, 2, 2, 8, PixelFormat::rgba8).isEmpty());
    EXPECT_TRUE(Image::fromPixels(straight, 1, 1, 2, PixelFormat::rgba8).isEmpty());
}

TEST(ImageRender, WritesBgraRowsWithPaddingAndLeavesPaddingAlone) {
    const Image img = solid(10, 20, 30, 3, 2).over(Image::color(0, 0, 0, 0));
    std::vector<std::uint8_t> buffer(2 * 16, 0xEE);
    img.render(PixelTarget{buffer.data(), 3, 2, 16, PixelFormat::bgra8});
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* p = &buffer[std::size_t(row) * 16 + std::size_t(x) * 4];
            EXPECT_EQ(p[0], 30);
            EXPECT_EQ(p[1], 20);
            EXPECT_EQ(p[2], 10);
            EXPECT_EQ(p[3], 255);
        }
        for (int i = 12; i < 16; ++i) EXPECT_EQ(buffer[std::size_t(row) * 16 + i], 0xEE);
    }
    // The empty image clears; a target that is too small is left alone.
    Image().render(PixelTarget{buffer.data(), 3, 2, 16, PixelFormat::bgra8});
    EXPECT_EQ(buffer[0], 0);
    Image().render(PixelTarget{buffer.data(), 5, 2, 16, PixelFormat::bgra8});
    EXPECT_EQ(buffer[12], 0xEE);
}

TEST(ImageRender, WideRenderMatchesAcrossChunksAndBands) {
    // Wider than one evaluation chunk and taller than one band: a gradient
    // under a rotation renders the same as its pixel-by-pixel reference.
    const Image src = picture(700, 300, [](int x, int y) { return RGBA8{x % 256, y % 256, (x + y) % 256, 255}; });
    const Image placed = src.transformed(Affine::translation(5, 7));
    const auto bytes = placed.readRGBA(710, 310);
    for (int y = 0; y < 300; y += 37)
        for (int x = 0; x < 700; x += 53)
            EXPECT_EQ(at(bytes, 710, x + 5, y + 3), (RGBA8{x % 256, y % 256, (x + y) % 256, 255}));
}

TEST(ImageRecipe, EmptyImagesAndSimplifications) {
    const Image empty;
    EXPECT_TRUE(empty.extent().isEmpty());
    EXPECT_TRUE(empty.transformed(Affine::scale(2, 2)).isEmpty());
    EXPECT_TRUE(empty.alphaScaled(0.5).isEmpty());
    EXPECT_TRUE(empty.clampedToExtent().isEmpty());
    const Image red = solid(255, 0, 0, 2, 2);
    EXPECT_EQ(empty.over(red), red);
    EXPECT_EQ(red.over(empty), red);
    EXPECT_EQ(red.added(empty), red);
    EXPECT_EQ(red.alphaScaled(1), red);
    EXPECT_EQ(red.transformed(Affine{}), red);
    EXPECT_EQ(red.gaussianBlurred(0), red);
    EXPECT_TRUE(red.transformed(Affine::scale(0, 1)).isEmpty());  // cannot be inverted
    // A move and its inverse cancel to the picture itself.
    EXPECT_EQ(red.transformed(Affine::translation(3, 4)).transformed(Affine::translation(-3, -4)), red);
    const auto zero = red.alphaScaled(0).readRGBA(2, 2);
    EXPECT_EQ(at(zero, 2, 0, 0), (RGBA8{0, 0, 0, 0}));
    EXPECT_EQ(red.alphaScaled(0).extent(), Rect::make(0, 0, 2, 2));
}

TEST(ImageSampling, RowSamplerAgreesWithTheGeneralSampler) {
    // A scale with a move samples along rows; the same map with a full turn
    // added (tiny off-axis terms) takes the general path. Both must agree.
    const Image src = picture(37, 23, [](int x, int y) {
        return RGBA8{(x * 7) % 256, (y * 11) % 256, (x * y) % 256, 255};
    });
    for (double k : {0.37, 0.8, 1.0, 1.7, 3.0}) {
        const Affine map = Affine::scale(k, k * 0.9).then(Affine::translation(1.3, -0.6));
        const Affine turned = Affine::rotation(2 * 3.141592653589793).then(map);
        ASSERT_NE(turned.b, 0.0);
        const int w = int(37 * k) + 2, h = int(23 * k) + 2;
        const auto rows = src.transformed(map).readRGBA(w, h);
        const auto general = src.transformed(turned).readRGBA(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const RGBA8 a = at(rows, w, x, y), b = at(general, w, x, y);
                for (int c = 0; c < 4; ++c) ASSERT_NEAR(a[c], b[c], 1) << "scale " << k << " at " << x << "," << y;
            }
    }
}

TEST(ImageSampling, ReducedLevelsOfOddSizesAverageTheirBlocks) {
    // 7 x 5 of one grey shrunk by 4 stays that grey up to its edges.
    const Image src = picture(7, 5, [](int, int) { return RGBA8{90, 90, 90, 255}; });
    const auto bytes = src.transformed(Affine::scale(0.25, 0.25)).readRGBA(1, 1);
    EXPECT_EQ(at(bytes, 1, 0, 0), (RGBA8{90, 90, 90, 255}));
    // Half black, half white columns: a quarter-size pixel in the middle is mid grey.
    const Image halves = picture(64, 64, [](int x, int) {
        return x < 32 ? RGBA8{0, 0, 0, 255} : RGBA8{255, 255, 255, 255};
    });
    const auto mid = halves.transformed(Affine::scale(0.25, 0.25)).readRGBA(16, 16);
    EXPECT_EQ(at(mid, 16, 3, 8)[0], 0);
    EXPECT_EQ(at(mid, 16, 12, 8)[0], 255);
}

TEST(ImageBlend, CanvasColourOnlyCoversItsRectangle) {
    const Image canvas = solid(0, 0, 0, 4, 4);
    const Image layer = Image::color(1, 1, 1, 0.5).cropped(Rect::make(0, 0, 6, 6));
    const auto bytes = layer.over(canvas).readRGBA(6, 6);
    EXPECT_EQ(at(bytes, 6, 1, 5), (RGBA8{128, 128, 128, 255}));  // over the black canvas
    EXPECT_EQ(at(bytes, 6, 5, 0), (RGBA8{128, 128, 128, 128}));  // beyond it
}

TEST(ImageSampling, QuarterSizePictureMovedUpAndRightSitsTopRight) {
    // A 64 x 36 white picture scaled by 0.25 about its centre and moved by
    // (16, 9) with y up, over a blue canvas: its centre is at column 48,
    // row 9 from the top; column 16, row 27 shows the blue.
    const Rect canvas = Rect::make(0, 0, 64, 36);
    const Affine place =
        Affine::translation(-32, -18).then(Affine::scale(0.25, 0.25)).then(Affine::translation(48, 27));
    const Image frame =
        solid(255, 255, 255, 64, 36).transformed(place, true).cropped(canvas).over(solid(0, 0, 200, 64, 36));
    const auto bytes = frame.readRGBA(64, 36);
    EXPECT_EQ(at(bytes, 64, 48, 9), (RGBA8{255, 255, 255, 255}));
    EXPECT_EQ(at(bytes, 64, 16, 27), (RGBA8{0, 0, 200, 255}));
    EXPECT_EQ(at(bytes, 64, 48, 27), (RGBA8{0, 0, 200, 255}));
    // The small picture spans columns 40 ... 55 and rows 5 ... 13 from the top.
    EXPECT_EQ(at(bytes, 64, 40, 5), (RGBA8{255, 255, 255, 255}));
    EXPECT_EQ(at(bytes, 64, 55, 13), (RGBA8{255, 255, 255, 255}));
    EXPECT_EQ(at(bytes, 64, 39, 9), (RGBA8{0, 0, 200, 255}));
    EXPECT_EQ(at(bytes, 64, 56, 9), (RGBA8{0, 0, 200, 255}));
}

TEST(ImageRender, ConcurrentRendersOfOneRecipeAgree) {
    // Several threads render the same shrunk and blurred recipe at once; the
    // reduced levels are built once and every result matches.
    const Image src = picture(300, 200, [](int x, int y) {
        return RGBA8{(x * 5) % 256, (y * 3) % 256, (x ^ y) % 256, 255};
    });
    const Image recipe = src.transformed(Affine::scale(0.3, 0.3), true)
                             .over(src.clampedToExtent().gaussianBlurred(12).cropped(Rect::make(0, 0, 90, 60)));
    std::vector<std::vector<std::uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back([&recipe, &result] { result = recipe.readRGBA(90, 60); });
    for (auto& t : threads) t.join();
    const auto reference = recipe.readRGBA(90, 60);
    for (const auto& result : results) EXPECT_EQ(result, reference);
}

namespace {

// An 8-bit 4:2:0 picture rendered by renderYUV420 into planes of its own.
struct Planes420 {
    int width = 0, height = 0, chromaWidth = 0;
    std::vector<std::uint8_t> luma, cb, cr;
    Planes420(const Image& image, int w, int h, double originX = 0, double originY = 0)
        : width(w), height(h), chromaWidth((w + 1) / 2), luma(std::size_t(w) * h, 1),
          cb(std::size_t(chromaWidth) * ((h + 1) / 2), 1), cr(cb.size(), 1) {
        image.renderYUV420(YUV420Target{luma.data(), cb.data(), cr.data(), w, chromaWidth, w, h}, originX, originY);
    }
};

// BT.709 limited-range codes of 8-bit R'G'B' (rounded), and of the mean of up to four pixels.
int lumaOf(const RGBA8& p) {
    return int(std::lround(16 + 219 * (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255));
}
std::array<int, 2> chromaOf(const std::vector<RGBA8>& block) {
    double r = 0, g = 0, b = 0;
    for (const RGBA8& p : block) r += p[0], g += p[1], b += p[2];
    r /= double(block.size()), g /= double(block.size()), b /= double(block.size());
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {int(std::lround(128 + 224 * (b - y) / 1.8556 / 255)), int(std::lround(128 + 224 * (r - y) / 1.5748 / 255))};
}

}  // namespace

TEST(ImageRender, YUV420HasTheBT709CodesOfTheColours) {
    struct Case {
        const char* name;
        RGBA8 colour;
        std::array<int, 3> codes;
    };
    const Case cases[] = {{"white", {255, 255, 255, 255}, {235, 128, 128}},
                          {"black", {0, 0, 0, 255}, {16, 128, 128}},
                          {"red", {255, 0, 0, 255}, {63, 102, 240}},
                          {"blue", {0, 0, 255, 255}, {32, 240, 118}},
                          {"white at half opacity, over black", {255, 255, 255, 128}, {126, 128, 128}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image flat = Image::color(c.colour[0] / 255.0, c.colour[1] / 255.0, c.colour[2] / 255.0,
                                        c.colour[3] / 255.0).cropped(Rect::make(0, 0, 6, 4));
        const Planes420 out(flat, 6, 4);
        EXPECT_NEAR(out.luma[2 * 6 + 3], c.codes[0], 1);
        EXPECT_NEAR(out.cb[1 * 3 + 1], c.codes[1], 1);
        EXPECT_NEAR(out.cr[1 * 3 + 1], c.codes[2], 1);
    }
    const Planes420 nothing(Image(), 3, 3);  // the empty image: transparent, read as black
    EXPECT_EQ(nothing.luma[4], 16);
    EXPECT_EQ(nothing.cb[3], 128);
    EXPECT_EQ(nothing.cr[3], 128);
}

TEST(ImageRender, YUV420IsTheConversionOfWhatRenderWrites) {
    // A picture of odd size and varied content, moved by a fraction and
    // reframed, so sampling and blending run: every luma code is that of the
    // RGBA pixel render gives, every chroma code that of the mean of its 2 × 2
    // block (the odd last column and row counting twice), to within a code
    // of rounding; over 700 codes they agree exactly almost everywhere.
    std::mt19937 rng(7);
    const Image src = picture(37, 23, [&](int x, int y) {
        RGBA8 c = randomOpaque(rng);
        if ((x + y) % 7 == 0) c[3] = 90, c[0] = c[0] * 90 / 255, c[1] = c[1] * 90 / 255, c[2] = c[2] * 90 / 255;
        return c;
    });
    const Image recipe = src.transformed(Affine::scale(0.8, 0.8).then(Affine::translation(2.3, 1.6)), true)
                             .over(solid(20, 60, 100, 35, 21));
    const int w = 29, h = 19;  // the picture reaches the last column and row
    const auto bytes = recipe.readRGBA(w, h, 1, 1);
    const Planes420 out(recipe, w, h, 1, 1);
    int exact = 0, total = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int want = lumaOf(at(bytes, w, x, y)), got = out.luma[std::size_t(y) * w + x];
            ASSERT_NEAR(got, want, 1) << x << "," << y;
            exact += got == want, ++total;
        }
    for (int y = 0; y < (h + 1) / 2; ++y)
        for (int x = 0; x < (w + 1) / 2; ++x) {
            const int x1 = std::min(2 * x + 1, w - 1), y1 = std::min(2 * y + 1, h - 1);
            const auto want = chromaOf({at(bytes, w, 2 * x, 2 * y), at(bytes, w, x1, 2 * y), at(bytes, w, 2 * x, y1),
                                        at(bytes, w, x1, y1)});
            const std::size_t i = std::size_t(y) * out.chromaWidth + x;
            ASSERT_NEAR(out.cb[i], want[0], 1) << x << "," << y;
            ASSERT_NEAR(out.cr[i], want[1], 1) << x << "," << y;
            exact += out.cb[i] == want[0], ++total;
        }
    EXPECT_GT(exact, total * 9 / 10);
}
