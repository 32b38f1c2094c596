/*
 * Tests ScopeData::measure, which reads an RGBA byte buffer of width × height and builds several
 * displays. These are 256-bin histograms for R, G, B and luma, a waveform of waveCols columns ×
 * 256 luma bins, and a 128 × 128 vector grid; columnMeanLuma averages one waveform column. The
 * cases cover known colours, ignored alpha, bad sizes, trailing bytes, and how pixel columns map
 * onto waveform columns.
 */
#include "engine/ScopeData.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace orv {
namespace {

// width × height pixels, each r, g, b with alpha 255.
std::vector<std::uint8_t> solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < width * height; ++i) bytes.insert(bytes.end(), {r, g, b, 255});
    return bytes;
}

// Summing in 64 bits keeps many 32-bit counts from overflowing.
std::uint64_t total(const std::vector<std::uint32_t>& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
}

TEST(ScopeDataMeasure, HalfBlackHalfWhite) {
    // All bytes start at 255, then the left 50 columns are zeroed: 500 black pixels and 500 white.
    std::vector<std::uint8_t> rgba(100 * 10 * 4, 255);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 50; ++x)
            for (int c = 0; c < 3; ++c) rgba[(y * 100 + x) * 4 + c] = 0;
    // 10 waveform columns over 100 pixels: each column holds 10 pixel columns × 10 rows = 100
    // samples.
    const ScopeData scope = ScopeData::measure(rgba, 100, 10, 10);

    EXPECT_EQ(scope.width, 100);
    EXPECT_EQ(scope.waveCols, 10);
    ASSERT_EQ(scope.waveform.size(), 10u * 256);
    EXPECT_EQ(scope.histR[0], 500u);
    EXPECT_EQ(scope.histR[255], 500u);
    EXPECT_EQ(scope.histG[0], 500u);
    EXPECT_EQ(scope.histB[255], 500u);
    EXPECT_EQ(scope.histY[0], 500u);
    EXPECT_EQ(scope.histY[255], 500u);
    for (int column = 0; column < 10; ++column) {
        const std::uint32_t bin = column < 5 ? 0 : 255;
        // The waveform is stored column by column, 256 bins each, at index column × 256 + bin.
        EXPECT_EQ(scope.waveform[column * 256 + bin], 100u) << column;
        EXPECT_EQ(scope.columnMeanLuma(column), column < 5 ? 0.0 : 255.0) << column;
    }
    ASSERT_EQ(scope.vector.size(), 128u * 128);
    // 8256 = 64 × 128 + 64 is row 64, column 64, the centre cell; black and white have no chroma,
    // so all 1000 pixels land there.
    EXPECT_EQ(scope.vector[8256], 1000u);
    EXPECT_EQ(total(scope.vector), 1000u);
}

// bin is the expected luma bin; row and column locate the expected vector-grid cell.
struct ColourCase {
    const char* name;
    std::uint8_t r, g, b;
    int bin, row, column;
};

TEST(ScopeDataMeasure, PrimaryColoursLandInKnownCells) {
    // The luma bins match Rec. 709 weights, e.g. 0.2126 × 255 ≈ 54 for red and 0.9278 × 255 ≈ 237
    // for yellow. White and grey share the centre cell.
    const ColourCase cases[] = {
        {"red", 255, 0, 0, 54, 0, 49},      {"green", 0, 255, 0, 182, 122, 15},
        {"blue", 0, 0, 255, 18, 70, 127},   {"yellow", 255, 255, 0, 237, 58, 0},
        {"white", 255, 255, 255, 255, 64, 64}, {"grey", 128, 128, 128, 128, 64, 64},
    };
    for (const auto& c : cases) {
        // One pixel and one column, so the waveform index equals the luma bin.
        const ScopeData scope = ScopeData::measure(solid(1, 1, c.r, c.g, c.b), 1, 1, 1);
        EXPECT_EQ(scope.histY[c.bin], 1u) << c.name;
        EXPECT_EQ(scope.waveform[c.bin], 1u) << c.name;
        EXPECT_EQ(scope.vector[c.row * 128 + c.column], 1u) << c.name;
        EXPECT_EQ(scope.histR[c.r], 1u) << c.name;
        EXPECT_EQ(scope.histG[c.g], 1u) << c.name;
        EXPECT_EQ(scope.histB[c.b], 1u) << c.name;
    }
}

