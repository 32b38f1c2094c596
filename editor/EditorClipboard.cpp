// The controller's own clipboard (never the system's), select all, the
// deletes, blade and close gap at the playhead, and paste attributes.
#include <algorithm>
#include <unordered_map>

#include "editor/EditorModel.h"
#include "model/Numeric.h"

namespace orv {

// Clips are gathered in the order allRefs walks the tracks, each kept with its track ref so paste
// can put it back on the same track. An empty selection returns early and leaves the earlier
// clipboard as it was.
void EditorModel::copySelection() {
    const OrvSequence& s = doc_.project.active();
    std::vector<TrackItem> copied;
    for (TrackRef ref : s.allRefs())
        for (const Clip& clip : s.track(ref)->clips)
            if (timeline_.selection.contains(clip.id)) copied.push_back({ref, clip});
    if (copied.empty()) return;

    // Starts are rebased to the earliest copied clip. For example, clips at 100 and 250 are stored
    // at 0 and 150, so paste only has to add the playhead.
    std::int64_t earliest = copied.front().clip.start;
    for (const TrackItem& item : copied) earliest = std::min(earliest, item.clip.start);
    // The attribute source is the first clip found in track order, which is not always the
    // earliest one.
    copied_.attributeSource = copied.front().clip;
    for (TrackItem& item : copied) item.clip.start = subtractSaturating(item.clip.start, earliest);
    const std::size_t count = copied.size();
    copied_.items = std::move(copied);
    setStatus("Copied " + std::to_string(count) + " clip" + (count == 1 ? "" : "s"));
}

// Each paste makes fresh clip ids, so pasting the same clipboard twice never gives two clips the
// same id.
void EditorModel::paste() {
    if (copied_.items.empty()) return;
    const std::int64_t p = timeline_.playhead;
    // Clips linked together on copy are linked again, under a link id of their own.
    std::unordered_map<Uuid, Uuid> newLinks;
    std::vector<TrackItem> pasted;
    pasted.reserve(copied_.items.size());
    // Extent is the furthest offset plus duration. With offsets 0 and 150 and durations 50 and
    // 200, it is max(50, 350) = 350.
    std::int64_t extent = 0;
    for (const TrackItem& item : copied_.items) {
        Clip clip = item.clip;
        clip.id = Uuid::make();
        clip.start = addSaturating(p, item.clip.start);
        if (clip.linkID) {
            // Only the first clip seen with a given old link id makes a new id; the later ones
            // reuse it through the map.
            auto [entry, added] = newLinks.try_emplace(*clip.linkID);
            if (added) entry->second = Uuid::make();
            clip.linkID = entry->second;
        }
        extent = std::max(extent, addSaturating(item.clip.start, item.clip.duration));
        pasted.push_back({item.track, std::move(clip)});
    }
    editSeq("Paste", false, true, [&](OrvSequence& s) {
        // Each clip back onto the track index it came from; later ones win where they overlap.
        for (const TrackItem& item : pasted)
            if (s.valid(item.track)) s.overwrite({item}, item.clip.start);
    });
    ClipSelection ids;
    for (const TrackItem& item : pasted) ids.insert(item.clip.id);
    setSelection(std::move(ids));
    // With the playhead at 1000 and an extent of 350, the playhead moves to 1350, the end of the
    // pasted block.
    setPlayhead(addSaturating(p, extent));
}

void EditorModel::selectAll() {
    const OrvSequence& s = doc_.project.active();
    ClipSelection all;
    for (TrackRef ref : s.allRefs())
        for (const Clip& clip : s.track(ref)->clips) all.insert(clip.id);
    setSelection(std::move(all));
}

void EditorModel::deleteSelection(bool ripple) {
    if (!timeline_.selection.empty()) {
        // The snapshot is compared with the project after the edit to tell whether anything was
        // actually removed.
        const Project before = doc_.project;
        const ClipIDs ids = timeline_.selection.ids();
        const bool linked = timeline_.linkedSelection;
        editSeq(ripple ? "Ripple Delete" : "Delete", false, true, [&](OrvSequence& s) {
            if (ripple) {
                s.rippleDelete(ids, linked);
            } else {
                s.lift(ids, linked);
            }
        });
        // A delete that changed nothing (every clip on a locked track) keeps the selection.
        if (!(doc_.project == before)) setSelection({});
        return;
    }
    // With no selection, the marked range is used instead. Missing marks, or an in mark that is
    // not before the out mark, do nothing.
    if (timeline_.markIn && timeline_.markOut && *timeline_.markIn < *timeline_.markOut) {
        const std::int64_t from = *timeline_.markIn, to = *timeline_.markOut;
        editSeq(ripple ? "Extract" : "Lift", false, true, [&](OrvSequence& s) {
            if (ripple) {
                s.extract(from, to);
            } else {
                s.liftRange(from, to, s.unlockedRefs());
            }
        });
    }
}

void EditorModel::bladeAtPlayhead(bool allTracks) {
    const std::int64_t frame = timeline_.playhead;
    const TrackRef video{TrackKind::video, timeline_.targetVideo};
    const TrackRef audio{TrackKind::audio, timeline_.targetAudio};
    editSeq("Blade", false, true, [&](OrvSequence& s) {
        // Without allTracks, only the target video and audio tracks are cut, and their lock state
        // is not checked here.
        s.blade(frame, allTracks ? s.unlockedRefs() : std::vector<TrackRef>{video, audio});
    });
}

void EditorModel::closeGapAtPlayhead() {
    const std::int64_t frame = timeline_.playhead;
    editSeq("Close Gap", false, true, [&](OrvSequence& s) {
        // Gaps are closed track by track at the same frame, and locked tracks are left out.
        for (TrackRef ref : s.unlockedRefs()) s.closeGap(frame, ref);
    });
}

void EditorModel::pasteAttributes() {
    if (!copied_.attributeSource) {
        raiseAlert("Nothing copied", "Select a clip and choose Edit \u25B8 Copy first.");
        return;
    }
    // The attribute source is the first clip of the last copy. Which attributes are applied comes
    // from copied_.pasteWhat.
    const Clip source = *copied_.attributeSource;
    const ClipIDs ids = timeline_.selection.ids();
    const AttributeSet what = copied_.pasteWhat;
    editSeq("Paste Attributes", false, true, [&](OrvSequence& s) { s.pasteAttributes(source, ids, what); });
}

}  // namespace orv
