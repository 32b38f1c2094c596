// Moving clips in time and across tracks, J- and L-cuts, and link ids.
#include <algorithm>

#include "model/Project.h"
#include "model/edit/FrameMath.h"
#include "model/edit/EditSupport.h"

namespace orv {

std::int64_t OrvSequence::move(const ClipIDs& ids, std::int64_t by, int trackOffset, bool linked) {
    struct Member { TrackRef track; Clip clip; };
    const ClipIDs moverIDs = edit::withPartners(*this, ids, linked);
    const edit::IDFilter movers(moverIDs), given(ids);
    std::vector<Member> members;
    for (TrackRef ref : allRefs())
        for (const ClipList::Entry e : track(ref)->clips.entries())
            if (movers.contains(e.id())) members.push_back({ref, e.clip()});
    if (members.empty()) return 0;
    for (const Member& m : members)
        if (track(m.track)->locked) return 0;

    // The group never moves before frame 0, nor past the last representable frame.
    std::int64_t minStart = frames::maxValue, maxEnd = 0;
    for (const Member& m : members) {
        minStart = std::min(minStart, m.clip.start);
        maxEnd = std::max(maxEnd, m.clip.end());
    }
    // Starts read from a file may be negative: keep both bounds representable and ordered.
    const std::int64_t earliest = subtractSaturating(0, minStart);
    const std::int64_t shift = std::clamp(by, earliest, std::max(earliest, frames::maxValue - maxEnd));

    // The kind that moves across tracks: video when any given clip (partners
    // not counted) lies on a video track, so the choice never depends on the
    // set's iteration order; otherwise audio.
    std::optional<TrackKind> primary;
    for (const Member& m : members) {
        if (!given.contains(m.clip.id)) continue;
        if (!primary || m.track.kind == TrackKind::video) primary = m.track.kind;
    }

    std::vector<TrackItem> landing;
    landing.reserve(members.size());
    bool anyChange = shift != 0;
    for (Member& m : members) {
        TrackRef destination = m.track;
        if (trackOffset != 0 && primary && m.track.kind == *primary) {
            const auto count = static_cast<std::int64_t>(tracks(m.track.kind).size());
            destination.index = static_cast<int>(std::clamp<std::int64_t>(
                static_cast<std::int64_t>(m.track.index) + trackOffset, 0, count - 1));
        }
        // Landing on a locked track, or where 64 bits cannot place it (starts
        // read from a file), would lose the clip: refuse the whole move.
        if (track(destination)->locked) return 0;
        const auto landed = frames::checkedAdd(m.clip.start, shift);
        if (!landed || *landed < 0 || !frames::checkedAdd(*landed, m.clip.duration)) return 0;
        anyChange = anyChange || destination != m.track;
        m.clip.start = *landed;
        landing.push_back({destination, std::move(m.clip)});
    }
    if (!anyChange) return 0;  // every clip would land where it is

    // Every mover that exists is a member, so only the members' tracks lose clips.
    std::vector<TrackRef> sources;
    for (const Member& m : members)
        if (std::find(sources.begin(), sources.end(), m.track) == sources.end()) sources.push_back(m.track);
    for (TrackRef ref : sources)
        track(ref)->clips.eraseIf([&](const ClipList::Entry& e) { return movers.contains(e.id()); });
    std::stable_sort(landing.begin(), landing.end(),
                     [](const TrackItem& a, const TrackItem& b) { return a.clip.start < b.clip.start; });
    for (const TrackItem& item : landing) overwrite({item}, item.clip.start);
    return shift;
}

std::int64_t OrvSequence::splitEdit(const Uuid& atHeadOf, std::int64_t frameCount, bool jCut) {
    if (!locate(atHeadOf)) return 0;
    std::optional<ClipLocation> sound;
    for (const Uuid& partner : partners(atHeadOf)) {
        const auto at = locate(partner);
        if (at && at->track.kind == TrackKind::audio) {
            sound = at;
            break;
        }
    }
    if (!sound) return 0;
    const Track& soundTrack = *track(sound->track);
    const std::int64_t soundStart = soundTrack.clips.startAt(sound->index);
    for (const ClipList::Entry e : soundTrack.clips.entries()) {
        if (e.end() != soundStart) continue;
        const std::int64_t amount = frames::amount(frameCount);
        return roll(e.id(), jCut ? -amount : amount, false);
    }
    return 0;
}

void OrvSequence::link(const ClipIDs& ids) {
    const Uuid linkID = Uuid::make();
    for (const Uuid& id : ids) {
        const auto at = locate(id);
        if (at) track(at->track)->clips.modify(at->index, [&](Clip& c) { c.linkID = linkID; });
    }
}

void OrvSequence::unlink(const ClipIDs& ids) {
    const ClipIDs targetIDs = edit::withPartners(*this, ids, true);
    const edit::IDFilter targets(targetIDs);
    for (TrackRef ref : allRefs())
        track(ref)->clips.modifyIf([&](const ClipList::Entry& e) { return e.linkID() && targets.contains(e.id()); },
                                   [](Clip& c) { c.linkID.reset(); });
}

}  // namespace orv
