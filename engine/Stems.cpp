#include "engine/Stems.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "engine/EngineLog.h"
#include "engine/MixerRender.h"
#include "engine/SerialQueue.h"
#include "model/AppFolders.h"
#include "model/OwnedFile.h"
#include "model/ProjectJson.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/MediaError.h"

namespace orv::Mixer {

namespace {

namespace fs = std::filesystem;

// The stems this run has made, the newest stem of each (sequence, track), and
// the holds that keep stem files on disk while builds and compositions use them.
class StemTable {
public:
    struct Entry {
        Stem stem;  // without its hold
        std::weak_ptr<const void> held;
        std::uint64_t serial = 0;  // of the hold that may remove the file
        bool complete = true;      // false: some decoded sound was missing; made again when asked
    };

    std::mutex lock;
    std::map<std::uint64_t, Entry> stems;

    // Under `lock`: a hold on the entry's file, the living one or a new one
    // (which keeps the file open under the shared lock, so that no editor's
    // trim removes it while it plays); null when the file is gone or being
    // removed by another editor. Never waits.
    std::shared_ptr<const void> hold(std::uint64_t key, Entry& entry);
    // Under `lock`: a new hold on the entry's file, from `descriptor` open on
    // it under the shared lock (the hold owns it).
    std::shared_ptr<const void> adopt(std::uint64_t key, Entry& entry, int descriptor);
    // Under `lock`: (sequence, track) names `key` as its newest stem; the key
    // it named before goes when nothing holds it.
    void name(const std::pair<Uuid, Uuid>& slot, std::uint64_t key);
    // Under `lock`: every slot of the sequence except those of `tracks`, and
    // of sequences the project does not hold, names nothing.
    void settle(const Project& project, const Uuid& sequenceID, const std::vector<Uuid>& tracks);
    // The last hold of a file let go, with the descriptor it kept open (takes `lock`).
    void released(std::uint64_t key, std::uint64_t serial, int descriptor);

    // Closes on a thread of its own: the last close of a removed file waits for the disk.
    void closeLater(int descriptor);

private:
    void unname(std::uint64_t key);
    // `held`: the file opened by its last hold, or -1.
    void remove(std::map<std::uint64_t, Entry>::iterator entry, int held = -1);

