// Blade and the five edge edits (trim, ripple trim, roll, slip, slide).
// Edge edits clamp rather than fail: they try the whole amount, else bisect to
// the largest amount every affected clip accepts, and return what they applied.
#include <algorithm>
#include <unordered_map>

#include "model/Project.h"
#include "model/edit/EditSupport.h"
#include "model/edit/FrameMath.h"

namespace orv {

namespace {

// The largest amount between 0 and `requested` (same sign) that `fits`
// accepts: the whole amount when it fits, otherwise a bisection that never
// tests 0 and assumes smaller amounts fit whenever larger ones do.
template <class Fits>
std::int64_t largestFitting(std::int64_t requested, Fits fits) {
    if (requested == 0) return 0;
    if (fits(requested)) return requested;
    const std::int64_t sign = requested < 0 ? -1 : 1;
    std::int64_t lo = 0;
    std::int64_t hi = requested < 0 ? -requested : requested;
    while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (fits(sign * mid))
            lo = mid;
        else
            hi = mid;
    }
    return sign * lo;
}

std::optional<std::size_t> indexOf(const Track& track, const Uuid& id) {
    for (const ClipList::Entry e : track.clips.entries())
        if (edit::sameID(e.id(), id)) return e.index();
    return std::nullopt;
}

// The clips an edge edit acts on, or nothing when there are none or one of
// them lies on a locked track (then the whole edit is refused).
std::optional<std::vector<GroupMember>> editableGroup(const OrvSequence& s, const Uuid& id, bool linked) {
    auto members = s.group(id, linked);
    if (members.empty()) return std::nullopt;
    for (const auto& m : members)
        if (s.track(m.track)->locked) return std::nullopt;
    return members;
}

const Clip& clipOf(const OrvSequence& s, const GroupMember& m) {
    const Track& t = *s.track(m.track);
    return t.clips[*indexOf(t, m.id)];
}

bool showsSource(const Clip& c) { return c.source.mediaID() || c.source.nestedID(); }

// The clip `by` frames longer at its tail; nothing when that does not fit.
std::optional<Clip> lengthened(const Clip& c, std::int64_t by) {
    const auto length = frames::checkedAdd(c.duration, by);
    return length ? c.withLength(*length) : std::nullopt;
}

// `frame` + `by` is at most `limit` (and representable).
bool notAfter(std::int64_t frame, std::int64_t by, std::int64_t limit) {
    const auto moved = frames::checkedAdd(frame, by);
    return moved && *moved <= limit;
}

// `frame` + `by` is at least `limit` (and representable).
bool notBefore(std::int64_t frame, std::int64_t by, std::int64_t limit) {
    const auto moved = frames::checkedAdd(frame, by);
    return moved && *moved >= limit;
}

}  // namespace

std::int64_t OrvSequence::blade(std::int64_t atFrame, const std::vector<TrackRef>& on) {
    // Right parts cut by this one call from clips linked to each other are
    // linked to each other again, never to a left part.
    std::unordered_map<Uuid, Uuid> renamedLinks;
    std::int64_t cuts = 0;
    for (TrackRef ref : on) {
        Track* t = track(ref);
        if (!t || t->locked) continue;
        for (const ClipList::Entry e : t->clips.entries()) {
            if (!(e.start() < atFrame && atFrame < e.end())) continue;
            const std::size_t i = e.index();
            auto [left, right] = e.clip().split(atFrame);
            if (right.linkID) {
                auto [entry, added] = renamedLinks.try_emplace(*right.linkID);
                if (added) entry->second = Uuid::make();
                right.linkID = entry->second;
            }
            t->clips.set(i, std::move(left));
            t->clips.insert(i + 1, std::move(right));
            ++cuts;
            break;
        }
    }
    return cuts;
}

std::int64_t OrvSequence::blade(const Uuid& clipID, std::int64_t atFrame, bool linked) {
    std::vector<TrackRef> tracks;
    for (const auto& m : group(clipID, linked))
        if (std::find(tracks.begin(), tracks.end(), m.track) == tracks.end()) tracks.push_back(m.track);
    return blade(atFrame, tracks);
}

std::int64_t OrvSequence::trim(const Uuid& clipID, TrimEdge edge, std::int64_t by, bool linked) {
    const auto members = editableGroup(*this, clipID, linked);
    if (!members) return 0;
    const auto fits = [&](std::int64_t a) {
        return std::all_of(members->begin(), members->end(), [&](const GroupMember& m) {
            const Clip& c = clipOf(*this, m);
            if (edge == TrimEdge::head) return c.movedHead(a) && notBefore(c.start, a, prevEnd(c, m.track));
            const auto room = nextStart(c, m.track);
            return lengthened(c, a) && (!room || notAfter(c.end(), a, *room));
        });
    };
    const std::int64_t applied = largestFitting(frames::amount(by), fits);
    if (applied == 0) return 0;
    for (const auto& m : *members) {
        const Clip& c = clipOf(*this, m);
        const auto changed = edge == TrimEdge::head ? c.movedHead(applied) : lengthened(c, applied);
        if (changed) replace(*changed, m.track);
    }
    return applied;
}

