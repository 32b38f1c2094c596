#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "model/Autosave.h"
#include "model/OwnedFile.h"
#include "model/ProjectJson.h"
#include "tests/model/JsonTree.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/PeerEditor.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

class AutosaveTest : public test::SupportFolderTest {
protected:
    fs::path autosaveFolder() const { return temp.path / "Support" / "Autosave"; }
    // The single marker that earlier builds kept.
    fs::path singleMarker() const { return autosaveFolder() / "session.lock"; }
    fs::path markerOf(std::int64_t pid) const {
        return autosaveFolder() / ("session-" + OwnedFiles::text({pid, OwnedFiles::hostID()}) + ".lock");
    }
    fs::path recordOf(const Project& project, std::int64_t pid) const {
        return autosaveFolder() / (project.id.text() + "." + OwnedFiles::text({pid, OwnedFiles::hostID()}) + ".autosave");
    }
    std::vector<std::string> pendingNames() const {
        std::vector<std::string> names;
        for (const auto& [path, record] : Autosave::pending()) names.push_back(record.project.name);
        return names;
    }

    // A record file as another run would have written it.
    void writeRecord(const std::string& fileName, const Project& project, double saved) {
        nlohmann::json record = {{"saved", saved}, {"project", orv::jsontree::encode(project)}};
        test::writeFile(autosaveFolder() / fileName, orv::jsontree::writeText(record, false));
    }
};

Project projectNamed(const std::string& name) {
    Project project = Project::makeNew();
    project.name = name;
    return project;
}

}  // namespace

TEST_F(AutosaveTest, SupportFolderOverride) {
    const fs::path base = temp.path / "Support";
    ASSERT_FALSE(fs::exists(base));
    EXPECT_EQ(AppFolders::support(), base);
    EXPECT_FALSE(fs::exists(base));  // returned as it is, not created
    EXPECT_EQ(AppFolders::sub("Mix Cache"), base / "Mix Cache");
    EXPECT_TRUE(fs::is_directory(base / "Mix Cache"));
    fs::remove_all(base);
    EXPECT_TRUE(fs::is_directory(AppFolders::sub("Mix Cache")));  // made afresh after removal
}

TEST_F(AutosaveTest, RecordReadsBackAsWritten) {
    Project project = test::richProject();
    const Date before = Date::now();
    Autosave::write(project, "/home/me/Film/Film.orvanel");
    const auto records = Autosave::pending();
    ASSERT_EQ(records.size(), 1u);
    // Named by the project and this editor.
    EXPECT_EQ(records[0].first, recordOf(project, ::getpid()));
    EXPECT_EQ(Autosave::recordPath(project.id), records[0].first);
    EXPECT_EQ(records[0].second.project, project);  // as held: relative paths not recomputed
    EXPECT_EQ(records[0].second.originalPath, "/home/me/Film/Film.orvanel");
    EXPECT_GE(records[0].second.saved, before);
    EXPECT_LE(records[0].second.saved, Date::now());

    // Compact, one object with the three keys; rewriting replaces it.
    const std::string text = test::readFile(records[0].first);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(orv::jsontree::decode<AutosaveRecord>(orv::jsontree::parseText(text)), records[0].second);
    Autosave::write(project, std::nullopt);
    const auto again = Autosave::pending();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].second.originalPath, std::nullopt);
    EXPECT_FALSE(nlohmann::json::parse(test::readFile(again[0].first)).contains("originalPath"));
}

TEST_F(AutosaveTest, PendingIsNewestFirstAndSkipsWhatItCannotRead) {
    const Project older = projectNamed("Older"), newer = projectNamed("Newer"), tied = projectNamed("Tied");
    writeRecord(older.id.text() + ".autosave", older, 100);
    writeRecord(newer.id.text() + ".autosave", newer, 300.5);
    writeRecord(tied.id.text() + ".autosave", tied, 100);
    test::writeFile(autosaveFolder() / "broken.autosave", "{\"project\": {");
    writeRecord("SHOUTED.AUTOSAVE", projectNamed("Capitals"), 900);
    writeRecord("other.autosave.bak", projectNamed("Backup"), 900);
    Project foreign = projectNamed("Foreign tag");
    foreign.format = "someone-else-1";  // records do not test the tag
    writeRecord(".hidden-foreign.autosave", foreign, 50);

    const auto records = Autosave::pending();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].second.project.name, "Newer");
    EXPECT_EQ(records[0].second.saved.secondsSince2001, 300.5);
    EXPECT_EQ(records[3].second.project.name, "Foreign tag");
    EXPECT_EQ(records[3].second.originalPath, std::nullopt);
    EXPECT_TRUE(fs::exists(autosaveFolder() / "broken.autosave"));
    EXPECT_TRUE(fs::exists(autosaveFolder() / "SHOUTED.AUTOSAVE"));
}

