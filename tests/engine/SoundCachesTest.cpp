// The sound caches on disk: their budget, the launch trim (least recently
// used first, never a file its cache is using, never a file of another kind)
// and the words the user is given when a cache file cannot be written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/SoundCaches.h"
#include "engine/Stems.h"
#include "SoundTestSupport.h"

namespace orv {
namespace {

using namespace soundtest;
namespace fs = std::filesystem;

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

TEST(SoundCacheBudget, SmallerWhenTheDiskHasUnderATenthFree) {
    struct Case {
        std::uint64_t capacity, available, budget;
    };
    const std::vector<Case> cases = {
        {1000 * GiB, 500 * GiB, 2 * GiB},
        {1000 * GiB, 100 * GiB, 2 * GiB},  // exactly a tenth
        {1000 * GiB, 100 * GiB - 1, 512 * MiB},
        {1000 * GiB, 0, 512 * MiB},
        {0, 0, 2 * GiB},  // a disk that tells nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity) + " / " + std::to_string(c.available));
        EXPECT_EQ(SoundCaches::budgetFor(c.capacity, c.available), c.budget);
    }
}

TEST(SoundCacheNames, OnlyFinishedCacheFilesBelongToTheCache) {
    EXPECT_EQ(SoundCaches::keyOf("0123456789abcdef.caf", ".caf"), "0123456789abcdef");
    EXPECT_EQ(SoundCaches::keyOf("0123456789abcdef.f32", ".f32"), "0123456789abcdef");
    for (const char* name : {"0123456789abcdef.f32", ".0123456789abcdef.caf.Ab12Cd", "0123456789ABCDEF.caf",
                             "0123456789abcde.caf", "0123456789abcdefa.caf", "0123456789abcdeg.caf", "notes.txt",
                             "base-black-v1.mov", ""})
        EXPECT_FALSE(SoundCaches::keyOf(name, ".caf")) << name;
}

TEST(SoundCacheWords, NoSpaceLeftOrAFolderThatCannotBeWritten) {
    EXPECT_EQ(SoundCaches::writeProblemText(100, 101, "Mix Cache"), "no space left on the disk");
    EXPECT_EQ(SoundCaches::writeProblemText(0, 1, "Audio Cache"), "no space left on the disk");
    EXPECT_EQ(SoundCaches::writeProblemText(101, 101, "Mix Cache"), "the folder \u201CMix Cache\u201D cannot be written to");
    EXPECT_EQ(SoundCaches::writeProblemText(std::nullopt, 101, "Audio Cache"),
              "the folder \u201CAudio Cache\u201D cannot be written to");
}

class SoundCacheTrim : public TempSupportFolder {
protected:
    // A file of `bytes` (sparse: it takes no room) last used `secondsAgo` (negative: later than now).
    fs::path plant(const fs::path& dir, const std::string& name, std::uint64_t bytes, double secondsAgo) {
        fs::create_directories(dir);
        const fs::path path = dir / name;
        std::ofstream(path).put('x');
        fs::resize_file(path, bytes);
        setUsed(path, secondsAgo);
        return path;
    }
    static void setUsed(const fs::path& path, double secondsAgo) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const auto shift = static_cast<std::int64_t>(secondsAgo * 1e9);
        const std::int64_t at = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec - shift;
        const timespec when{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    static std::vector<std::string> names(const fs::path& dir) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(SoundCacheTrim, TheLeastRecentlyUsedGoFirstUntilTheRestFits) {
    const fs::path dir = folder / "cache";
    plant(dir, "000000000000000a.caf", 100 * MiB, 40);
    plant(dir, "000000000000000b.caf", 100 * MiB, 30);
    plant(dir, "000000000000000c.caf", 100 * MiB, 20);
    plant(dir, "000000000000000d.caf", 100 * MiB, 10);
    // Not the cache's own: a working file, another kind of cache file, a file of the user's.
    plant(dir, ".0000000000000001.caf.Ab12Cd", GiB, 50);
    plant(dir, "0000000000000002.f32", GiB, 50);
    plant(dir, "notes.txt", GiB, 50);

    std::vector<std::string> asked;
    const SoundCaches::TrimOutcome outcome =
        SoundCaches::trimFolder(dir, ".caf", 250 * MiB, [&](const SoundCaches::CacheFile& file) {
            asked.push_back(file.key);
            return SoundCaches::removeIfUnchanged(file);
        });
    EXPECT_EQ(asked, (std::vector<std::string>{"000000000000000a", "000000000000000b"}));
    EXPECT_EQ(outcome.removedFiles, 2);
    EXPECT_EQ(outcome.removedBytes, 200 * MiB);
    EXPECT_EQ(outcome.keptBytes, 200 * MiB);
    EXPECT_EQ(names(dir), (std::vector<std::string>{".0000000000000001.caf.Ab12Cd", "0000000000000002.f32",
                                                    "000000000000000c.caf", "000000000000000d.caf", "notes.txt"}));

    // Within the budget nothing is asked.
    asked.clear();
    SoundCaches::trimFolder(dir, ".caf", 200 * MiB, [&](const SoundCaches::CacheFile& file) {
        asked.push_back(file.key);
        return true;
    });
    EXPECT_TRUE(asked.empty());
}

TEST_F(SoundCacheTrim, AFileInUseOrUsedSinceStays) {
    const fs::path dir = folder / "cache";
    plant(dir, "000000000000000a.caf", 100 * MiB, 40);  // its cache is using it
    const fs::path touched = plant(dir, "000000000000000b.caf", 100 * MiB, 30);
    plant(dir, "000000000000000c.caf", 100 * MiB, -60);  // used after the trim began (another editor)
    plant(dir, "000000000000000d.caf", 100 * MiB, 10);
    const SoundCaches::TrimOutcome outcome =
        SoundCaches::trimFolder(dir, ".caf", 0, [&](const SoundCaches::CacheFile& file) {
            if (file.key == "000000000000000a") return false;
            // Used between the listing and its turn: kept.
            if (file.key == "000000000000000b") SoundCaches::markUsed(touched);
            return SoundCaches::removeIfUnchanged(file);
        });
    EXPECT_EQ(outcome.removedFiles, 1);
    EXPECT_EQ(names(dir), (std::vector<std::string>{"000000000000000a.caf", "000000000000000b.caf",
                                                    "000000000000000c.caf"}));
}

TEST_F(SoundCacheTrim, TheMixCacheKeepsTheStemsOfThisRun) {
    MixFixture fixture;
    const OrvSequence seq = fixture.base();
    fixture.project.sequences = {seq};
    const fs::path ours = Mixer::stem(seq.audio[0], seq, fixture.project, fixture.media.sources())->url;
    setUsed(ours, 3600);  // older than anything else, and no longer held
    const fs::path dir = AppFolders::sub("Mix Cache");
    plant(dir, "00000000000000aa.caf", MiB, 60);  // an earlier run's
    plant(dir, ".00000000000000bb.caf.Ab12Cd", MiB, 60);  // a working file: the launch sweep's concern

    const SoundCaches::TrimOutcome outcome = Mixer::trimStemFiles(0);
    EXPECT_EQ(outcome.removedFiles, 1);
    EXPECT_EQ(names(dir), (std::vector<std::string>{".00000000000000bb.caf.Ab12Cd", ours.filename().string()}));
}

}  // namespace
}  // namespace orv
