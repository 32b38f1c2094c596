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

// Sound that could not be prepared (a stem or decoded sound not written on a
// full disk) is said in the status line, once: the builds after it that fail
// the same way say nothing more, until the sound has come back.
TEST_F(EditorRebuild, MissingSoundIsSaidOnceInTheStatusLine) {
    const std::string said = "Sound could not be prepared: no space left on the disk";
    builder->soundProblem = "no space left on the disk";
    makeBuilt();
    EXPECT_EQ(model->status(), said);

    model->edit("Move", false, true, [](Project& p) { p.name = "Moved"; });
    finishBuild();
    EXPECT_EQ(model->status(), "Move");

    builder->soundProblem.reset();
    model->edit("Trim", false, true, [](Project& p) { p.name = "Trimmed"; });
    finishBuild();
    EXPECT_EQ(model->status(), "Trim");

    builder->soundProblem = "no space left on the disk";
    model->edit("Blade", false, true, [](Project& p) { p.name = "Bladed"; });
    finishBuild();
    EXPECT_EQ(model->status(), said);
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

// A sequence of more than 2,000 clips, ten frames each.
Project largeProject() {
    Project project = projectWithClip(0);
    std::vector<Clip> clips;
    for (std::int64_t i = 0; i < 2001; ++i) {
        Clip clip;
        clip.source = ClipSource::color(RGBA{1, 0, 0, 1});
        clip.start = i * 10;
        clip.duration = 10;
        clips.push_back(clip);
    }
    project.active().video[0].clips = SharedList<Clip>(std::move(clips));
    return project;
}

// The first build of a large sequence shows the frames around the playhead
// at once: a quick build of 10 s either side, without sound, is installed
// while the whole build runs. Later builds of that sequence are whole at
// once; another large sequence, opened, starts with its own quick picture.
TEST_F(EditorRebuild, ALargeSequenceShowsTheFramesAroundThePlayheadFirst) {
    Project project = largeProject();
    OrvSequence second = project.active();
    second.id = Uuid::make();
    project.sequences.push_back(second);
    make(std::move(project));
    model->setPlayhead(12'000);  // before the build starts

    std::optional<std::int64_t> shownDuringWholeBuild;
    builder->during = [&] {
        if (builder->count() != 2) return;
        scheduler->runPosted();
        shownDuringWholeBuild = model->build() ? model->build()->duration : -1;
    };
    finishBuild(0);
    ASSERT_EQ(builder->count(), 2);
    EXPECT_EQ(shownDuringWholeBuild, 1);
    BuildOptions whole;
    whole.useProxies = model->useProxies();
    BuildOptions quick = whole;
    quick.audio = false;
    quick.region = FrameWindow{11'700, 12'301};
    EXPECT_EQ(builder->call(0).options, quick);
    EXPECT_EQ(builder->call(1).options, whole);
    EXPECT_EQ(model->build()->duration, 2);

    model->edit("Rename", false, true, [](Project& p) { p.name = "Renamed"; });
    finishBuild();
    ASSERT_EQ(builder->count(), 3);
    EXPECT_EQ(builder->call(2).options, whole);

    model->openSequence(second.id);
    finishBuild(0);
    ASSERT_EQ(builder->count(), 5);
    EXPECT_EQ(builder->call(3).sequence.id, second.id);
    EXPECT_TRUE(builder->call(3).options.region);
}

// Which first builds show a quick picture first: those of sequences with many
// clips, or with sound (its stems take a while to mix); a small silent one
// is built whole at once.
TEST_F(EditorRebuild, QuickPicturesAreForLargeOrSoundedSequences) {
    Project sounded = projectWithClip(100);
    Clip sound = sounded.active().video[0].clips[0];
    sound.id = Uuid::make();
    sounded.active().audio[0].clips.push_back(sound);
    const struct {
        const char* name;
        Project project;
        bool quick;
    } cases[] = {
        {"2,001 clips", largeProject(), true},
        {"one sound clip", sounded, true},
        {"one picture clip", projectWithClip(100), false},
    };
    for (const auto& c : cases) {
        model.reset();
        builder = std::make_shared<RecordingBuilder>();
        make(c.project);
        finishBuild(0);
        ASSERT_EQ(builder->count(), c.quick ? 2 : 1) << c.name;
        EXPECT_EQ(builder->call(0).options.region.has_value(), c.quick) << c.name;
        EXPECT_FALSE(builder->call(builder->count() - 1).options.region) << c.name;
    }
}

TEST_F(EditorRebuild, ARequestWaitsForTheCurrentTurnEvenWithoutDelay) {
    make();
    EXPECT_EQ(builder->count(), 0);
    finishBuild(0);
    EXPECT_EQ(builder->count(), 1);
}

}  // namespace