TEST_F(AutosaveTest, PendingCreatesAMissingFolder) {
    ASSERT_FALSE(fs::exists(temp.path / "Support"));
    EXPECT_TRUE(Autosave::pending().empty());
    EXPECT_TRUE(fs::is_directory(autosaveFolder()));
}

TEST_F(AutosaveTest, UnencodableProjectKeepsTheEarlierRecord) {
    Project project = projectNamed("Saved");
    Autosave::write(project, std::nullopt);
    const std::string before = test::readFile(Autosave::recordPath(project.id));
    project.sequences[0].masterDB = std::numeric_limits<double>::quiet_NaN();
    Autosave::write(project, std::nullopt);
    EXPECT_EQ(test::readFile(Autosave::recordPath(project.id)), before);
    Project fresh = projectNamed("Never written");
    fresh.sequences[0].audio[0].pan = std::numeric_limits<double>::infinity();
    Autosave::write(fresh, std::nullopt);
    EXPECT_FALSE(fs::exists(Autosave::recordPath(fresh.id)));
}

TEST_F(AutosaveTest, Discard) {
    const Project kept = projectNamed("Kept"), dropped = projectNamed("Dropped");
    Autosave::discard(dropped);  // no record: nothing happens
    Autosave::write(kept, std::nullopt);
    Autosave::write(dropped, std::nullopt);
    Autosave::discard(dropped);
    const auto records = Autosave::pending();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second.project.id, kept.id);
}

// The single "session.lock" an earlier build left is read as it always was:
// a dead process id in it means that run crashed. It is then removed, so the
// crash is told once; every other content leaves it where it is.
TEST_F(AutosaveTest, AnEarlierBuildsSessionMarker) {
    const std::string ownID = std::to_string(::getpid());
    const std::string liveID = std::to_string(::getppid());
    const std::string deadID = std::to_string(test::unusedProcessID());
    ASSERT_NE(::kill(std::stoi(deadID), 0), 0);
    struct Case { std::optional<std::string> contents; bool crashed; };
    const Case cases[] = {
        {deadID, true},
        {"+" + deadID + "\n", true},
        {std::nullopt, false},             // no marker: the last run quit
        {ownID, false},
        {" \n" + liveID + "\t\r\n", false},
        {"1", false},                      // alive, whether or not we may signal it
        {"", false},
        {" \n ", false},
        {"12ab", false},
        {"pid 12", false},
        {"0", false},
        {"-1", false},
        {"-" + deadID, false},
        {"99999999999", false},            // beyond 32 bits
        {"2147483648", false},
    };
    for (const auto& c : cases) {
        std::error_code ignored;
        fs::remove(singleMarker(), ignored);
        if (c.contents) test::writeFile(singleMarker(), *c.contents);
        EXPECT_EQ(Autosave::beginSession(), c.crashed) << (c.contents ? *c.contents : "(none)");
        EXPECT_EQ(fs::exists(singleMarker()), c.contents && !c.crashed) << (c.contents ? *c.contents : "(none)");
        EXPECT_EQ(test::readFile(Autosave::sessionMarkerPath()), ownID);
        Autosave::endSession();
    }
}

