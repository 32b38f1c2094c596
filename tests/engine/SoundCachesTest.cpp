// The sound caches on disk: their budget, the launch trim (least recently
// used first, never a file its cache or a reader is using, never a file of
// another kind) and the words the user is given when a cache file cannot be
// written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "engine/SoundCacheLaunch.h"
#include "engine/SoundCaches.h"
#include "engine/Stems.h"
#include "tests/CapturedLog.h"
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
        EXPECT_EQ(SoundCacheLaunch::budgetFor(c.capacity, c.available), c.budget);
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

TEST_F(SoundCacheTrim, AFileAReaderHoldsStaysUntilItIsClosed) {
    const fs::path dir = folder / "cache";
    const fs::path held = plant(dir, "000000000000000a.caf", MiB, 40);
    plant(dir, "000000000000000b.caf", MiB, 30);
    const int descriptor = SoundCaches::openInUse(held);
    ASSERT_GE(descriptor, 0);
    const auto listed = [&] {
        std::vector<SoundCaches::CacheFile> files;
        SoundCaches::trimFolder(dir, ".caf", 0, [&](const SoundCaches::CacheFile& file) {
            files.push_back(file);
            return false;
        });
        return files;
    };
    // Opening it marked it used: it now comes after b.
    const std::vector<SoundCaches::CacheFile> files = listed();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].key, "000000000000000a");

    const SoundCaches::TrimOutcome outcome = SoundCaches::trimFolder(dir, ".caf", 0, SoundCaches::removeIfUnchanged);
    EXPECT_EQ(outcome.removedFiles, 1);
    EXPECT_EQ(names(dir), std::vector<std::string>{"000000000000000a.caf"});

    ::close(descriptor);
    const std::vector<SoundCaches::CacheFile> left = listed();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(SoundCaches::removeIfUnchanged(left[0]));
    EXPECT_FALSE(fs::exists(held));
}

TEST_F(SoundCacheTrim, AFileBeingRemovedIsGoneForAReaderAtOnce) {
    const fs::path path = plant(folder / "cache", "000000000000000a.caf", 8, 40);
    // Another editor's remover holds the file (a second open of it contends as another process does).
    const int remover = ::open(path.c_str(), O_WRONLY);
    ASSERT_EQ(::flock(remover, LOCK_EX), 0);
    std::future<int> reader = std::async(std::launch::async, [&] { return SoundCaches::openInUse(path); });
    // Only a guard against hanging: a reader that waits answers once the remover lets go.
    const bool answered = reader.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    ::close(remover);
    EXPECT_TRUE(answered) << "the reader waited for the remover";
    EXPECT_EQ(reader.get(), -1);

    // Let go without being removed, it is read again.
    const int descriptor = SoundCaches::openInUse(path);
    EXPECT_GE(descriptor, 0);
    ::close(descriptor);
}

// The lock call of the test below: before its first answer, the file is
// removed, or removed and written again, as by another editor.
struct BetweenOpenAndLock {
    static inline fs::path path;
    static inline bool writeAgain = false;
    static inline int calls = 0;
    static int lock(int descriptor, int operation) {
        if (calls++ == 0) {
            ::unlink(path.c_str());
            if (writeAgain) {
                std::ofstream(path).put('x');
                fs::resize_file(path, 16);
            }
        }
        return ::flock(descriptor, operation);
    }
};

TEST_F(SoundCacheTrim, AFileRemovedBetweenOpeningAndLockingIsGoneOrItsNewContentIsRead) {
    const fs::path dir = folder / "cache";
    for (const bool writtenAgain : {false, true}) {
        SCOPED_TRACE(writtenAgain ? "removed and written again" : "removed");
        BetweenOpenAndLock::path = plant(dir, "000000000000000a.caf", 8, 40);
        BetweenOpenAndLock::writeAgain = writtenAgain;
        BetweenOpenAndLock::calls = 0;
        LockCallScope scope(&BetweenOpenAndLock::lock);
        const int descriptor = SoundCaches::openInUse(BetweenOpenAndLock::path);
        if (!writtenAgain) {
            EXPECT_EQ(descriptor, -1);
            continue;
        }
        ASSERT_GE(descriptor, 0);
        struct stat opened {};
        ASSERT_EQ(::fstat(descriptor, &opened), 0);
        EXPECT_EQ(opened.st_size, 16) << "the new file is the one read";
        ::close(descriptor);
        fs::remove(BetweenOpenAndLock::path);
    }
}

// A disk without locks, as a network home may be: every lock call is
// refused with `errorNumber`.
struct NoLocks {
    static inline int errorNumber = ENOLCK;
    static int lock(int, int) {
        errno = errorNumber;
        return -1;
    }
};

