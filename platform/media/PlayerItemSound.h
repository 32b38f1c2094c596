#pragma once
// Internal to the player: an item's sound. While the item is current in a
// player with a sound output, a reader thread decodes the item's sound
// tracks ahead of the play position into a SoundRing (each track apart, 48
// kHz stereo, up to about 1.5 s ahead of what was last pulled), opening the
// files at cuts long before they are heard. The sound output's pull only
// copies from the ring and mixes the tracks by the item's volumes, so seeks,
// rates and mix changes are heard from the next block on, sample-exactly. A
// block whose sound is not in the ring plays as silence and counts as an
// underrun.
//
// The reader starts over where the item is heard when its timebase jumps
// outside what the ring holds (a seek, play after fast forward), when it
// falls behind, and where a pull missed; otherwise it reads on from the
// ring's end.
//
// Threads: start and stop on the player's thread; setTimebase and setMix
// from any thread (short locks that the pull never takes; the item calls
// them under its own lock); render on the sound output's thread only, which
// takes no lock and neither allocates nor frees (pulls up to 8192 frames);
// the counts anywhere.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/AudioDecode.h"
#include "platform/media/Composition.h"
#include "platform/media/LatestValue.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerTimebase.h"
#include "platform/media/SoundRing.h"

namespace orv::media {
class CompositionAudioReader;
}

namespace orv::media::detail {

class ItemSound {
public:
    static constexpr int sampleRate = soundSampleRate;
    // Sound plays up to twice normal speed (its pitch follows the speed); faster it is silent.
    static constexpr double maxAudibleRate = 2.0;

    // The composition's sound tracks `trackIDs`; a track that cannot be read plays as silence.
    ItemSound(std::shared_ptr<const Composition> composition, std::vector<int> trackIDs);
    ~ItemSound();
    ItemSound(const ItemSound&) = delete;
    ItemSound& operator=(const ItemSound&) = delete;

    // Where the item stands: its timebase, whether it is playing (current in
    // a player and moving), and a number that changes whenever the timebase is
    // set anew (the sound then starts over from the timebase, not on from the last block).
    void setTimebase(const Timebase& timebase, bool playing, std::uint64_t version);
    void setMix(const AudioMix& mix);

    // Starts reading ahead; `clockNanoseconds` tells the driving clock's time now (any thread).
    void start(std::function<std::int64_t()> clockNanoseconds);
    // Stops reading: returns once the reader is between two reads (at most one
    // block or one file opening later). What the ring holds stays for the next start.
    void stop();

    // The item's sound for the device frames [deviceFrame, deviceFrame + frames),
    // device frame k being heard at clock time k / 48000 s.
    void render(std::int64_t deviceFrame, float* interleavedStereo, std::int64_t frames);
    // Blocks rendered as silence because their sound was not read yet.
    std::int64_t underrunCount() const { return underruns_.load(); }
    // One past the last item frame read into the ring so far.
    std::int64_t readThrough() const { return ring_.end(); }

private:
    struct Snapshot {
        Timebase timebase;
        bool playing = false;
        std::uint64_t version = 0;
    };

    void run(const std::function<std::int64_t()>& clockNanoseconds);
    bool holds(std::int64_t position) const;
    void readBlock(std::int64_t from, std::int64_t frames);
    void wake();

    std::shared_ptr<const Composition> composition_;
    std::vector<int> trackIDs_;
    SoundRing ring_;
    std::mutex publishLock_;  // one writer at a time of what the pulls read
    LatestValue<Snapshot> pulledTimebase_;
    LatestValue<AudioMix> mix_;

    // The reader's.
    std::thread reader_;
    std::vector<std::unique_ptr<CompositionAudioReader>> readers_;  // by track; null: silence
    std::vector<float> trackScratch_;
    std::vector<float> blockScratch_;
    std::mutex wakeLock_;
    std::condition_variable wakeUp_;
    bool stopping_ = false;     // under wakeLock_
    Snapshot readerTimebase_;  // under wakeLock_
    std::atomic<bool> wakeRequested_ = false;
    std::atomic<std::int64_t> missedAt_ = 0;  // where the last pull that missed wanted to read
    std::atomic<std::uint64_t> misses_ = 0;

    // The sound output thread's: continuity between pulls, so that blocks join sample-exactly.
    bool continuous_ = false;
    std::uint64_t version_ = 0;
    std::int64_t nextDeviceFrame_ = 0;
    double nextPosition_ = 0;  // item position in 48 kHz frames
    std::vector<float> block_;
    std::vector<float> mixed_;
    std::atomic<std::int64_t> underruns_ = 0;
};

}  // namespace orv::media::detail