// Each editor keeps a marker of its own from beginSession to endSession; at
// the next launch a marker whose editor died tells of the crash, once.
TEST_F(AutosaveTest, EachEditorHasItsOwnSessionMarker) {
    EXPECT_EQ(Autosave::sessionMarkerPath(), markerOf(::getpid()));
    EXPECT_FALSE(Autosave::beginSession());
    EXPECT_EQ(test::readFile(markerOf(::getpid())), std::to_string(::getpid()));
    Autosave::endSession();
    EXPECT_FALSE(fs::exists(markerOf(::getpid())));
    EXPECT_FALSE(Autosave::beginSession());
    Autosave::endSession();
    Autosave::endSession();  // missing: ignored

    const std::int64_t dead = test::unusedProcessID();
    const fs::path otherMachine =
        autosaveFolder() / ("session-" + OwnedFiles::text({dead, OwnedFiles::hostID() == "00000000" ? "00000001" : "00000000"}) + ".lock");
    test::writeFile(markerOf(dead), std::to_string(dead));
    test::writeFile(markerOf(::getppid()), std::to_string(::getppid()));  // an editor that still runs
    test::writeFile(otherMachine, std::to_string(dead));                 // cannot be probed here
    EXPECT_TRUE(Autosave::beginSession());
    EXPECT_FALSE(fs::exists(markerOf(dead)));
    EXPECT_TRUE(fs::exists(markerOf(::getppid())));
    EXPECT_TRUE(fs::exists(otherMachine));
    EXPECT_FALSE(Autosave::beginSession()) << "a crash is told once";
    Autosave::endSession();
    EXPECT_TRUE(fs::exists(markerOf(::getppid())));
}

// Two editors on one support folder, each with unsaved work, the same project
// open in both: whichever order one quits and the other crashes in, the next
// launch is told of the crash and offers the crashed editor's work, and the
// editor that quit removed nothing of the other's.
TEST_F(AutosaveTest, OneEditorQuittingLeavesTheOthersSessionAndRecords) {
    for (const bool quitFirst : {true, false}) {
        SCOPED_TRACE(quitFirst ? "A quits, then B crashes" : "B crashes, then A quits");
        fs::remove_all(autosaveFolder());
        Project shared = projectNamed("A's cut"), other = projectNamed("B's other film");
        Project sharedInB = shared;
        sharedInB.name = "B's cut";  // B's unsaved edits of the same project

        ASSERT_FALSE(Autosave::beginSession());  // editor A
        ASSERT_FALSE(Autosave::write(shared, std::nullopt));
        test::PeerEditor b({sharedInB, other});
        ASSERT_TRUE(b.started());
        EXPECT_EQ(pendingNames(), std::vector<std::string>{"A's cut"}) << "a running editor's work is not A's to offer";

        const pid_t crashed = b.pid();
        auto quitA = [&] {
            Autosave::discard(shared);
            Autosave::endSession();
            EXPECT_TRUE(fs::exists(markerOf(crashed)));
            EXPECT_TRUE(fs::exists(recordOf(sharedInB, crashed)));
        };
        if (quitFirst) quitA();
        b.crash();
        if (!quitFirst) quitA();

        // The next launch.
        EXPECT_TRUE(Autosave::beginSession());
        auto pending = Autosave::pending();
        std::vector<std::string> names = pendingNames();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"B's cut", "B's other film"}));
        for (const auto& [path, record] : pending)
            EXPECT_EQ(path, recordOf(record.project, crashed)) << record.project.name;
        Autosave::endSession();
    }
}

// A peer's clean quit takes only its own marker and records with it.
TEST_F(AutosaveTest, APeersCleanQuitLeavesNoCrashAndKeepsOurRecords) {
    ASSERT_FALSE(Autosave::beginSession());
    const Project ours = projectNamed("Ours");
    ASSERT_FALSE(Autosave::write(ours, std::nullopt));
    test::PeerEditor b({ours, projectNamed("Theirs")});
    ASSERT_TRUE(b.started());
    const pid_t peer = b.pid();
    b.quit();
    EXPECT_FALSE(fs::exists(markerOf(peer)));
    EXPECT_FALSE(fs::exists(recordOf(ours, peer)));
    EXPECT_TRUE(fs::exists(Autosave::sessionMarkerPath()));
    EXPECT_EQ(pendingNames(), std::vector<std::string>{"Ours"});
    EXPECT_FALSE(Autosave::beginSession());
    Autosave::endSession();
}

