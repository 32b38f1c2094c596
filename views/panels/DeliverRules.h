#pragma once
// The delivery panel's rules as plain values and functions: the three
// choices the panel keeps (preset, reframe, burn-in) with their initial
// values, what a card click does, the preset card's symbol, the same-shape
// test that decides between the reframe picker and its text, the sequence
// line, the adaptive card grid, and the panel's fixed texts. No widgets;
// any thread.
#include <QRectF>
#include <QString>

#include <vector>

#include "engine/delivery/ExportPreset.h"
#include "model/Project.h"

namespace orv {

// The panel's view state. Starts at "YouTube 1080p", Fill (crop to fill) —
// not that preset's own Fit — and burn-in off until the panel takes it from
// the sequence (DeliverBindings::followActiveSequence).
struct DeliverChoices {
    ExportPreset preset = ExportPreset::all().front();
    Reframe reframe = Reframe::fill;
    bool burn = false;

    // A card click: that preset with its own reframe; burn-in is kept.
    void choose(const ExportPreset& chosen) {
        preset = chosen;
        reframe = chosen.reframe;
    }
    bool isChosen(const ExportPreset& card) const { return card.id == preset.id; }
    friend bool operator==(const DeliverChoices&, const DeliverChoices&) = default;
};

namespace DeliverRules {

// "waveform" for sound only; else "iphone" when narrower than tall; else
// "film.stack" for ProRes; else "play.rectangle.fill".
QString presetSymbol(const ExportPreset& preset);

// |preset width / height − sequence width / height| < 0.01 in double
// precision, a size the preset lacks being the sequence's own (so presets
// without a size always match). A zero height never matches.
bool sameShape(const ExportPreset& preset, const OrvSequence& seq);

// What the row under the grid shows: nothing for sound-only presets, else the
// same-shape text or the reframe picker, each followed by the burn-in box.
enum class ShapeRow { none, sameShapeText, reframePicker };
ShapeRow shapeRow(const ExportPreset& preset, const OrvSequence& seq);
// The burn-in box takes clicks only while the sequence has captions (its value is kept either way).
inline bool burnEnabled(const OrvSequence& seq) { return !seq.captions.empty(); }

// "Deliver — " and the sequence's name.
QString title(const OrvSequence& seq);
// "1920×1080 · 30 fps · 00:00:10:00 long".
QString sequenceLine(const OrvSequence& seq);

// The reframe cases by label, in declaration order.
std::vector<Reframe> reframeCases();
QString reframeLabel(Reframe reframe);

inline const QString sameShapeText = QStringLiteral("Same shape as the sequence — no reframing needed");
// The exporter's encoders are FFmpeg's.
inline const QString note = QStringLiteral(
    "Exports always use the original media (not proxies) and FFmpeg's encoders (libx264, libx265, prores_ks, AAC). "
    "The sound is the same mix you hear in Orvanel.");
inline const QString emptyQueueText = QStringLiteral("Nothing queued. Pick a preset and press Add to Render Queue.");

}  // namespace DeliverRules

// An adaptive grid of equal columns at least `minColumn` wide with `spacing`
// between columns and rows; the cells of a row share its tallest height and
// centre the items vertically. Lengths in points.
struct AdaptiveGrid {
    double minColumn = 230;
    double spacing = 10;

    int columns(double width) const;
    double columnWidth(double width) const;
    // The cells for items of these heights (laid out at columnWidth(width)).
    std::vector<QRectF> cells(double width, const std::vector<double>& heights) const;
    // The height all rows take together.
    double height(double width, const std::vector<double>& heights) const;
};

}  // namespace orv
