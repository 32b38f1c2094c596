#pragma once
// MediaTile: one imported item in the media bin's grid: its picture (poster,
// waveform or the "film" symbol) with the PROXY, OFFLINE and length badges,
// and its name under it. Tiles are not widgets: the bin's grid (MediaGrid)
// paints the visible ones with MediaTile::paint, so a bin of hundreds of
// items costs only what is on screen. MediaTile's rules (texts, the picture
// choice, the context menu) are pure functions, tested without a display.
//
// A tile never waits for the disk: the poster comes from ThumbCache (the
// controller fills it and raises thumbsVersion); the peaks and whether the
// file exists come from the bin's MediaWatch, which finds what it does not
// know yet in the background and says when it has. Lengths in points. Main
// thread only.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "model/Project.h"
#include "widgets/TAVOTheme.h"

class QMimeData;
class QPainter;

namespace orv {

class MediaWatch;

// What one tile shows, gathered when it is (re)built.
struct MediaTileState {
    MediaItem item;
    bool offline = false;   // no file at the item's path, as last found
    bool selected = false;  // the bin's selected item
    std::optional<QImage> poster;
    std::shared_ptr<const std::vector<float>> peaks;  // waveform, audio items without a poster; null until made
};

enum class TilePicture { poster, waveform, symbol };

enum class TileAction { openInSource, makeProxy, reveal, relink, remove };
struct TileMenuEntry {
    TileAction action = TileAction::openInSource;
    QString title;
    bool enabled = true;
    bool dividerBefore = false;
    friend bool operator==(const TileMenuEntry&, const TileMenuEntry&) = default;
};

namespace MediaTile {

inline constexpr double widthPt = 118;
inline constexpr double pictureHeightPt = 66;
inline constexpr double spacingPt = 3;
inline constexpr double nameLineHeightPt = 14;
inline constexpr double heightPt = pictureHeightPt + spacingPt + nameLineHeightPt;
inline constexpr double cornerRadiusPt = 9;

// "%d:%02d" of the whole seconds (PanelNumbers::minutesSeconds); none for a picture.
std::optional<QString> lengthText(const MediaItem& item);
// "clip.mov — 1920×1080 double-click to open in the Source viewer, or drag to the timeline".
QString toolTip(const MediaItem& item);
// "film", "waveform" or "photo".
QString kindSymbol(MediaKind kind);
// Poster in the cache, else waveform for a sound item whose peaks are made,
// else the symbol (a sound file that is missing or not read yet).
TilePicture pictureFor(const MediaTileState& state);

// The context menu in order: "Open in Source Viewer"; for a movie "Make 1080p
// Proxy" (or "Proxy is ready", disabled); "Show in file manager" (disabled
// while offline); "Relink Missing Media…" while offline; then, after a
// divider, "Remove from Project".
std::vector<TileMenuEntry> menu(const MediaItem& item, bool offline);

// What a dragged tile carries: the id's text, upper-case with hyphens (36 characters).
QString dragText(const Uuid& id);
std::unique_ptr<QMimeData> dragData(const Uuid& id);

// The badge row's widths, in the order given (right to left: length, OFFLINE,
// PROXY), fitted into `availablePt`: when the natural row is wider, the
// badges give up width from the last one on, each down to its minimum.
std::vector<double> fitBadgeRow(const std::vector<double>& naturalPt, const std::vector<double>& minimumPt,
                                double spacingPt, double availablePt);

// The state of one tile from the poster cache and what `watch` knows now.
MediaTileState stateOf(const MediaItem& item, bool selected, MediaWatch& watch);
// Paints the tile whose top-left corner is `topLeft`, in points.
void paint(QPainter& p, QPointF topLeft, const MediaTileState& state, const TAKitTheme& theme);

}  // namespace MediaTile

}  // namespace orv
