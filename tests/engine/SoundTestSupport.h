#pragma once
// Shared fixtures of the sound tests: synthetic sources handed to the mixer
// without files, the mix-check project (a 2-second -6 dB 1 kHz tone on "A1"),
// a temporary support folder for tests that touch the caches, and cache
// file locks as a network disk answers them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "engine/Mixer.h"
#include "engine/SoundCaches.h"
#include "model/AppFolders.h"
#include "model/Project.h"

namespace orv::soundtest {

inline std::vector<float> monoTone(double amplitude, double hz, std::int64_t frames) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i)
        out[static_cast<std::size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48000.0));
    return out;
}

inline std::vector<float> stereoOf(const std::vector<float>& mono) {
    std::vector<float> out(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) out[2 * i] = out[2 * i + 1] = mono[i];
    return out;
}

inline PCMSourcePtr sourceOf(const std::vector<float>& mono) { return PCMSource::fromSamples(stereoOf(mono)); }

// Media items whose sound the tests make in memory, found by path.
struct SyntheticMedia {
    std::map<std::string, PCMSourcePtr> byPath;
    MixSources sources() const {
        return MixSources{[this](const MediaItem& item) -> PCMSourcePtr {
            auto found = byPath.find(item.path);
            return found == byPath.end() ? nullptr : found->second;
        }};
    }
};

inline MediaItem audioItem(const std::string& path, double seconds) {
    MediaItem item;
    item.name = std::filesystem::path(path).filename().string();
    item.kind = MediaKind::audio;
    item.path = path;
    item.duration = seconds;
    item.hasAudio = true;
    return item;
}

inline Clip mediaClip(const MediaItem& item, std::int64_t start, std::int64_t duration, std::string name = "t1") {
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = std::move(name);
    clip.start = start;
    clip.duration = duration;
    clip.sourceLimit = duration;
    return clip;
}

inline Clip nestedClip(const OrvSequence& seq, std::int64_t start, std::int64_t duration) {
    Clip clip;
    clip.source = ClipSource::nested(seq.id);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// The mix-check project: a 2-second 1 kHz tone of peak 0.5 (-6.02 dBFS) and a
// -60 dBFS 300 Hz hiss, and a sequence "Mix" at 30/1 with the tone as clip
// "t1" (frames 0 ... 59) on "A1".
struct MixFixture {
    SyntheticMedia media;
    MediaItem tone = audioItem("/synthetic/tone.wav", 2.0);
    MediaItem hiss = audioItem("/synthetic/quiet.wav", 2.0);
    Project project;

    MixFixture() {
        media.byPath[tone.path] = sourceOf(monoTone(0.5, 1000, 96000));
        media.byPath[hiss.path] = sourceOf(monoTone(0.001, 300, 96000));
        project.name = "Mix";
        project.media.push_back(tone);
        project.media.push_back(hiss);
    }

    OrvSequence base() const {
        OrvSequence seq;
        seq.name = "Mix";
        seq.audio[0].clips.push_back(mediaClip(tone, 0, 60));
        return seq;
    }

    template <class Change>
    OrvSequence seqWith(Change change) const {
        OrvSequence seq = base();
        change(seq);
        return seq;
    }

    std::vector<float> mix(const OrvSequence& seq, std::int64_t count = 96000) {
        project.sequences = {seq};
        project.activeSequenceID = seq.id;
        return Mixer::renderMix(seq, project, 0, count, 0, media.sources());
    }
};

inline std::vector<float> channel(const std::vector<float>& stereo, int which) {
    std::vector<float> out(stereo.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + static_cast<std::size_t>(which)];
    return out;
}

// Peak in dB of one channel over frames [from, to).
inline double channelPeakDB(const std::vector<float>& stereo, int which, std::int64_t from, std::int64_t to) {
    float peak = 0;
    for (std::int64_t f = from; f < to; ++f) peak = std::max(peak, std::abs(stereo[static_cast<std::size_t>(2 * f + which)]));
    return 20 * std::log10(std::max(static_cast<double>(peak), 1e-9));
}

// Points the support folder at a fresh temporary folder for one test.
class TempSupportFolder : public ::testing::Test {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder = std::filesystem::temp_directory_path() /
                 ("orv-sound-test-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        AppFolders::baseOverride() = folder / "support";
    }
    void TearDown() override {
        AppFolders::baseOverride().reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Puts `call` in place of flock for the cache files' locks, for its scope.
class LockCallScope {
public:
    explicit LockCallScope(SoundCaches::LockCall call) { SoundCaches::setLockCallForTesting(call); }
    ~LockCallScope() { SoundCaches::setLockCallForTesting(nullptr); }
    LockCallScope(const LockCallScope&) = delete;
    LockCallScope& operator=(const LockCallScope&) = delete;
};

// A network disk's lock emulation, as on NFS: the exclusive lock only on a
// descriptor open for writing (EBADF otherwise); flock's answers else.
inline int writersOnlyLockExclusively(int descriptor, int operation) {
    if ((operation & LOCK_EX) && (::fcntl(descriptor, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::flock(descriptor, operation);
}

}  // namespace orv::soundtest