// Records an earlier build wrote ("<id>.autosave") stay readable and are
// offered, unless its "session.lock" names a process that still runs; no
// editor's discard removes them.
TEST_F(AutosaveTest, AnEarlierBuildsRecordsStayReadable) {
    const Project old = projectNamed("Old build");
    writeRecord(old.id.text() + ".autosave", old, 100);
    EXPECT_EQ(pendingNames(), std::vector<std::string>{"Old build"});
    test::writeFile(singleMarker(), std::to_string(::getppid()));
    EXPECT_TRUE(pendingNames().empty()) << "its editor may still run";
    test::writeFile(singleMarker(), std::to_string(test::unusedProcessID()));
    EXPECT_EQ(pendingNames(), std::vector<std::string>{"Old build"});
    Autosave::discard(old);
    EXPECT_TRUE(fs::exists(autosaveFolder() / (old.id.text() + ".autosave")));
}

TEST_F(AutosaveTest, TrashMovesTheRecordToTheHomeTrash) {
    // The Trash lives under XDG_DATA_HOME; point it (and HOME) at the temporary folder.
    struct Environment {
        std::string name;
        std::optional<std::string> old;
        Environment(const char* variable, const std::string& value) : name(variable) {
            if (const char* current = std::getenv(variable)) old = current;
            ::setenv(variable, value.c_str(), 1);
        }
        ~Environment() {
            if (old) ::setenv(name.c_str(), old->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    };
    const Environment home("HOME", (temp.path / "home").string());
    const Environment data("XDG_DATA_HOME", (temp.path / "data home").string());
    AppFolders::baseOverride() = temp.path / "Support 1";

    const Project project = projectNamed("Trashed");
    Autosave::write(project, std::nullopt);
    const fs::path record = Autosave::recordPath(project.id);
    const std::string name = record.filename().string();
    const std::string contents = test::readFile(record);
    Autosave::trash(record);
    EXPECT_FALSE(fs::exists(record));
    const fs::path trash = temp.path / "data home" / "Trash";
    EXPECT_EQ(test::readFile(trash / "files" / name), contents);
    const std::string info = test::readFile(trash / "info" / (name + ".trashinfo"));
    const std::string escapedFolder = (temp.path / "Support%201" / "Autosave").string();
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + escapedFolder + "/" + name + "\nDeletionDate=", 0), 0u) << info;
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);

    // The same name again gets a name of its own; a missing file is ignored.
    Autosave::write(project, std::nullopt);
    Autosave::trash(record);
    const std::string stem = record.stem().string();  // "<id>.<this editor>"
    EXPECT_TRUE(fs::exists(trash / "files" / (stem + ".2.autosave")));
    EXPECT_TRUE(fs::exists(trash / "info" / (stem + ".2.autosave.trashinfo")));
    Autosave::trash(record);
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "info"), fs::directory_iterator()), 2);
    EXPECT_FALSE(fs::exists(temp.path / "home"));
}

// A record that cannot be written is reported, so the editor can say so; an
// earlier record of the project stays as it was.
TEST_F(AutosaveTest, WriteReportsWhatItCouldNotWrite) {
    Project project = projectNamed("Film");
    EXPECT_EQ(Autosave::write(project, std::nullopt), std::nullopt);
    const fs::path record = Autosave::recordPath(project.id);
    const std::string before = test::readFile(record);

    MediaItem item;
    item.path = "/media/caf\xe9.mov";  // a Linux file name that is not UTF-8
    project.media.push_back(item);
    auto error = Autosave::write(project, std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), ProjectFileError::Code::encoding);
    EXPECT_STREQ(error->what(),
                 "The project couldn’t be autosaved because a value can’t be written "
                 "(project.media[0].path: text is not valid UTF-8).");
    EXPECT_EQ(test::readFile(record), before);

    // What a later read would refuse is not written either.
    Project empty = projectNamed("Empty");
    empty.sequences.clear();
    error = Autosave::write(empty, std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_NE(std::string(error->what()).find("project.sequences: a project needs at least one sequence"), std::string::npos);
    EXPECT_FALSE(fs::exists(Autosave::recordPath(empty.id)));

    // A folder in the record's place: the file cannot be written.
    const Project blocked = projectNamed("Blocked");
    fs::create_directories(Autosave::recordPath(blocked.id) / "inside");
    error = Autosave::write(blocked, std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), ProjectFileError::Code::fileWrite);
}
