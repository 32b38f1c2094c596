// Putting clips onto tracks and taking clips or stretches of time off them.
// Every cut goes through blade() one track at a time, so pieces cut on
// different tracks by one operation get different fresh link ids.
#include <algorithm>

#include "model/Project.h"
#include "model/edit/FrameMath.h"
#include "model/edit/EditSupport.h"

namespace orv {

// Both bounds are bladed first, so a clip crossing either bound is cut there and only pieces lying
// wholly inside [fromFrame, toFrame) are erased. For example, a clip at 10–50 cleared over 20–30
// becomes 10–20, 20–30 and 30–50, and only the 20–30 piece goes.
void OrvSequence::clear(std::int64_t fromFrame, std::int64_t toFrame, TrackRef on) {
    const Track* t = track(on);
    // A locked track is never changed, whoever calls.
    if (fromFrame >= toFrame || !t || t->locked) return;
    blade(fromFrame, {on});
    blade(toFrame, {on});
    // The track is fetched again because `t` is a const pointer and this call changes the list.
    track(on)->clips.eraseIf([&](const ClipList::Entry& e) { return e.start() >= fromFrame && e.end() <= toFrame; });
}

// Each item clears its own span at atFrame and then drops in with its start set to atFrame. Items
// on missing or locked tracks, items shorter than one frame, and items whose end would overflow
// are skipped. A later item on the same track clears an earlier one. For example, a 25-frame item
// at 100 clears 100–125 first.
void OrvSequence::overwrite(const std::vector<TrackItem>& items, std::int64_t atFrame) {
    if (atFrame < 0) return;
    for (const TrackItem& item : items) {
        Track* t = track(item.track);
        if (!t || t->locked || item.clip.duration < 1) continue;
        // An empty result means atFrame plus the duration does not fit, so the item is dropped
        // rather than placed with a wrapped end.
        const auto end = frames::checkedAdd(atFrame, item.clip.duration);
        if (!end) continue;
        clear(atFrame, *end, item.track);
        Clip placed = item.clip;
        placed.start = atFrame;
        edit::insertSorted(*t, std::move(placed));
    }
}

// Every unlocked track opens by the longest item's duration, so the tracks stay in step with each
// other. For example, items of 30 and 50 frames open 50 frames everywhere, and the 30-frame item
// is followed by a 20-frame gap.
void OrvSequence::insert(const std::vector<TrackItem>& items, std::int64_t atFrame) {
    if (atFrame < 0) return;
    // One item per track: a second one would land on the same frames as the first.
    std::vector<const TrackItem*> placed;
    std::int64_t length = 0;
    for (const TrackItem& item : items) {
        if (item.clip.duration < 1) continue;
        const bool sameTrack = std::any_of(placed.begin(), placed.end(),
                                           [&](const TrackItem* other) { return other->track == item.track; });
        if (sameTrack) continue;
        placed.push_back(&item);
        length = std::max(length, item.clip.duration);
    }
    if (length < 1) return;
    // Overflow is checked on every track before anything changes, so either all tracks shift or
    // none does.
    const auto refs = unlockedRefs();
    for (TrackRef ref : refs)
        if (!frames::checkedAdd(std::max(track(ref)->end(), atFrame), length)) return;

    for (TrackRef ref : refs) {
        // The blade splits a clip that straddles atFrame, so only its later piece is pushed right.
        blade(atFrame, {ref});
        shiftClips(ref, atFrame, length);
    }
    for (const TrackItem* item : placed) {
        Track* t = track(item->track);
        // A locked track was not opened, so nothing is placed on it.
        if (!t || t->locked) continue;
        Clip clip = item->clip;
        clip.start = atFrame;
        edit::insertSorted(*t, std::move(clip));
    }
}

// The landing frame is the latest end among the named tracks only, or 0 if none exist. For
// example, V1 ending at 200 and A1 at 180 both receive their items at 200.
void OrvSequence::append(const std::vector<TrackItem>& items) {
    std::int64_t landing = 0;
    for (const TrackItem& item : items)
        if (const Track* t = track(item.track)) landing = std::max(landing, t->end());
    overwrite(items, landing);
}

// The clips are removed and their gaps are left open. With `linked`, clips sharing a link id with
// any given clip go too.
void OrvSequence::lift(const ClipIDs& ids, bool linked) {
    const ClipIDs victimIDs = edit::withPartners(*this, ids, linked);
    const edit::IDFilter victims(victimIDs);
    for (TrackRef ref : allRefs()) {
        Track* t = track(ref);
        if (!t->locked) t->clips.eraseIf([&](const ClipList::Entry& e) { return victims.contains(e.id()); });
    }
}

// Each track closes only its own gaps; clips on other tracks are not moved to match.
void OrvSequence::rippleDelete(const ClipIDs& ids, bool linked) {
    const ClipIDs victimIDs = edit::withPartners(*this, ids, linked);
    const edit::IDFilter victims(victimIDs);
    for (TrackRef ref : allRefs()) {
        Track* t = track(ref);
        if (t->locked) continue;
        std::vector<Clip> removed;
        for (const ClipList::Entry e : t->clips.entries())
            if (victims.contains(e.id())) removed.push_back(e.clip());
        // Latest first, so each shift leaves the earlier victims where they are.
        std::stable_sort(removed.begin(), removed.end(), [](const Clip& a, const Clip& b) { return a.start > b.start; });
        for (const Clip& victim : removed) {
            t->clips.eraseIf([&](const ClipList::Entry& e) { return edit::sameID(e.id(), victim.id); });
            // Clips starting at or after the victim's end move left by its length. For example,
            // with victims at 10–20 and 40–50, later clips move by −10 twice, −20 in all.
            shiftClips(ref, victim.end(), -victim.duration);
        }
    }
}

// Nothing is shifted, so the range is left empty on each track.
void OrvSequence::liftRange(std::int64_t fromFrame, std::int64_t toFrame, const std::vector<TrackRef>& on) {
    for (TrackRef ref : on) clear(fromFrame, toFrame, ref);
}

// For example, extracting 100–160 clears that span on every unlocked track and pulls clips from
// 160 back to 100.
void OrvSequence::extract(std::int64_t fromFrame, std::int64_t toFrame) {
    if (fromFrame >= toFrame) return;
    const auto length = frames::checkedSub(toFrame, fromFrame);
    if (!length) return;
    for (TrackRef ref : unlockedRefs()) {
        clear(fromFrame, toFrame, ref);
        shiftClips(ref, toFrame, -*length);
    }
}

// Returns 0 when atFrame is inside a clip, when the track is missing or locked, or when no clip
// follows. For example, with clips 0–50 and 80–120 and atFrame 60, the clips from 80 move to 50
// and the result is 30. With nothing before atFrame, previousEnd stays 0, so a gap at the start
// closes too.
std::int64_t OrvSequence::closeGap(std::int64_t atFrame, TrackRef on) {
    const Track* t = track(on);
    if (!t || t->locked || clipIndex(atFrame, on)) return 0;
    std::int64_t previousEnd = 0;
    std::optional<std::int64_t> nextStart;
    for (const ClipList::Entry e : t->clips.entries()) {
        if (e.end() <= atFrame) previousEnd = std::max(previousEnd, e.end());
        if (e.start() > atFrame && (!nextStart || e.start() < *nextStart)) nextStart = e.start();
    }
    if (!nextStart) return 0;  // the room after the last clip is not a gap
    const std::int64_t gap = *nextStart - previousEnd;
    shiftClips(on, *nextStart, -gap);
    return gap;
}

}  // namespace orv
