#include "editor/History.h"

#include <utility>

namespace orv {

namespace {

std::optional<UndoStep> move(std::deque<UndoStep>& from, std::deque<UndoStep>& to, Project current) {
    if (from.empty()) return std::nullopt;
    UndoStep step = std::move(from.back());
    from.pop_back();
    current.releaseViews();
    to.push_back(UndoStep{std::move(current), step.name});
    return step;
}

std::string title(const char* verb, const std::deque<UndoStep>& steps) {
    std::string text = verb;
    if (!steps.empty()) text += " " + steps.back().name;
    return text;
}

}  // namespace

void History::push(Project project, std::string name) {
    // A step is read only when it is restored: the clip copies that reads of
    // the live project made are not kept with it.
    project.releaseViews();
    undo.push_back(UndoStep{std::move(project), std::move(name)});
    while (undo.size() > maxSteps) undo.pop_front();
    redo.clear();
}

std::optional<UndoStep> History::takeUndo(Project current) { return move(undo, redo, std::move(current)); }

std::optional<UndoStep> History::takeRedo(Project current) { return move(redo, undo, std::move(current)); }

std::string History::undoTitle() const { return title("Undo", undo); }

std::string History::redoTitle() const { return title("Redo", redo); }

}  // namespace orv
