// The playback build pipeline with a recording builder: debouncing, the
// generation check, and the audio mix taken at install time.
#include <gtest/gtest.h>

#include "tests/editor/EditorTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

using EditorRebuild = EditorTest;

TEST_F(EditorRebuild, TenEditsWithinATenthOfASecondBuildOnceFromTheLast) {
    makeBuilt();
    for (int i = 1; i <= 10; ++i) {
        model->edit("Rename", false, true, [i](Project& p) { p.name = "Edit " + std::to_string(i); });
        scheduler->advance(0.01);
    }
    scheduler->advance(0.13);  // 0.14 s after the last edit
    EXPECT_EQ(builder->count(), 1);
    finishBuild(0.01);
    ASSERT_EQ(builder->count(), 2);
    EXPECT_EQ(builder->call(1).project.name, "Edit 10");
    EXPECT_EQ(builder->call(1).sequence, model->seq());
    EXPECT_EQ(model->build()->duration, 2);
}

TEST_F(EditorRebuild, ABuildOvertakenByANewerRequestIsNeverInstalled) {
    makeBuilt();
    const auto firstItem = model->player().currentItem();
    model->edit("A", false, true, [](Project& p) { p.name = "A"; });
    scheduler->advance(EditorModel::editRebuildDelay);  // build 2 is handed to the build queue
    model->edit("B", false, true, [](Project& p) { p.name = "B"; });  // a newer request waits for its delay
    EXPECT_EQ(buildQueue->runAll(), 1);
    EXPECT_EQ(scheduler->runPosted(), 0);  // build 2 was stopped: nothing came back
    EXPECT_EQ(model->build()->duration, 1);
    EXPECT_EQ(model->player().currentItem(), firstItem);

    finishBuild();
    EXPECT_EQ(builder->call(2).project.name, "B");
    EXPECT_EQ(model->build()->duration, 3);
    EXPECT_NE(model->player().currentItem(), firstItem);
}

TEST_F(EditorRebuild, TheInstalledMixHearsLevelChangesMadeDuringTheBuild) {
    Project project = projectWithClip();
    const Uuid a1 = project.active().audio[0].id;
    builder->soundTracks = {a1};
    makeBuilt(project);
    model->edit("Rename", false, true, [](Project& p) { p.name = "Renamed"; });
    scheduler->advance(EditorModel::editRebuildDelay);
    model->editSeq("Mute", false, false, [](OrvSequence& s) { s.audio[0].muted = true; });
    buildQueue->runAll();
    EXPECT_FALSE(builder->call(1).sequence.audio[0].muted);  // the snapshot was taken before
    scheduler->runPosted();
    ASSERT_EQ(model->build()->duration, 2);
    const int track = model->build()->audioTracks.at(0).second;
    EXPECT_EQ(model->player().currentItem()->audioMix().volumeByTrackID.at(track), 0.0f);
}

// Quitting while a long build runs: the build stops where it is and hands
// nothing back, so the build thread can be joined at once.
TEST_F(EditorRebuild, DestroyingTheControllerStopsItsRunningBuild) {
    makeBuilt();
    model->edit("A", false, true, [](Project& p) { p.name = "A"; });
    scheduler->advance(EditorModel::editRebuildDelay);
    builder->during = [this] { model.reset(); };  // the window closes while build 2 runs
    EXPECT_EQ(buildQueue->runAll(), 1);
    EXPECT_EQ(builder->count(), 2);
    EXPECT_EQ(scheduler->runPosted(), 0);
}

TEST_F(EditorRebuild, ARequestWaitsForTheCurrentTurnEvenWithoutDelay) {
    make();
    EXPECT_EQ(builder->count(), 0);
    finishBuild(0);
    EXPECT_EQ(builder->count(), 1);
}

}  // namespace
