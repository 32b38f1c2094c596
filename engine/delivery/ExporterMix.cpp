/*
 * Builds the sound of an export as SoundBlocks: either a view over floats already in memory, or a
 * mixer stream over the sequence that hands each block to the taker as it is mixed. While
 * streaming, an Unprepared collector takes the mixer's reports of sounds that could not be stored
 * and keeps only the first. Once it holds one, no further block is passed on, and after the stream
 * returns that report becomes an ExportError.
 */
#include "engine/delivery/ExporterMix.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "engine/Mixer.h"
#include "engine/delivery/ExportPreset.h"

namespace orv::Exporter {

namespace {

// The first sound of the mix that could not be prepared, told from any mixing thread.
class Unprepared {
public:
    MixSources sources() {
        MixSources sources;
        // The mixer may call this from several mixing threads, so the lock guards detail_; only
        // the first report is kept and later ones are dropped.
        sources.notStored = [this](const MediaItem& item, const std::string& problem) {
            std::lock_guard guard(lock_);
            if (!detail_)
                detail_ = "the sound of \"" + std::filesystem::path(item.path).filename().string() +
                          "\" could not be prepared: " + problem + ".";
        };
        return sources;
    }
    bool any() {
        std::lock_guard guard(lock_);
        return detail_.has_value();
    }
    // Throws ExportError::failed when some sound was not prepared.
    void check() {
        std::lock_guard guard(lock_);
        if (detail_) throw ExportError::failed(*detail_);
    }

private:
    std::mutex lock_;
    std::optional<std::string> detail_;
};

}  // namespace

SoundBlocks SoundBlocks::of(std::span<const float> interleaved) {
    SoundBlocks blocks;
    // Integer division drops a trailing odd sample: 5 floats give 2 frames, and play hands over
    // only the first 4.
    blocks.frames = static_cast<std::int64_t>(interleaved.size() / 2);
    // The span is captured, not the floats, so the caller's buffer must outlive every call of
    // play.
    blocks.play = [interleaved, frames = blocks.frames](const SoundTake& take) {
        return take(interleaved.first(static_cast<std::size_t>(2 * frames)));
    };
    return blocks;
}

SoundBlocks sequenceMix(const OrvSequence& sequence, const Project& project) {
    SoundBlocks blocks;
    blocks.frames = Mixer::sampleCount(sequence);
    blocks.play = [&sequence, &project, frames = blocks.frames](const SoundTake& take) {
        // A new collector for each play call, so playing again starts without an earlier report.
        Unprepared unprepared;
        // Every sound is prepared before the first block is mixed.
        const bool whole = Mixer::streamMix(
            sequence, project, 0, frames,
            [&](std::span<const float> block, std::int64_t) { return !unprepared.any() && take(block); },
            unprepared.sources());
        // Runs after streamMix returns, so a stream cut short by a report throws instead of
        // returning false.
        unprepared.check();
        return whole;
    };
    return blocks;
}

}  // namespace orv::Exporter
