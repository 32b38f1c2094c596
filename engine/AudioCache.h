#pragma once
// Decoded sound of media files: each file is decoded once to 48000 Hz
// interleaved stereo 32-bit float, stored as a raw ".f32" file in the
// "Audio Cache" support folder and read back memory-mapped.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SoundCaches.h"
#include "model/Project.h"

namespace orv {

// The whole sound of one media file or of a mixed nested sequence: `frames`
// stereo frames of interleaved 32-bit float samples at 48000 Hz (frame i's
// left sample at index 2i, right at 2i + 1). Never changed once made; shared
// by reference between threads without locking. The samples are either a
// read-only mapping of a cache file or an in-memory buffer; the source keeps
// whichever it is alive.
class PCMSource {
public:
    PCMSource(std::shared_ptr<const void> owner, const float* samples, std::int64_t frames)
        : owner_(std::move(owner)), samples_(samples), frames_(frames) {}

    // An in-memory source of interleaved stereo samples (a trailing odd sample is ignored).
    static std::shared_ptr<const PCMSource> fromSamples(std::vector<float> interleaved);

    std::int64_t frames() const { return frames_; }
    const float* samples() const { return samples_; }
    std::span<const float> interleaved() const {
        return {samples_, static_cast<std::size_t>(2 * frames_)};
    }
    // The same samples as little-endian bytes (the cache file's content).
    std::span<const std::byte> data() const { return std::as_bytes(interleaved()); }

private:
    std::shared_ptr<const void> owner_;
    const float* samples_ = nullptr;
    std::int64_t frames_ = 0;
};

using PCMSourcePtr = std::shared_ptr<const PCMSource>;

// The process-wide decoded-audio cache. Entries stay until the process ends;
// the files on disk are trimmed to a budget at launch (SoundCacheLaunch),
// least recently used first: mapping a file marks it used and holds it in
// use (SoundCaches::openInUse) for as long as it is mapped.
// Thread: any. One request at a time decodes a file (or computes its peaks);
// the requests for it that come meanwhile wait for that answer. The lock
// guards only the tables, never decoding, file work, peak computation or
// waiting.
class AudioCache {
public:
    static AudioCache& shared();

    // The sound of the media file at `path` (absolute), or null when the file
    // has no sound that can be read to its end, or its decoded sound could
    // not be stored: then `notStored` (when given) is told why, in the user's
    // words ("no space left on the disk"), and the next request decodes again.
    // `stop` is asked between chunks of a first decoding, and every few
    // milliseconds while this request waits for another's decoding of the
    // same file; once it answers true this request ends with null, and a
    // decoding it did ends, keeping nothing: a request that was waiting for
    // it decodes the file itself. A request that waited is given the answer
    // of the decoding it waited for, `notStored` included.
    PCMSourcePtr source(const std::string& path, std::optional<std::string>* notStored = nullptr,
                        const std::function<bool()>& stop = {});

    // How many decodings of media files this process has begun, for the
    // checks that a file is decoded once.
    static std::int64_t decodingsBegun();

    // Removes the least recently used cache files of the "Audio Cache" folder
    // until the rest fits `budgetBytes`; files this run or another editor has
    // mapped are kept.
    SoundCaches::TrimOutcome trim(std::uint64_t budgetBytes);

    // Largest absolute sample per 480 frames (10 ms) of the item's file, with
    // a last entry for the unfinished 10 ms; null when the item has no sound.
    // Kept per path for the rest of the process; computed by one request at
    // a time, the others asking meanwhile are given its answer.
    std::shared_ptr<const std::vector<float>> peaks(const MediaItem& item);
    // The peaks already kept for the file at `path`, or null; never computes.
    std::shared_ptr<const std::vector<float>> cachedPeaks(const std::string& path);

    // Decodes a media file to interleaved stereo 48000 Hz floats (mono
    // duplicated); nothing when it has no audio track or cannot be read whole.
    static std::optional<std::vector<float>> decode(const std::string& path);

    // The text hashed for a path's cache key: path "|" size "|" mtime, with
    // mtime in seconds since 1970 in its shortest round-trip form with a
    // decimal point ("/a.wav|10|5.5"); unreadable attributes give "|0|0.0".
    static std::string keyText(const std::string& path);
    static std::string keyText(const std::string& path, std::int64_t size, double mtimeSeconds);
    // The 16-digit lower-case hexadecimal FNV-1a key of keyText(path).
    static std::string key(const std::string& path);

    // Peaks of interleaved stereo samples: max(|left|, |right|) per `per`
    // frames, frames / per + 1 entries.
    static std::vector<float> framePeaks(std::span<const float> interleaved, std::int64_t per = 480);

    // A 16-bit PCM mono WAVE file of `mono` samples at `sampleRate`; nothing
    // when the sizes do not fit the header's 32-bit fields.
    static std::optional<std::vector<std::uint8_t>> wavData(std::span<const float> mono, std::int64_t sampleRate);
    static bool wavFits(std::uint64_t sampleCount, std::int64_t sampleRate);

private:
    // A decoding or a peak computation under way; defined with the code.
    struct Pending;
    class Turn;

    AudioCache() = default;
    // Waits, letting go of `guard`, until `pending` is answered: false when
    // `stop` answered true first.
    bool await(std::unique_lock<std::mutex>& guard, const Pending& pending, const std::function<bool()>& stop);

    std::mutex lock;
    std::condition_variable answered;  // told whenever a Pending is answered
    std::map<std::string, PCMSourcePtr> sources;
    std::map<std::string, std::shared_ptr<Pending>> decodings;  // by cache key
    std::map<std::string, std::shared_ptr<const std::vector<float>>> peakTable;
    std::map<std::string, std::shared_ptr<Pending>> peakWork;  // by path
};

// 64-bit FNV-1a over bytes, continuing from `hash`.
std::uint64_t fnv1a64(std::span<const std::byte> bytes, std::uint64_t hash = 0xcbf29ce484222325ULL);
std::uint64_t fnv1a64(std::string_view text, std::uint64_t hash = 0xcbf29ce484222325ULL);
// "%016llx".
std::string hex16(std::uint64_t value);

}  // namespace orv