TEST(ScopeDataMeasure, AlphaIsIgnored) {
    auto bytes = solid(2, 1, 10, 20, 30);
    // Zeroes the first pixel's alpha; both pixels are still counted.
    bytes[3] = 0;
    const ScopeData scope = ScopeData::measure(bytes, 2, 1, 1);
    EXPECT_EQ(scope.histR[10], 2u);
}

TEST(ScopeDataMeasure, ShortOrEmptyInputsGiveZeroCounts) {
    struct Case {
        const char* name;
        std::size_t bytes;
        int width, height, columns;
    };
    const Case cases[] = {
        {"one byte short", 4 * 4 * 3 - 1, 4, 3, 2},
        {"zero width", 48, 0, 3, 2},
        {"negative height", 48, 4, -1, 2},
        {"no columns", 48, 4, 3, 0},
        {"negative columns", 48, 4, 3, -5},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> rgba(c.bytes, 200);
        const ScopeData scope = ScopeData::measure(rgba, c.width, c.height, c.columns);
        EXPECT_EQ(scope.width, c.width) << c.name;
        EXPECT_EQ(scope.waveCols, c.columns) << c.name;
        // Even for rejected input, the waveform is sized by the column count clamped at 0, and the
        // vector grid is always 128 × 128 = 16384.
        EXPECT_EQ(scope.waveform.size(), static_cast<std::size_t>(std::max(c.columns, 0)) * 256) << c.name;
        EXPECT_EQ(scope.vector.size(), 16384u) << c.name;
        EXPECT_EQ(total(scope.waveform) + total(scope.vector) + total(scope.histR) + total(scope.histG) +
                      total(scope.histB) + total(scope.histY),
                  0u)
            << c.name;
        EXPECT_EQ(scope.histY.size(), 256u) << c.name;
        EXPECT_EQ(scope.columnMeanLuma(0), 0) << c.name;
    }
}

TEST(ScopeDataMeasure, ExtraBytesAreNotRead) {
    auto bytes = solid(2, 2, 0, 0, 0);
    // A white pixel past width × height must not be counted.
    bytes.insert(bytes.end(), {255, 255, 255, 255});
    const ScopeData scope = ScopeData::measure(bytes, 2, 2, 1);
    EXPECT_EQ(scope.histR[0], 4u);
    EXPECT_EQ(scope.histR[255], 0u);
}

TEST(ScopeDataMeasure, PixelColumnsMapOntoWaveformColumns) {
    // Pixel column x carries luma bin x % 256 (a grey ramp), so each pixel's
    // waveform column shows where it went.
    const int width = 320;
    std::vector<std::uint8_t> rgba;
    for (int x = 0; x < width; ++x) {
        const auto v = static_cast<std::uint8_t>(x % 256);
        rgba.insert(rgba.end(), {v, v, v, 255});
    }
    // 320 pixel columns go into 240 waveform columns at x × 240 / 320, rounded down. Pixels 0 and
    // 1 land in column 0, pixel 2 in column 1, and pixel 319 in column 239.
    const ScopeData scope = ScopeData::measure(rgba, width, 1, 240);
    EXPECT_EQ(scope.waveform[0 * 256 + 0], 1u);
    EXPECT_EQ(scope.waveform[0 * 256 + 1], 1u);
    EXPECT_EQ(scope.waveform[1 * 256 + 2], 1u);
    EXPECT_EQ(scope.waveform[239 * 256 + 319 % 256], 1u);
    EXPECT_EQ(total(scope.waveform), 320u);
    // Column 0 holds lumas 0 and 1, so its mean is 0.5.
    EXPECT_DOUBLE_EQ(scope.columnMeanLuma(0), 0.5);
}

TEST(ScopeDataColumnMeanLuma, EmptyAndOutOfRangeColumnsAreZero) {
    // One pixel into 4 columns fills only column 0. The empty columns 1–3 and the out-of-range
    // columns −1 and 4 all report 0.
    const ScopeData scope = ScopeData::measure(solid(1, 1, 90, 90, 90), 1, 1, 4);
    EXPECT_EQ(scope.columnMeanLuma(0), 90);
    EXPECT_EQ(scope.columnMeanLuma(1), 0);
    EXPECT_EQ(scope.columnMeanLuma(-1), 0);
    EXPECT_EQ(scope.columnMeanLuma(4), 0);
}

}  // namespace
}  // namespace orv
