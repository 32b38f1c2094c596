#pragma once
// The menu of a secondary click on the clip canvas: clipboard, deletion,
// enabling, links, nesting, transitions, split edits and freeze frames. Every
// item acts through the controller on the selection, the playhead or the
// clipboard, never on the clip under the pointer; only "Enable / Disable
// Clip" carries its own change logic.
// Main thread only.
class QMenu;

namespace orv {

class EditorModel;

namespace clipmenu {

// Fills `menu` with the 14 items (and the transition submenu), in order with
// their dividers. The actions read the controller when chosen.
void populate(QMenu& menu, EditorModel& m);

// "Enable / Disable Clip": each selected clip of the active sequence (locked
// tracks included) flips `enabled` as an undo step "Enable / Disable" of its own.
void toggleEnabled(EditorModel& m);

}  // namespace clipmenu

}  // namespace orv
