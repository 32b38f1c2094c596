#include "engine/Stems.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "engine/EngineLog.h"
#include "model/AppFolders.h"
#include "model/OwnedFile.h"
#include "model/ProjectJson.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/MediaError.h"

namespace orv::Mixer {

namespace {

struct StemTable {
    std::mutex lock;
    std::map<std::uint64_t, Stem> stems;
};

StemTable& stemTable() {
    static StemTable table;
    return table;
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

std::pair<std::vector<float>, std::vector<float>> peaks(std::span<const float> interleaved, std::int64_t per) {
    per = std::max<std::int64_t>(per, 1);
    const auto frames = static_cast<std::int64_t>(interleaved.size() / 2);
    std::vector<float> left(static_cast<std::size_t>(frames / per + 1), 0.0f);
    std::vector<float> right(left.size(), 0.0f);
    const float* s = interleaved.data();
    for (std::int64_t start = 0, entry = 0; start < frames; start += per, ++entry) {
        const std::int64_t end = std::min(frames, start + per);
        float l = 0, r = 0;
        for (std::int64_t i = start; i < end; ++i) {
            l = std::max(l, std::abs(s[2 * i]));
            r = std::max(r, std::abs(s[2 * i + 1]));
        }
        left[static_cast<std::size_t>(entry)] = l;
        right[static_cast<std::size_t>(entry)] = r;
    }
    return {std::move(left), std::move(right)};
}

std::optional<Stem> stem(const Track& track, const OrvSequence& seq, const Project& project,
                         const MixSources& sources) {
    const std::uint64_t key = stemKey(track, seq, project);
    StemTable& table = stemTable();
    {
        std::unique_lock guard(table.lock);
        if (auto found = table.stems.find(key); found != table.stems.end()) {
            Stem cached = found->second;
            guard.unlock();
            std::error_code error;
            if (std::filesystem::exists(cached.url, error)) return cached;
        }
    }
    const std::int64_t n = sampleCount(seq);
    const std::vector<float> buffer = renderTrack(track, seq, project, 0, n, sources);
    Stem made;
    made.url = AppFolders::sub("Mix Cache") / (hex16(key) + ".caf");
    if (!writeCAF(buffer, made.url)) return std::nullopt;
    std::tie(made.peaksL, made.peaksR) = peaks(buffer, peakFrames);
    std::lock_guard guard(table.lock);
    table.stems[key] = made;
    return made;
}

}  // namespace orv::Mixer
