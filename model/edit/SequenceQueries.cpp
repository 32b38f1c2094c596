// Questions every edit asks of a sequence: where a clip lives, what it is
// linked to, what touches it, and where a drag may snap. Linear scans in the
// canonical track order (video 0 upwards, then audio 0 upwards).
#include <algorithm>

#include "model/Project.h"
#include "model/edit/FrameMath.h"
#include "model/edit/EditSupport.h"

namespace orv {

std::int64_t Track::end() const {
    std::int64_t latest = 0;
    for (const Clip& c : clips) latest = std::max(latest, c.end());
    return latest;
}

bool OrvSequence::valid(TrackRef ref) const { return track(ref) != nullptr; }

std::vector<TrackRef> OrvSequence::unlockedRefs() const {
    std::vector<TrackRef> refs = allRefs();
    std::erase_if(refs, [&](TrackRef ref) { return track(ref)->locked; });
    return refs;
}

std::optional<ClipLocation> OrvSequence::locate(const Uuid& clipID) const {
    for (TrackRef ref : allRefs()) {
        const auto& clips = track(ref)->clips;
        for (std::size_t i = 0; i < clips.size(); ++i)
            if (edit::sameID(clips[i].id, clipID)) return ClipLocation{ref, i};
    }
    return std::nullopt;
}

std::optional<Clip> OrvSequence::clip(const Uuid& clipID) const {
    const auto found = locate(clipID);
    if (!found) return std::nullopt;
    return track(found->track)->clips[found->index];
}

namespace {

// The clips other than `of` sharing its link id, with their tracks, in canonical order.
std::vector<GroupMember> linkedTo(const OrvSequence& s, const Uuid& of, const ClipLocation& at) {
    std::vector<GroupMember> found;
    const auto& linkID = s.track(at.track)->clips[at.index].linkID;
    if (!linkID) return found;
    for (TrackRef ref : s.allRefs())
        for (const Clip& c : s.track(ref)->clips)
            if (c.linkID && edit::sameID(*c.linkID, *linkID) && !edit::sameID(c.id, of)) found.push_back({ref, c.id});
    return found;
}

}  // namespace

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
    members.push_back({at->track, clipID});
    if (!linked) return members;
    const auto others = linkedTo(*this, clipID, *at);
    members.insert(members.end(), others.begin(), others.end());
    return members;
}

const Clip* OrvSequence::next(const Clip& after, TrackRef on) const {
    const Track* t = track(on);
    if (!t) return nullptr;
    for (const Clip& c : t->clips)
        if (c.start == after.end() && !edit::sameID(c.id, after.id)) return &c;
    return nullptr;
}

const Clip* OrvSequence::prev(const Clip& before, TrackRef on) const {
    const Track* t = track(on);
    if (!t) return nullptr;
    for (const Clip& c : t->clips)
        if (c.end() == before.start && !edit::sameID(c.id, before.id)) return &c;
    return nullptr;
}

std::optional<std::int64_t> OrvSequence::nextStart(const Clip& after, TrackRef on) const {
    const Track* t = track(on);
    if (!t) return std::nullopt;
    std::optional<std::int64_t> earliest;
    for (const Clip& c : t->clips)
        if (!edit::sameID(c.id, after.id) && c.start >= after.end() && (!earliest || c.start < *earliest)) earliest = c.start;
    return earliest;
}

std::int64_t OrvSequence::prevEnd(const Clip& before, TrackRef on) const {
    const Track* t = track(on);
    std::int64_t latest = 0;
    if (!t) return latest;
    for (const Clip& c : t->clips)
        if (!edit::sameID(c.id, before.id) && c.end() <= before.start) latest = std::max(latest, c.end());
    return latest;
}

std::optional<std::size_t> OrvSequence::clipIndex(std::int64_t atFrame, TrackRef in) const {
    const Track* t = track(in);
    if (!t) return std::nullopt;
    for (std::size_t i = 0; i < t->clips.size(); ++i)
        if (t->clips[i].start <= atFrame && atFrame < t->clips[i].end()) return i;
    return std::nullopt;
}

