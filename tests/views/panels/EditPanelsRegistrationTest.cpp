// registerEditPanels puts the media bin and the Inspector in the EDIT
// layout, and nothing else.
#include "registry/WorkspaceRegistry.h"
#include "tests/views/panels/EditPanelsTestSupport.h"
#include "views/panels/EditPanels.h"
#include "views/panels/Inspector.h"
#include "views/panels/MediaBin.h"

namespace orv {
namespace {

// The registry is shared across the test process, so TearDown clears it to keep these
// registrations out of later tests.
class EditPanelsRegistrationTest : public panelstest::PanelTest {
protected:
    void TearDown() override {
        WorkspaceRegistry::clear();
        PanelTest::TearDown();
    }
};

// Clearing first means only what registerEditPanels adds is counted: the bin and the Inspector,
// but not the timeline or the EDIT workspace itself. Each factory must build a widget of the right
// type over the model.
TEST_F(EditPanelsRegistrationTest, PlugsTheBinAndTheInspector) {
    EditorModel& m = makeEdit();
    WorkspaceRegistry::clear();
    registerEditPanels();
    EXPECT_TRUE(WorkspaceRegistry::isPlugged(EditPanel::mediaBin));
    EXPECT_TRUE(WorkspaceRegistry::isPlugged(EditPanel::inspector));
    EXPECT_FALSE(WorkspaceRegistry::isPlugged(EditPanel::timeline));
    EXPECT_FALSE(WorkspaceRegistry::isPlugged(Workspace::edit));
    std::unique_ptr<QWidget> bin(WorkspaceRegistry::factory(EditPanel::mediaBin)(m));
    std::unique_ptr<QWidget> inspector(WorkspaceRegistry::factory(EditPanel::inspector)(m));
    EXPECT_NE(dynamic_cast<MediaBin*>(bin.get()), nullptr);
    EXPECT_NE(dynamic_cast<Inspector*>(inspector.get()), nullptr);
}

}  // namespace
}  // namespace orv
