#pragma once
// Track stems: one audio track mixed to a stereo float CAF file in the "Mix
// Cache" support folder, with every clip's sound chain and the track's pan
// applied but not its level, mute or solo nor the master (those stay live in
// the playback audio mix). A stem is rendered again only when its key — the
// track, the media and nested sequences it plays, the sequence's rate and
// length — changes. Also the stereo CAF writer and the peak reduction that
// the exporter and the transcription driver share.
//
// Stem files do not pile up: each (sequence, track) names the newest stem
// made for it, and a stem file that no track names any more and that nothing
// holds (a build, a composition that plays it) is removed and forgotten, so
// a track's old stem goes once the build that replaced it is installed and
// the one that played it is let go. Stems shared by content (the same track
// in two places) stay while either names them. Files of earlier runs are
// trimmed at launch (SoundCacheLaunch).
// Thread: any; the stem table has one lock, held only to look up, store and
// remove files, never while rendering or writing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/Mixer.h"
#include "engine/SoundCaches.h"
#include "model/Uuid.h"

namespace orv::Mixer {

inline constexpr std::int64_t peakFrames = 480;  // 10 ms at 48 kHz

// One audio track mixed to a sound file: the file, and the largest absolute
// left and right sample of every 480 frames from the start of the sequence
// (the level meters read entry Int(seconds * 100)).
struct Stem {
    std::filesystem::path url;
    std::vector<float> peaksL, peaksR;
    // Keeps the file on disk while any copy of this stem lives (not part of
    // the value): it holds the file open under the shared lock, so that
    // another editor's trim leaves it too.
    std::shared_ptr<const void> file = nullptr;
    friend bool operator==(const Stem& a, const Stem& b) {
        return a.url == b.url && a.peaksL == b.peaksL && a.peaksR == b.peaksR;
    }
};

// What a stem request came to.
struct StemResult {
    std::optional<Stem> stem;  // none when the file could not be written, or the render was stopped
    bool stopped = false;      // the stop check ended the render; nothing was written
    // Why sound is missing, in the user's words ("no space left on the
    // disk"): the stem could not be written (no stem), or a media file's
    // decoded sound could not be stored (a stem without that sound, made
    // again at the next request).
    std::optional<std::string> problem;
};

// The track's stem, rendered now unless this run already made one under the
// same key whose file still exists. `stop` is asked per clip and per stretch
// of samples while rendering; once it answers true nothing is written. The
// stem becomes the newest of (seq, track): the one it replaces goes when
// nothing holds it any more.
StemResult prepareStem(const Track& track, const OrvSequence& seq, const Project& project,
                       const MixSources& sources = {}, const StopCheck& stop = {});
// prepareStem's stem alone: nothing when the file cannot be written.
std::optional<Stem> stem(const Track& track, const OrvSequence& seq, const Project& project,
                         const MixSources& sources = {});

// After a build of `project` has asked for the stems of `sequenceID`'s
// `tracks`: the sequence's other tracks (emptied or removed) and the
// sequences the project no longer holds (deleted, or another project opened)
// name no stem any more.
void settleTracks(const Project& project, const Uuid& sequenceID, const std::vector<Uuid>& tracks);

// Removes the least recently used stem files of the "Mix Cache" folder until
// the rest fits `budgetBytes`; stems this run has made or used, and stems any
// editor holds (builds and compositions playing them), are kept.
SoundCaches::TrimOutcome trimStemFiles(std::uint64_t budgetBytes);

// 64-bit FNV-1a over the track's JSON (level, mute, solo, lock and name
// neutralised), the media paths and nested sequences its clips play (nested
// media included, down to the depth the mixer hears), and "num/den|frames".
// A track whose settings cannot be encoded gets a key of its own on every
// call, so it is never mistaken for another track's stem.
std::uint64_t stemKey(const Track& track, const OrvSequence& seq, const Project& project);

// Writes interleaved stereo samples as a 48 kHz 32-bit float CAF file,
// replacing any file there; true when the whole file was written.
bool writeCAF(std::span<const float> interleaved, const std::filesystem::path& to);

// Largest absolute left and right sample per `per` frames (at least 1):
// frames / per + 1 entries each.
std::pair<std::vector<float>, std::vector<float>> peaks(std::span<const float> interleaved, std::int64_t per);

// peaks() of a sound handed over block after block, in blocks of any size:
// add the blocks in order, then finish. One render at a time.
class PeakRun {
public:
    // `frames`: how many frames will come, if known (the peaks' room is taken at once).
    explicit PeakRun(std::int64_t per, std::int64_t frames = 0);
    void add(std::span<const float> interleaved);
    // The peaks of everything added (and a fresh start).
    std::pair<std::vector<float>, std::vector<float>> finish();

private:
    std::int64_t per_ = 1;
    std::int64_t inBucket_ = 0;  // frames of the bucket under way
    std::int64_t frames_ = 0;
    float left_ = 0, right_ = 0;
    std::vector<float> peaksL_, peaksR_;
};

}  // namespace orv::Mixer
