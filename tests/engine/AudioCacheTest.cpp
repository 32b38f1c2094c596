/*
 * Exercises AudioCache end to end. A key text of path, file size and modification time is hashed
 * with 64-bit FNV-1a into 16 hex digits, which name a ".f32" file of interleaved stereo floats in
 * the "Audio Cache" folder. source() decodes a sound once, writes it through a ".part" working
 * file and reads it back through a memory mapping. Peaks are kept per path, and trim spares the
 * files this process has mapped. Requests that overlap one decoding share its answer, which
 * DecodingWatch checks through inotify and decodingsBegun(). The fixtures are 16-bit mono WAVE
 * files from AudioCache::wavData, whose header and sample rules are pinned down at the end.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <future>
#include <latch>
#include <set>
#include <thread>

#include "engine/AudioCache.h"
#include "tests/FailingWrites.h"
#include "SoundTestSupport.h"

// After the model headers: Qt defines `slots` as a keyword macro.
#include <QImage>

namespace orv {
namespace {

using namespace soundtest;
namespace fs = std::filesystem;

// std::ofstream truncates an existing file, so the bytes become the file's whole contents.
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lists every entry of the cache folder, ".part" working files included, so an empty result means
// neither a finished cache file nor a leftover working file is there.
std::vector<fs::path> cacheFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(AppFolders::sub("Audio Cache"))) files.push_back(entry.path());
    return files;
}

// ------------------------------------------------------------------ keys

TEST(AudioCacheKey, TextsAndHashes) {
    // The time is printed with at least one decimal and only as many as it needs: 12 becomes
    // "12.0", while 5.5 and 0.1 stay as they are.
    EXPECT_EQ(AudioCache::keyText("/a.wav", 10, 5.5), "/a.wav|10|5.5");
    EXPECT_EQ(AudioCache::keyText("/a.wav", 10, 12), "/a.wav|10|12.0");
    EXPECT_EQ(AudioCache::keyText("/a.wav", 0, 0), "/a.wav|0|0.0");
    EXPECT_EQ(AudioCache::keyText("/a.wav", 7, 12.25), "/a.wav|7|12.25");
    // A present-day modification time keeps all its digits and its fraction, with no exponent
    // notation.
    EXPECT_EQ(AudioCache::keyText("/a.wav", 7, 1734567890.125), "/a.wav|7|1734567890.125");
    EXPECT_EQ(AudioCache::keyText("/a.wav", 7, 0.1), "/a.wav|7|0.1");
    // A file that cannot be read gives size 0 and time 0 in the key text.
    EXPECT_EQ(AudioCache::keyText("/no/such/file.wav"), "/no/such/file.wav|0|0.0");

    // Published FNV-1a 64 test vectors.
    EXPECT_EQ(hex16(fnv1a64("")), "cbf29ce484222325");
    EXPECT_EQ(hex16(fnv1a64("a")), "af63dc4c8601ec8c");
    EXPECT_EQ(hex16(fnv1a64("foobar")), "85944171f73967e8");
    // The cache key is the 16-digit hex of the FNV-1a hash of the key text.
    EXPECT_EQ(AudioCache::key("/no/such/file.wav"), hex16(fnv1a64("/no/such/file.wav|0|0.0")));
    // hex16 pads with leading zeros to a fixed 16 digits.
    EXPECT_EQ(hex16(0x1), "0000000000000001");
}

// Writes 16-bit mono WAVE fixtures at 48000 Hz into the test's folder. The optional from wavData
// is dereferenced because that rate is one it accepts.
class AudioCacheFiles : public TempSupportFolder {
protected:
    fs::path wav(const std::string& name, const std::vector<float>& mono) {
        const fs::path path = folder / name;
        writeBytes(path, *AudioCache::wavData(mono, 48000));
        return path;
    }
};

TEST_F(AudioCacheFiles, KeyTextReadsTheFilesSizeAndTime) {
    const auto path = wav("size.wav", std::vector<float>(100, 0.25f));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Seconds plus nanoseconds as a fraction, the same double the key text is built from.
    const double mtime = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    // 244 is the file's size: a 44-byte header plus 100 mono 16-bit samples of 2 bytes each. The
    // one-argument form must read that size and the nanosecond time itself.
    EXPECT_EQ(AudioCache::keyText(path.string()), AudioCache::keyText(path.string(), 244, mtime));
}

// --------------------------------------------------------------- sources

TEST_F(AudioCacheFiles, OneSecondOfMonoSound) {
    const auto mono = monoTone(0.5, 440, 48000);
    const auto path = wav("one-second.wav", mono);
    const auto source = AudioCache::shared().source(path.string());
    ASSERT_TRUE(source);
    // frames() counts stereo frames, one per mono sample of the WAVE file.
    EXPECT_EQ(source->frames(), 48000);
    for (std::int64_t i = 0; i < source->frames(); ++i) {
        ASSERT_EQ(source->samples()[2 * i], source->samples()[2 * i + 1]) << i;  // mono on both sides
        // The WAVE writer truncates toward zero at 16 bits, so a decoded sample can sit up to one
        // step from the float it came from; two steps of 1/32767 leave room.
        ASSERT_NEAR(source->samples()[2 * i], mono[static_cast<std::size_t>(i)], 2.0 / 32767) << i;  // 16-bit file
    }
    const fs::path cacheFile = AppFolders::sub("Audio Cache") / (AudioCache::key(path.string()) + ".f32");
    ASSERT_TRUE(fs::exists(cacheFile));
    // 48000 frames × 2 channels × 4-byte floats = 384000 bytes.
    EXPECT_EQ(fs::file_size(cacheFile), 384000u);
    EXPECT_EQ(source->data().size(), 384000u);

    // Read through a mapping of the cache file, not a copy.
    std::ifstream maps("/proc/self/maps");
    const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    // On Linux /proc/self/maps lists the paths of mapped files, so finding the cache file there
    // shows the samples come from a mapping.
    EXPECT_NE(all.find(cacheFile.string()), std::string::npos);

    MediaItem item = audioItem(path.string(), 1.0);
    EXPECT_FALSE(AudioCache::shared().cachedPeaks(item.path));  // a lookup never computes
    const auto peaks = AudioCache::shared().peaks(item);
    ASSERT_TRUE(peaks);
    // 101 entries = 48000 / 480 windows of ten milliseconds plus a closing 0, the same layout
    // framePeaks gives in OneEntryPerTenMilliseconds.
    ASSERT_EQ(peaks->size(), 101u);
    EXPECT_EQ(peaks->back(), 0.0f);
    EXPECT_NEAR((*peaks)[50], 0.5f, 1e-3);
    // Peaks stay per path for the rest of the process.
    EXPECT_EQ(AudioCache::shared().peaks(item), peaks);
    EXPECT_EQ(AudioCache::shared().cachedPeaks(item.path), peaks);

    // A second request is answered from memory.
    EXPECT_EQ(AudioCache::shared().source(path.string()), source);
}

TEST_F(AudioCacheFiles, AnExistingCacheFileIsReadWithoutDecoding) {
    const auto path = wav("cached.wav", monoTone(0.5, 440, 4800));
    // As after a restart: the cache file is there, the memory table does not know the key.
    std::vector<float> stored(2 * 10, 0.125f);
    // Twenty floats are ten stereo frames of 0.125, unlike the 4800-frame tone in the WAVE file,
    // so 10 frames show the cache file was used as found.
    writeBytes(AppFolders::sub("Audio Cache") / (AudioCache::key(path.string()) + ".f32"),
               std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(stored.data()),
                                         reinterpret_cast<const std::uint8_t*>(stored.data() + stored.size())));
    const auto source = AudioCache::shared().source(path.string());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->frames(), 10);
    EXPECT_EQ(source->samples()[7], 0.125f);
}

TEST_F(AudioCacheFiles, TouchingTheMediaFileMakesANewCacheFile) {
    const auto path = wav("touched.wav", monoTone(0.5, 440, 4800));
    const std::string oldKey = AudioCache::key(path.string());
    ASSERT_TRUE(AudioCache::shared().source(path.string()));
    // Moving the modification time 10 s ahead changes the key text and so the hash.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
    const std::string newKey = AudioCache::key(path.string());
    EXPECT_NE(newKey, oldKey);
    ASSERT_TRUE(AudioCache::shared().source(path.string()));
    // Writing the new key's file does not remove the earlier key's file.
    EXPECT_TRUE(fs::exists(AppFolders::sub("Audio Cache") / (oldKey + ".f32")));
    EXPECT_TRUE(fs::exists(AppFolders::sub("Audio Cache") / (newKey + ".f32")));
}

TEST_F(AudioCacheFiles, NoSoundGivesNoSourceNoPeaksAndNoCacheFile) {
    const fs::path picture = folder / "picture.png";
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
    const fs::path garbage = folder / "garbage.wav";
    writeBytes(garbage, std::vector<std::uint8_t>(1000, 0x5a));
    // A PNG, 1000 identical filler bytes under a ".wav" name, and a path that does not exist all
    // fail to decode.
    for (const fs::path& path : {picture, garbage, folder / "missing.wav"}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(AudioCache::shared().source(path.string()));
        MediaItem item = audioItem(path.string(), 1.0);
        EXPECT_FALSE(AudioCache::shared().peaks(item));
    }
    EXPECT_TRUE(cacheFiles().empty());
    // An item marked without sound is not even decoded.
    const auto sound = wav("marked-silent.wav", monoTone(0.5, 440, 4800));
    MediaItem silent = audioItem(sound.string(), 0.1);
    // With hasAudio false, peaks returns nothing before any decoding, so even a valid WAVE file
    // leaves no cache file.
    silent.hasAudio = false;
    EXPECT_FALSE(AudioCache::shared().peaks(silent));
    EXPECT_TRUE(cacheFiles().empty());
}

TEST_F(AudioCacheFiles, AnUnwritableCacheGivesNoSourceAndIsTriedAgain) {
    const auto path = wav("unwritable.wav", monoTone(0.5, 440, 4800));
    // A file where the folder should be: the cache file cannot be written.
    fs::create_directories(folder / "support");
    std::ofstream(folder / "support" / "Audio Cache") << "not a folder";
    // The failure is not remembered: once the blocking file is gone, the next call decodes and
    // stores all 4800 frames.
    EXPECT_FALSE(AudioCache::shared().source(path.string()));
    fs::remove(folder / "support" / "Audio Cache");
    const auto source = AudioCache::shared().source(path.string());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->frames(), 4800);
    EXPECT_EQ(cacheFiles().size(), 1u);
}

TEST_F(AudioCacheFiles, ADecodedSoundThatCannotBeStoredSaysWhyAndLeavesNothing) {
    const auto path = wav("too-big.wav", monoTone(0.5, 440, 48000));  // 384 000 bytes decoded
    std::optional<std::string> why;
    {
        // The limit of 100 000 bytes is below the 384 000 the decoded sound needs. Its scope ends
        // before the retry, so the retry writes freely.
        testing::WriteLimit limit(100'000);
        EXPECT_FALSE(AudioCache::shared().source(path.string(), &why));
    }
    // The reason names the folder in curly quotes.
    EXPECT_EQ(why, "the folder \u201CAudio Cache\u201D cannot be written to");
    EXPECT_TRUE(cacheFiles().empty());  // no working file left
    why.reset();
    // A success leaves why unset, so a caller's earlier reason must be cleared by the caller, as
    // reset() does here.
    EXPECT_TRUE(AudioCache::shared().source(path.string(), &why));
    EXPECT_FALSE(why);
}

TEST_F(AudioCacheFiles, AStoppedFirstDecodingKeepsNothing) {
    const auto path = wav("long.wav", monoTone(0.5, 440, 10 * 48000));  // decoded in chunks of 65 536 frames
    int asked = 0;
    // The check answers true on its third call, so decoding stops before its third chunk. 480 000
    // frames need eight chunks of 65 536, so nothing complete exists at that point.
    EXPECT_FALSE(AudioCache::shared().source(path.string(), nullptr, [&] { return ++asked >= 3; }));
    EXPECT_EQ(asked, 3) << "asked before each chunk, not again once stopped";
    // A stopped decoding leaves neither a cache file nor a working file.
    EXPECT_TRUE(cacheFiles().empty());
    // A check that never stops decodes all 480 000 frames, so the stopped attempt does not block a
    // later one.
    const auto whole = AudioCache::shared().source(path.string(), nullptr, [] { return false; });
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->frames(), 480000);
}

TEST_F(AudioCacheFiles, TheLaunchTrimKeepsWhatThisRunHasMapped) {
    const auto path = wav("mapped.wav", monoTone(0.5, 440, 4800));
    ASSERT_TRUE(AudioCache::shared().source(path.string()));
    const fs::path mapped = AppFolders::sub("Audio Cache") / (AudioCache::key(path.string()) + ".f32");
    const fs::path earlier = AppFolders::sub("Audio Cache") / "00000000000000aa.f32";  // an earlier run's
    writeBytes(earlier, std::vector<std::uint8_t>(80, 0));
    const timespec anHourAgo{::time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};  // last read and last written
    // Both files get the same access and modification time, so only being mapped by this process
    // tells them apart.
    for (const fs::path& file : {mapped, earlier}) ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    // trim(0) removes exactly one file, the one this process never mapped.
    const SoundCaches::TrimOutcome outcome = AudioCache::shared().trim(0);
    EXPECT_EQ(outcome.removedFiles, 1);
    EXPECT_TRUE(fs::exists(mapped));
    EXPECT_FALSE(fs::exists(earlier));
}

TEST_F(AudioCacheFiles, ParallelRequestsForOneFileAgree) {
    const auto path = wav("parallel.wav", monoTone(0.5, 440, 48000));
    std::vector<PCMSourcePtr> got(8);
    std::vector<std::thread> threads;
    // Eight threads ask for the same new file at once.
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = AudioCache::shared().source(path.string()); });
    for (auto& t : threads) t.join();
    for (const auto& source : got) {
        ASSERT_TRUE(source);
        EXPECT_EQ(source->frames(), 48000);
        // 96000 floats are the 48000 stereo frames. Every source must match the first one sample
        // for sample.
        EXPECT_TRUE(std::equal(source->samples(), source->samples() + 96000, got[0]->samples()));
    }
    EXPECT_EQ(cacheFiles().size(), 1u);  // no temporary file left behind
}

// ------------------------------------------------- one decoding at a time

// The working files the "Audio Cache" folder was seen to hold, read from
// inotify, and the decodings begun meanwhile.
class DecodingWatch {
public:
    // Opens a nonblocking inotify queue and records the decoding counter, so read() reports only
    // what happens after construction.
    explicit DecodingWatch(const fs::path& cacheFolder)
        : fd_(::inotify_init1(IN_NONBLOCK)), decodingsBefore_(AudioCache::decodingsBegun()) {
        EXPECT_GE(fd_, 0);
        // IN_MOVED_FROM reports a working file renamed to its final name and IN_DELETE one
        // removed. Either ends that working file.
        EXPECT_GE(::inotify_add_watch(fd_, cacheFolder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM), 0);
    }
    // Closing the descriptor ends the watch.
    ~DecodingWatch() { ::close(fd_); }

    // Decodings begun since construction, filled in by read().
    std::int64_t decodings = 0;
    // Count of ".part" files created, each one a decoding that began writing.
    int workingFilesMade = 0;
    // Largest number of ".part" files present at the same moment, as inotify reported them in
    // order.
    int mostWorkingFilesAtOnce = 0;

    // Reads what happened so far (every event of a finished call is queued).
    void read() {
        // Difference from the counter value read at construction.
        decodings = AudioCache::decodingsBegun() - decodingsBefore_;
        // Aligned so the cast to inotify_event below is valid. 64 KiB holds many events per read.
        alignas(inotify_event) char buffer[1 << 16];
        // On the nonblocking descriptor, read returns -1 once the queue is empty, which ends the
        // loop. A long queue takes several reads.
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Each record is a header followed by len bytes of name, padding included.
                // Stepping by both reaches the next record.
                at += sizeof(inotify_event) + event->len;
                // len is 0 for events that carry no name.
                const std::string name = event->len ? event->name : "";
                // Only ".part" names are working files; finished ".f32" files are ignored.
                if (!name.ends_with(".part")) continue;
                if (event->mask & IN_CREATE) {
                    ++workingFilesMade;
                    working_.insert(name);
                } else {
                    // Any event other than a creation, a delete or a move-from, ends that working
                    // file.
                    working_.erase(name);
                }
                // Updated after every event, so the maximum follows the order in which inotify
                // reported creations and removals.
                mostWorkingFilesAtOnce = std::max(mostWorkingFilesAtOnce, static_cast<int>(working_.size()));
            }
        }
    }

private:
    // Holds -1 if inotify_init1 fails, which the constructor's check reports.
    int fd_ = -1;
    // Counter value at construction, the base that read() subtracts.
    std::int64_t decodingsBefore_ = 0;
    // Names of ".part" files seen created and not yet seen gone.
    std::set<std::string> working_;
};

// A first request whose decoding holds at its first stop check until every
// other request has been made, so they all come while it decodes.
struct HeldFirstRequest {
    // Fulfilled by the first stop check, so the test starts the other requests only once the first
    // decoding is under way.
    std::promise<void> decoding;
    // Each other request counts down once before asking, so the count must equal the number of
    // other requests.
    std::latch othersAsked;
    // What the held first check returns: true stops the first decoding.
    bool stopAfterwards = false;

    explicit HeldFirstRequest(std::ptrdiff_t others, bool stop) : othersAsked(others), stopAfterwards(stop) {}
    std::function<bool()> stopCheck() {
        // Holds only on its first call; later calls return false, so a decoding that was let go
        // runs on. std::exchange also keeps set_value from running twice, which would throw. The
        // lambda holds this, so the object must outlive the decoding.
        return [this, first = true]() mutable {
            if (!std::exchange(first, false)) return false;
            decoding.set_value();
            othersAsked.wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the others reach the cache
            return stopAfterwards;
        };
    }
};

TEST_F(AudioCacheFiles, RequestsThatComeDuringADecodingGetItsAnswer) {
    struct Case {
        const char* name;
        std::uint64_t writeLimitBytes;  // 0: none
    };
    // The second case caps writes at 100 000 bytes, far below the 3 840 000 that 480 000 stereo
    // float frames need.
    for (const Case& c : {Case{"stored", 0}, Case{"no room", 100'000}}) {
        SCOPED_TRACE(c.name);
        const auto path = wav(std::string(c.name) + ".wav", monoTone(0.5, 440, 10 * 48000));
        const MediaItem item = audioItem(path.string(), 10.0);
        DecodingWatch watch(AppFolders::sub("Audio Cache"));
        std::optional<testing::WriteLimit> limit;
        // A limit of 0 means the case runs with no limit at all.
        if (c.writeLimitBytes) limit.emplace(c.writeLimitBytes);

        // Half the others ask for the sound, half for its peaks.
        constexpr int others = 8;
        // Eight others, and the first decoding is let go rather than stopped.
        HeldFirstRequest first(others, false);
        std::optional<std::string> firstWhy;
        PCMSourcePtr firstGot;
        std::thread firstThread([&] { firstGot = AudioCache::shared().source(path.string(), &firstWhy, first.stopCheck()); });
        // Waits until the first decoding has reached its stop check.
        first.decoding.get_future().wait();
        std::vector<PCMSourcePtr> sounds(others / 2);
        std::vector<std::optional<std::string>> whys(others / 2);
        std::vector<std::shared_ptr<const std::vector<float>>> peaks(others / 2);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < others / 2; ++i) {
            threads.emplace_back([&, i] {
                // The count-down comes before the call, which is why the held check still sleeps
                // after its latch opens.
                first.othersAsked.count_down();
                sounds[i] = AudioCache::shared().source(path.string(), &whys[i]);
            });
            threads.emplace_back([&, i] {
                first.othersAsked.count_down();
                peaks[i] = AudioCache::shared().peaks(item);
            });
        }
        firstThread.join();
        for (auto& t : threads) t.join();
        // The limit is lifted only after every thread has ended, so no request can escape it.
        limit.reset();
        watch.read();

        // A single decoding and a single working file show that every waiter was answered from the
        // first decoding.
        EXPECT_EQ(watch.decodings, 1);
        EXPECT_EQ(watch.workingFilesMade, 1);
        for (std::size_t i = 0; i < others / 2; ++i) {
            // Waiters get the very same pointer and the same reason as the first request.
            EXPECT_EQ(sounds[i], firstGot) << i;
            EXPECT_EQ(whys[i], firstWhy) << i;
            EXPECT_EQ(peaks[i], peaks[0]) << i;
        }
        if (c.writeLimitBytes) {
            // Without room, the failure and its reason reach every waiter, and the peak requests
            // get nothing either.
            EXPECT_FALSE(firstGot);
            EXPECT_EQ(firstWhy, "the folder \u201CAudio Cache\u201D cannot be written to");
            EXPECT_FALSE(peaks[0]);
        } else {
            ASSERT_TRUE(firstGot);
            EXPECT_EQ(firstGot->frames(), 480000);
            EXPECT_FALSE(firstWhy);
            ASSERT_TRUE(peaks[0]);
            // 1001 = 480 000 / 480 windows plus the closing 0.
            EXPECT_EQ(peaks[0]->size(), 1001u);
        }
    }
}

TEST_F(AudioCacheFiles, AStoppedDecodingIsTakenOverByARequestThatWaited) {
    const auto path = wav("handed-over.wav", monoTone(0.5, 440, 10 * 48000));
    DecodingWatch watch(AppFolders::sub("Audio Cache"));
    // One other request; the first decoding stops at its first check once that request has asked.
    HeldFirstRequest first(1, true);
    PCMSourcePtr firstGot;
    std::thread firstThread([&] { firstGot = AudioCache::shared().source(path.string(), nullptr, first.stopCheck()); });
    first.decoding.get_future().wait();
    PCMSourcePtr waiterGot;
    std::thread waiter([&] {
        first.othersAsked.count_down();
        // The waiter's check never stops, so it must finish the sound itself.
        waiterGot = AudioCache::shared().source(path.string(), nullptr, [] { return false; });
    });
    firstThread.join();
    waiter.join();
    watch.read();

    EXPECT_FALSE(firstGot);
    ASSERT_TRUE(waiterGot);
    EXPECT_EQ(waiterGot->frames(), 480000);
    // Two decodings: the stopped first one and the waiter's.
    EXPECT_EQ(watch.decodings, 2);
    EXPECT_EQ(watch.mostWorkingFilesAtOnce, 1) << "the waiter decodes only once the first has stopped";
    EXPECT_EQ(cacheFiles().size(), 1u);
}

TEST(AudioCachePeaks, OneEntryPerTenMilliseconds) {
    // 960 frames at 480 per entry give windows 0 and 1. The right channel's −0.75 at frame 10
    // lands in window 0 as its absolute value, frame 500's 0.5 lands in window 1, and a closing 0
    // follows.
    std::vector<float> stereo(2 * 960, 0.0f);
    stereo[2 * 10 + 1] = -0.75f;  // right side counts
    stereo[2 * 500] = 0.5f;
    const auto peaks = AudioCache::framePeaks(stereo, 480);
    EXPECT_EQ(peaks, (std::vector<float>{0.75f, 0.5f, 0.0f}));
    // No samples still give the closing 0.
    EXPECT_EQ(AudioCache::framePeaks({}, 480), std::vector<float>{0.0f});
}

// ------------------------------------------------------------------- WAVE

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Little-endian read. The top byte is widened to uint32 before the 24-bit shift, so a value of
    // 0x80 or more does not shift into an int's sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::int16_t i16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Joins two bytes little-endian, then the cast to int16_t restores the sign.
    return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

TEST(AudioCacheWav, EmptyFileHeader) {
    // With no samples, only the 44-byte header is written.
    const auto bytes = *AudioCache::wavData({}, 48000);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 44 − 8 = 36.
    EXPECT_EQ(u32At(bytes, 4), 36u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32At(bytes, 16), 16u);
    // Format 1 is integer PCM; the next field is one channel.
    EXPECT_EQ(i16At(bytes, 20), 1);
    EXPECT_EQ(i16At(bytes, 22), 1);
    EXPECT_EQ(u32At(bytes, 24), 48000u);
    // Byte rate = 48000 samples × 2 bytes.
    EXPECT_EQ(u32At(bytes, 28), 96000u);
    EXPECT_EQ(i16At(bytes, 32), 2);
    EXPECT_EQ(i16At(bytes, 34), 16);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    // The data chunk is empty.
    EXPECT_EQ(u32At(bytes, 40), 0u);
}

TEST(AudioCacheWav, SamplesAreTruncatedAndLimited) {
    // Beyond ±1 the value is limited, NaN included.
    const std::vector<float> mono = {0.5f, 1.5f, -1.5f, -0.25f, 0.99999f, std::nanf(""), -1.0f, 1.0f, 0.0f};
    const auto bytes = *AudioCache::wavData(mono, 8000);
    ASSERT_EQ(bytes.size(), 44u + 2 * mono.size());
    // 9 samples × 2 bytes = 18 data bytes.
    EXPECT_EQ(u32At(bytes, 4), 36u + 18);
    EXPECT_EQ(u32At(bytes, 24), 8000u);
    // 8000 × 2 = 16000 bytes per second.
    EXPECT_EQ(u32At(bytes, 28), 16000u);
    EXPECT_EQ(u32At(bytes, 40), 18u);
    // Truncation toward zero: 0.5 × 32767 = 16383.5 gives 16383, −0.25 gives −8191.75 then −8191,
    // and 0.99999 gives 32766.67 then 32766. NaN becomes 32767, and −1 gives −32767, never −32768.
    const std::vector<std::int16_t> want = {16383, 32767, -32767, -8191, 32766, 32767, -32767, 32767, 0};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(i16At(bytes, 44 + 2 * i), want[i]) << i;
}

TEST(AudioCacheWav, SizesBeyondTheHeaderAreRefused) {
    // Rates must lie in 0 … 2^31 − 1, the signed 32-bit range.
    EXPECT_FALSE(AudioCache::wavData(std::vector<float>(4), -1));
    EXPECT_FALSE(AudioCache::wavData(std::vector<float>(4), std::int64_t{1} << 31));
    EXPECT_TRUE(AudioCache::wavData(std::vector<float>(4), 0x7fffffff));
    // The bound matches the 32-bit RIFF size field: with 2-byte samples, 36 + 2 × (2^31 − 19) =
    // 2^32 − 2 still fits, while −18 reaches 2^32. The largest count must not wrap past the check.
    EXPECT_TRUE(AudioCache::wavFits((1ULL << 31) - 19, 48000));
    EXPECT_FALSE(AudioCache::wavFits((1ULL << 31) - 18, 48000));
    EXPECT_FALSE(AudioCache::wavFits(~0ULL, 48000));
}

}  // namespace
}  // namespace orv
