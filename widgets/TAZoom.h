#pragma once
// Interface zoom rules: the "tavo.zoom" setting (a factor, 1.0 = natural
// size), its reading, stepping and levels, the zoom host's layout sizes, the
// View menu's zoom items (TAZoomCommands) and the return to the origin.
// Factors are written rounded to hundredths within 0.85...2.0; any other
// stored number is tolerated and normalised on reading; a value that is not a
// number counts as 0.85 wherever it is clamped.
// The rules are plain functions; the operations on settings and menus run on
// the main thread.
#include <QKeySequence>
#include <QList>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QObject;

namespace orv {

class TAVOSettings;

namespace TAZoom {

inline constexpr double minimum = 0.85;
inline constexpr double maximum = 2.0;
inline constexpr double step = 0.15;
// The "Zoom Level" submenu's percentages.
inline constexpr std::array<int, 7> levels = {85, 100, 115, 130, 150, 175, 200};

// R(x * 100) / 100, R rounding halves away from zero.
double roundToHundredths(double x);
// min(max(x, 0.85), 2.0); not a number gives 0.85.
double clampFactor(double x);
// The factor the host scales by: an absent key reads 1.0 (the views' default).
double effective(std::optional<double> stored);
// The current factor of a step: `number` as the store reads it directly
// (0 when absent), where 0 counts as 1.0.
double current(double number);
// The factor a step of `delta` writes.
double stepped(double number, double delta);
// The factor a submenu level of `percent` writes.
double level(int percent);
// The percentage the top bar shows, as a whole number.
int percentShown(std::optional<double> stored);

// The store operations: step by +0.15 / -0.15, write 1.0, write a level.
void zoomIn(TAVOSettings& settings);
void zoomOut(TAVOSettings& settings);
void actualSize(TAVOSettings& settings);
void chooseLevel(TAVOSettings& settings, int percent);

// How the host lays out content of at least `minSize` points in a window of
// `window` points at factor `zoom`.
struct HostLayout {
    QSizeF layout;         // max(window / zoom, minSize), in points
    QSizeF scaled;         // layout x zoom: what the content occupies in the window
    bool indicators = false;  // the scaled content exceeds the window by more than 1 pt either way
    bool horizontal = false;  // indicators, and wider than the window
    bool vertical = false;    // indicators, and taller than the window
    friend bool operator==(const HostLayout&, const HostLayout&) = default;
};
HostLayout hostLayout(QSizeF window, double zoom, QSizeF minSize);

// The delays (ms, from the call) of the returns to the origin after the
// immediate one and the one on the next turn of the event loop.
inline constexpr std::array<int, 4> homeDelaysMs = {150, 400, 900, 1600};
// Runs `toOrigin` now, on the next turn of the event loop and after each of
// homeDelaysMs; each run is a one-shot of its own that a later call does not
// cancel; none runs once `context` is gone.
void scrollHome(QObject* context, const std::function<void()>& toOrigin);

}  // namespace TAZoom

// The zoom items of the View menu, in order.
struct ZoomMenuItem {
    enum class Kind { zoomIn, zoomOut, actualSize, levels, divider };
    Kind kind = Kind::divider;
    QString title;
    QList<QKeySequence> keys;  // none for the submenu and the divider
    friend bool operator==(const ZoomMenuItem&, const ZoomMenuItem&) = default;
};

namespace TAZoomCommands {

// "Zoom In" (Qt's ZoomIn keys, Ctrl++), "Zoom Out" (ZoomOut,
// Ctrl+−), "Actual Size (100%)" (Ctrl+0), the "Zoom Level" submenu, a divider.
std::vector<ZoomMenuItem> items();
// "85%" ... "200%".
QString levelTitle(int percent);
// Appends the items to `viewMenu`, acting on `settings`.
void addTo(QMenu* viewMenu, TAVOSettings& settings);

}  // namespace TAZoomCommands

}  // namespace orv
