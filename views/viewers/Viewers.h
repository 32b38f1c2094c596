#pragma once
// The rules of the Source and Program viewers, the scrub bar, the transport
// and the scopes, without widgets: readout and label texts, the shuttle
// badge, where the scrub bar draws a frame and which frame a point reports,
// the transport's buttons, the waveform strip's columns and the scope
// geometry. Lengths in points; frames are whole frames of the active
// sequence's rate. Pure functions over values; any thread.
#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/ScopeData.h"
#include "model/Project.h"

namespace orv {

// ---- Texts -------------------------------------------------------------------

namespace ViewerTexts {

inline const QString noSourceTitle = QStringLiteral("Double-click a clip in the bin");
inline const QString sourcePlaceholder = QStringLiteral("Source viewer");
inline const QString programPlaceholder = QStringLiteral("Drag clips from the bin to the timeline");
inline const QString noScopeData = QStringLiteral("Pause on a frame to measure it");

// "In 00:00:02:00   Out —   Length 00:00:08:00": each mark's timecode or "—",
// and the length end − start with end = Out (exclusive) or `limit`, start = In
// or 0. `limit` is the source item's length in frames (0 without an item); a
// negative length reads 00:00:00:00.
QString readout(std::optional<std::int64_t> markIn, std::optional<std::int64_t> markOut, std::int64_t limit,
                FrameRate rate);
// The readout row: none while neither mark is set.
std::optional<QString> readoutRow(std::optional<std::int64_t> markIn, std::optional<std::int64_t> markOut,
                                  std::int64_t limit, FrameRate rate);
// "1280×720 · 29.97 fps".
QString sizeAndRate(std::int64_t width, std::int64_t height, FrameRate rate);
// None at rates 0, 1 and −1; else "◀ " for a negative rate, the whole part of
// the magnitude and "×": 2 → "2×", −8 → "◀ 8×".
std::optional<QString> shuttleBadge(float rate);
// "HH:MM:SS:FF" of a frame at the rate.
QString timecode(std::int64_t frame, FrameRate rate);

}  // namespace ViewerTexts

// ---- Heading -------------------------------------------------------------------

// How a viewer's heading row shares `room` between the sequence's name
// (`nameWanted` whole) and the size and rate text beside it (`sizeWanted`
// whole, `spacing` after the name): both whole while they fit; else the name
// gives way first, down to `nameKept` (or its whole width when shorter); then
// the size text, down to nothing; the name gives up what it keeps only when
// there is no room even for that. Widths never below 0; a room that is not a
// number counts as none. Lengths in any one unit (the widget passes pixels,
// so what fits is never cut by rounding).
struct HeadingWidths {
    double name = 0;
    double size = 0;
    friend bool operator==(const HeadingWidths&, const HeadingWidths&) = default;
};
HeadingWidths headingWidths(double room, double nameWanted, double sizeWanted, double spacing, double nameKept);

// ---- Scrub bar -----------------------------------------------------------------

// Where the scrub bar draws, in the bar's own points (x 0 at its left end, y
// 0 at its top, 8 pt high), and which frame a point reports. Nothing is
// clamped: frames outside 0 ... length lie outside the bar.
struct ScrubGeometry {
    static constexpr double barHeight = 8;
    static constexpr double knobWidth = 6;
    static constexpr double knobHeight = barHeight + 6;  // stands 3 pt above and below the bar
    static constexpr double markerWidth = 2;
    static constexpr double minimumBandWidth = 2;

    double width = 0;         // of the bar
    std::int64_t length = 1;  // frames the bar spans; below 1 counts as 1

