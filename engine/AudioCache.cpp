#include "engine/AudioCache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/EngineLog.h"
#include "model/AppFolders.h"
#include "model/OwnedFile.h"
#include "platform/media/AudioDecode.h"
#include "platform/media/AudioReader.h"
#include "platform/media/MediaError.h"

namespace orv {

static_assert(std::endian::native == std::endian::little,
              "cache files hold little-endian floats and are mapped as they are");

std::uint64_t fnv1a64(std::span<const std::byte> bytes, std::uint64_t hash) {
    for (std::byte b : bytes) {
        hash ^= static_cast<std::uint64_t>(b);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::uint64_t fnv1a64(std::string_view text, std::uint64_t hash) {
    return fnv1a64(std::as_bytes(std::span<const char>(text.data(), text.size())), hash);
}

std::string hex16(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::shared_ptr<const PCMSource> PCMSource::fromSamples(std::vector<float> interleaved) {
    auto owner = std::make_shared<const std::vector<float>>(std::move(interleaved));
    const auto frames = static_cast<std::int64_t>(owner->size() / 2);
    const float* samples = owner->data();
    return std::make_shared<const PCMSource>(std::move(owner), samples, frames);
}

namespace {

// A whole file mapped read-only; unmapped when the last source lets go.
class MappedFile {
public:
    MappedFile(void* address, std::size_t length) : address_(address), length_(length) {}
    ~MappedFile() {
        if (address_ && length_) ::munmap(address_, length_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const void* address() const { return address_; }
    std::size_t length() const { return length_; }

private:
    void* address_ = nullptr;
    std::size_t length_ = 0;
};

// A cache file mapped, or why not: `gone` when there is no file to open any
// more (removed, or being removed by a trim), else unreadable.
struct Mapped {
    PCMSourcePtr sound;
    bool gone = false;
};

// The shared lock taken on opening stays with the mapping after the
// descriptor closes (a mapping keeps its open file), so no editor's trim
// removes the file while this process reads it.
Mapped mapSource(const std::filesystem::path& file) {
    const int fd = SoundCaches::openInUse(file);
    if (fd < 0) return {nullptr, true};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    const auto length = static_cast<std::size_t>(info.st_size);
    if (length < 8) {
        // No whole frame: an empty source (a zero-length mapping cannot be made).
        ::close(fd);
        static const float none[2] = {0, 0};
        return {std::make_shared<const PCMSource>(nullptr, none, 0), false};
    }
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (address == MAP_FAILED) return {};
    auto mapping = std::make_shared<const MappedFile>(address, length);
    const auto* samples = static_cast<const float*>(mapping->address());
    return {std::make_shared<const PCMSource>(std::move(mapping), samples, static_cast<std::int64_t>(length / 8)), false};
}

std::atomic<std::int64_t> decodingsBegunCount{0};

enum class Decoded { written, noSound, notWritten, stopped };

// Decodes the media file chunk by chunk straight into its cache file (written
// atomically), so even an hours-long file never sits in memory whole. A file
// that cannot be read to its end, or whose decoding is stopped, leaves
// nothing behind; one that cannot be written says why in `problem`, asked
// while the unfinished file still takes its room on the disk.
Decoded decodeInto(const std::string& path, const std::filesystem::path& target, std::string& problem,
                   const std::function<bool()>& stop) {
    std::optional<media::AudioReader> reader;
    ++decodingsBegunCount;
    try {
        reader.emplace(path);
    } catch (const media::MediaError& error) {
        qCWarning(lcEngine) << "audio cache: no sound to decode:" << error.what();
        return Decoded::noSound;
    }
    constexpr std::int64_t chunkFrames = 1 << 16;
    constexpr std::uint64_t chunkBytes = 8 * chunkFrames;
    // Asked while the unfinished file still takes its room on the disk.
    const auto notWritten = [&] {
        problem = SoundCaches::writeProblem(target.parent_path(), chunkBytes);
        qCWarning(lcEngine) << "audio cache: the decoded sound cannot be stored:" << problem.c_str();
        return Decoded::notWritten;
    };
    // Written aside (named with this process, so what a killed run left is
    // removed at launch) and moved over the cache file once complete.
    std::optional<OwnedFile> file;
    std::vector<float> chunk(2 * chunkFrames);
    try {
        file.emplace(OwnedFile::beside(target));
        for (;;) {
            if (stop && stop()) return Decoded::stopped;  // the unfinished file goes with `file`
            const std::int64_t got = reader->read(chunk.data(), chunkFrames);
            if (got <= 0) break;
            file->append(std::as_bytes(std::span<const float>(chunk.data(), static_cast<std::size_t>(2 * got))));
        }
        file->moveOver(target);
    } catch (const media::MediaError& error) {
        qCWarning(lcEngine) << "audio cache: the sound cannot be read to its end:" << error.what();
        return Decoded::noSound;
    } catch (const std::system_error&) {
        return notWritten();
    }
    return Decoded::written;
}

// What one request's decoding ended with.
struct Made {
    PCMSourcePtr sound;
    std::optional<std::string> notStored;
    bool stopped = false;
};

// The sound of `path` mapped from its cache file `file`, decoded into it first
// when it is not there. A launch trim (of this or another editor) may remove
// the file between its writing and its mapping: it is then decoded once more.
Made decodeAndMap(const std::string& path, const std::filesystem::path& file, const std::function<bool()>& stop) {
    std::error_code error;
    bool decodeFirst = !std::filesystem::exists(file, error);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (decodeFirst) {
            std::string problem;
            switch (decodeInto(path, file, problem, stop)) {
                case Decoded::noSound: return {};
                case Decoded::stopped: return {nullptr, std::nullopt, true};
                case Decoded::notWritten: return {nullptr, std::move(problem), false};
                case Decoded::written: break;
            }
        }
        Mapped mapped = mapSource(file);
        if (!mapped.gone) return {std::move(mapped.sound), std::nullopt, false};  // null: there but unreadable
        decodeFirst = true;
    }
    return {};
}

std::string shortestWithPoint(double value) {
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::string out(text, result.ptr);
    if (out.find('.') == std::string::npos && out.find_first_of("0123456789") != std::string::npos) out += ".0";
    return out;
}

}  // namespace

AudioCache& AudioCache::shared() {
    static AudioCache cache;
    return cache;
}

std::string AudioCache::keyText(const std::string& path, std::int64_t size, double mtimeSeconds) {
    std::string text = path;
    text.append("|").append(std::to_string(size)).append("|").append(shortestWithPoint(mtimeSeconds));
    return text;
}

std::string AudioCache::keyText(const std::string& path) {
    std::int64_t size = 0;
    double mtime = 0;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        size = static_cast<std::int64_t>(info.st_size);
        mtime = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    }
    return keyText(path, size, mtime);
}

std::string AudioCache::key(const std::string& path) { return hex16(fnv1a64(keyText(path))); }

struct AudioCache::Pending {
    bool done = false;
    // Ended without an answer (stopped, or by an exception): a waiter that
    // still wants one works it out itself.
    bool handedOver = false;
    PCMSourcePtr sound;
    std::optional<std::string> notStored;
    std::shared_ptr<const std::vector<float>> peaks;
};

// This request's turn to work on a key: its Pending stays in `table` until the
// turn ends, and waiters are told. A turn left without end() (an exception)
// hands the work over.
class AudioCache::Turn {
public:
    // Under `guard`, which stays the caller's.
    Turn(AudioCache& cache, std::unique_lock<std::mutex>& guard, std::map<std::string, std::shared_ptr<Pending>>& table,
         std::string key)
        : cache_(cache), guard_(guard), table_(table), key_(std::move(key)), pending_(std::make_shared<Pending>()) {
        table_.emplace(key_, pending_);
    }
    ~Turn() {
        if (pending_->done) return;
        if (!guard_.owns_lock()) guard_.lock();
        end(true);
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    Pending& pending() { return *pending_; }
    // Under the guard, once the answer is in pending().
    void end(bool handedOver) {
        pending_->done = true;
        pending_->handedOver = handedOver;
        table_.erase(key_);
        cache_.answered.notify_all();
    }

private:
    AudioCache& cache_;
    std::unique_lock<std::mutex>& guard_;
    std::map<std::string, std::shared_ptr<Pending>>& table_;
    std::string key_;
    std::shared_ptr<Pending> pending_;
};

bool AudioCache::await(std::unique_lock<std::mutex>& guard, const Pending& pending, const std::function<bool()>& stop) {
    while (!pending.done) {
        if (!stop) {
            answered.wait(guard);
            continue;
        }
        // Asked without the lock: a stop check may take its own locks.
        guard.unlock();
        const bool stopped = stop();
        guard.lock();
        if (stopped) return false;
        if (!pending.done) answered.wait_for(guard, std::chrono::milliseconds(10));
    }
    return true;
}

PCMSourcePtr AudioCache::source(const std::string& path, std::optional<std::string>* notStored,
                                const std::function<bool()>& stop) {
    const std::string cacheKey = key(path);
    std::unique_lock guard(lock);
    for (;;) {
        if (auto found = sources.find(cacheKey); found != sources.end()) return found->second;
        const auto under = decodings.find(cacheKey);
        if (under == decodings.end()) break;
        const std::shared_ptr<const Pending> pending = under->second;
        if (!await(guard, *pending, stop)) return nullptr;
        if (pending->handedOver) continue;  // decoded here, unless another waiter took it first
        // A decoding that could not be stored is not tried again at once by
        // every request that waited for it: the next request tries again.
        if (pending->notStored && notStored) *notStored = *pending->notStored;
        return pending->sound;
    }
    Turn turn(*this, guard, decodings, cacheKey);
    guard.unlock();
    Made made = decodeAndMap(path, AppFolders::sub("Audio Cache") / (cacheKey + ".f32"), stop);
    guard.lock();
    // Nothing unstored is remembered: the next request decodes again.
    if (made.sound) sources[cacheKey] = made.sound;
    turn.pending().sound = made.sound;
    turn.pending().notStored = made.notStored;
    turn.end(made.stopped);
    if (made.notStored && notStored) *notStored = std::move(made.notStored);
    return made.sound;
}

std::int64_t AudioCache::decodingsBegun() { return decodingsBegunCount; }

SoundCaches::TrimOutcome AudioCache::trim(std::uint64_t budgetBytes) {
    return SoundCaches::trimFolder(AppFolders::sub("Audio Cache"), ".f32", budgetBytes,
                                   [this](const SoundCaches::CacheFile& file) {
                                       // Decided and done under the lock, so a source being stored is never lost.
                                       std::lock_guard guard(lock);
                                       if (sources.count(file.key)) return false;
                                       // Another editor's are kept while it has them mapped.
                                       return SoundCaches::removeIfUnchanged(file);
                                   });
}

std::optional<std::vector<float>> AudioCache::decode(const std::string& path) {
    try {
        media::DecodedAudio decoded = media::decodeAudio(path);
        decoded.samples.resize(static_cast<std::size_t>(2 * std::max<std::int64_t>(decoded.frames, 0)));
        return std::move(decoded.samples);
    } catch (const media::MediaError& error) {
        qCWarning(lcEngine) << "audio cache: cannot decode:" << error.what();
        return std::nullopt;
    }
}

std::vector<float> AudioCache::framePeaks(std::span<const float> interleaved, std::int64_t per) {
    per = std::max<std::int64_t>(per, 1);
    const auto frames = static_cast<std::int64_t>(interleaved.size() / 2);
    std::vector<float> peaks(static_cast<std::size_t>(frames / per + 1), 0.0f);
    const float* samples = interleaved.data();
    for (std::int64_t start = 0, entry = 0; start < frames; start += per, ++entry) {
        const std::int64_t end = std::min(frames, start + per);
        float m = 0;
        for (std::int64_t i = start; i < end; ++i)
            m = std::max(m, std::max(std::abs(samples[2 * i]), std::abs(samples[2 * i + 1])));
        peaks[static_cast<std::size_t>(entry)] = m;
    }
    return peaks;
}

std::shared_ptr<const std::vector<float>> AudioCache::peaks(const MediaItem& item) {
    std::unique_lock guard(lock);
    for (;;) {
        if (auto found = peakTable.find(item.path); found != peakTable.end()) return found->second;
        if (!item.hasAudio) return nullptr;
        const auto under = peakWork.find(item.path);
        if (under == peakWork.end()) break;
        const std::shared_ptr<const Pending> pending = under->second;
        await(guard, *pending, {});
        if (!pending->handedOver) return pending->peaks;
    }
    Turn turn(*this, guard, peakWork, item.path);
    guard.unlock();
    const auto sound = source(item.path);
    auto made = sound ? std::make_shared<const std::vector<float>>(framePeaks(sound->interleaved(), 480)) : nullptr;
    guard.lock();
    if (made) peakTable[item.path] = made;
    turn.pending().peaks = made;
    turn.end(false);
    return made;
}

std::shared_ptr<const std::vector<float>> AudioCache::cachedPeaks(const std::string& path) {
    std::lock_guard guard(lock);
    const auto found = peakTable.find(path);
    return found == peakTable.end() ? nullptr : found->second;
}

bool AudioCache::wavFits(std::uint64_t sampleCount, std::int64_t sampleRate) {
    return sampleCount < (1ULL << 31) - 18 && sampleRate >= 0 && sampleRate <= 0x7fffffff;
}

std::optional<std::vector<std::uint8_t>> AudioCache::wavData(std::span<const float> mono, std::int64_t sampleRate) {
    if (!wavFits(mono.size(), sampleRate)) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(mono.size());
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(44 + 2 * static_cast<std::size_t>(n));
    auto text = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    text("RIFF");
    u32(36 + 2 * n);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(2 * rate);
    u16(2);
    u16(16);
    text("data");
    u32(2 * n);
    for (float s : mono) {
        std::int16_t value = 32767;
        if (!(s >= 1.0f) && !std::isnan(s)) value = static_cast<std::int16_t>(std::max(s, -1.0f) * 32767.0f);
        u16(static_cast<std::uint16_t>(value));
    }
    return bytes;
}

}  // namespace orv
