/*
 * Fills the clip canvas's context menu. Each item captures a pointer to the controller and, when
 * chosen, calls the timeline actions or editSeq on the current selection; the transition submenu
 * gets one item per entry of the TransitionKind text table. toggleEnabled is the one item that
 * copies projects and commits its own steps.
 */
#include "views/timeline/ClipContextMenu.h"

#include <QMenu>

#include "editor/EditorModel.h"
#include "views/timeline/TimelineActions.h"

namespace orv::clipmenu {

namespace {

// Both split edits move the sound cut by 15 frames, whatever the rate.
constexpr std::int64_t splitEditFrames = 15;

// The view need not end in a terminator, so its size is passed explicitly.
QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void toggleEnabled(EditorModel& m) {
    // Iterates a copy, so changes to the controller's selection during the loop do not disturb it.
    const auto ids = m.selection();  // in the selection's own order
    for (const Uuid& id : ids) {
        // Each clip gets its own before and after, taken from the project the previous step left,
        // so each flip is a separate undo step.
        const Project before = m.project();
        Project after = before;
        OrvSequence& seq = after.active();
        const auto at = seq.locate(id);
        // An ID no longer found in the active sequence is skipped.
        if (!at) continue;
        Track& track = *seq.track(at->track);
        // The clip is copied, changed and written back with set.
        Clip clip = track.clips[at->index];
        clip.enabled = !clip.enabled;
        track.clips.set(at->index, std::move(clip));
        // A project left unchanged records no step.
        if (after == before) continue;
        m.commitStep("Enable / Disable", before, std::move(after));
    }
}

void populate(QMenu& menu, EditorModel& m) {
    EditorModel* model = &m;
    // Cut copies the selection, then deletes it and leaves a gap.
    menu.addAction(QStringLiteral("Cut"), [model] {
        timelineactions::copySelection(*model);
        timelineactions::deleteSelection(*model, false);
    });
    menu.addAction(QStringLiteral("Copy"), [model] { timelineactions::copySelection(*model); });
    menu.addAction(QStringLiteral("Paste at Playhead"), [model] { timelineactions::paste(*model); });
    menu.addAction(QStringLiteral("Paste Attributes…"), [model] { model->setSheet(SheetKind::pasteAttributes); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete (leave gap)"), [model] { timelineactions::deleteSelection(*model, false); });
    menu.addAction(QStringLiteral("Ripple Delete"), [model] { timelineactions::deleteSelection(*model, true); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Enable / Disable Clip"), [model] { toggleEnabled(*model); });
    menu.addAction(QStringLiteral("Link"), [model] {
        // The IDs are taken when the item is chosen, before editSeq runs the closure.
        const ClipIDs ids = static_cast<const ClipIDs&>(model->selection());
        model->editSeq("Link", false, true, [&](OrvSequence& s) { s.link(ids); });
    });
    menu.addAction(QStringLiteral("Unlink"), [model] {
        const ClipIDs ids = static_cast<const ClipIDs&>(model->selection());
        model->editSeq("Unlink", false, true, [&](OrvSequence& s) { s.unlink(ids); });
    });
    menu.addAction(QStringLiteral("Nest Selected Clips"), [model] { timelineactions::nestSelection(*model); });
    menu.addSeparator();
    QMenu* transitions = menu.addMenu(QStringLiteral("Add Transition at Nearest Cut"));
    for (const auto& [kind, name] : EnumTexts<TransitionKind>::table) {
        // Copied into its own variable so that each action keeps its own kind.
        const TransitionKind chosen = kind;
        transitions->addAction(qtext(name), [model, chosen] { timelineactions::addTransition(*model, chosen); });
    }
    menu.addAction(QStringLiteral("J-Cut (sound leads by ½ s)"),
                   [model] { timelineactions::splitEdit(*model, true, splitEditFrames); });
    menu.addAction(QStringLiteral("L-Cut (sound runs on by ½ s)"),
                   [model] { timelineactions::splitEdit(*model, false, splitEditFrames); });
    menu.addAction(QStringLiteral("Freeze Frame at Playhead"), [model] { timelineactions::freezeFrameAtPlayhead(*model); });
}

}  // namespace orv::clipmenu
