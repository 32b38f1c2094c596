// Archiving through the controller: the folder chooser, the busy bar, the
// archive made from the project as it was when it started, the status line
// and the reveal, and the failure alert.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/delivery/MediaProbe.h"
#include "model/ProjectFile.h"
#include "tests/editor/DriverTestSupport.h"

using namespace orv;
using namespace orv::testing;
namespace fs = std::filesystem;

namespace {

class EditorArchive : public DriverTest {};

TEST_F(EditorArchive, TheArchiveIsMadeFromTheProjectAsItWasAndRevealed) {
    Project project = projectWithClip();
    project.name = "My Film";
    project.media.push_back(MediaProbe::probe(sound("Media/tone.wav").string()));
    make(project);
    const fs::path destination = dir / "Archives";
    fs::create_directories(destination / "My Film (Archive)");  // taken: the next name is used

    model->setBusyProgress(0.4);
    host->openPanelAnswers.push_back({destination});
    model->archivePanel();
    ASSERT_EQ(host->openPanels.size(), 1u);
    EXPECT_EQ(host->openPanels[0].message,
              "Choose where to put the archive folder (the project and copies of all its media)");
    EXPECT_TRUE(host->openPanels[0].choosesFolders);
    EXPECT_TRUE(host->openPanels[0].canCreateFolders);
    EXPECT_EQ(model->busy(), "Archiving project…");
    EXPECT_EQ(model->busyProgress(), 0);

    // An edit while the job waits is not in the archive.
    model->edit("Rename", false, true, [](Project& p) { p.name = "Changed"; });
    runJobs();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->busyProgress(), 1);  // one media file copied
    EXPECT_EQ(model->status(), "Archived to “My Film (Archive 2)”");
    ASSERT_EQ(host->revealed.size(), 1u);
    const fs::path archived = host->revealed[0];
    EXPECT_EQ(archived.parent_path(), destination / "My Film (Archive 2)");
    const Project copy = ProjectFile::load(archived);
    EXPECT_EQ(copy.name, "My Film");
    ASSERT_EQ(copy.media.size(), 1u);
    EXPECT_TRUE(fs::exists(copy.media[0].path));
    // The open project is the editor's as before.
    EXPECT_EQ(model->project().name, "Changed");
    EXPECT_FALSE(model->fileURL());
    EXPECT_TRUE(model->dirty());
}

TEST_F(EditorArchive, ACancelledChooserChangesNothing) {
    make();
    model->setBusyProgress(0.4);
    model->archivePanel();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->busyProgress(), 0.4);
    EXPECT_EQ(model->status(), "Ready");
    EXPECT_FALSE(model->alert());
    EXPECT_EQ(jobQueue->size(), 0u);
}

TEST_F(EditorArchive, AFailureAlertsWithTheReason) {
    make();
    host->openPanelAnswers.push_back({file("not a folder")});
    model->archivePanel();
    runJobs();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(alertTitle(), "Archive failed");
    EXPECT_FALSE(model->alert()->message.empty());
    EXPECT_TRUE(host->revealed.empty());
}

}  // namespace