    // L = max(length, 1).
    double span() const;
    // f / L × W.
    double x(std::int64_t frame) const;
    // x / max(W, 1) × L, rounded to the nearest frame, halves away from zero.
    std::int64_t frameAt(double xPoints) const;
    // The In/Out band: from In (or 0) to Out (or `length`), at least 2 pt
    // wide; none without marks or when In is not before Out.
    std::optional<QRectF> band(std::optional<std::int64_t> markIn, std::optional<std::int64_t> markOut) const;
    // 2 × 8 pt centred on the frame.
    QRectF marker(std::int64_t frame) const;
    // 6 × 14 pt centred on the position, 3 pt above and below the bar.
    QRectF knob(std::int64_t position) const;
    friend bool operator==(const ScrubGeometry&, const ScrubGeometry&) = default;
};

// What a scrub bar shows; the viewer builds it from its own state.
struct ScrubState {
    std::int64_t position = 0;
    std::int64_t length = 1;
    std::optional<std::int64_t> markIn;
    std::optional<std::int64_t> markOut;  // exclusive
    std::vector<std::int64_t> markers;    // in stored order, duplicates kept
    friend bool operator==(const ScrubState&, const ScrubState&) = default;
};

// ---- Transport -----------------------------------------------------------------

enum class TransportAction {
    goToStart,
    frameBack,
    playBackward,
    playStop,
    playForward,
    frameForward,
    goToEnd,
    markIn,
    markOut,
    clearMarks,
};

struct TransportButton {
    TransportAction action = TransportAction::goToStart;
    QString symbol;    // "play.fill" for play / stop: the stopped look
    double size = 24;  // diameter in points
    QString help;
    bool afterSpacer = false;  // the three mark buttons stand after the spacer
};

namespace Transport {

// The ten buttons in their order.
const std::array<TransportButton, 10>& buttons();
// "pause.fill" while playing, else "play.fill".
QString playStopSymbol(bool playing);
// Where "Go to end" sends the Source viewer: beyond any source length, so the
// controller's clamp lands on the last frame; small enough that no frame
// arithmetic on it can overflow 64 bits.
inline constexpr std::int64_t sourceEndFrame = (std::int64_t{1} << 61) - 1;

}  // namespace Transport

// ---- Waveform strip ------------------------------------------------------------

namespace WaveformColumns {

// The peak indexes column x of n covers over N peaks: a = x·N / n up to b =
// min(max((x+1)·N / n, a + 1), N), integer division.
std::pair<std::size_t, std::size_t> range(std::size_t column, std::size_t columns, std::size_t peaks);
// One value per column (the largest peak of its range); n = the whole part
// of `widthPoints`. Empty when there are no peaks or no columns.
std::vector<float> values(std::span<const float> peaks, double widthPoints);
// The strip: one rectangle 1 pt wide per column, centred on the middle line,
// H·p high and never under 1 pt, all in one path.
QPainterPath path(std::span<const float> peaks, double widthPoints, double heightPoints);

}  // namespace WaveformColumns

// ---- Scopes --------------------------------------------------------------------

// What a scopes panel shows; the raw values are the picker's texts.
enum class ScopeKind { waveform, vector, histogram };
QString scopeKindText(ScopeKind kind);
inline constexpr std::array<ScopeKind, 3> scopeKinds{ScopeKind::waveform, ScopeKind::vector, ScopeKind::histogram};

// One filled rectangle of a scope trace with its opacity (0 ... 1).
struct ScopeCell {
    QRectF rect;
    double opacity = 0;
    double hue = 0;  // vectorscope only: fraction of a turn
    friend bool operator==(const ScopeCell&, const ScopeCell&) = default;
};

namespace WaveformScope {

// The trace: a cell per non-empty bin pair of every column over W × H.
std::vector<ScopeCell> cells(const ScopeData& data, double width, double height);
// The scale's labels ("100" … "0") with the vertical centre of each, kept within 6 ... H − 6.
std::vector<std::pair<QString, double>> scale(double height);

}  // namespace WaveformScope

struct VectorscopeGeometry {
    double side = 0;  // s = min(W, H) − 10
    QPointF origin;   // top left of the square
    QPointF centre;
    double cell = 0;  // s / 128

    static VectorscopeGeometry of(double width, double height);
    double outerRadius() const { return side / 2; }
    double innerRadius() const { return side / 4; }
    // The skin-tone line's far end: (cx − 0.24 s, cy − 0.38 s).
    QPointF skinToneEnd() const;
    // A target label's centre: 0.45 s from the centre at `degrees` counterclockwise.
    QPointF labelCentre(double degrees) const;
    // The density cells of every non-empty grid cell.
    std::vector<ScopeCell> cells(const ScopeData& data) const;
    // The six targets in drawing order: "R" 103°, "YL" 167°, "G" 241°, "CY" 283°, "B" 347°, "MG" 61°.
    static const std::array<std::pair<QString, double>, 6>& targets();
    // A grid cell's hue: its direction from the grid centre as a fraction of a turn.
    static double hue(int row, int column);
    friend bool operator==(const VectorscopeGeometry&, const VectorscopeGeometry&) = default;
};

namespace HistogramScope {

// The closed outline of one channel over W × H: from (0, H) through
// (i·W/255, (1 − 0.95·count[i]/d)·H), d = max(1, largest count), to (W, H).
QPainterPath path(std::span<const std::uint32_t> counts, double width, double height);

}  // namespace HistogramScope

}  // namespace orv
