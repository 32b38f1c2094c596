// Relinking through the controller: the chooser's count, the undo step and
// status, the fields a relinked item keeps and loses, partial matches and the
// two alerts.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/delivery/MediaProbe.h"
#include "tests/editor/DriverTestSupport.h"

using namespace orv;
using namespace orv::testing;
namespace fs = std::filesystem;

namespace {

// Checks relinking missing sound files through the controller. The fixture builds a project whose
// media items point into an "Old" folder and carry proxy and reversed paths. moveToNew then puts a
// file two levels down, in New/deeper, so a relink on "New" only finds it by searching subfolders.
// Each test picks the folder in one of two ways: through relinkPanel, which takes the scripted
// host's queued open-panel answer, or by calling relink directly. It then reads the undo name,
// status, missing list and alert.
class EditorRelink : public DriverTest {
protected:
    // A project of sound files in "Old", with a proxy and a reversed path on each.
    void makeWith(const std::vector<std::string>& names) {
        Project project = projectWithClip();
        for (const std::string& name : names) {
            // Each name becomes a 0.4-second sound under Old. The probe names the item after the
            // file without its extension: the tests expect "b" for "b.wav" and rebuild paths as
            // name plus ".wav".
            MediaItem item = MediaProbe::probe(sound("Old/" + name, 0.4).string());
            // Every item gets the same proxy and reversed paths, so the first test can show that
            // relinking drops the proxy but keeps the reversed copy.
            item.proxyPath = (dir / "proxy.mov").string();
            item.reversedPath = (dir / "reversed.mov").string();
            project.media.push_back(item);
        }
        make(project);
    }
    void moveToNew(const std::string& name) {
        // New/deeper is created first because std::filesystem::rename does not create missing
        // parent folders.
        fs::create_directories(dir / "New" / "deeper");
        fs::rename(dir / "Old" / name, dir / "New" / "deeper" / name);
    }
};

TEST_F(EditorRelink, MovedFilesAreFoundInOneUndoableStep) {
    makeWith({"a.wav", "b.wav"});
    // The snapshot is taken before any move, so after undo the media list, with its Old paths and
    // proxies, can be compared whole.
    const Project before = model->project();
    moveToNew("a.wav");
    moveToNew("b.wav");

    // The queued answer makes relinkPanel relink at once, so the step name and status checked
    // below come from this single call.
    host->openPanelAnswers.push_back({dir / "New"});
    model->relinkPanel();
    ASSERT_EQ(host->openPanels.size(), 1u);
    EXPECT_EQ(host->openPanels[0].message,
              "Choose the folder that now holds the 2 missing files (subfolders are searched too)");
    EXPECT_TRUE(host->openPanels[0].choosesFolders);

    EXPECT_EQ(model->history().undo.back().name, "Relink 2 files");
    EXPECT_EQ(model->status(), "Relinked 2 files");
    EXPECT_TRUE(model->missingMedia().empty());
    for (const MediaItem& item : model->project().media) {
        EXPECT_EQ(item.path, (dir / "New" / "deeper" / (item.name + ".wav")).string());
        EXPECT_FALSE(item.proxyPath);         // the old proxy is no longer used
        EXPECT_TRUE(item.reversedPath);       // a reversed copy stays attached
    }

    model->undo();
    EXPECT_EQ(model->project().media, before.media);
}

TEST_F(EditorRelink, OnlyTheMatchedFilesAreRelinkedAndThePanelAsksForTheRest) {
    makeWith({"a.wav", "b.wav"});
    moveToNew("a.wav");
    // b goes outside New, so a relink on New matches only a and leaves b missing.
    fs::rename(dir / "Old" / "b.wav", dir / "b-elsewhere.wav");

    model->relink(dir / "New");
    EXPECT_EQ(model->history().undo.back().name, "Relink 1 file");
    EXPECT_EQ(model->status(), "Relinked 1 file");
    ASSERT_EQ(model->missingMedia().size(), 1u);
    EXPECT_EQ(model->missingMedia()[0].name, "b");

    // No answer is queued, so this panel counts as cancelled; its message now counts one file and
    // uses the singular.
    model->relinkPanel();  // cancelled
    EXPECT_EQ(host->openPanels.back().message,
              "Choose the folder that now holds the 1 missing file (subfolders are searched too)");

    // Only the already relinked a is under New, so nothing matches the still missing b and the No
    // matches alert is raised.
    model->relink(dir / "New");
    EXPECT_EQ(alertTitle(), "No matches");
    EXPECT_EQ(model->alert()->message, "No files with the same names and lengths were found in that folder.");
}

TEST_F(EditorRelink, NothingMissingMeansNothingToRelink) {
    makeWith({"a.wav"});
    // With nothing missing, relinkPanel raises an alert and never opens a panel.
    model->relinkPanel();
    EXPECT_EQ(alertTitle(), "Nothing to relink");
    EXPECT_EQ(model->alert()->message, "Every media file in this project is where Orvanel expects it.");
    EXPECT_TRUE(host->openPanels.empty());
}

}  // namespace
