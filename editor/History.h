#pragma once
// Undo and redo as whole-project snapshots. A step holds the project as it
// was before its change and the change's user-facing name. Snapshots share
// the storage of unchanged parts (model/ClipList.h, model/SharedList.h), so a
// full history of 1000 steps costs little more than the parts that differ.
// Value type; the editor keeps one on the main thread.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "model/Project.h"

namespace orv {

struct UndoStep {
    Project project;  // the whole project before the step's change
    std::string name;  // "Blade", "Trim", ...
    friend bool operator==(const UndoStep&, const UndoStep&) = default;
};

struct History {
    static constexpr std::size_t maxSteps = 1000;

    // Oldest first; the last entry is the one the next undo (redo) takes.
    std::deque<UndoStep> undo;
    std::deque<UndoStep> redo;

    // Appends a step, drops the oldest beyond maxSteps and empties `redo`.
    void push(Project project, std::string name);
    // Moves the newest undo step to `redo` (as `current` under its name) and
    // returns it; none when `undo` is empty.
    std::optional<UndoStep> takeUndo(Project current);
    // The mirror image of takeUndo. No cap is applied: every redo step was made
    // by an undo that shortened `undo`.
    std::optional<UndoStep> takeRedo(Project current);

    // Menu titles: "Undo" / "Redo" alone when empty, else followed by a space and the step's name.
    std::string undoTitle() const;
    std::string redoTitle() const;

    friend bool operator==(const History&, const History&) = default;
};

}  // namespace orv
