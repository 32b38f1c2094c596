/*
 * Turns an export preset and the active sequence into the delivery panel's symbols, texts and
 * shape decisions, and lays out its card grid. The preset functions are pure: shapeRow settles the
 * sound-only case itself and hands every other preset to sameShape. In AdaptiveGrid, columns picks
 * the count from the width. columnWidth and cells build on that count, and height reads the lowest
 * cell bottom that cells produces.
 */
#include "views/panels/DeliverRules.h"

#include <algorithm>
#include <cmath>

#include "model/EnumText.h"

namespace orv {

namespace DeliverRules {

QString presetSymbol(const ExportPreset& preset) {
    if (preset.audioOnly) return QStringLiteral("waveform");
    // The tests run in order, so sound-only wins over portrait and portrait wins over ProRes. The
    // portrait test needs both sizes: a preset missing either one falls through.
    if (preset.width && preset.height && *preset.width < *preset.height) return QStringLiteral("iphone");
    if (preset.codec && isProRes(*preset.codec)) return QStringLiteral("film.stack");
    return QStringLiteral("play.rectangle.fill");
}

bool sameShape(const ExportPreset& preset, const OrvSequence& seq) {
    // A size the preset lacks becomes the sequence's own. For example, a 1080×1920 preset against
    // a 1920×1080 sequence compares 0.5625 with 1.7778, so the result is false.
    const double pw = static_cast<double>(preset.width.value_or(seq.width));
    const double ph = static_cast<double>(preset.height.value_or(seq.height));
    const double sw = static_cast<double>(seq.width);
    const double sh = static_cast<double>(seq.height);
    // Checked before the divisions so that a zero or negative height never divides.
    if (ph <= 0 || sh <= 0) return false;
    // Example: 1280×720 against 1920×1080 gives 1.7778 for both, a difference under 0.01, so the
    // shapes match and no reframing is offered.
    return std::abs(pw / ph - sw / sh) < 0.01;
}

ShapeRow shapeRow(const ExportPreset& preset, const OrvSequence& seq) {
    // Sound-only is tested before the shape so that such a preset never reaches the ratio test.
    if (preset.audioOnly) return ShapeRow::none;
    return sameShape(preset, seq) ? ShapeRow::sameShapeText : ShapeRow::reframePicker;
}

QString title(const OrvSequence& seq) { return QStringLiteral("Deliver — ") + QString::fromStdString(seq.name); }

QString sequenceLine(const OrvSequence& seq) {
    return QString::number(seq.width) + u'×' + QString::number(seq.height) + QStringLiteral(" · ") +
           QString::fromStdString(seq.rate.label()) + QStringLiteral(" · ") +
           QString::fromStdString(seq.rate.timecode(seq.duration())) + QStringLiteral(" long");
}

std::vector<Reframe> reframeCases() {
    const auto cases = allCases<Reframe>();
    return {cases.begin(), cases.end()};
}

QString reframeLabel(Reframe reframe) {
    const std::string_view label = text(reframe);
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

}  // namespace DeliverRules

int AdaptiveGrid::columns(double width) const {
    // The negated comparisons also send NaN widths or column minimums to the single-column case.
    if (!(width > 0) || !(minColumn > 0)) return 1;
    // Each column claims its minimum plus one spacing, and the last column's missing spacing is
    // added back to the width. Example: width 500, minimum 230, spacing 10 gives floor(510 / 240)
    // = 2 columns.
    return std::max(1, static_cast<int>(std::floor((width + spacing) / (minColumn + spacing))));
}

double AdaptiveGrid::columnWidth(double width) const {
    const int n = columns(width);
    // Example continued: (500 − 10) / 2 = 245 per column. A width below the minimum gets one
    // column of the full width; the max keeps a negative width at 0.
    return std::max(0.0, (width - spacing * (n - 1)) / n);
}

std::vector<QRectF> AdaptiveGrid::cells(double width, const std::vector<double>& heights) const {
    const int n = columns(width);
    const double w = columnWidth(width);
    std::vector<QRectF> out(heights.size());
    double top = 0;
    // Each pass lays out one row of up to n items; the last row may be shorter.
    for (std::size_t rowStart = 0; rowStart < heights.size(); rowStart += static_cast<std::size_t>(n)) {
        const std::size_t rowEnd = std::min(heights.size(), rowStart + static_cast<std::size_t>(n));
        // The range is never empty because rowStart < heights.size(), so dereferencing max_element
        // is valid.
        const double rowHeight = *std::max_element(heights.begin() + static_cast<std::ptrdiff_t>(rowStart),
                                                   heights.begin() + static_cast<std::ptrdiff_t>(rowEnd));
        for (std::size_t i = rowStart; i < rowEnd; ++i) {
            const double x = static_cast<double>(i - rowStart) * (w + spacing);
            // Shorter items are centred in the row. Example: rowHeight 100 and an item of 80 give
            // y = top + 10.
            out[i] = QRectF(x, top + (rowHeight - heights[i]) / 2, w, heights[i]);
        }
        // Spacing follows every row, including the last, but height() measures cell bottoms, so
        // that trailing gap is not counted.
        top += rowHeight + spacing;
    }
    return out;
}

double AdaptiveGrid::height(double width, const std::vector<double>& heights) const {
    const std::vector<QRectF> all = cells(width, heights);
    double bottom = 0;
    // With no items the height stays 0.
    for (const QRectF& cell : all) bottom = std::max(bottom, cell.bottom());
    return bottom;
}

}  // namespace orv
