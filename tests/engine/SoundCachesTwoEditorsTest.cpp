// Two editors on one support folder, as two real processes. This test's
// process plays a sequence's sound: the build's stem track, read by path as
// the player reads it, and the decoded sound the stem was mixed from. A
// second editor, started while both sound caches are over their budget,
// trims them at its launch: what the first editor plays stays and is still
// heard; once the first editor lets the stem go, the next launch removes it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AudioCache.h"
#include "engine/MediaPlacement.h"
#include "engine/SoundCacheLaunch.h"
#include "platform/media/CompositionAudioReader.h"
#include "SoundTestSupport.h"

extern char** environ;

namespace orv {
namespace {

using namespace soundtest;
namespace fs = std::filesystem;

constexpr const char* otherEditorsSupport = "ORV_TEST_OTHER_EDITORS_SUPPORT";
constexpr const char* otherEditorsTest = "AnotherEditorsLaunch.TrimsBothSoundCachesToNothing";

// The second editor: this test program started again to run only this test,
// on the first editor's support folder. Started any other way it does nothing.
TEST(AnotherEditorsLaunch, TrimsBothSoundCachesToNothing) {
    const char* support = std::getenv(otherEditorsSupport);
    if (!support) GTEST_SKIP() << "the second editor of SoundCachesTwoEditors, started by those tests";
    AppFolders::baseOverride() = fs::path(support);
    const SoundCacheLaunch::Outcome outcome = SoundCacheLaunch::trim(0);
    std::cout << "removed " << outcome.mixCache.removedFiles << " stems, " << outcome.audioCache.removedFiles
              << " decoded sounds\n";
}

// Starts the second editor on `support` and waits for it to end; its exit status.
int launchAnotherEditor(const fs::path& support) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.push_back(std::string(otherEditorsSupport) + "=" + support.string());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = std::string("--gtest_filter=") + otherEditorsTest;
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Marks a cache file last used (read and written) `secondsAgo`.
void lastUsedAgo(const fs::path& path, time_t secondsAgo) {
    const timespec when{::time(nullptr) - secondsAgo, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

fs::path earlierRunsFile(const fs::path& folder, const std::string& name) {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << std::string(64, '\0');
    lastUsedAgo(path, 1800);
    return path;
}

using SoundCachesTwoEditors = TempSupportFolder;

TEST_F(SoundCachesTwoEditors, AnotherEditorsLaunchTrimLeavesWhatThisOnePlays) {
    const fs::path tone = folder / "tone.wav";
    const std::vector<std::uint8_t> wav = *AudioCache::wavData(monoTone(0.5, 440, 48000), 48000);
    std::ofstream(tone, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    Project project;
    const MediaItem item = audioItem(tone.string(), 1.0);
    project.media.push_back(item);
    OrvSequence seq;
    seq.name = "Play";
    seq.audio[0].clips.push_back(mediaClip(item, 0, 30));
    project.sequences = {seq};

    // The build: one stem track, whose stem is held for as long as the build lives.
    auto composition = std::make_shared<media::Composition>();
    std::vector<AudioTrackPair> audioTracks;
    std::unordered_map<Uuid, Mixer::Stem> stems;
    ASSERT_FALSE(addStemTracks(*composition, seq, project, 30, audioTracks, stems));
    ASSERT_EQ(audioTracks.size(), 1u);
    const fs::path stem = stems.at(seq.audio[0].id).url;
    const fs::path decoded = AppFolders::sub("Audio Cache") / (AudioCache::key(tone.string()) + ".f32");
    ASSERT_TRUE(fs::exists(stem));
    ASSERT_TRUE(fs::exists(decoded));
    // Played for an hour since they were last marked used: the least recently used of all.
    lastUsedAgo(stem, 3600);
    lastUsedAgo(decoded, 3600);
    const fs::path oldStem = earlierRunsFile(AppFolders::sub("Mix Cache"), "00000000000000aa.caf");
    const fs::path oldSound = earlierRunsFile(AppFolders::sub("Audio Cache"), "00000000000000aa.f32");

    ASSERT_EQ(launchAnotherEditor(AppFolders::support()), 0);
    EXPECT_FALSE(fs::exists(oldStem)) << "the other editor's trim did not run";
    EXPECT_FALSE(fs::exists(oldSound));
    EXPECT_TRUE(fs::exists(stem)) << "a stem this editor plays was removed";
    EXPECT_TRUE(fs::exists(decoded)) << "a decoded sound this editor has mapped was removed";
    {
        // The player opens the stem by its path, again at every start.
        media::CompositionAudioReader reader(composition, audioTracks[0].second);
        std::vector<float> block(2 * 4800);
        reader.read(12000, 4800, block.data());
        float peak = 0;
        for (float sample : block) peak = std::max(peak, std::abs(sample));
        EXPECT_NEAR(peak, 0.5f, 0.05f) << "the track plays silent";
    }

    // The build is let go (another replaced it): the stem is no longer in use.
    composition.reset();
    stems.clear();
    ASSERT_EQ(launchAnotherEditor(AppFolders::support()), 0);
    EXPECT_FALSE(fs::exists(stem));
    EXPECT_TRUE(fs::exists(decoded)) << "still mapped by this editor";
}

}  // namespace
}  // namespace orv
