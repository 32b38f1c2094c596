/*
 * Test helpers for the model tests: throwaway folders under the system temporary folder, a fixture
 * that points the support folder into one of them, a process id taken from a reaped child,
 * whole-file byte reads and writes, and a project filled with varied field values. A TempFolder's
 * lifetime bounds its folder, and SupportFolderTest owns one, setting the support-folder override
 * in SetUp and clearing it in TearDown. richProject builds the rich project once and hands out
 * copies.
 */
#pragma once
// Temporary folders and a project that uses every stored field, for the
// model tests. Nothing here touches the real home folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/AppFolders.h"
#include "model/Project.h"

namespace orv::test {

namespace fs = std::filesystem;

// A fresh folder under the system temporary folder, removed afterwards.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp replaces the trailing XXXXXX in place with unique characters, so the pattern
        // must be a mutable string.
        std::string pattern = (fs::temp_directory_path() / "orv-model-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error_code overload keeps the destructor from throwing when the folder cannot be
        // removed.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // Copying is deleted so that two objects never remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Points the support folder at a temporary folder for one test.
class SupportFolderTest : public ::testing::Test {
protected:
    // temp is a member, so its folder already exists when SetUp runs.
    void SetUp() override { AppFolders::baseOverride() = temp.path / "Support"; }
    // The override is reset so that later tests see the default base again.
    void TearDown() override { AppFolders::baseOverride().reset(); }
    TempFolder temp;
};

// A process id that no process has now: a child that has exited and been reaped.
inline pid_t unusedProcessID() {
    const pid_t child = ::fork();
    // _exit ends the child at once, without running exit handlers or flushing stdio buffers
    // inherited from the test process.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

inline void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement;
    // binary mode writes the bytes unchanged.
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty string, because the iterator starts at end of
    // stream.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Clip mediaClip(const Uuid& mediaID, std::int64_t start, std::int64_t duration) {
    Clip clip;
    clip.source = ClipSource::media(mediaID);
    clip.name = "shot";
    clip.start = start;
    clip.duration = duration;
    clip.sourceLimit = 600;
    return clip;
}

// Every optional field present somewhere and absent somewhere else; numbers
// that do not survive a careless round trip (1/3, 0.1, 1e-300, whole doubles).
inline Project makeRichProject() {
    Project project = Project::makeNew();
    // The slash, curly quotes and backslash in the name exercise the writer's string escaping,
    // including "/" written as "\/".
    project.name = "Rich / Project: “quoted” \\ back";
    project.created = Date{7.5e8 + 0.123456789};
    project.bins = {"Media", "B-roll/Night"};

    MediaItem movie;
    movie.name = "movie.mov";
    movie.path = "/footage/day 1/movie.mov";
    movie.relativePath = "../footage/day 1/movie.mov";
    movie.duration = 12.345678901234567;
    movie.width = 3840;
    movie.height = 2160;
    movie.nominalFPS = 30000.0 / 1001.0;
    movie.hasVideo = movie.hasAudio = true;
    movie.proxyPath = "/proxies/movie-proxy.mov";
    movie.reversedPath = "/reversed/movie-reversed.mov";
    MediaItem sound;
    sound.name = "tone.wav";
    sound.kind = MediaKind::audio;
    sound.path = "/footage/tone.wav";
    sound.duration = 1.0 / 3.0;
    sound.hasAudio = true;
    sound.bin = "B-roll/Night";
    MediaItem picture;
    picture.name = "still.png";
    picture.kind = MediaKind::image;
    picture.path = "/footage/still.png";
    picture.width = 640;
    picture.height = 480;
    project.media = SharedList<MediaItem>{movie, sound, picture};

    OrvSequence nested = OrvSequence::make("Nested", 1280, 720, {30000, 1001});
    nested.masterDB = 2.0;
    nested.video[0].clips.push_back(mediaClip(sound.id, 0, 10));

    // main is a reference into project.sequences, so the nested sequence is appended only at the
    // end, after main's last use; an earlier push_back could reallocate and leave main dangling.
    OrvSequence& main = project.sequences.front();
    main.masterDB = -3.5;
    main.captionStyle = {"DejaVu Sans", 52.5, true, false, 0.1};
    main.markers = {Marker{Uuid::make(), 42, "Beat/drop", 3}};
    // The second caption has empty text, so an empty string is round-tripped as well.
    main.captions = SharedList<Caption>{Caption{Uuid::make(), 0, 30, "Hello, “world”/line"}, Caption{Uuid::make(), 30, 60, ""}};

    Clip graded = mediaClip(movie.id, 0, 90);
    graded.linkID = Uuid::make();
    graded.sourceIn = 15;
    graded.label = 7;
    graded.speed = {0.5, true, false, 2.0};
    graded.transform.x = -12.25;
    graded.transform.rotation = 1e-300;
    graded.transform.fit = FitMode::fill;
    graded.transform.kenBurns = KenBurns{1.0, 1.2, 0.1, -0.1, 3, 4, true};
    graded.transform.flipH = true;
    graded.grade.edit().exposure = 0.1;
    graded.grade.edit().lift = {0.01, -0.02, 0.03};
    graded.grade.edit().master.points = {{0, 0}, {0.25, 0.3}, {1, 1}};
    graded.grade.edit().red.points = {{0, 0.05}, {1, 0.95}};
    graded.grade.edit().lutPath = "/looks/film.cube";
    graded.grade.edit().lutAmount = 0.75;
    graded.audio.edit().gainDB = -6;
    graded.audio.edit().volumeKeys.set(0, -60);
    graded.audio.edit().volumeKeys.set(30, 0);
    graded.audio.edit().panKeys.set(10, -0.5);
    graded.audio.edit().eqOn = true;
    graded.audio.edit().eq[3] = 4.5;
    graded.audio.edit().compOn = true;
    graded.audio.edit().fadeIn = 6;
    graded.transitionIn = Transition{TransitionKind::dipToColor, 12, {0.1, 0.2, 0.3, 1}, Direction::up};
    main.video[0].clips.push_back(graded);

    Clip linkedSound = mediaClip(movie.id, 0, 90);
    // This audio clip shares graded's linkID, so the pair forms a linked video and audio clip.
    linkedSound.linkID = graded.linkID;
    main.audio[0].clips.push_back(linkedSound);

    Clip title;
    title.source = ClipSource::title(TitleSpec{TitleStyle::credits, "The End", "by us/them", "Helvetica Neue", 80,
                                               {1, 1, 1, 1}, {0, 0, 0, 0.5}, false, true, 24});
    title.start = 90;
    title.duration = 60;
    title.transitionIn = Transition{TransitionKind::wipe, 10, {}, Direction::right};
    main.video[1].clips.push_back(title);

    Clip color;
    color.source = ClipSource::color({0.5, 0.25, 1.0 / 3.0, 1});
    color.start = 150;
    color.duration = 20;
    // Disabled here and enabled elsewhere, so both values of the flag are stored.
    color.enabled = false;
    main.video[1].clips.push_back(color);

    Clip nest;
    nest.source = ClipSource::nested(nested.id);
    nest.start = 200;
    nest.duration = 10;
    nest.sourceLimit = 10;
    main.video[2].clips.push_back(nest);

    main.video[2].locked = true;
    main.audio[1].muted = true;
    main.audio[1].solo = true;
    main.audio[1].volumeDB = -1.5;
    main.audio[1].pan = 0.25;

    project.sequences.push_back(std::move(nested));
    return project;
}

// The same rich project (same ids) on every call.
inline Project richProject() {
    // The static is built once, on first use, and each call returns a copy of it, so callers get
    // the same ids and can edit their copy freely.
    static const Project project = makeRichProject();
    return project;
}

}  // namespace orv::test
