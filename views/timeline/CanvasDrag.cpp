/*
 * Turns one mouse press on the clip canvas into an edit. The first changed call runs begin, which
 * updates the selection, picks a drag mode from the tool and the edge hit, gathers snap candidates
 * from the sequence as pressed, and opens the controller's drag with beginDrag. Each later changed
 * call previews the mode's operation through previewDrag, with the whole offset since the press.
 * ended commits the drag with endDrag when the pointer moved, or cancels it and treats the press
 * as a click; abandon only cancels. reset then clears the press state so the same object serves
 * the next press.
 */
#include "views/timeline/CanvasDrag.h"

#include <algorithm>
#include <cmath>

#include "editor/EditorModel.h"
#include "model/Numeric.h"
#include "views/timeline/TimelineActions.h"

namespace orv {

namespace {

// The controller's mark in and mark out, as extra snap candidates; empty when neither is set.
std::vector<std::int64_t> marks(const EditorModel& m) {
    std::vector<std::int64_t> extra;
    if (m.markIn()) extra.push_back(*m.markIn());
    if (m.markOut()) extra.push_back(*m.markOut());
    return extra;
}

// OrvSequence::snap over `sorted` with `extra` merged in at its sorted place
// (so ties between equally near candidates go the same way).
std::int64_t snapAmong(std::int64_t frame, const std::vector<std::int64_t>& sorted, std::optional<std::int64_t> extra,
                       std::int64_t tolerance) {
    // Distances are taken in unsigned arithmetic, so frames near the int64 limits do not overflow,
    // and a negative tolerance rules out the extra candidate. Example: frame 100, tolerance 5,
    // best from `sorted` 104, extra 97: 3 < 4, so 97 wins; an extra of 96 ties at 4 and wins
    // because 96 < 104.
    auto best = OrvSequence::snap(frame, sorted, tolerance);
    if (extra) {
        const auto distance = [frame](std::int64_t c) {
            return c > frame ? static_cast<std::uint64_t>(c) - static_cast<std::uint64_t>(frame)
                             : static_cast<std::uint64_t>(frame) - static_cast<std::uint64_t>(c);
        };
        const bool within = tolerance >= 0 && distance(*extra) <= static_cast<std::uint64_t>(tolerance);
        if (within && (!best || distance(*extra) < distance(*best) ||
                       (distance(*extra) == distance(*best) && *extra < *best)))
            best = extra;
    }
    // With no candidate within the tolerance, the frame stays as given.
    return best.value_or(frame);
}

bool altHeld(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::AltModifier; }

}  // namespace

CanvasDrag::~CanvasDrag() { abandon(); }

// Unlike snapDrag, builds its candidates afresh from the active sequence on each call, so it suits
// single frames such as the blade cut and a click's playhead.
std::int64_t CanvasDrag::snapFrame(std::int64_t frame, const ClipIDs& excluded, double ppf) const {
    if (!m_.snapping()) return frame;
    const auto points = m_.project().active().snapPoints(excluded, m_.playhead(), marks(m_));
    return snapAmong(frame, points, std::nullopt, dragSnapTolerance(ppf));
}

std::int64_t CanvasDrag::snapDrag(std::int64_t frame, double ppf) const {
    if (!m_.snapping()) return frame;
    // A scrub's own playhead moves, so it is added afresh at each event.
    const std::optional<std::int64_t> playhead =
        mode_.kind == DragKind::scrub ? std::optional<std::int64_t>(m_.playhead()) : std::nullopt;
    return snapAmong(frame, candidates_, playhead, dragSnapTolerance(ppf));
}

// The selection is updated before the lock check, so a press on a locked track still selects, but
// it starts no drag and opens no snapshot.
void CanvasDrag::begin(const TLGeometry& geo, const PointerEvent& event) {
    begun_ = true;
    moved_ = false;
    m_.setFocus(ViewerFocus::program);
    const OrvSequence& seq = m_.project().active();
    const auto hit = hitTest(geo, seq, event.start);
    if (m_.snapping()) {
        // Scrubs snap to everything but the playhead, which they add per event.
        candidates_ = seq.snapPoints({}, std::nullopt, marks(m_));
    }
    // Outside every row the press scrubs and leaves the selection alone; changed sets the playhead
    // right after begin returns.
    if (!hit) {
        mode_ = DragMode{DragKind::scrub};
        return;
    }
    targetRef_ = hit->row.ref;
    // On a row but off every clip, the selection is cleared unless Shift is held, and the playhead
    // jumps to the snapped frame at once.
    if (!hit->clip) {
        if (!(event.modifiers & Qt::ShiftModifier) && !m_.selection().empty()) m_.setSelection({});
        mode_ = DragMode{DragKind::scrub};
        m_.setPlayhead(snapDrag(geo.frameUnder(event.start.x()), geo.ppf));
        return;
    }

    const Clip pressed = *hit->clip;
    auto selection = m_.selection();  // keeps the controller's order of selection
    // Without Shift or Ctrl, a press on an unselected clip selects only that clip, while a press
    // on a selected clip keeps the whole selection so it can be dragged together; with either key
    // the clip is toggled.
    if (!(event.modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        if (!selection.count(pressed.id)) selection = decltype(selection){pressed.id};
    } else if (selection.count(pressed.id)) {
        selection.erase(pressed.id);
    } else {
        selection.insert(pressed.id);
    }
    // Partners join only when the pressed clip ends up selected. The ones newly added are
    // remembered so that Alt, before the drag moves, can take them out again.
    if (m_.linkedSelection() && !altHeld(event.modifiers) && selection.count(pressed.id))
        for (const Uuid& partner : seq.partners(pressed.id))
            if (selection.insert(partner)) pressPartners_.insert(partner);
    if (selection != m_.selection()) m_.setSelection(selection);

    // On a missing or locked track the mode is none and there is no target, so the later changed
    // calls neither preview nor run begin again.
    const Track* track = m_.project().active().track(hit->row.ref);
    if (!track || track->locked) {
        mode_ = DragMode{};
        target_.reset();
        return;
    }
    target_ = pressed.id;
    startClip_ = pressed;

    const PressAction action = pressAction(m_.tool(), hit->edge);
    // Blade cuts at the snapped press frame as its own undo step, without a snapshot. The mode
    // none gives ended no undo name, and moved_ stops a later Alt from dropping partners.
    if (action.blade) {
        const bool linked = m_.linkedSelection() && !altHeld(event.modifiers);
        const std::int64_t frame = snapFrame(geo.frameUnder(event.start.x()), {}, geo.ppf);
        const Uuid id = pressed.id;
        m_.editSeq("Blade", false, true, [&](OrvSequence& s) { s.blade(id, frame, linked); });
        mode_ = DragMode{};
        target_.reset();
        moved_ = true;
        return;
    }
    mode_ = action.mode;
    // The Roll tool on a head edge retargets the clip that ends at the pressed clip's start, so
    // the roll moves that clip's end, which is the pressed cut; with no such clip the press moves
    // the pressed clip.
    if (action.rollOntoLeft) {
        if (const Clip* left = clipEndingAt(*track, pressed.start)) {
            target_ = left->id;
            startClip_ = *left;
        } else {
            mode_ = DragMode{DragKind::move};
        }
    }

    // What the drag snaps to, from the project as the press found it: the
    // preview moves the dragged clips' partners and neighbours, which must not
    // pull the drag back to where the previous event left it.
    if (m_.snapping()) {
        // Trims, rolls, slips and slides exclude only the target's own edges. A move excludes the
        // whole selection and the target's partners, since they all travel.
        ClipIDs excluded{*target_};
        if (mode_.kind == DragKind::move) {
            excluded = static_cast<const ClipIDs&>(m_.selection());
            for (const Uuid& partner : seq.partners(*target_)) excluded.insert(partner);
        }
        candidates_ = seq.snapPoints(excluded, m_.playhead(), marks(m_));
    }
    // Opens the drag that the previews go through; snapshot_ tells ended and abandon that it must
    // be closed.
    m_.beginDrag();
    snapshot_ = true;
}

void CanvasDrag::changed(const TLGeometry& geo, const PointerEvent& event) {
    // begin runs only on a press's first event; afterwards begun_ is true, so it never runs twice.
    if (mode_.kind == DragKind::none && !target_ && !moved_ && !begun_) begin(geo, event);
    // Alt pressed before the drag has moved drops the partners that the press added.
    if (!moved_ && altHeld(event.modifiers) && !pressPartners_.empty()) dropPressPartners();
    lastLocation_ = event.location;
    const double dx = event.translation().x();
    // The offset since the press in whole frames, halves away from zero: dx 15 points at ppf 2
    // gives 7.5, then 8 frames.
    const std::int64_t delta = roundHalfAway(dx / geo.ppf);
    // moved_ latches: moving back within 2 points does not clear it.
    if (std::abs(dx) > canvas::moveThreshold) moved_ = true;
    if (target_ && startClip_) {
        const bool linked = m_.linkedSelection() && !altHeld(event.modifiers);
        preview(geo, event, delta, linked);
    } else if (mode_.kind == DragKind::scrub) {
        m_.setPlayhead(snapDrag(geo.frameUnder(event.location.x()), geo.ppf));
    }
}

// Removes the partners this press added from the selection, so holding Alt before the move leaves
// them out of the drag.
void CanvasDrag::dropPressPartners() {
    auto selection = m_.selection();
    for (const Uuid& partner : pressPartners_) selection.erase(partner);
    pressPartners_.clear();
    if (selection != m_.selection()) m_.setSelection(selection);
    // The partners no longer move, so their edges are places to snap to again.
    if (m_.snapping() && target_ && mode_.kind == DragKind::move) {
        // The move now excludes only the remaining selection and the target, so the dropped
        // partners' edges attract again.
        ClipIDs excluded = static_cast<const ClipIDs&>(m_.selection());
        excluded.insert(*target_);
        candidates_ = m_.project().active().snapPoints(excluded, m_.playhead(), marks(m_));
    }
}

// Each call passes the operation the whole offset from startClip_, the clip as it was at the
// press, not the change since the previous event.
void CanvasDrag::preview(const TLGeometry& geo, const PointerEvent& event, std::int64_t delta, bool linked) {
    const Uuid id = *target_;
    const Clip& c = *startClip_;
    // Snaps the dragged point p moved by delta and returns the snapped offset: p 100, delta 7,
    // snapped to 110, gives 10.
    const auto snapped = [&](std::int64_t p) { return subtractSaturating(snapDrag(addSaturating(p, delta), geo.ppf), p); };
    switch (mode_.kind) {
    case DragKind::trim:
    case DragKind::ripple: {
        // Trim and ripple drag the pressed edge: the start for a head, the end for a tail.
        const std::int64_t p = mode_.edge == TrimEdge::head ? c.start : c.end();
        const std::int64_t d = snapped(p);
        const TrimEdge edge = mode_.edge;
        if (mode_.kind == DragKind::trim)
            m_.previewDrag([=](OrvSequence& s) { s.trim(id, edge, d, linked); });
        else
            m_.previewDrag([=](OrvSequence& s) { s.rippleTrim(id, edge, d, linked); });
        break;
    }
    case DragKind::roll: {
        // A roll moves the cut at the target's end; with rollOntoLeft the target is the left clip,
        // so its end is the pressed cut.
        const std::int64_t d = snapped(c.end());
        m_.previewDrag([=](OrvSequence& s) { s.roll(id, d, linked); });
        break;
    }
    case DragKind::slip:
        // Slip is not snapped and passes the negated offset: dragging 5 frames right passes -5.
        m_.previewDrag([=](OrvSequence& s) { s.slip(id, -delta, linked); });
        break;
    case DragKind::slide: {
        const std::int64_t d = snapped(c.start);
        m_.previewDrag([=](OrvSequence& s) { s.slide(id, d, linked); });
        break;
    }
    case DragKind::move: {
        // A move waits until the pointer passes the 2-point threshold, so a plain click never
        // nudges clips.
        if (!moved_) return;
        std::int64_t d = delta;
        // The head's snap wins, and the tail is tried only when the head found nothing. Example:
        // start 100, end 150, delta 7: the head at 107 finds nothing, the tail at 157 snaps to
        // 160, so d is 10.
        if (m_.snapping()) {
            const std::int64_t head = addSaturating(c.start, delta);
            const std::int64_t s = snapDrag(head, geo.ppf);
            if (s != head) {
                d = subtractSaturating(s, c.start);
            } else {
                const std::int64_t tail = addSaturating(c.end(), delta);
                const std::int64_t e = snapDrag(tail, geo.ppf);
                if (e != tail) d = subtractSaturating(e, c.end());
            }
        }
        // k counts the rows between the pressed row and the row under the pointer, only when both
        // rows are of the same kind; otherwise it stays 0.
        int k = 0;
        if (targetRef_)
            if (const TLRow* row = geo.rowAt(event.location.y()); row && row->ref.kind == targetRef_->kind)
                k = row->ref.index - targetRef_->index;
        ClipIDs ids = static_cast<const ClipIDs&>(m_.selection());
        // An empty selection, as when Shift toggled the pressed clip off, moves the target alone.
        if (ids.empty()) ids = ClipIDs{id};
        m_.previewDrag([ids = std::move(ids), d, k, linked](OrvSequence& s) { s.move(ids, d, k, linked); });
        break;
    }
    case DragKind::scrub:
    case DragKind::none: break;
    }
}

void CanvasDrag::ended(const TLGeometry& geo, const PointerEvent& event, int clickCount) {
    // A release away from the last reported position counts as one more move.
    if (begun_ && (!lastLocation_ || *lastLocation_ != event.location)) changed(geo, event);
    // Only drag modes have an undo name; presses that scrubbed, did nothing or cut with the blade
    // just reset.
    if (const auto name = undoName(mode_)) {
        if (moved_) {
            m_.endDrag(*name);
            snapshot_ = false;
        } else {
            // No movement: the previews are cancelled and the press counts as a click.
            m_.cancelDrag();
            snapshot_ = false;
            const std::optional<Clip> clip = target_ ? m_.project().active().clip(*target_) : std::nullopt;
            // A double click on a nested clip opens its sequence; on a media clip it loads the
            // source with its playhead at sourceIn + (frame under the pointer − start): sourceIn
            // 200, start 1000, pointer at 1030, gives 230.
            if (clickCount == 2 && clip) {
                if (const Uuid* nested = clip->source.nestedID()) {
                    timelineactions::openSequence(m_, *nested);
                } else if (const Uuid* media = clip->source.mediaID()) {
                    m_.loadSource(*media);
                    m_.setSourcePlayhead(subtractSaturating(
                        addSaturating(clip->sourceIn, truncToInt64(geo.frameAt(event.location.x()))), clip->start));
                }
            } else if (mode_.kind == DragKind::move) {
                // A single click on a clip body in move mode puts the playhead at the snapped
                // click frame.
                m_.setPlayhead(snapFrame(geo.frameUnder(event.location.x()), {}, geo.ppf));
            }
        }
    }
    reset();
}

// The destructor calls this too, so a press still open when the drag object goes away cancels its
// drag.
void CanvasDrag::abandon() {
    if (snapshot_) m_.cancelDrag();
    reset();
}

// Returns every press field to its idle value; the controller reference is kept.
void CanvasDrag::reset() {
    mode_ = DragMode{};
    target_.reset();
    startClip_.reset();
    targetRef_.reset();
    moved_ = false;
    begun_ = false;
    snapshot_ = false;
    candidates_.clear();
    pressPartners_.clear();
    lastLocation_.reset();
}

}  // namespace orv
