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
    Project after = project_;
    change(after);
    // The controller always holds a sequence; a change that removes the last one is refused.
    if (after.sequences.empty() || after == project_) return;

    bool newStep = !coalesce || name != lastEditName_;
    if (!newStep) {
        const double elapsed = scheduler_->now().secondsSince2001 - lastEditTime_.secondsSince2001;
        newStep = elapsed >= coalesceSeconds;
    }
    // The project as it was moves into the history: no second copy.
    Q_EMIT willChange();
    Project before = std::exchange(project_, std::move(after));
    if (newStep) history_.push(std::move(before), name);
    lastEditName_ = name;
    lastEditTime_ = scheduler_->now();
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
    if (rebuild || !build_) {
        scheduleRebuild(editRebuildDelay);
        return;
    }
    if (auto item = player_->currentItem()) applyAudioMix(*item);
}

void EditorModel::commitStep(const std::string& name, Project before, Project after) {
    history_.push(std::move(before), name);
    lastEditName_ = name;
    lastEditTime_ = scheduler_->now();
    setProject(std::move(after));
    setDirty(true);
    setStatus(name);
    scheduleRebuild(editRebuildDelay);
}

void EditorModel::undo() { restore(history_.takeUndo(project_), "Undo "); }

void EditorModel::redo() { restore(history_.takeRedo(project_), "Redo "); }

void EditorModel::restore(std::optional<UndoStep> step, const char* prefix) {
    if (!step) {
        host_->beep();
        return;
    }
    setProject(std::move(step->project));
    setDirty(true);
    setStatus(prefix + step->name);
    lastEditName_.clear();
    // Keep the selected clips that the restored active sequence still has, in their order.
    ClipIDs present;
    if (!selection_.empty()) {
        const OrvSequence& active = project_.active();
        for (const auto* tracks : {&active.video, &active.audio})
            for (const Track& track : *tracks)
                for (const Clip& clip : track.clips)
                    if (selection_.contains(clip.id)) present.insert(clip.id);
    }
    ClipSelection kept;
    for (const Uuid& id : selection_)
        if (present.contains(id)) kept.insert(id);
    setSelection(std::move(kept));
    scheduleRebuild(editRebuildDelay);
}

void EditorModel::beginDrag() {
    dragBase_ = project_;
    setDragPreview(true);
}

void EditorModel::previewDrag(const SequenceChange& change) {
    if (!dragBase_) return;
    Project copy = *dragBase_;
    changeActive(copy, change);
    setProject(std::move(copy));
}

void EditorModel::endDrag(const std::string& name) {
    if (!dragBase_) return;
    Project base = std::move(*dragBase_);
    dragBase_.reset();
    setDragPreview(false);
    if (project_ == base) return;
    history_.push(std::move(base), name);
    setDirty(true);
    setStatus(name);
    lastEditName_.clear();
    scheduleRebuild(editRebuildDelay);
}

void EditorModel::cancelDrag() {
    if (dragBase_) setProject(std::move(*dragBase_));
    dragBase_.reset();
    setDragPreview(false);
}

}  // namespace orv
