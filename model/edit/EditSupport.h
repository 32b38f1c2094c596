#pragma once
// Internal to model/edit: helpers for the linear scans every edit makes over
// all clips of a sequence (12,000 clips is a large but real timeline).
#include <algorithm>
#include <cstring>
#include <vector>

#include "model/Project.h"

namespace orv::edit {

// Uuid equality as two word compares (the scans call it once per clip).
inline bool sameID(const Uuid& a, const Uuid& b) {
    return std::memcmp(a.bytes().data(), b.bytes().data(), 16) == 0;
}

// Membership test for a set of clip ids: a selection is usually a handful of
// ids, where a short linear scan beats hashing every clip of the sequence.
class IDFilter {
public:
    explicit IDFilter(const ClipIDs& ids) : ids_(ids) {
        if (ids.size() <= smallSize) few_.assign(ids.begin(), ids.end());
    }
    bool contains(const Uuid& id) const {
        if (ids_.size() > smallSize) return ids_.contains(id);
        return std::any_of(few_.begin(), few_.end(), [&](const Uuid& x) { return sameID(x, id); });
    }
    bool empty() const { return ids_.empty(); }

private:
    static constexpr std::size_t smallSize = 16;
    const ClipIDs& ids_;
    std::vector<Uuid> few_;
};

// The given ids plus, when `linked`, the partners of each (the clips sharing
// the link id of the first clip found with that id). Two scans in all, not
// one per id.
ClipIDs withPartners(const OrvSequence& sequence, const ClipIDs& ids, bool linked);

// Puts `clip` after every clip whose start is at or before its own and keeps
// the track sorted: the same order as appending and a stable sort.
void insertSorted(Track& track, Clip clip);

}  // namespace orv::edit
