#pragma once
// Shared fixtures of the delivery tests: a folder per test with the support
// folder inside it, the process's temporary folder pointed at a folder of its
// own (so a test can see that no "tavo-orvanel-" working file outlives its
// job), synthetic movies, the small projects the exports render, and ffprobe
// read-back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/GuiTestSupport.h"
#include "engine/delivery/MediaProbe.h"
#include "model/AppFolders.h"
#include "model/Project.h"
#include "tests/RunProgram.h"
#include "tools/media/Synthetic.h"

namespace orv::deliverytest {

namespace fs = std::filesystem;

// Set once, before any test runs and before any thread exists.
class TemporaryFolderEnvironment : public ::testing::Environment {
public:
    static fs::path& folder() {
        static fs::path path;
        return path;
    }
    void SetUp() override {
        // A death test's child process (the executable run again) shares its parent's folder.
        const char* given = std::getenv("ORV_DELIVERY_TMPDIR");
        folder() = given ? fs::path(given)
                         : fs::temp_directory_path() / ("orv-delivery-tmp-" + std::to_string(::getpid()));
        fs::create_directories(folder());
        setenv("ORV_DELIVERY_TMPDIR", folder().c_str(), 1);
        setenv("TMPDIR", folder().c_str(), 1);
    }
    // A death test's child process re-runs the test up to its statement and
    // exits there, so it never gets here and never removes its parent's files.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder(), ignored);
    }
};

// True in the child process of a threadsafe death test, which runs the test
// body again up to the statement: setup that must not run twice checks it.
inline bool inDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

// Working files of jobs ("tavo-orvanel-…") left in the temporary folder.
inline std::vector<std::string> temporaryLeftovers() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(TemporaryFolderEnvironment::folder(), error))
        if (entry.path().filename().string().starts_with("tavo-orvanel-")) names.push_back(entry.path().filename());
    return names;
}

// Working files of exports (hidden, ".part") left in a destination folder.
inline std::vector<std::string> workingLeftovers(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename();
        if (name.starts_with(".") && name.ends_with(".part")) names.push_back(name);
    }
    return names;
}

// A process id that no process has any more: a child that has ended and been reaped.
inline std::int64_t deadProcessID() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A folder per test, holding the support folder "Support".
class DeliveryTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        guitest::ensureGuiApplication();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder = TemporaryFolderEnvironment::folder() / ("test-" + name);
        fs::create_directories(folder);
        AppFolders::baseOverride() = folder / "Support";
    }
    void TearDown() override {
        AppFolders::baseOverride().reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string file(const std::string& name) const { return (folder / name).string(); }
};

// Turns the main event loop until `done` or a generous limit (a hung job, not a timing check).
inline bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(300)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::int64_t lengthInFrames(const MediaItem& item, double fps = 30) {
    return static_cast<std::int64_t>(item.duration * fps + 0.000001);
}

// A project of one sequence whose V1 and A1 hold the probed movie, linked.
struct MovieProject {
    Project project;
    MediaItem item;
    OrvSequence& sequence() { return project.sequences.front(); }
};

inline MovieProject movieProject(const std::string& moviePath, int width, int height, std::int64_t start = 0,
                                 std::optional<std::int64_t> duration = std::nullopt) {
    MovieProject made;
    made.item = MediaProbe::probe(moviePath);
    made.project.name = "Export";
    made.project.media.push_back(made.item);
    OrvSequence seq;
    seq.name = "Export";
    seq.width = width;
    seq.height = height;
    seq.rate = FrameRate{30, 1};
    const std::int64_t length = lengthInFrames(made.item);
    Clip picture;
    picture.source = ClipSource::media(made.item.id);
    picture.name = "v";
    picture.start = start;
    picture.duration = duration.value_or(length);
    picture.sourceIn = 0;
    picture.sourceLimit = length;
    picture.linkID = Uuid::make();
    Clip sound = picture;
    sound.id = Uuid::make();
    sound.name = "a";
    seq.video[0].clips.push_back(picture);
    seq.audio[0].clips.push_back(sound);
    made.project.sequences = {seq};
    made.project.activeSequenceID = seq.id;
    return made;
}

// One ffprobe entry per "key=value" line of its default output.
inline std::map<std::string, std::string> probeStream(const std::string& path, const std::string& stream) {
    const std::string output = testing::programOutput(
        {"ffprobe", "-v", "error", "-select_streams", stream, "-show_streams", "-show_format", path});
    std::map<std::string, std::string> fields;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) fields.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return fields;
}

// Frame numbers of the key frames of a file's video, in order.
inline std::vector<int> keyFrames(const std::string& path) {
    const std::string output = testing::programOutput({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                                       "-show_entries", "frame=key_frame", "-of", "csv=p=0", path});
    std::vector<int> keys;
    std::istringstream lines(output);
    std::string line;
    for (int index = 0; std::getline(lines, line); ++index)
        if (line.starts_with("1")) keys.push_back(index);
    return keys;
}

}  // namespace orv::deliverytest
