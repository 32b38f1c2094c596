// "Paste Attributes": copies chosen settings of one clip onto other clips.
#include <algorithm>

#include "model/Project.h"
#include "model/edit/EditSupport.h"

namespace orv {

void OrvSequence::pasteAttributes(const Clip& from, const ClipIDs& to, AttributeSet what) {
    if (to.empty() || what.isEmpty()) return;
    const edit::IDFilter targets(to);
    for (TrackRef ref : allRefs()) {
        Track& t = *track(ref);
        if (t.locked) continue;
        for (std::size_t i = 0; i < t.clips.size(); ++i) {
            const ClipList::Entry e = t.clips.entry(i);
            if (!targets.contains(e.id())) continue;
            const Clip before = e.clip();
            Clip pasted = before;
            if (what.contains(AttributeSet::transform)) pasted.transform = from.transform;
            if (what.contains(AttributeSet::grade)) pasted.grade = from.grade;
            if (what.contains(AttributeSet::audio)) pasted.audio = from.audio;
            if (what.contains(AttributeSet::transition)) pasted.transitionIn = from.transitionIn;
            if (what.contains(AttributeSet::speed)) {
                // Speed last: the length limit depends on the new speed. Never lengthens.
                pasted.speed = from.speed;
                pasted.duration = std::min(pasted.duration, pasted.maxDuration());
            }
            // A paste of equal settings leaves the clip shared with earlier copies.
            if (!(pasted == before)) t.clips.set(i, std::move(pasted));
        }
    }
}

}  // namespace orv