    std::map<std::pair<Uuid, Uuid>, std::uint64_t> slots_;
    std::map<std::uint64_t, int> slotCounts_;  // how many slots name each key
    std::uint64_t serials_ = 0;
    std::unique_ptr<SerialQueue> closer_;  // closes files let go; made at the first need
};

StemTable& stemTable() {
    // Never destroyed: a hold may be let go at any time, also while the process ends.
    static StemTable* const table = new StemTable;
    return *table;
}

// Keeps one stem file on disk, open under the shared lock; the last copy let
// go hands the descriptor to the table.
class StemFileHold {
public:
    StemFileHold(std::uint64_t key, std::uint64_t serial, int descriptor)
        : key_(key), serial_(serial), descriptor_(descriptor) {}
    ~StemFileHold() { stemTable().released(key_, serial_, descriptor_); }
    StemFileHold(const StemFileHold&) = delete;
    StemFileHold& operator=(const StemFileHold&) = delete;

private:
    std::uint64_t key_;
    std::uint64_t serial_;
    int descriptor_;
};

std::shared_ptr<const void> StemTable::hold(std::uint64_t key, Entry& entry) {
    if (auto living = entry.held.lock()) return living;
    const int descriptor = SoundCaches::openInUse(entry.stem.url);
    if (descriptor < 0) return nullptr;
    return adopt(key, entry, descriptor);
}

std::shared_ptr<const void> StemTable::adopt(std::uint64_t key, Entry& entry, int descriptor) {
    entry.serial = ++serials_;
    auto made = std::make_shared<const StemFileHold>(key, entry.serial, descriptor);
    entry.held = made;
    return made;
}

void StemTable::name(const std::pair<Uuid, Uuid>& slot, std::uint64_t key) {
    auto [at, added] = slots_.try_emplace(slot, key);
    if (!added && at->second == key) return;
    const std::uint64_t previous = at->second;
    at->second = key;
    ++slotCounts_[key];
    if (!added) unname(previous);
}

void StemTable::settle(const Project& project, const Uuid& sequenceID, const std::vector<Uuid>& tracks) {
    for (auto at = slots_.begin(); at != slots_.end();) {
        const auto& [sequence, track] = at->first;
        const bool kept = sequence == sequenceID ? std::find(tracks.begin(), tracks.end(), track) != tracks.end()
                                                 : project.sequence(sequence) != nullptr;
        if (kept) {
            ++at;
            continue;
        }
        const std::uint64_t key = at->second;
        at = slots_.erase(at);
        unname(key);
    }
}

void StemTable::unname(std::uint64_t key) {
    auto count = slotCounts_.find(key);
    if (count == slotCounts_.end() || --count->second > 0) return;
    slotCounts_.erase(count);
    auto entry = stems.find(key);
    if (entry != stems.end() && entry->second.held.expired()) remove(entry);
}

void StemTable::released(std::uint64_t key, std::uint64_t serial, int descriptor) {
    std::lock_guard guard(lock);
    auto entry = stems.find(key);
    // A newer hold (or a render under way) owns the file now; a named key keeps it.
    if (entry != stems.end() && entry->second.serial == serial && !slotCounts_.count(key)) remove(entry, descriptor);
    else {
        // Not in use from now on, though closed later: a file written over
        // since may have no other name left.
        ::flock(descriptor, LOCK_UN);
        closeLater(descriptor);
    }
}

void StemTable::closeLater(int descriptor) {
    if (!closer_) closer_ = std::make_unique<SerialQueue>("tavo.orvanel.stemfiles");
    closer_->async([descriptor] { ::close(descriptor); });
}

void StemTable::remove(std::map<std::uint64_t, Entry>::iterator entry, int held) {
    // The name goes at once, under the lock, so a stem made again under the
    // same key is never touched. Another editor playing the same stem (the
    // same project open twice) holds it in use: the file is then left to it
    // and only forgotten here. This run's own shared lock is let go first and
    // the exclusive one asked on a descriptor open for writing (a network
    // disk grants it only to a writer); asking it on the held descriptor
    // would drop the shared lock anyway when it fails. Nothing here waits on
    // another editor. The file's room is given back when its last descriptor
    // closes, which first waits for the disk to finish writing it (a tenth of
    // a second for a freshly written 10-minute stem): that close runs on a
    // thread of its own, never on the caller's (often the main thread letting
    // a build go).
    const fs::path& file = entry->second.stem.url;
    if (held >= 0) ::flock(held, LOCK_UN);
    const int descriptor = SoundCaches::openToRemove(file);
    const bool inUseElsewhere = descriptor >= 0 && !SoundCaches::lockToRemove(descriptor);
    if (!inUseElsewhere && ::unlink(file.c_str()) != 0 && errno != ENOENT)
        qCWarning(lcEngine) << "track stem not removed:" << std::strerror(errno);
    stems.erase(entry);
    for (const int open : {held, descriptor})
        if (open >= 0) closeLater(open);
}

// The compact, key-sorted project-file JSON of a value, or nothing when it
// cannot be encoded (a number that is not finite, text that is not UTF-8).
template <class T>
std::optional<std::string> compactJSON(const T& value) {
    try {
        return json::encodeText(value, false);
    } catch (const ProjectFileError&) {
        return std::nullopt;
    }
}

// Stand-ins for values the project file cannot encode (a text that is not
// UTF-8, as a file name may be on Linux; a number that is not finite): one
// random token per distinct value, kept for the rest of the run. An unchanged
// value keeps its token, so its stem keeps its key from build to build; a
// changed one is a different value and gets a new token, so two different
// values never share a stem. The stem table starts empty in every run, so a
// token living only for the run costs nothing more. A value holding a number
// that is not a number never equals itself and gets a new token each time.
template <class T>
class StandIns {
public:
    std::string tokenFor(const T& value) {
        std::lock_guard guard(lock_);
        for (const auto& [known, token] : entries_)
            if (known == value) return token;
        std::string token = Uuid::make().text();
        entries_.emplace_back(value, token);
        if (entries_.size() > capacity) entries_.pop_front();
        return token;
    }

private:
    static constexpr std::size_t capacity = 32;  // the values of the last few edits
    std::mutex lock_;
    std::deque<std::pair<T, std::string>> entries_;
};

template <class T>
StandIns<T>& standIns() {
    static StandIns<T> shared;
    return shared;
}

// FNV-1a fed piece by piece. A value that could not be encoded enters by
// its stand-in token instead of being left out.
class KeyHasher {
public:
    void append(std::string_view bytes) { hash_ = fnv1a64(bytes, hash_); }
    template <class T>
    void appendUnencodable(const T& value) {
        append("\x01unencodable:");
        append(standIns<T>().tokenFor(value));
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// What a sequence mixed at nesting depth `depth` plays beyond its own JSON:
// the paths of its audio tracks' media and, while the mixer still hears
// them, its nested sequences with what they play. Memoised per sequence and
// depth, so a sequence nested many times within itself is walked once per level.
class NestedDigest {
public:
    explicit NestedDigest(const Project& project) : project_(project) {}

    std::uint64_t of(const OrvSequence& seq, int depth) {
        const auto memoKey = std::make_pair(seq.id, depth);
        if (auto found = memo_.find(memoKey); found != memo_.end()) return found->second;
        KeyHasher hasher;
        for (const Track& track : seq.audio) {
            for (const Clip& clip : track.clips) appendClip(hasher, clip, depth);
        }
        memo_[memoKey] = hasher.value();
        return hasher.value();
    }

    // The bytes a clip of a sequence mixed at `depth` adds to a key.
    void appendClip(KeyHasher& hasher, const Clip& clip, int depth) {
        if (const Uuid* id = clip.source.mediaID()) {
            if (const MediaItem* item = project_.mediaItem(*id)) hasher.append(item->path);
        } else if (const Uuid* id = clip.source.nestedID()) {
            const OrvSequence* nested = project_.sequence(*id);
            if (!nested) return;
            const auto& text = jsonOf(*nested);
            if (text) hasher.append(*text);
            else hasher.appendUnencodable(*nested);
            // The mixer hears nested sequences only below depth 8.
            if (depth < maxNestingDepth) {
                hasher.append("|");
                hasher.append(hex16(of(*nested, depth + 1)));
            }
        }
    }

private:
    const std::optional<std::string>& jsonOf(const OrvSequence& seq) {
        auto found = json_.find(seq.id);
        if (found == json_.end()) found = json_.emplace(seq.id, compactJSON(seq)).first;
        return found->second;
    }

    const Project& project_;
    std::map<std::pair<Uuid, int>, std::uint64_t> memo_;
    std::map<Uuid, std::optional<std::string>> json_;
};

}  // namespace

std::uint64_t stemKey(const Track& track, const OrvSequence& seq, const Project& project) {
    Track copy = track;
    copy.volumeDB = 0;
    copy.muted = false;
    copy.solo = false;
    copy.locked = false;
    copy.name.clear();
    KeyHasher hasher;
    if (auto text = compactJSON(copy)) hasher.append(*text);
    else hasher.appendUnencodable(copy);
    NestedDigest nested(project);
    for (const Clip& clip : track.clips) nested.appendClip(hasher, clip, 0);
    std::string timing = std::to_string(seq.rate.num);
    timing.append("/").append(std::to_string(seq.rate.den)).append("|").append(std::to_string(seq.duration()));
    hasher.append(timing);
    return hasher.value();
}

bool writeCAF(std::span<const float> interleaved, const std::filesystem::path& to) {
    // Written aside and moved over the file, so a reader never sees half a
    // stem and a failed write leaves the previous file; the temporary's name
    // carries this process, so what a killed run left is removed at launch.
    try {
        OwnedFile temporary = OwnedFile::beside(to);
        media::writeCAFFloat(temporary.path().string(), interleaved, static_cast<int>(sampleRate));
        temporary.moveOver(to);
        return true;
    } catch (const media::MediaError& error) {
        qCWarning(lcEngine) << "track stem not written:" << error.what();
    } catch (const std::system_error& error) {
        qCWarning(lcEngine) << "track stem not written:" << to.c_str() << error.what();
    }
    return false;
}

PeakRun::PeakRun(std::int64_t per, std::int64_t frames) : per_(std::max<std::int64_t>(per, 1)) {
    if (frames <= 0) return;
    peaksL_.reserve(static_cast<std::size_t>(frames / per_ + 1));
    peaksR_.reserve(peaksL_.capacity());
}

void PeakRun::add(std::span<const float> interleaved) {
    const float* s = interleaved.data();
    const auto frames = static_cast<std::int64_t>(interleaved.size() / 2);
    for (std::int64_t i = 0; i < frames;) {
        const std::int64_t end = i + std::min(frames - i, per_ - inBucket_);
        float l = left_, r = right_;
        for (std::int64_t k = i; k < end; ++k) {
            l = std::max(l, std::abs(s[2 * k]));
            r = std::max(r, std::abs(s[2 * k + 1]));
        }
        inBucket_ += end - i;
        i = end;
        if (inBucket_ < per_) {
            left_ = l;
            right_ = r;
            continue;
        }
        peaksL_.push_back(l);
        peaksR_.push_back(r);
        left_ = right_ = 0;
        inBucket_ = 0;
    }
    frames_ += frames;
}

std::pair<std::vector<float>, std::vector<float>> PeakRun::finish() {
    if (inBucket_ > 0) {
        peaksL_.push_back(left_);
        peaksR_.push_back(right_);
    }
    const std::size_t entries = static_cast<std::size_t>(frames_ / per_ + 1);
    peaksL_.resize(entries, 0.0f);
    peaksR_.resize(entries, 0.0f);
    std::pair<std::vector<float>, std::vector<float>> made{std::move(peaksL_), std::move(peaksR_)};
    *this = PeakRun(per_);
    return made;
}

std::pair<std::vector<float>, std::vector<float>> peaks(std::span<const float> interleaved, std::int64_t per) {
    PeakRun run(per);
    run.add(interleaved);
    return run.finish();
}

StemResult prepareStem(const Track& track, const OrvSequence& seq, const Project& project, const MixSources& sources,
                       const StopCheck& stop) {
    StemResult result;
    const std::uint64_t key = stemKey(track, seq, project);
    const std::pair<Uuid, Uuid> slot{seq.id, track.id};
    StemTable& table = stemTable();
    {
        std::lock_guard guard(table.lock);
        if (auto found = table.stems.find(key); found != table.stems.end() && found->second.complete) {
            std::error_code error;
            std::shared_ptr<const void> held;
            if (fs::exists(found->second.stem.url, error)) held = table.hold(key, found->second);
            if (held) {
                result.stem = found->second.stem;
                result.stem->file = std::move(held);
                table.name(slot, key);
                SoundCaches::markUsed(result.stem->url);  // used again, also under a living hold
                return result;
            }
        }
    }

    // Rendered outside the lock, noting any media whose decoded sound could not be stored.
    std::mutex noteLock;
    std::optional<std::string> notStored;
    MixSources watched = sources;
    watched.notStored = [&noteLock, &notStored, outer = sources.notStored](const MediaItem& item,
                                                                           const std::string& problem) {
        {
            std::lock_guard guard(noteLock);
            if (!notStored) notStored = problem;
        }
        if (outer) outer(item, problem);
    };
    MixerInternal::NestedBudget budget;
    MixerInternal::MixContext context{&watched, &budget, &stop};
    const std::int64_t n = sampleCount(seq);

    // Streamed block after block into a temporary beside the stem, so that a
    // track of any length takes one block of memory; a reader never sees
    // half a stem, and a failed or stopped render leaves nothing. The
    // temporary's name carries this process, so what a killed run left is
    // removed at launch.
    Stem made;
    made.url = AppFolders::sub("Mix Cache") / (hex16(key) + ".caf");
    const fs::path folder = made.url.parent_path();
    const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)) * 8;
    std::optional<OwnedFile> temporary;
    std::optional<media::CAFFloatWriter> writer;
    try {
        temporary.emplace(OwnedFile::beside(made.url));
        writer.emplace(temporary->path().string(), static_cast<int>(sampleRate));
    } catch (const media::MediaError& error) {
        qCWarning(lcEngine) << "track stem not written:" << error.what();
        result.problem = SoundCaches::writeProblem(folder, bytes);
        return result;
    } catch (const std::system_error& error) {
        qCWarning(lcEngine) << "track stem not written:" << made.url.c_str() << error.what();
        result.problem = SoundCaches::writeProblem(folder, bytes);
        return result;
    }
    PeakRun peakRun(peakFrames, n);
    bool written = true;
    const bool rendered = MixerInternal::streamTrack(
        track, seq, project, 0, n, 0,
        [&](std::span<const float> block, std::int64_t) {
            peakRun.add(block);
            try {
                writer->append(block);
            } catch (const media::MediaError& error) {
                qCWarning(lcEngine) << "track stem not written:" << error.what();
                written = false;
            }
            return written;
        },
        context);
    if (written && (!rendered || (stop && stop()))) {
        result.stopped = true;
        return result;
    }
    if (written) {
        try {
            writer->finish();
        } catch (const media::MediaError& error) {
            qCWarning(lcEngine) << "track stem not written:" << error.what();
            written = false;
        }
    }
    if (!written) {
        result.problem = SoundCaches::writeProblem(folder, bytes);
        return result;
    }
    writer.reset();
    result.problem = notStored;
    std::tie(made.peaksL, made.peaksR) = peakRun.finish();

