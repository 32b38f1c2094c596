/*
 * Computes, as pure value functions, the viewer texts, the split of the heading row, the scrub
 * bar's geometry, the transport table, the waveform strip's columns and the scope traces that
 * widgets paint. The scrub bar maps frames linearly onto its width through span(), and frameAt()
 * inverts that mapping. The waveform strip runs in three stages: range() splits the peaks among
 * the columns, values() keeps each column's largest peak, and path() turns those values into
 * rectangles. The scopes scale each count against the table's largest count, from largest(), and
 * cap opacity at 1. The only state is the function-local static tables, which are built on first
 * use.
 */
#include "views/viewers/Viewers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/Numeric.h"

namespace orv {

// ---- Texts -------------------------------------------------------------------

namespace ViewerTexts {

QString timecode(std::int64_t frame, FrameRate rate) { return QString::fromStdString(rate.timecode(frame)); }

QString readout(std::optional<std::int64_t> markIn, std::optional<std::int64_t> markOut, std::int64_t limit,
                FrameRate rate) {
    // The defaults for a missing mark apply only to the length; the mark fields still show the
    // dash. For example, In 48 with Out unset and limit 240 gives a length of 240 − 48 = 192
    // frames.
    const QString none = QStringLiteral("—");
    const std::int64_t end = markOut.value_or(limit);
    const std::int64_t start = markIn.value_or(0);
    return QStringLiteral("In ") + (markIn ? timecode(*markIn, rate) : none) + QStringLiteral("   Out ") +
           (markOut ? timecode(*markOut, rate) : none) + QStringLiteral("   Length ") +
           timecode(subtractSaturating(end, start), rate);
}

std::optional<QString> readoutRow(std::optional<std::int64_t> markIn, std::optional<std::int64_t> markOut,
                                  std::int64_t limit, FrameRate rate) {
    // One mark alone is enough to show the row.
    if (!markIn && !markOut) return std::nullopt;
    return readout(markIn, markOut, limit, rate);
}

QString sizeAndRate(std::int64_t width, std::int64_t height, FrameRate rate) {
    return QString::number(width) + QStringLiteral("×") + QString::number(height) + QStringLiteral(" · ") +
           QString::fromStdString(rate.label());
}

std::optional<QString> shuttleBadge(float rate) {
    // NaN needs its own test because it compares unequal to 0 and ±1 and would otherwise get a
    // badge.
    if (rate == 0 || rate == 1 || rate == -1 || std::isnan(rate)) return std::nullopt;
    // Only the whole part is kept, so 2.7 reads "2×" and −0.5 reads "◀ 0×".
    const std::int64_t whole = truncToInt64(std::fabs(static_cast<double>(rate)));
    return (rate < 0 ? QStringLiteral("◀ ") : QString()) + QString::number(whole) + QStringLiteral("×");
}

}  // namespace ViewerTexts

// ---- Heading -------------------------------------------------------------------

HeadingWidths headingWidths(double room, double nameWanted, double sizeWanted, double spacing, double nameKept) {
    // Any input that is NaN, infinite or negative counts as 0, so the later subtractions only ever
    // see finite values of at least 0.
    const auto atLeastNothing = [](double v) { return std::isfinite(v) ? std::max(v, 0.0) : 0.0; };
    const double whole = atLeastNothing(room);
    const double name = atLeastNothing(nameWanted);
    const double size = atLeastNothing(sizeWanted);
    // The spacing only counts when there is a size text to separate from the name.
    const double gap = size > 0 ? atLeastNothing(spacing) : 0;
    // The name never keeps more than it wants, so a short name is kept whole.
    const double kept = std::min(name, atLeastNothing(nameKept));
    // Worked example: name 80, size 40, gap 8, kept 30. Room 130 gives {80, 40}. Room 100 gives
    // {52, 40}. Room 60 gives {30, 22}. Room 30 gives {30, 0}, and room 20 gives {20, 0}.
    if (whole >= name + gap + size) return {name, size};
    if (whole - gap - size >= kept) return {whole - gap - size, size};
    if (whole - gap - kept > 0) return {kept, whole - gap - kept};
    return {std::min(kept, whole), 0};
}

// ---- Scrub bar -----------------------------------------------------------------

double ScrubGeometry::span() const { return static_cast<double>(std::max<std::int64_t>(length, 1)); }

// With width 200 and length 100, frame 50 lies at x 100. Frame 150 lies at x 300, past the bar's
// right end.
double ScrubGeometry::x(std::int64_t frame) const { return static_cast<double>(frame) / span() * width; }

std::int64_t ScrubGeometry::frameAt(double xPoints) const {
    // Width is floored at 1 to avoid a division by zero. With width 200 and length 100, x 101
    // gives 50.5, which rounds to 51.
    return roundHalfAway(xPoints / std::max(width, 1.0) * span());
}

std::optional<QRectF> ScrubGeometry::band(std::optional<std::int64_t> markIn, std::optional<std::int64_t> markOut) const {
    // A missing In defaults to frame 0 and a missing Out to `length`, but only once at least one
    // mark exists.
    if (!markIn && !markOut) return std::nullopt;
    const std::int64_t a = markIn.value_or(0);
    const std::int64_t b = markOut.value_or(length);
    if (a >= b) return std::nullopt;
    // The 2 pt minimum keeps a one-frame band visible on a long bar where it would otherwise
    // shrink below a pixel.
    return QRectF(x(a), 0, std::max(x(b) - x(a), minimumBandWidth), barHeight);
}

QRectF ScrubGeometry::marker(std::int64_t frame) const {
    // Centring means half of a frame-0 marker sits left of x 0.
    return QRectF(x(frame) - markerWidth / 2, 0, markerWidth, barHeight);
}

QRectF ScrubGeometry::knob(std::int64_t position) const {
    // The y is (8 − 14) / 2 = −3, so the knob pokes 3 pt above the bar's top and 3 pt below its
    // bottom.
    return QRectF(x(position) - knobWidth / 2, (barHeight - knobHeight) / 2, knobWidth, knobHeight);
}

// ---- Transport -----------------------------------------------------------------

namespace Transport {

const std::array<TransportButton, 10>& buttons() {
    using A = TransportAction;
    // The table is built once on first call. Play/stop is the largest button at 32 pt and clear
    // marks the smallest at 20 pt; only the three mark buttons set afterSpacer.
    static const std::array<TransportButton, 10> table{{
        {A::goToStart, QStringLiteral("backward.end.fill"), 24, QStringLiteral("Go to start (Home)"), false},
        {A::frameBack, QStringLiteral("chevron.left"), 24, QStringLiteral("Back one frame (←)"), false},
        {A::playBackward, QStringLiteral("backward.fill"), 24,
         QStringLiteral("Play backward (J) — press again for faster"), false},
        {A::playStop, QStringLiteral("play.fill"), 32, QStringLiteral("Play / Stop (Space or K)"), false},
        {A::playForward, QStringLiteral("forward.fill"), 24,
         QStringLiteral("Play forward (L) — press again for 2×, 4×, 8×"), false},
        {A::frameForward, QStringLiteral("chevron.right"), 24, QStringLiteral("Forward one frame (→)"), false},
        {A::goToEnd, QStringLiteral("forward.end.fill"), 24, QStringLiteral("Go to end (End)"), false},
        {A::markIn, QStringLiteral("arrow.down.to.line"), 24, QStringLiteral("Mark In (I)"), true},
        {A::markOut, QStringLiteral("arrow.up.to.line"), 24, QStringLiteral("Mark Out (O)"), true},
        {A::clearMarks, QStringLiteral("xmark"), 20, QStringLiteral("Clear In and Out (Alt+X)"), true},
    }};
    return table;
}

QString playStopSymbol(bool playing) { return playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"); }

}  // namespace Transport

// ---- Waveform strip ------------------------------------------------------------

namespace WaveformColumns {

std::pair<std::size_t, std::size_t> range(std::size_t column, std::size_t columns, std::size_t peaks) {
    // Example with 3 columns over 10 peaks: the ranges are 0..3, 3..6 and 6..10. With 4 columns
    // over 2 peaks they are 0..1, 0..1, 1..2 and 1..2, so neighbouring columns repeat a peak
    // rather than come out empty.
    const std::size_t a = column * peaks / columns;
    // The a + 1 floor gives every range at least one peak, and the min keeps b within the table.
    const std::size_t b = std::min(std::max((column + 1) * peaks / columns, a + 1), peaks);
    return {a, b};
}

std::vector<float> values(std::span<const float> peaks, double widthPoints) {
    // The negated comparison also rejects a NaN width, not only widths below 1.
    if (peaks.empty() || !(widthPoints >= 1)) return {};
    // Beyond a few screens of width nothing more can be seen.
    const auto n = static_cast<std::size_t>(std::min(std::floor(widthPoints), 1.0e6));
    std::vector<float> result(n, 0.0f);
    for (std::size_t x = 0; x < n; ++x) {
        const auto [a, b] = range(x, n, peaks.size());
        result[x] = a < b ? *std::max_element(peaks.begin() + static_cast<std::ptrdiff_t>(a),
                                              peaks.begin() + static_cast<std::ptrdiff_t>(b))
                          : 0.0f;
    }
    return result;
}

QPainterPath path(std::span<const float> peaks, double widthPoints, double heightPoints) {
    QPainterPath result;
    // Winding fill keeps overlapping subpaths filled instead of cancelling them the way odd-even
    // fill would.
    result.setFillRule(Qt::WindingFill);
    const std::vector<float> columns = values(peaks, widthPoints);
    const double h = heightPoints;
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const double p = columns[x];
        // With H 40 and p 0.5, the rectangle runs from y 10 and is 20 high. A zero peak still
        // draws a 1 pt line just below the middle.
        result.addRect(QRectF(static_cast<double>(x), h / 2 - p * h / 2, 1, std::max(p * h, 1.0)));
    }
    return result;
}

}  // namespace WaveformColumns

// ---- Scopes --------------------------------------------------------------------

QString scopeKindText(ScopeKind kind) {
    switch (kind) {
    case ScopeKind::waveform: return QStringLiteral("Waveform");
    case ScopeKind::vector: return QStringLiteral("Vectorscope");
    case ScopeKind::histogram: return QStringLiteral("Histogram");
    }
    // This return is only reached when the enum holds a value outside its three cases.
    return QStringLiteral("Waveform");
}

namespace {

std::uint32_t largest(std::span<const std::uint32_t> counts) {
    // An empty table yields 0, and every caller floors the result at 1 before dividing.
    return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

}  // namespace

namespace WaveformScope {

std::vector<ScopeCell> cells(const ScopeData& data, double width, double height) {
    std::vector<ScopeCell> result;
    // A negative column count draws nothing.
    const int n = std::max(data.waveCols, 0);
    const double w = width / std::max(n, 1);
    // m is a quarter of the largest count, so any bin pair at a quarter of the peak or more
    // reaches full opacity. For example, with a largest count of 400, a pair summing to 50 gets 50
    // / 100 + 0.15 = 0.65.
    const double m = std::max<double>(1, largest(data.waveform)) / 4;
    const std::size_t bins = ScopeData::lumaBins;
    for (int c = 0; c < n; ++c) {
        const std::size_t base = static_cast<std::size_t>(c) * bins;
        // Columns are drawn in order until one would read past the table's end.
        if (base + bins > data.waveform.size()) break;  // a short table draws what it holds
        for (std::size_t b = 0; b < bins; b += 2) {
            // Two adjacent luma bins are merged into one cell, which halves the number of
            // rectangles.
            const double v = static_cast<double>(data.waveform[base + b]) + data.waveform[base + b + 1];
            if (v <= 0) continue;
            // Bin 0 lands at y = H (the bottom) and higher bins climb toward the top. The extra
            // 0.3 pt width and the 2.2 pt height make neighbouring cells overlap so no gaps show.
            result.push_back({QRectF(c * w, (1 - static_cast<double>(b) / 255) * height, w + 0.3, 2.2),
                              std::min(v / m + 0.15, 1.0), 0});
        }
    }
    return result;
}

std::vector<std::pair<QString, double>> scale(double height) {
    std::vector<std::pair<QString, double>> result;
    for (int i = 0; i <= 4; ++i) {
        const double y = i * height / 4;
        // The labels read 100, 75, 50, 25 and 0 from the top. With H 200, "100" is pushed from y 0
        // to 6 and "0" from 200 to 194, so both stay readable.
        result.emplace_back(QString::number(100 - 25 * i), std::max(6.0, std::min(y, height - 6)));
    }
    return result;
}

}  // namespace WaveformScope

VectorscopeGeometry VectorscopeGeometry::of(double width, double height) {
    VectorscopeGeometry g;
    // The square leaves 5 pt on each side of the shorter dimension.
    g.side = std::min(width, height) - 10;
    g.origin = QPointF((width - g.side) / 2, (height - g.side) / 2);
    g.centre = g.origin + QPointF(g.side / 2, g.side / 2);
    g.cell = g.side / ScopeData::vectorGrid;
    return g;
}

QPointF VectorscopeGeometry::skinToneEnd() const { return centre + QPointF(-0.24 * side, -0.38 * side); }

QPointF VectorscopeGeometry::labelCentre(double degrees) const {
    const double a = degrees * std::numbers::pi / 180;
    // The sine term is negated because screen y grows downward, which makes angles turn
    // counterclockwise. At 0° the label sits 0.45 s to the right of the centre.
    return centre + QPointF(0.45 * side * std::cos(a), -0.45 * side * std::sin(a));
}

double VectorscopeGeometry::hue(int row, int column) {
    const int mid = ScopeData::vectorGrid / 2;
    // The row is subtracted from mid so that rows above the centre count as positive. For example,
    // the cell one row above mid has atan2(1, 0) = π/2, giving 0.25 of a turn.
    const double turn = std::atan2(static_cast<double>(mid - row), static_cast<double>(column - mid)) /
                        (2 * std::numbers::pi);
    // atan2 returns values in (−π, π], which become (−0.5, 0.5]; adding 1 and taking fmod maps
    // them into [0, 1). The centre cell gets 0.
    return std::fmod(turn + 1, 1.0);
}

std::vector<ScopeCell> VectorscopeGeometry::cells(const ScopeData& data) const {
    std::vector<ScopeCell> result;
    constexpr int grid = ScopeData::vectorGrid;
    // Unlike the waveform trace, a vector table shorter than the whole grid draws nothing at all.
    if (data.vector.size() < static_cast<std::size_t>(grid) * grid) return result;
    const double k = std::max<double>(1, largest(data.vector));
    for (int r = 0; r < grid; ++r) {
        for (int c = 0; c < grid; ++c) {
            const std::uint32_t v = data.vector[static_cast<std::size_t>(r) * grid + static_cast<std::size_t>(c)];
            if (v == 0) continue;
            // Cells grow by 0.4 pt so neighbours overlap without seams. Counts of a quarter of the
            // largest or more reach full opacity, and every non-empty cell gets at least 0.25.
            result.push_back({QRectF(origin.x() + c * cell, origin.y() + r * cell, cell + 0.4, cell + 0.4),
                              std::min(4 * v / k + 0.25, 1.0), hue(r, c)});
        }
    }
    return result;
}

const std::array<std::pair<QString, double>, 6>& VectorscopeGeometry::targets() {
    // The entries are listed in drawing order, not sorted by angle.
    static const std::array<std::pair<QString, double>, 6> table{{
        {QStringLiteral("R"), 103},
        {QStringLiteral("YL"), 167},
        {QStringLiteral("G"), 241},
        {QStringLiteral("CY"), 283},
        {QStringLiteral("B"), 347},
        {QStringLiteral("MG"), 61},
    }};
    return table;
}

namespace HistogramScope {

QPainterPath path(std::span<const std::uint32_t> counts, double width, double height) {
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    // With every count zero, d is 1 and the outline stays flat along the bottom edge.
    const double d = std::max<double>(1, largest(counts));
    result.moveTo(0, height);
    for (std::size_t i = 0; i < counts.size(); ++i)
        result.lineTo(static_cast<double>(i) * width / 255, (1 - 0.95 * counts[i] / d) * height);
    result.lineTo(width, height);
    // Closing the subpath returns the outline along the bottom to (0, H), so it can be filled.
    result.closeSubpath();
    return result;
}

}  // namespace HistogramScope

}  // namespace orv
