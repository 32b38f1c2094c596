#pragma once
// CanvasDrag: one press of the mouse on the clip canvas, from the press to the
// release, over the real controller. The press picks a drag mode from the
// tool and the spot pressed (and changes the selection); every pointer event
// previews the mode's sequence operation with the whole offset since the
// press through the controller's drag protocol; the release records one undo
// step named after the mode, or restores the snapshot when the pointer moved
// no more than 2 points sideways. The Blade tool cuts at the press.
//
// The canvas widget only forwards its mouse events here, in points of the
// canvas. Modifiers: Shift or Ctrl add to / remove from the selection, Alt
// leaves the linked partners out (read at every event).
// Main thread only; holds the controller by reference (it outlives the canvas).
#include <QPointF>
#include <Qt>

#include <cstdint>
#include <optional>
#include <vector>

#include "model/Project.h"
#include "views/timeline/CanvasRules.h"
#include "views/timeline/TimelineGeometry.h"

namespace orv {

class EditorModel;

// A pointer event of a press: where it started, where the pointer is, and
// the modifier keys held now.
struct PointerEvent {
    QPointF start;
    QPointF location;
    Qt::KeyboardModifiers modifiers;
    QPointF translation() const { return location - start; }
};

class CanvasDrag {
public:
    explicit CanvasDrag(EditorModel& model) : m_(model) {}
    ~CanvasDrag();
    CanvasDrag(const CanvasDrag&) = delete;
    CanvasDrag& operator=(const CanvasDrag&) = delete;

    // Every pointer event of a press; the first one at the press itself.
    void changed(const TLGeometry& geo, const PointerEvent& event);
    // The release. `clickCount` 2 for the second press of a double click.
    void ended(const TLGeometry& geo, const PointerEvent& event, int clickCount);
    // A press that will get no release (the canvas is hidden or loses the
    // mouse): the snapshot is restored, nothing recorded.
    void abandon();

    // The frame after snapping (when snapping is on) to clip edges except
    // those of `excluded`, markers, the playhead and the marks, within
    // dragSnapTolerance(ppf).
    std::int64_t snapFrame(std::int64_t frame, const ClipIDs& excluded, double ppf) const;

    // The press's state, for the canvas and tests.
    DragMode mode() const { return mode_; }
    const std::optional<Uuid>& target() const { return target_; }
    const std::optional<TrackRef>& targetRef() const { return targetRef_; }
    const std::optional<Clip>& startClip() const { return startClip_; }
    bool moved() const { return moved_; }
    bool pressed() const { return begun_; }

private:
    void begin(const TLGeometry& geo, const PointerEvent& event);
    void dropPressPartners();
    void preview(const TLGeometry& geo, const PointerEvent& event, std::int64_t delta, bool linked);
    // The candidates of this press's drag, from the project at the press.
    std::int64_t snapDrag(std::int64_t frame, double ppf) const;
    void reset();

    EditorModel& m_;
    DragMode mode_;
    std::optional<Uuid> target_;
    std::optional<TrackRef> targetRef_;
    std::optional<Clip> startClip_;
    bool moved_ = false;
    bool begun_ = false;                    // begin ran for this press
    bool snapshot_ = false;                 // the controller holds this press's drag snapshot
    std::vector<std::int64_t> candidates_;  // sorted; snapping on only
    ClipIDs pressPartners_;                 // partners this press added to the selection
    std::optional<QPointF> lastLocation_;
};

}  // namespace orv
