// The working file of an export: hidden beside its destination under a name
// that carries its process and machine, gone unless moved into place, and
// what killed exports left in the folder removed by the next one.
#include "engine/delivery/UnfinishedFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "DeliveryFixtures.h"

namespace orv {
namespace {

using namespace deliverytest;

class UnfinishedFilesTest : public DeliveryTest {
protected:
    void touch(const fs::path& path) { std::ofstream(path) << "unfinished"; }
};

TEST_F(UnfinishedFilesTest, AWorkingFileIsHiddenBesideItsDestinationAndNamesItsProcessAndMachine) {
    const fs::path destination = folder / "Sequence 1 - YouTube 1080p.mp4";
    const UnfinishedFile working(destination);
    EXPECT_EQ(working.path().parent_path(), folder);
    const std::string name = working.path().filename();
    EXPECT_TRUE(name.starts_with(".Sequence 1 - YouTube 1080p.mp4.tavo-orvanel-" +
                                 OwnedFiles::text(OwnedFiles::self()) + "-"))
        << name;
    EXPECT_TRUE(name.ends_with(".part"));
    EXPECT_EQ(OwnedFiles::ownerOf(name), OwnedFiles::self());
    const UnfinishedFile second(destination);
    EXPECT_NE(second.path(), working.path()) << "two jobs never share a name";
}

// The next export into a folder removes what killed exports left there, and
// nothing of an export that still runs, here or on another machine.
TEST_F(UnfinishedFilesTest, TheNextExportRemovesDeadProcessesWorkingFiles) {
    const std::string host = OwnedFiles::hostID(), otherHost = host == "00000000" ? "00000001" : "00000000";
    auto named = [](std::int64_t owner, const std::string& machine) {
        return ".cut.mov.tavo-orvanel-" + OwnedFiles::text({owner, machine}) + "-0a1b2c3d.part";
    };
    const std::int64_t dead = deadProcessID();
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases{
        {named(dead, host), true},
        {named(::getpid(), host), false},   // another export of this run
        {named(::getppid(), host), false},  // a process that still runs
        {named(dead, otherHost), false},    // a process of another machine sharing the folder
        {".cut.mov.part", false},           // a user's own file
        {"cut.mov", false},                 // a finished export
    };
    for (const Case& c : cases) touch(folder / c.name);
    { const UnfinishedFile working(folder / "next.mov"); }
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
}

TEST_F(UnfinishedFilesTest, AWorkingFileGoesUnlessMovedIntoPlace) {
    const fs::path destination = folder / "out.wav";
    fs::path dropped;
    {
        const UnfinishedFile working(destination);
        dropped = working.path();
        EXPECT_TRUE(fs::exists(dropped));
        EXPECT_EQ(working.shownAsDestination("\"" + dropped.filename().string() + "\" could not be written: EIO."),
                  "\"out.wav\" could not be written: EIO.");
    }
    EXPECT_FALSE(fs::exists(dropped));

    std::ofstream(destination) << "the earlier export";
    {
        UnfinishedFile working(destination);
        std::ofstream(working.path()) << "the new export";
        working.moveIntoPlace();
    }
    std::ifstream in(destination);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the new export");
    EXPECT_TRUE(workingLeftovers(folder).empty());

    try {
        const UnfinishedFile working(folder / "no such folder" / "out.wav");
        ADD_FAILURE() << "made a working file in a folder that does not exist";
    } catch (const std::system_error& error) {
        EXPECT_EQ(notWritten(folder / "no such folder" / "out.wav", error),
                  "\"out.wav\" could not be written: No such file or directory.");
    }
}

}  // namespace
}  // namespace orv
