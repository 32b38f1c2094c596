// The undo history: the 1000-step cap, the redo stack, and the menu titles.
#include <gtest/gtest.h>

#include "editor/History.h"

using namespace orv;

namespace {

// Gives each snapshot its own project name, so the checks can tell which project an undo or redo
// step holds.
Project named(const std::string& name) {
    Project project = Project::makeNew();
    project.name = name;
    return project;
}

// 1001 pushes against a cap of 1000 drop only the oldest step. One undo then fills redo, and the
// next push empties it.
TEST(History, KeepsTheNewestThousandStepsAndEmptiesRedoOnPush) {
    History history;
    for (int i = 0; i < 1001; ++i) history.push(named("p" + std::to_string(i)), "Step " + std::to_string(i));
    ASSERT_EQ(history.undo.size(), 1000u);
    EXPECT_EQ(history.undo.front().name, "Step 1");  // step 0 dropped
    EXPECT_EQ(history.undo.back().name, "Step 1000");

    ASSERT_TRUE(history.takeUndo(named("current")));
    EXPECT_EQ(history.redo.size(), 1u);
    history.push(named("next"), "Next");
    EXPECT_TRUE(history.redo.empty());
}

// Empty stacks give no step and bare menu titles. takeUndo returns the pushed snapshot and files
// the project it is handed on redo under the same step name, so takeRedo can give "after blade"
// back and restore "before blade" as "Blade".
TEST(History, UndoAndRedoMoveStepsUnderTheirNames) {
    History history;
    EXPECT_FALSE(history.takeUndo(named("x")));
    EXPECT_FALSE(history.takeRedo(named("x")));
    EXPECT_EQ(history.undoTitle(), "Undo");
    EXPECT_EQ(history.redoTitle(), "Redo");

    history.push(named("before blade"), "Blade");
    EXPECT_EQ(history.undoTitle(), "Undo Blade");

    auto step = history.takeUndo(named("after blade"));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->project.name, "before blade");
    EXPECT_TRUE(history.undo.empty());
    ASSERT_EQ(history.redo.size(), 1u);
    EXPECT_EQ(history.redo.back().project.name, "after blade");
    EXPECT_EQ(history.redoTitle(), "Redo Blade");

    step = history.takeRedo(named("before blade"));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->project.name, "after blade");
    EXPECT_EQ(history.undo.back().project.name, "before blade");
    EXPECT_EQ(history.undo.back().name, "Blade");
}

}  // namespace
