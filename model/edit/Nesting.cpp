// Nested sequences: turning clips into a sequence of their own, and finding
// whether one sequence shows another (the bin refuses loops with it).
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "model/Project.h"
#include "model/edit/EditSupport.h"

namespace orv {

namespace {

constexpr int nestingDepthLimit = 16;

// Depths (bit d) at which a sequence was searched and did not show `inner`.
// A result depends only on (sequence, depth), so each pair is searched once:
// a project with many nested clips of the same sequences stays linear.
using Searched = std::unordered_map<Uuid, std::uint32_t>;

bool nestsFrom(const Project& project, const Uuid& outer, const Uuid& inner, int depth, Searched& searched) {
    if (outer == inner) return true;
    const OrvSequence* sequence = project.sequence(outer);
    if (!sequence) return false;
    std::uint32_t& known = searched[outer];
    const std::uint32_t bit = std::uint32_t{1} << depth;
    if (known & bit) return false;
    known |= bit;
    for (TrackRef ref : sequence->allRefs())
        for (const ClipList::Entry e : sequence->track(ref)->clips.entries()) {
            const Uuid* nested = e.source().nestedID();
            if (!nested) continue;
            if (depth >= nestingDepthLimit) {
                // Material below the limit cannot be checked: count it as a
                // loop, so a cycle can never be made through a long chain.
                if (*nested == inner || project.sequence(*nested)) return true;
                continue;
            }
            if (nestsFrom(project, *nested, inner, depth + 1, searched)) return true;
        }
    return false;
}

}  // namespace

bool Project::nests(const Uuid& outer, const Uuid& contains, int depth) const {
    Searched searched;
    return nestsFrom(*this, outer, contains, std::clamp(depth, 0, nestingDepthLimit), searched);
}

std::optional<Uuid> Project::nest(const ClipIDs& ids, const std::string& name) {
    if (sequences.empty()) return std::nullopt;
    const OrvSequence& outer = active();
    const edit::IDFilter chosen(ids);
    struct Member { TrackRef track; Clip clip; };
    std::vector<Member> members;
    for (TrackRef ref : outer.allRefs())
        for (const ClipList::Entry e : outer.track(ref)->clips.entries())
            if (chosen.contains(e.id())) members.push_back({ref, e.clip()});
    if (members.empty()) return std::nullopt;
    for (const Member& m : members)
        if (outer.track(m.track)->locked) return std::nullopt;

    std::int64_t minStart = members.front().clip.start, maxEnd = members.front().clip.end();
    for (const Member& m : members) {
        minStart = std::min(minStart, m.clip.start);
        maxEnd = std::max(maxEnd, m.clip.end());
    }
    // A start below 0 (read from a file) has no frame to place the nested clip at.
    if (minStart < 0) return std::nullopt;

    OrvSequence inner;
    inner.name = name;
    inner.width = outer.width;
    inner.height = outer.height;
    inner.rate = outer.rate;
    inner.sampleRate = outer.sampleRate;
    inner.video.clear();
    inner.audio.clear();
    for (const Track& t : outer.video) inner.video.push_back(Track::make(TrackKind::video, t.name));
    for (const Track& t : outer.audio) inner.audio.push_back(Track::make(TrackKind::audio, t.name));
    std::optional<int> videoIndex, audioIndex;
    for (const Member& m : members) {
        Clip moved = m.clip;
        moved.start -= minStart;
        inner.track(m.track)->clips.push_back(std::move(moved));
        auto& lowest = m.track.kind == TrackKind::video ? videoIndex : audioIndex;
        lowest = std::min(lowest.value_or(m.track.index), m.track.index);
    }
    for (TrackRef ref : inner.allRefs()) inner.track(ref)->sort();

    OrvSequence work = outer;
    for (TrackRef ref : work.allRefs())
        work.track(ref)->clips.eraseIf([&](const ClipList::Entry& e) { return chosen.contains(e.id()); });

    std::optional<Uuid> linkID;
    if (videoIndex && audioIndex) linkID = Uuid::make();
    const auto placeNested = [&](TrackKind kind, int index) {
        Clip nested;
        nested.source = ClipSource::nested(inner.id);
        nested.name = name;
        nested.start = minStart;
        nested.duration = maxEnd - minStart;
        nested.sourceIn = 0;
        nested.sourceLimit = nested.duration;  // cannot grow beyond the nested material
        nested.linkID = linkID;
        work.overwrite({{TrackRef{kind, index}, std::move(nested)}}, minStart);
    };
    if (videoIndex) placeNested(TrackKind::video, *videoIndex);
    if (audioIndex) placeNested(TrackKind::audio, *audioIndex);

    const Uuid outerID = outer.id;
    const Uuid innerID = inner.id;
    sequences.push_back(std::move(inner));
    *sequence(outerID) = std::move(work);
    return innerID;
}

}  // namespace orv