TEST_F(SoundCacheTrim, ADiskThatRefusesLocksIsTrimmedByTheCachesOwnUseAndSaysSoOnce) {
    const fs::path dir = folder / "cache";
    for (const int refusal : {ENOLCK, EOPNOTSUPP, EBADF, EINVAL}) {
        SCOPED_TRACE(std::strerror(refusal));
        NoLocks::errorNumber = refusal;
        const fs::path used = plant(dir, "000000000000000a.caf", MiB, 40);
        const fs::path read = plant(dir, "000000000000000b.caf", MiB, 30);
        plant(dir, "000000000000000c.caf", MiB, 20);
        CapturedLog log("orv.engine");
        LockCallScope scope(&NoLocks::lock);
        // Opened without a lock rather than not at all.
        const int first = SoundCaches::openInUse(used), second = SoundCaches::openInUse(read);
        EXPECT_GE(first, 0);
        EXPECT_GE(second, 0);
        setUsed(used, 40);
        setUsed(read, 30);
        // The cache's own table keeps what this run uses; the rest goes.
        const SoundCaches::TrimOutcome outcome =
            SoundCaches::trimFolder(dir, ".caf", 0, [&](const SoundCaches::CacheFile& file) {
                return file.path != used && SoundCaches::removeIfUnchanged(file);
            });
        EXPECT_EQ(outcome.removedFiles, 2);
        EXPECT_EQ(names(dir), std::vector<std::string>{"000000000000000a.caf"});
        EXPECT_EQ(log.count({"does not lock files", std::strerror(refusal)}), 1) << log.messages().join("\n").toStdString();
        EXPECT_EQ(log.messages().size(), 1);
        ::close(first);
        ::close(second);
        fs::remove_all(dir);
    }
}

TEST_F(SoundCacheTrim, ANetworkDiskKeepsWhatAReaderHoldsAndRemovesTheRest) {
    const fs::path dir = folder / "cache";
    const fs::path held = plant(dir, "000000000000000a.caf", MiB, 40);
    plant(dir, "000000000000000b.caf", MiB, 30);
    CapturedLog log("orv.engine");
    LockCallScope scope(&writersOnlyLockExclusively);
    const int reader = SoundCaches::openInUse(held);  // another editor plays it
    ASSERT_GE(reader, 0);
    setUsed(held, 40);
    const SoundCaches::TrimOutcome outcome = SoundCaches::trimFolder(dir, ".caf", 0, SoundCaches::removeIfUnchanged);
    EXPECT_EQ(outcome.removedFiles, 1);
    EXPECT_EQ(names(dir), std::vector<std::string>{"000000000000000a.caf"});
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join("\n").toStdString();
    ::close(reader);
}

// A disk of 1300 MiB whose only files are the support folder's: its free room
// follows what the trims remove.
SoundCacheLaunch::SpaceCheck smallDisk(const fs::path& support) {
    return [support](const fs::path&) -> std::optional<SoundCacheLaunch::DiskSpace> {
        constexpr std::uint64_t capacity = 1300 * MiB;
        std::uint64_t used = 0;
        for (const auto& entry : fs::recursive_directory_iterator(support))
            if (entry.is_regular_file()) used += entry.file_size();
        return SoundCacheLaunch::DiskSpace{capacity, capacity - std::min(used, capacity)};
    };
}

TEST_F(SoundCacheTrim, OneBudgetFromTheDiskAsTheLaunchFoundItForBothCaches) {
    // 600 MiB in each cache on a 1300 MiB disk: 100 MiB (7.7 %) free.
    for (int i = 0; i < 6; ++i) {
        const std::string key = "00000000000000" + std::string(1, static_cast<char>('a' + i)) + "0";
        plant(AppFolders::sub("Mix Cache"), key + ".caf", 100 * MiB, 600 - 10 * i);
        plant(AppFolders::sub("Audio Cache"), key + ".f32", 100 * MiB, 300 - 10 * i);
    }
    const SoundCacheLaunch::SpaceCheck disk = smallDisk(AppFolders::support());
    ASSERT_EQ(disk({}), (SoundCacheLaunch::DiskSpace{1300 * MiB, 100 * MiB}));
    int asked = 0;
    const SoundCacheLaunch::Outcome outcome = SoundCacheLaunch::trimAtLaunch([&](const fs::path& folder) {
        ++asked;
        return disk(folder);
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(outcome.budgetBytes, 512 * MiB);
    // Trimming the Mix Cache lifts the free room over a tenth; the Audio Cache is still held to 512 MiB.
    EXPECT_EQ(outcome.mixCache.keptBytes, 500 * MiB);
    EXPECT_EQ(outcome.audioCache.keptBytes, 500 * MiB);
    EXPECT_EQ(names(AppFolders::sub("Audio Cache")).front(), "00000000000000b0.f32") << "the least recently used went";

    // A disk that cannot be asked gives the full budget.
    const SoundCacheLaunch::Outcome unknown =
        SoundCacheLaunch::trimAtLaunch([](const fs::path&) { return std::nullopt; });
    EXPECT_EQ(unknown.budgetBytes, 2 * GiB);
    EXPECT_EQ(unknown.audioCache.keptBytes, 500 * MiB);
}

}  // namespace
}  // namespace orv
