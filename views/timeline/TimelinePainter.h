#pragma once
// Draws the clip canvas of a timeline panel: row bands, clips (gradient box,
// filmstrip or waveform, volume keys, fades, label, offline mark, disabled
// veil, outline or selection halo), transition badges, locked overlays, the
// In/Out band, marker lines and the playhead, in one pass and in that order.
// Only clips that reach into the canvas are drawn, and only their visible
// part is walked.
//
// The painter works in points (the widget scales it for the interface zoom).
// Main thread (it reads the caches through CanvasMedia); no widget needed.
#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>

#include "model/Project.h"
#include "views/timeline/TimelineGeometry.h"

class QPainter;

namespace orv {

class CanvasMedia;

// Pictures of clip parts that look alike (body, label strip, outline,
// transition badge of one size, colour and sub-pixel phase), kept between
// redraws so that a timeline of many small clips is mostly copies. The owner
// keeps one per canvas; its size is bounded (it empties itself when full).
class CanvasSprites {
public:
    CanvasSprites();
    ~CanvasSprites();
    CanvasSprites(const CanvasSprites&) = delete;
    CanvasSprites& operator=(const CanvasSprites&) = delete;
    struct Store;
    Store& store() { return *store_; }
    std::size_t count() const;

private:
    std::unique_ptr<Store> store_;
};

// Everything one redraw of the canvas shows.
struct CanvasScene {
    const Project* project = nullptr;
    const OrvSequence* seq = nullptr;
    const ClipIDs* selection = nullptr;
    std::optional<std::int64_t> markIn;
    std::optional<std::int64_t> markOut;  // exclusive
    std::int64_t playhead = 0;
    TLGeometry geo;
    QSizeF size;       // the canvas in points
    QRectF exposed;    // the part to draw, in points (rows outside are skipped)
    QColor accent;     // the theme's accent
    double pixelScale = 1;  // device pixels per point (for the filmstrip pictures)
    CanvasSprites* sprites = nullptr;  // null: made for this redraw only
};

void paintCanvas(QPainter& p, const CanvasScene& scene, CanvasMedia& media);

}  // namespace orv