void OrvSequence::shiftClips(TrackRef on, std::int64_t fromFrame, std::int64_t by, const ClipIDs& except) {
    Track* t = track(on);
    if (!t || by == 0) return;
    // Unmoved clips stay shared with earlier copies of the project.
    const edit::IDFilter excepted(except);
    t->clips.modifyIf([&](const Clip& c) { return c.start >= fromFrame && (excepted.empty() || !excepted.contains(c.id)); },
                      [&](Clip& c) { c.start = addSaturating(c.start, by); });
    t->sort();
}

void OrvSequence::replace(const Clip& clip, TrackRef on) {
    Track* t = track(on);
    if (!t) return;
    for (std::size_t i = 0; i < t->clips.size(); ++i) {
        if (!edit::sameID(t->clips[i].id, clip.id)) continue;
        t->clips.set(i, clip);
        t->sort();
        return;
    }
}

std::int64_t OrvSequence::duration() const {
    std::int64_t latest = 0;
    for (TrackRef ref : allRefs()) latest = std::max(latest, track(ref)->end());
    return latest;
}

std::vector<std::int64_t> OrvSequence::snapPoints(const ClipIDs& excluding, std::optional<std::int64_t> playhead,
                                                  const std::vector<std::int64_t>& extra) const {
    const edit::IDFilter excluded(excluding);
    std::vector<std::int64_t> points(extra);
    if (playhead) points.push_back(*playhead);
    for (const Marker& marker : markers) points.push_back(marker.frame);
    for (TrackRef ref : allRefs())
        for (const Clip& c : track(ref)->clips) {
            if (excluded.contains(c.id)) continue;
            points.push_back(c.start);
            points.push_back(c.end());
        }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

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
    std::vector<std::int64_t> points{0};
    for (TrackRef ref : allRefs())
        for (const Clip& c : track(ref)->clips) {
            points.push_back(c.start);
            points.push_back(c.end());
        }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

std::vector<std::pair<Uuid, Uuid>> OrvSequence::cutPoints(TrackRef on) const {
    std::vector<std::pair<Uuid, Uuid>> cuts;
    const Track* t = track(on);
    if (!t) return cuts;
    for (std::size_t i = 1; i < t->clips.size(); ++i)
        if (t->clips[i - 1].end() == t->clips[i].start) cuts.emplace_back(t->clips[i - 1].id, t->clips[i].id);
    return cuts;
}

ClipIDs edit::withPartners(const OrvSequence& sequence, const ClipIDs& ids, bool linked) {
    ClipIDs all = ids;
    if (!linked || ids.empty()) return all;
    const IDFilter given(ids);
    ClipIDs linkIDs, seen;
    for (TrackRef ref : sequence.allRefs())
        for (const Clip& c : sequence.track(ref)->clips)
            if (given.contains(c.id) && seen.insert(c.id).second && c.linkID) linkIDs.insert(*c.linkID);
    if (linkIDs.empty()) return all;
    const IDFilter links(linkIDs);
    for (TrackRef ref : sequence.allRefs())
        for (const Clip& c : sequence.track(ref)->clips)
            if (c.linkID && links.contains(*c.linkID)) all.insert(c.id);
    return all;
}

void edit::insertSorted(Track& track, Clip clip) {
    auto& clips = track.clips;
    const auto byStart = [](const Clip& a, const Clip& b) { return a.start < b.start; };
    if (!std::is_sorted(clips.begin(), clips.end(), byStart)) {
        clips.push_back(std::move(clip));
        track.sort();
        return;
    }
    const auto at = std::upper_bound(clips.begin(), clips.end(), clip, byStart);
    clips.insert(static_cast<std::size_t>(at - clips.begin()), std::move(clip));
}

}  // namespace orv
