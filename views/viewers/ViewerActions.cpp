#include "views/viewers/ViewerActions.h"

#include "editor/EditorModel.h"

namespace orv::ViewerActions {

namespace {

// INTERIM until the marks and placement actions land in the controller:
// each call compiles to the action when the controller has it.
template <class Model>
void call(Model& m, auto action) {
    if constexpr (requires { action(m); }) action(m);
}

}  // namespace

void markIn(EditorModel& model) { call(model, [](auto& m) -> decltype(m.markInPoint()) { m.markInPoint(); }); }
void markOut(EditorModel& model) { call(model, [](auto& m) -> decltype(m.markOutPoint()) { m.markOutPoint(); }); }
void clearMarks(EditorModel& model) { call(model, [](auto& m) -> decltype(m.clearMarks()) { m.clearMarks(); }); }
void insertEdit(EditorModel& model) { call(model, [](auto& m) -> decltype(m.insertEdit()) { m.insertEdit(); }); }
void overwriteEdit(EditorModel& model) { call(model, [](auto& m) -> decltype(m.overwriteEdit()) { m.overwriteEdit(); }); }
void appendEdit(EditorModel& model) { call(model, [](auto& m) -> decltype(m.appendEdit()) { m.appendEdit(); }); }

}  // namespace orv::ViewerActions
