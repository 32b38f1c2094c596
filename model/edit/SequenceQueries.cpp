// Questions every edit asks of a sequence: where a clip lives, what it is
// linked to, what touches it, and where a drag may snap. Linear scans in the
// canonical track order (video 0 upwards, then audio 0 upwards), over clip
// list entries so that no clip is copied to be read.
#include <algorithm>

#include "model/Project.h"
#include "model/edit/FrameMath.h"
#include "model/edit/EditSupport.h"

namespace orv {

// Every entry is scanned, so the result does not depend on sort order. An empty track gives 0.
std::int64_t Track::end() const {
    std::int64_t latest = 0;
    for (const ClipList::Entry e : clips.entries()) latest = std::max(latest, e.end());
    return latest;
}

bool OrvSequence::valid(TrackRef ref) const { return track(ref) != nullptr; }

std::vector<TrackRef> OrvSequence::unlockedRefs() const {
    std::vector<TrackRef> refs = allRefs();
    std::erase_if(refs, [&](TrackRef ref) { return track(ref)->locked; });
    return refs;
}

// The index is the entry's place in its track's list. It stays valid only until that list is
// changed.
std::optional<ClipLocation> OrvSequence::locate(const Uuid& clipID) const {
    for (TrackRef ref : allRefs())
        for (const ClipList::Entry e : track(ref)->clips.entries())
            if (edit::sameID(e.id(), clipID)) return ClipLocation{ref, e.index()};
    return std::nullopt;
}

std::optional<Clip> OrvSequence::clip(const Uuid& clipID) const {
    const auto found = locate(clipID);
    if (!found) return std::nullopt;
    // A copy of the clip is returned, not a reference into the list.
    return track(found->track)->clips.entry(found->index).clip();
}

namespace {

// The clips other than `of` sharing its link id, with their tracks, in canonical order.
std::vector<GroupMember> linkedTo(const OrvSequence& s, const Uuid& of, const ClipLocation& at) {
    std::vector<GroupMember> found;
    const auto& linkID = s.track(at.track)->clips.entry(at.index).linkID();
    // A clip without a link id has no partners.
    if (!linkID) return found;
    for (TrackRef ref : s.allRefs())
        for (const ClipList::Entry e : s.track(ref)->clips.entries())
            if (e.linkID() && edit::sameID(*e.linkID(), *linkID) && !edit::sameID(e.id(), of)) found.push_back({ref, e.id()});
    return found;
}

}  // namespace

// An unknown id gives an empty list, the same result as an unlinked clip.
std::vector<Uuid> OrvSequence::partners(const Uuid& of) const {
    std::vector<Uuid> ids;
    const auto at = locate(of);
    if (!at) return ids;
    for (const auto& member : linkedTo(*this, of, *at)) ids.push_back(member.id);
    return ids;
}

std::vector<GroupMember> OrvSequence::group(const Uuid& clipID, bool linked) const {
    // Ids are unique in a sequence, so each partner is where the scan met it.
    std::vector<GroupMember> members;
    const auto at = locate(clipID);
    if (!at) return members;
    // The clip itself comes first, then its partners in canonical track order.
    members.push_back({at->track, clipID});
    if (!linked) return members;
    const auto others = linkedTo(*this, clipID, *at);
    members.insert(members.end(), others.begin(), others.end());
    return members;
}

// Only an exact abutment counts: a clip after a gap is not returned. The pointer refers into the
// track's list and is invalidated by any change to it.
const Clip* OrvSequence::next(const Clip& after, TrackRef on) const {
    const Track* t = track(on);
    if (!t) return nullptr;
    for (const ClipList::Entry e : t->clips.entries())
        if (e.start() == after.end() && !edit::sameID(e.id(), after.id)) return &t->clips[e.index()];
    return nullptr;
}

const Clip* OrvSequence::prev(const Clip& before, TrackRef on) const {
    const Track* t = track(on);
    if (!t) return nullptr;
    for (const ClipList::Entry e : t->clips.entries())
        if (e.end() == before.start && !edit::sameID(e.id(), before.id)) return &t->clips[e.index()];
    return nullptr;
}

// Unlike next(), this allows a gap; it returns the earliest start at or after `after`'s end, or
// nothing if no clip follows.
std::optional<std::int64_t> OrvSequence::nextStart(const Clip& after, TrackRef on) const {
    const Track* t = track(on);
    if (!t) return std::nullopt;
    std::optional<std::int64_t> earliest;
    for (const ClipList::Entry e : t->clips.entries())
        if (!edit::sameID(e.id(), after.id) && e.start() >= after.end() && (!earliest || e.start() < *earliest))
            earliest = e.start();
    return earliest;
}

// Both "no earlier clip" and "missing track" give 0, the same value as a clip ending at frame 0.
std::int64_t OrvSequence::prevEnd(const Clip& before, TrackRef on) const {
    const Track* t = track(on);
    std::int64_t latest = 0;
    if (!t) return latest;
    for (const ClipList::Entry e : t->clips.entries())
        if (!edit::sameID(e.id(), before.id) && e.end() <= before.start) latest = std::max(latest, e.end());
    return latest;
}

// Spans are half-open, so a frame equal to one clip's end belongs to the clip starting there.
std::optional<std::size_t> OrvSequence::clipIndex(std::int64_t atFrame, TrackRef in) const {
    const Track* t = track(in);
    if (!t) return std::nullopt;
    for (const ClipList::Entry e : t->clips.entries())
        if (e.start() <= atFrame && atFrame < e.end()) return e.index();
    return std::nullopt;
}

void OrvSequence::shiftClips(TrackRef on, std::int64_t fromFrame, std::int64_t by, const ClipIDs& except) {
    Track* t = track(on);
    // A zero shift returns early and leaves the list untouched.
    if (!t || by == 0) return;
    ClipList& clips = t->clips;
    const edit::IDFilter excepted(except);
    const auto moves = [&](const ClipList::Entry& e) {
        return e.start() >= fromFrame && (excepted.empty() || !excepted.contains(e.id()));
    };
    // In a sorted track the clips that move are the ones from the first start
    // at or after fromFrame on: the list shifts them without copying them.
    if (clips.sortedByStart()) {
        const std::size_t from = clips.lowerBoundStart(fromFrame);
        // One excepted clip at or past `from` rules out the block shift, so the per-clip path is
        // taken instead.
        bool whole = true;
        if (!excepted.empty())
            for (const ClipList::Entry e : clips.entries())
                if (e.index() >= from && !moves(e)) whole = false;
        if (whole) {
            clips.shiftFrom(from, by);
            // A leftward shift can carry clips past earlier unmoved ones, so order is restored
            // afterwards.
            t->sort();
            return;
        }
    }
    // Unmoved clips stay shared with earlier copies of the project.
    clips.modifyIf(moves, [&](Clip& c) { c.start = addSaturating(c.start, by); });
    t->sort();
}

// The clip is matched by id; an unknown id does nothing. The track is re-sorted because the new
// start may differ.
void OrvSequence::replace(const Clip& clip, TrackRef on) {
    Track* t = track(on);
    if (!t) return;
    for (const ClipList::Entry e : t->clips.entries()) {
        if (!edit::sameID(e.id(), clip.id)) continue;
        t->clips.set(e.index(), clip);
        t->sort();
        return;
    }
}

std::int64_t OrvSequence::duration() const {
    std::int64_t latest = 0;
    for (TrackRef ref : allRefs()) latest = std::max(latest, track(ref)->end());
    return latest;
}

// The points are the extra frames, the playhead, the marker frames and both edges of every clip
// not excluded, returned sorted without duplicates.
std::vector<std::int64_t> OrvSequence::snapPoints(const ClipIDs& excluding, std::optional<std::int64_t> playhead,
                                                  const std::vector<std::int64_t>& extra) const {
    const edit::IDFilter excluded(excluding);
    std::vector<std::int64_t> points(extra);
    if (playhead) points.push_back(*playhead);
    for (const Marker& marker : markers) points.push_back(marker.frame);
    for (TrackRef ref : allRefs())
        for (const ClipList::Entry e : track(ref)->clips.entries()) {
            if (excluded.contains(e.id())) continue;
            points.push_back(e.start());
            points.push_back(e.end());
        }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// Returns the nearest candidate no further than `within`. The limit is inclusive because `best`
// starts at within+1, and ties keep the earlier candidate in `to`. For example, frame 100 against
// {95, 104} with within 5 gives 104. A negative `within` never snaps.
std::optional<std::int64_t> OrvSequence::snap(std::int64_t frame, const std::vector<std::int64_t>& to,
                                              std::int64_t within) {
    if (within < 0) return std::nullopt;
    // Distances as unsigned: two frames far apart must not overflow.
    auto distance = [](std::int64_t a, std::int64_t b) {
        return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                     : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
    };
    std::uint64_t best = static_cast<std::uint64_t>(within) + 1;
    std::optional<std::int64_t> result;
    for (std::int64_t candidate : to) {
        const std::uint64_t d = distance(candidate, frame);
        if (d < best) {
            result = candidate;
            best = d;
        }
    }
    return result;
}

std::vector<std::int64_t> OrvSequence::editPoints() const {
    // Frame 0 is always an edit point, even in an empty sequence.
    std::vector<std::int64_t> points{0};
    for (TrackRef ref : allRefs())
        for (const ClipList::Entry e : track(ref)->clips.entries()) {
            points.push_back(e.start());
            points.push_back(e.end());
        }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

std::vector<std::pair<Uuid, Uuid>> OrvSequence::cutPoints(TrackRef on) const {
    std::vector<std::pair<Uuid, Uuid>> cuts;
    const Track* t = track(on);
    if (!t) return cuts;
    std::optional<ClipList::Entry> previous;
    for (const ClipList::Entry e : t->clips.entries()) {
        // Only neighbours in list order are compared, and a pair counts only when one clip ends
        // exactly where the next starts.
        if (previous && previous->end() == e.start()) cuts.emplace_back(previous->id(), e.id());
        previous = e;
    }
    return cuts;
}

ClipIDs edit::withPartners(const OrvSequence& sequence, const ClipIDs& ids, bool linked) {
    ClipIDs all = ids;
    // The given ids are always kept, even ids that match no clip.
    if (!linked || ids.empty()) return all;
    const IDFilter given(ids);
    ClipIDs linkIDs, seen;
    for (TrackRef ref : sequence.allRefs())
        for (const ClipList::Entry e : sequence.track(ref)->clips.entries())
            if (given.contains(e.id()) && seen.insert(e.id()).second && e.linkID()) linkIDs.insert(*e.linkID());
    if (linkIDs.empty()) return all;
    const IDFilter links(linkIDs);
    for (TrackRef ref : sequence.allRefs())
        for (const ClipList::Entry e : sequence.track(ref)->clips.entries())
            if (e.linkID() && links.contains(*e.linkID())) all.insert(e.id());
    return all;
}

void edit::insertSorted(Track& track, Clip clip) {
    auto& clips = track.clips;
    if (!clips.sortedByStart()) {
        clips.push_back(std::move(clip));
        track.sort();
        return;
    }
    // After every clip that starts at or before it.
    const std::size_t at = clip.start == frames::maxValue ? clips.size() : clips.lowerBoundStart(clip.start + 1);
    clips.insert(at, std::move(clip));
}

}  // namespace orv
