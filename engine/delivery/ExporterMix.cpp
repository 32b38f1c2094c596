#include "engine/delivery/ExporterMix.h"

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
        sources.notStored = [this](const MediaItem& item, const std::string& problem) {
            std::lock_guard guard(lock_);
            if (!detail_)
                detail_ = "the sound of \"" + std::filesystem::path(item.path).filename().string() +
                          "\" could not be prepared: " + problem + ".";
        };
        return sources;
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

std::vector<float> sequenceMix(const OrvSequence& sequence, const Project& project) {
    Unprepared unprepared;
    std::vector<float> mix =
        Mixer::renderMix(sequence, project, 0, Mixer::sampleCount(sequence), 0, unprepared.sources());
    unprepared.check();
    return mix;
}

}  // namespace orv::Exporter
