/*
 * Counts one 8-bit RGBA picture into its scopes in a single pass over the pixels. Each pixel's
 * BT.709 luma, rounded to a bin from 0 to 255, feeds the luma histogram and the waveform column
 * its x falls in. Its raw R, G and B feed their own histograms, and its colour differences place
 * it in a 128 x 128 vectorscope cell. columnMeanLuma later reads one waveform column back.
 */
#include "engine/ScopeData.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Rounds to the nearest cell and clamps to 0 ... 127, so 127.6 rounds to 128 and becomes 127.
int cell(double position) {
    const double rounded = std::round(position);  // halves away from zero
    return static_cast<int>(std::clamp(rounded, 0.0, static_cast<double>(ScopeData::vectorGrid - 1)));
}

}  // namespace

ScopeData ScopeData::measure(std::span<const std::uint8_t> rgba, int width, int height, int columns) {
    ScopeData scope;
    scope.width = width;
    scope.waveCols = columns;
    scope.waveform.assign(static_cast<std::size_t>(std::max(columns, 0)) * lumaBins, 0);
    scope.vector.assign(std::size_t{vectorGrid} * vectorGrid, 0);
    scope.histR.assign(lumaBins, 0);
    scope.histG.assign(lumaBins, 0);
    scope.histB.assign(lumaBins, 0);
    scope.histY.assign(lumaBins, 0);
    // Every table is sized before this check, so a rejected picture still has zero counts in
    // tables of the right shapes.
    if (width < 1 || height < 1 || columns < 1) return scope;
    // The product is taken in 64 bits so that a large width times height cannot overflow int.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (rgba.size() / 4 < pixels) return scope;

    const std::int64_t w = width, c = columns;
    const std::uint8_t* pixel = rgba.data();
    for (int y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < w; ++x, pixel += 4) {
            const int r = pixel[0], g = pixel[1], b = pixel[2];
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            // The min keeps any rounding excess of the weighted sum out of bin 256; white (255,
            // 255, 255) gives bin 255.
            const auto bin = static_cast<std::size_t>(std::min(std::round(luma), 255.0));
            ++scope.histR[static_cast<std::size_t>(r)];
            ++scope.histG[static_cast<std::size_t>(g)];
            ++scope.histB[static_cast<std::size_t>(b)];
            ++scope.histY[bin];
            // Spreads the width's pixels over the columns: with width 1920 and 512 columns, x =
            // 1919 gives 1919 * 512 / 1920 = 511. The sum is in 64 bits so x * c cannot overflow.
            const std::int64_t column = std::min(x * c / w, c - 1);
            ++scope.waveform[static_cast<std::size_t>(column) * lumaBins + bin];
            // Grey has b = luma and lands in the centre cell 64; pure blue gives (255 - 18.411) /
            // 1.8556 * 0.5 + 64 = 127.75, which becomes cell 127.
            const int u = cell((b - luma) / 1.8556 * 0.5 + 64);
            // Negated so that red goes up: pure red gives (255 - 54.213) / 1.5748 * -0.5 + 64 =
            // 0.25, which is row 0, the top row.
            const int v = cell((r - luma) / 1.5748 * -0.5 + 64);
            ++scope.vector[static_cast<std::size_t>(v) * vectorGrid + static_cast<std::size_t>(u)];
        }
    }
    return scope;
}

double ScopeData::columnMeanLuma(int column) const {
    if (column < 0 || column >= waveCols) return 0;
    const std::size_t first = static_cast<std::size_t>(column) * lumaBins;
    if (first + lumaBins > waveform.size()) return 0;
    double total = 0, weighted = 0;
    for (std::size_t bin = 0; bin < lumaBins; ++bin) {
        total += waveform[first + bin];
        weighted += static_cast<double>(bin) * waveform[first + bin];
    }
    // This is the count-weighted mean of the bin indices: two counts in bin 10 and one in bin 40
    // give (20 + 40) / 3 = 20.
    return total > 0 ? weighted / total : 0;
}

}  // namespace orv
