// The COLOR workspace's scope refresh: at once when shown, 0.12 s after a
// playhead change while stopped, 0.45 s after a project change; nothing
// cancelled or merged; equal writes schedule nothing.
#include <gtest/gtest.h>

#include "views/panels/ColorScopeRefresh.h"

#include "tests/views/panels/AudioColorTestSupport.h"

namespace orv {
namespace {

class ScopeRefreshTest : public audiocolortest::PanelTest {
protected:
    ColorScopeRefresh::Measure counter() {
        return [this](EditorModel&) { ++measured; };
    }
    int measured = 0;
};

TEST_F(ScopeRefreshTest, playheadChangesWhileStopped) {
    EditorModel& m = makeBuilt();
    ColorScopeRefresh refresh(m, nullptr, counter());
    refresh.appeared();
    EXPECT_EQ(measured, 1);

    m.setPlayheadValue(5);
    scheduler->advance(0.119);
    EXPECT_EQ(measured, 1);
    scheduler->advance(0.001);
    EXPECT_EQ(measured, 2);

    m.setPlayheadValue(5);  // the frame it already shows
    scheduler->advance(1);
    EXPECT_EQ(measured, 2);

    for (int frame = 6; frame < 36; ++frame) {  // a scrub across 30 frames: 30 measurements
        m.setPlayheadValue(frame);
        scheduler->advance(0.01);
    }
    scheduler->advance(0.12);
    EXPECT_EQ(measured, 32);

    m.setPlayRate(-2);  // playing, either way: nothing
    m.setPlayheadValue(50);
    m.setPlayRate(1);
    m.setPlayheadValue(51);
    scheduler->advance(1);
    EXPECT_EQ(measured, 32);
}

TEST_F(ScopeRefreshTest, projectChangesWhateverTheRate) {
    EditorModel& m = makeBuilt();
    ColorScopeRefresh refresh(m, nullptr, counter());
    m.setPlayRate(1);
    m.editSeq("Master Volume", true, false, [](OrvSequence& s) { s.masterDB = -3; });
    scheduler->advance(0.449);
    EXPECT_EQ(measured, 0);
    scheduler->advance(0.001);
    EXPECT_EQ(measured, 1);

    m.setProject(m.project());  // an equal value
    scheduler->advance(1);
    EXPECT_EQ(measured, 1);

    m.undo();
    m.redo();
    scheduler->advance(0.45);
    EXPECT_EQ(measured, 3);

    // A change of both while stopped schedules one of each.
    m.setPlayRate(0);
    m.editSeq("Master Volume", false, false, [](OrvSequence& s) { s.masterDB = -6; });
    m.setPlayheadValue(9);
    scheduler->advance(0.12);
    EXPECT_EQ(measured, 4);
    scheduler->advance(0.33);
    EXPECT_EQ(measured, 5);
}

TEST_F(ScopeRefreshTest, scheduledMeasurementsOutliveTheWorkspace) {
    EditorModel& m = makeBuilt();
    {
        ColorScopeRefresh refresh(m, nullptr, counter());
        m.setPlayheadValue(3);
    }
    scheduler->advance(0.12);
    EXPECT_EQ(measured, 1);

    ColorScopeRefresh hidden(m, nullptr, counter());
    hidden.setActive(false);
    m.setPlayheadValue(4);
    m.editSeq("Master Volume", false, false, [](OrvSequence& s) { s.masterDB = -1; });
    hidden.setActive(true);
    m.setPlayheadValue(4);  // not a change: it was recorded while hidden
    scheduler->advance(1);
    EXPECT_EQ(measured, 1);
}

}  // namespace
}  // namespace orv