    // Held in use before it takes its name, so no editor's remover comes
    // between the two, and moved into place and stored under the lock, so no
    // trim or released hold of this run can either.
    // Declared before the lock: a hold let go here would take the lock itself.
    std::shared_ptr<const void> living, fresh;
    std::lock_guard guard(table.lock);
    if (auto found = table.stems.find(key); found != table.stems.end() && found->second.complete && !notStored) {
        living = found->second.held.lock();
        std::error_code error;
        if (living && fs::exists(made.url, error)) {
            // Another caller stored the same stem meanwhile: the file its hold
            // keeps stays under the name, and this one is dropped.
            result.stem = found->second.stem;
            result.stem->file = std::move(living);
            table.name(slot, key);
            return result;
        }
    }
    const int descriptor = SoundCaches::openInUse(temporary->path());
    if (descriptor < 0) {
        qCWarning(lcEngine) << "track stem not kept:" << made.url.c_str() << std::strerror(errno);
        return result;
    }
    try {
        temporary->moveOver(made.url);
    } catch (const std::system_error& error) {
        table.closeLater(descriptor);
        qCWarning(lcEngine) << "track stem not written:" << made.url.c_str() << error.what();
        result.problem = SoundCaches::writeProblem(folder, 0);
        return result;
    }
    StemTable::Entry& entry = table.stems[key];
    entry.stem = made;
    entry.complete = !notStored;
    fresh = table.adopt(key, entry, descriptor);
    result.stem = made;
    result.stem->file = std::move(fresh);
    table.name(slot, key);
    return result;
}

std::optional<Stem> stem(const Track& track, const OrvSequence& seq, const Project& project,
                         const MixSources& sources) {
    return prepareStem(track, seq, project, sources).stem;
}

void settleTracks(const Project& project, const Uuid& sequenceID, const std::vector<Uuid>& tracks) {
    StemTable& table = stemTable();
    std::lock_guard guard(table.lock);
    table.settle(project, sequenceID, tracks);
}

SoundCaches::TrimOutcome trimStemFiles(std::uint64_t budgetBytes) {
    StemTable& table = stemTable();
    return SoundCaches::trimFolder(AppFolders::sub("Mix Cache"), ".caf", budgetBytes,
                                   [&table](const SoundCaches::CacheFile& file) {
                                       const std::uint64_t key = std::stoull(file.key, nullptr, 16);
                                       std::lock_guard guard(table.lock);
                                       if (table.stems.count(key)) return false;  // this run's
                                       // Another editor's are kept while it holds them.
                                       return SoundCaches::removeIfUnchanged(file);
                                   });
}

}  // namespace orv::Mixer
