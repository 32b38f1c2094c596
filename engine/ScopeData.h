#pragma once
// The three video scopes of one 8-bit RGBA picture: luma waveform,
// vectorscope and histograms. A plain value; `measure` is pure arithmetic over
// bytes and safe on any thread.
#include <cstdint>
#include <span>
#include <vector>

namespace orv {

struct ScopeData {
    static constexpr int lumaBins = 256;
    static constexpr int vectorGrid = 128;  // cells per side

    int width = 0;                         // measured picture's width in pixels
    std::vector<std::uint32_t> waveform;   // waveCols x 256 counts: column c, bin b at c * 256 + b
    int waveCols = 0;
    std::vector<std::uint32_t> vector;     // 128 x 128 counts, row-major: row * 128 + column
    std::vector<std::uint32_t> histR, histG, histB, histY;  // 256 counts each

    friend bool operator==(const ScopeData&, const ScopeData&) = default;

    // `rgba`: 4 bytes a pixel (R, G, B, A; alpha unused), rows top to bottom
    // without padding. A picture smaller than its bytes claim, a size below 1
    // or fewer than one column gives all counts 0.
    static ScopeData measure(std::span<const std::uint8_t> rgba, int width, int height, int columns);

    // Mean luma bin (0 ... 255) of one waveform column; 0 for an empty column
    // or an index outside 0 ... waveCols - 1.
    double columnMeanLuma(int column) const;
};

}  // namespace orv