std::int64_t OrvSequence::rippleTrim(const Uuid& clipID, TrimEdge edge, std::int64_t by, bool linked) {
    const auto members = editableGroup(*this, clipID, linked);
    if (!members) return 0;
    const auto fits = [&](std::int64_t a) {
        return std::all_of(members->begin(), members->end(), [&](const GroupMember& m) {
            const Clip& c = clipOf(*this, m);
            if (edge == TrimEdge::head) return c.movedHead(a).has_value();
            // Later clips move by the amount, so their ends must stay representable.
            return lengthened(c, a) && notAfter(track(m.track)->end(), a, frames::maxValue);
        });
    };
    const std::int64_t applied = largestFitting(frames::amount(by), fits);
    if (applied == 0) return 0;

    ClipIDs memberIDs;
    for (const auto& m : *members) memberIDs.insert(m.id);
    std::vector<TrackRef> shiftedTracks;
    for (const auto& m : *members) {
        const Clip old = clipOf(*this, m);
        auto changed = edge == TrimEdge::head ? old.movedHead(applied) : lengthened(old, applied);
        if (!changed) continue;
        changed->start = old.start;  // a ripple keeps the head in place and moves what follows
        replace(*changed, m.track);
        if (std::find(shiftedTracks.begin(), shiftedTracks.end(), m.track) != shiftedTracks.end()) continue;
        shiftedTracks.push_back(m.track);
        shiftClips(m.track, old.end(), edge == TrimEdge::head ? -applied : applied, memberIDs);
    }
    return applied;
}

std::int64_t OrvSequence::roll(const Uuid& leftClipID, std::int64_t by, bool linked) {
    struct Cut { TrackRef track; Uuid left, right; };
    const auto found = locate(leftClipID);
    if (!found) return 0;
    const Clip& first = track(found->track)->clips[found->index];
    const Clip* firstRight = next(first, found->track);
    if (!firstRight) return 0;
    std::vector<Cut> cuts{{found->track, first.id, firstRight->id}};
    if (linked && firstRight->linkID) {
        for (const Uuid& partnerID : partners(leftClipID)) {
            const auto at = locate(partnerID);
            if (!at) continue;
            const Clip* right = next(track(at->track)->clips[at->index], at->track);
            if (right && right->linkID == firstRight->linkID) cuts.push_back({at->track, partnerID, right->id});
        }
    }
    for (const Cut& cut : cuts)
        if (track(cut.track)->locked) return 0;

    const auto fits = [&](std::int64_t a) {
        return std::all_of(cuts.begin(), cuts.end(), [&](const Cut& cut) {
            const Clip& left = clipOf(*this, {cut.track, cut.left});
            const Clip& right = clipOf(*this, {cut.track, cut.right});
            return lengthened(left, a) && right.movedHead(a);
        });
    };
    const std::int64_t applied = largestFitting(frames::amount(by), fits);
    if (applied == 0) return 0;
    for (const Cut& cut : cuts) {
        const auto left = lengthened(clipOf(*this, {cut.track, cut.left}), applied);
        const auto right = clipOf(*this, {cut.track, cut.right}).movedHead(applied);
        if (!left || !right) continue;
        replace(*left, cut.track);
        replace(*right, cut.track);
    }
    return applied;
}

std::int64_t OrvSequence::slip(const Uuid& clipID, std::int64_t by, bool linked) {
    const auto members = editableGroup(*this, clipID, linked);
    if (!members) return 0;
    const auto fits = [&](std::int64_t a) {
        return std::all_of(members->begin(), members->end(), [&](const GroupMember& m) {
            const Clip& c = clipOf(*this, m);
            if (!showsSource(c)) return true;  // titles and colours have no source to slip
            const auto newIn = frames::checkedAdd(c.sourceIn, a);
            const std::int64_t used = c.speed.freeze ? 1 : c.speed.consumed(c.duration);
            return newIn && *newIn >= 0 && (!c.sourceLimit || addSaturating(*newIn, used) <= *c.sourceLimit);
        });
    };
    const std::int64_t applied = largestFitting(frames::amount(by), fits);
    if (applied == 0) return 0;
    for (const auto& m : *members) {
        Clip c = clipOf(*this, m);
        if (!showsSource(c)) continue;
        c.sourceIn += applied;
        replace(c, m.track);
    }
    return applied;
}

std::int64_t OrvSequence::slide(const Uuid& clipID, std::int64_t by, bool linked) {
    const auto members = editableGroup(*this, clipID, linked);
    if (!members) return 0;
    const auto fits = [&](std::int64_t a) {
        return std::all_of(members->begin(), members->end(), [&](const GroupMember& m) {
            const Clip& c = clipOf(*this, m);
            if (!notBefore(c.start, a, 0) || !notAfter(c.end(), a, frames::maxValue)) return false;
            if (const Clip* before = prev(c, m.track)) {
                if (!lengthened(*before, a)) return false;
            } else if (!notBefore(c.start, a, prevEnd(c, m.track))) {
                return false;
            }
            if (const Clip* after = next(c, m.track)) return after->movedHead(a).has_value();
            const auto room = nextStart(c, m.track);
            return !room || notAfter(c.end(), a, *room);
        });
    };
    const std::int64_t applied = largestFitting(frames::amount(by), fits);
    if (applied == 0) return 0;
    for (const auto& m : *members) {
        // Neighbours are looked up afresh: an earlier member may have moved them.
        Clip c = clipOf(*this, m);
        const Clip* beforePtr = prev(c, m.track);
        const Clip* afterPtr = next(c, m.track);
        const std::optional<Clip> before = beforePtr ? lengthened(*beforePtr, applied) : std::nullopt;
        const std::optional<Clip> after = afterPtr ? afterPtr->movedHead(applied) : std::nullopt;
        if (before) replace(*before, m.track);
        if (after) replace(*after, m.track);
        c.start += applied;
        replace(c, m.track);
    }
    return applied;
}

}  // namespace orv
