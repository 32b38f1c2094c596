// Files of unfinished jobs: which names a later run may take for a dead
// process's leftovers and remove, and which it must leave alone (its own, a
// live process's, another machine's, anything not named by us).
#include "engine/delivery/UnfinishedFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "DeliveryFixtures.h"
#include "model/Uuid.h"

namespace orv {
namespace {

using namespace deliverytest;

class UnfinishedFilesTest : public DeliveryTest {
protected:
    void touch(const fs::path& path) { std::ofstream(path) << "unfinished"; }
};

TEST_F(UnfinishedFilesTest, StaleTemporaryFilesOfDeadProcessesGoAndNothingElse) {
    const std::string dead = std::to_string(deadProcessID());
    const std::string ours = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    const std::string uuid = Uuid::make().text();
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases{
        {"tavo-orvanel-mix-" + dead + "-" + uuid + ".caf", true},
        {"tavo-orvanel-m4a-" + dead + "-" + uuid + ".caf", true},
        {"tavo-orvanel-speech-" + dead + "-" + uuid + ".caf", true},
        {"tavo-orvanel-mix-" + ours + "-" + uuid + ".caf", false},    // this run's own job
        {"tavo-orvanel-mix-" + parent + "-" + uuid + ".caf", false},  // a process that still runs
        {"tavo-orvanel-mix-0-" + uuid + ".caf", false},               // 0 addresses a process group
        {"tavo-orvanel-mix-" + uuid + ".caf", false},                 // no owner in the name
        {"tavo-orvanel-mix-" + dead + "-" + uuid.substr(1) + ".caf", false},
        {"tavo-orvanel-mix-" + dead + "-" + uuid + "caf", false},
        {"tavo-orvanel-Mix-" + dead + "-" + uuid + ".caf", false},
        {"other-mix-" + dead + "-" + uuid + ".caf", false},
        {".tavo-orvanel-mix-" + dead + "-" + uuid + ".caf", false},
    };
    const fs::path tmp = folder / "tmp";
    fs::create_directories(tmp);
    for (const Case& c : cases) touch(tmp / c.name);
    // A folder under a dead process's name (never ours to empty).
    const fs::path directory = tmp / ("tavo-orvanel-selftest-" + dead + "-" + Uuid::make().text());
    fs::create_directories(directory / "inside");

    UnfinishedFiles::removeStaleTemporaryFiles(tmp);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(tmp / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(directory / "inside"));
    // The names this process makes are the ones a later run recognises.
    EXPECT_EQ(UnfinishedFiles::temporaryOwner(UnfinishedFiles::temporaryName("tavo-orvanel-mix-", ".caf")), ::getpid());
}

TEST_F(UnfinishedFilesTest, AWorkingFileIsHiddenBesideItsDestinationAndNamesItsProcessAndMachine) {
    const fs::path destination = folder / "Sequence 1 - YouTube 1080p.mp4";
    const fs::path working = UnfinishedFiles::workingName(destination);
    EXPECT_EQ(working.parent_path(), folder);
    const std::string name = working.filename();
    EXPECT_TRUE(name.starts_with(".Sequence 1 - YouTube 1080p.mp4.tavo-orvanel-" + std::to_string(::getpid()) + "-"))
        << name;
    EXPECT_TRUE(name.ends_with(".part"));
    EXPECT_EQ(UnfinishedFiles::workingOwner(name), ::getpid());
    EXPECT_NE(UnfinishedFiles::workingName(destination), working) << "two jobs never share a name";

    // A name near the length limit is shortened on a character boundary.
    std::string longName;
    for (int i = 0; i < 125; ++i) longName += "\xC3\xA9";  // é: 250 bytes
    const std::string shortened = UnfinishedFiles::workingName(folder / (longName + ".wav")).filename();
    EXPECT_LE(shortened.size(), 255u);
    EXPECT_EQ(shortened[1], '\xC3');
    const std::size_t mark = shortened.find(".tavo-orvanel-");
    ASSERT_NE(mark, std::string::npos);
    EXPECT_EQ((mark - 1) % 2, 0u) << "whole characters only";
    EXPECT_EQ(UnfinishedFiles::workingOwner(shortened), ::getpid());
}

TEST_F(UnfinishedFilesTest, StaleWorkingFilesOfDeadProcessesOnThisMachineGo) {
    // ".cut.mov.tavo-orvanel-<pid>-<host>-<random>.part", this machine's host id read from a name made here.
    const std::string ours = UnfinishedFiles::workingName(folder / "cut.mov").filename();
    const std::string pid = std::to_string(::getpid());
    const std::string host = ours.substr(ours.find("-" + pid + "-") + pid.size() + 2, 8);
    const std::string otherHost = host == "00000000" ? "00000001" : "00000000";
    auto named = [](const std::string& owner, const std::string& machine) {
        return ".cut.mov.tavo-orvanel-" + owner + "-" + machine + "-0a1b2c3d.part";
    };
    const std::string dead = std::to_string(deadProcessID());
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases{
        {named(dead, host), true},
        {ours, false},
        {named(std::to_string(::getppid()), host), false},  // a process that still runs
        {named(dead, otherHost), false},                     // a process of another machine sharing the folder
        {named(dead, host).substr(1), false},                // not hidden: not a name we make
        {named(dead, host) + ".mov", false},
        {".cut.mov.part", false},                            // a user's own file
        {"cut.mov", false},                                  // a finished export
    };
    for (const Case& c : cases) touch(folder / c.name);
    UnfinishedFiles::removeStaleWorkingFiles(folder);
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
