// The controller's starting state, its change notifications, the active
// sequence rule, the default sequence of a damaged project and the
// process-wide reference.
#include <gtest/gtest.h>

#include <vector>

#include "tests/editor/EditorTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

// Checks the controller's starting values, the order of its change signals and how the active
// sequence is chosen. It also covers the repair of a project with no sequences, proxy-driven
// rebuilds, the shared reference and alert ids. Every controller comes from the EditorTest
// fixture, which wires a manual scheduler and a recording builder, so a build only happens when
// finishBuild advances time and runs the queue. The environment registered here removes the
// process-wide support folder after all tests. It is registered during static initialisation, and
// the returned pointer is kept only so that this happens.
[[maybe_unused]] const auto* const removeProcessFolder = ::testing::AddGlobalTestEnvironment(new RemoveProcessFolder);

using EditorState = EditorTest;

TEST_F(EditorState, AFreshControllerStartsReadyWithTheDocumentedDefaults) {
    EditorModel& m = make();
    EXPECT_EQ(m.status(), "Ready");
    EXPECT_FALSE(m.dirty());
    EXPECT_TRUE(m.selection().empty());
    EXPECT_TRUE(m.history().undo.empty() && m.history().redo.empty());
    EXPECT_EQ(m.playhead(), 0);
    EXPECT_FALSE(m.markIn() || m.markOut());
    EXPECT_EQ(m.tool(), Tool::select);
    EXPECT_TRUE(m.snapping());
    EXPECT_TRUE(m.linkedSelection());
    EXPECT_EQ(m.workspace(), Workspace::edit);
    EXPECT_EQ(m.pixelsPerFrame(), 3.0);
    EXPECT_EQ(m.focus(), ViewerFocus::program);
    EXPECT_TRUE(m.useProxies());
    EXPECT_TRUE(m.autoProxies());
    EXPECT_EQ(m.pasteWhat(), AttributeSet{7});
    EXPECT_EQ(m.playRate(), 0.0f);
    EXPECT_FALSE(m.sheet() || m.alert() || m.busy() || m.scopes());
    // The first build is queued but not yet run, so nothing is installed.
    EXPECT_EQ(m.build(), nullptr);  // until the first build is installed

    // The first build is asked for at once, without the edit delay.
    finishBuild(0);
    ASSERT_NE(m.build(), nullptr);
    EXPECT_EQ(builder->count(), 1);
    // The recorded options show that the first build uses proxies and asks for audio.
    EXPECT_TRUE(builder->call(0).options.useProxies);
    EXPECT_TRUE(builder->call(0).options.audio);
}

TEST_F(EditorState, EveryWriteAnnouncesItselfFirst) {
    EditorModel& m = make();
    std::vector<std::string> events;
    // willChange reads the playhead before the write and playheadChanged reads it after, so the
    // event list shows both the order and the old and new values.
    QObject::connect(&m, &EditorModel::willChange, [&] { events.push_back("will:" + std::to_string(m.playhead())); });
    QObject::connect(&m, &EditorModel::playheadChanged, [&] { events.push_back("playhead:" + std::to_string(m.playhead())); });
    m.setPlayheadValue(12);
    m.setPlayheadValue(12);  // an equal value is announced too
    EXPECT_EQ(events, (std::vector<std::string>{"will:0", "playhead:12", "will:12", "playhead:12"}));
}

TEST_F(EditorState, TheActiveSequenceIsTheOneWithTheActiveIdElseTheFirst) {
    Project project = EditorModel::defaultProject();
    OrvSequence second = OrvSequence::make("Second", 1280, 720, {25, 1});
    project.sequences.push_back(second);
    project.activeSequenceID = second.id;
    EditorModel& m = make(project);
    EXPECT_EQ(m.seq().name, "Second");

    // An id that matches no sequence falls back to the first one, "Sequence 1" from the default
    // project.
    project.activeSequenceID = Uuid::make();
    m.setProject(project);
    EXPECT_EQ(m.seq().name, "Sequence 1");
}

TEST_F(EditorState, AProjectWithoutSequencesGetsTheDefaultOne) {
    Project damaged = EditorModel::defaultProject();
    damaged.sequences.clear();
    damaged.name = "Damaged";
    // Loading adds a default sequence and points the active id at it, keeps the project name and
    // does not mark the project dirty.
    EditorModel& m = make(damaged);
    ASSERT_EQ(m.project().sequences.size(), 1u);
    EXPECT_EQ(m.project().activeSequenceID, m.seq().id);
    EXPECT_EQ(m.seq().video.size(), 3u);
    EXPECT_EQ(m.project().name, "Damaged");
    EXPECT_FALSE(m.dirty());

    // setProject repairs a project without sequences the same way construction does.
    m.setProject(damaged);
    EXPECT_EQ(m.project().sequences.size(), 1u);
}

TEST_F(EditorState, WritingUseProxiesRebuildsWithTheLastValue) {
    EditorModel& m = makeBuilt();
    m.setUseProxies(true);  // the same value still asks for a build
    finishBuild();
    // Two builds: the installed first one plus the one this write asked for.
    EXPECT_EQ(builder->count(), 2);

    m.setUseProxies(false);
    // Each write 0.1 apart pushes the delayed rebuild back, so only one more build runs, after the
    // last write, and it carries that write's false.
    scheduler->advance(0.1);
    m.setUseProxies(true);
    scheduler->advance(0.1);
    m.setUseProxies(false);
    finishBuild();
    ASSERT_EQ(builder->count(), 3);
    EXPECT_FALSE(builder->call(2).options.useProxies);
}

TEST_F(EditorState, TheSharedReferenceIsWeak) {
    EXPECT_EQ(EditorModel::shared(), nullptr);
    EditorModel::setShared(&make());
    EXPECT_EQ(EditorModel::shared(), model.get());
    // Destroying the controller leaves shared() null, so the reference does not keep the
    // controller alive.
    model.reset();
    EXPECT_EQ(EditorModel::shared(), nullptr);
}

TEST_F(EditorState, RaisedAlertsAreDistinct) {
    EditorModel& m = make();
    m.raiseAlert("Nothing copied", "Select a clip and choose Edit ▸ Copy first.");
    const AlertInfo first = *m.alert();
    // The same title and message raised twice still get distinct ids.
    m.raiseAlert("Nothing copied", "Select a clip and choose Edit ▸ Copy first.");
    EXPECT_EQ(m.alert()->title, "Nothing copied");
    EXPECT_NE(m.alert()->id, first.id);
}

}  // namespace
