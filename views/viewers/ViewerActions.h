#pragma once
// The controller actions behind the viewers' mark and edit buttons, in one
// place: the marks (mark In, mark Out, clear) act on the focused viewer; the
// three-point edits put the Source viewer's marked range on the timeline.
// Main thread only.
namespace orv {

class EditorModel;

namespace ViewerActions {

void markIn(EditorModel& model);
void markOut(EditorModel& model);
void clearMarks(EditorModel& model);
void insertEdit(EditorModel& model);
void overwriteEdit(EditorModel& model);
void appendEdit(EditorModel& model);

}  // namespace ViewerActions

}  // namespace orv
