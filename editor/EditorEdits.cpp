// The edit wrapper, undo and redo, and the drag protocol. Each edit costs one
// copy of the project and one equality test, both proportional to what the
// change touched: unchanged clip, media and caption lists stay shared.
#include <utility>

#include "editor/EditorModel.h"

namespace orv {

namespace {

constexpr double coalesceSeconds = 1.0;

// Runs `change` on a copy of the project's active sequence and writes it back
// at the first sequence with its id; a change of the id writes nothing.
void changeActive(Project& project, const EditorModel::SequenceChange& change) {
    if (project.sequences.empty()) return;
    OrvSequence s = project.active();
    change(s);
    for (OrvSequence& candidate : project.sequences) {
        if (candidate.id == s.id) {
            candidate = std::move(s);
            return;
        }
    }
}

}  // namespace

void EditorModel::edit(const std::string& name, bool coalesce, bool rebuild, const ProjectChange& change) {
    Project after = doc_.project;
    change(after);
    // The controller always holds a sequence; a change that removes the last one is refused.
    if (after.sequences.empty() || after == doc_.project) return;

    bool newStep = !coalesce || name != doc_.lastEditName;
    if (!newStep) {
        const double elapsed = scheduler_->now().secondsSince2001 - doc_.lastEditTime.secondsSince2001;
        newStep = elapsed >= coalesceSeconds;
    }
    // The project as it was moves into the history: no second copy.
    Q_EMIT willChange();
    Project before = std::exchange(doc_.project, std::move(after));
    if (newStep) doc_.history.push(std::move(before), name);
    doc_.lastEditName = name;
    doc_.lastEditTime = scheduler_->now();
    Q_EMIT projectChanged();
    setDirty(true);
    setStatus(name);
    refreshPlayback(rebuild);
}

void EditorModel::editSeq(const std::string& name, bool coalesce, bool rebuild, const SequenceChange& change) {
    edit(name, coalesce, rebuild, [&change](Project& project) { changeActive(project, change); });
}

void EditorModel::updateClip(const Uuid& clipID, const std::string& name, bool coalesce, bool rebuild,
                             const ClipChange& change) {
    editSeq(name, coalesce, rebuild, [&](OrvSequence& s) {
        const auto location = s.locate(clipID);
        if (!location) return;
        Track* track = s.track(location->track);
        if (track) change(track->clips.mut(location->index));
    });
}

void EditorModel::refreshPlayback(bool rebuild) {
    if (rebuild || !builds_.installed) {
        scheduleRebuild(editRebuildDelay);
        return;
    }
    if (auto item = playback_.player->currentItem()) applyAudioMix(*item);
}

void EditorModel::commitStep(const std::string& name, Project before, Project after) {
    doc_.history.push(std::move(before), name);
    doc_.lastEditName = name;
    doc_.lastEditTime = scheduler_->now();
    setProject(std::move(after));
    setDirty(true);
    setStatus(name);
    scheduleRebuild(editRebuildDelay);
}

void EditorModel::undo() { restore(doc_.history.takeUndo(doc_.project), "Undo "); }

void EditorModel::redo() { restore(doc_.history.takeRedo(doc_.project), "Redo "); }

void EditorModel::restore(std::optional<UndoStep> step, const char* prefix) {
    if (!step) {
        host_->beep();
        return;
    }
    setProject(std::move(step->project));
    setDirty(true);
    setStatus(prefix + step->name);
    doc_.lastEditName.clear();
    // Keep the selected clips that the restored active sequence still has, in their order.
    ClipIDs present;
    if (!timeline_.selection.empty()) {
        const OrvSequence& active = doc_.project.active();
        for (const auto* tracks : {&active.video, &active.audio})
            for (const Track& track : *tracks)
                for (const Clip& clip : track.clips)
                    if (timeline_.selection.contains(clip.id)) present.insert(clip.id);
    }
    ClipSelection kept;
    for (const Uuid& id : timeline_.selection)
        if (present.contains(id)) kept.insert(id);
    setSelection(std::move(kept));
    scheduleRebuild(editRebuildDelay);
}

void EditorModel::beginDrag() {
    timeline_.dragBase = doc_.project;
    setDragPreview(true);
}

void EditorModel::previewDrag(const SequenceChange& change) {
    if (!timeline_.dragBase) return;
    Project copy = *timeline_.dragBase;
    changeActive(copy, change);
    setProject(std::move(copy));
}

void EditorModel::endDrag(const std::string& name) {
    if (!timeline_.dragBase) return;
    Project base = std::move(*timeline_.dragBase);
    timeline_.dragBase.reset();
    setDragPreview(false);
    if (doc_.project == base) return;
    doc_.history.push(std::move(base), name);
    setDirty(true);
    setStatus(name);
    doc_.lastEditName.clear();
    scheduleRebuild(editRebuildDelay);
}

void EditorModel::cancelDrag() {
    if (timeline_.dragBase) setProject(std::move(*timeline_.dragBase));
    timeline_.dragBase.reset();
    setDragPreview(false);
}

}  // namespace orv
