/*
 * Turns a sound mix into a float CAF file, and the export's file steps into ExportError values
 * with user-facing detail. writeMixFile makes the temporary file and fills it through
 * writeFloatCAF; workingFileFor and finishAndPlace bracket an export, the first before writing and
 * the second after the writer's last sample.
 */
#include "engine/delivery/ExportSupport.h"

#include <algorithm>
#include <cstdint>

#include "engine/delivery/DeliveryLog.h"
#include "engine/delivery/ExportPreset.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaWriter.h"

namespace orv {

std::string describe(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

std::string describe(const std::string& first, const std::string& second, const char* fallback) {
    return !first.empty() ? first : describe(second, fallback);
}

bool writeFloatCAF(const Exporter::SoundBlocks& sound, const std::filesystem::path& file) {
    // Counted in floats: 131072 floats are 65536 stereo frames.
    constexpr std::size_t blockFloats = 2 * 65536;
    try {
        media::MediaWriter writer(file.string(), media::ContainerFormat::caf);
        media::AudioWriterSettings settings;
        settings.codec = media::AudioCodec::pcmFloat32;
        writer.addAudioInput(settings);
        writer.start();
        const bool whole = sound.play([&](std::span<const float> block) {
            // Rounded down to whole stereo pairs: a block of 300001 floats keeps 300000, appended
            // as 131072, 131072 and 37856.
            const std::size_t count = block.size() / 2 * 2;
            for (std::size_t offset = 0; offset < count; offset += blockFloats)
                writer.appendAudio(block.subspan(offset, std::min(blockFloats, count - offset)));
            return true;
        });
        // When play reports the sound was not delivered whole, the writer is not finished and the
        // caller gets false.
        if (!whole) return false;
        writer.finish();
        return true;
    } catch (const media::MediaError& error) {
        qCWarning(lcDelivery) << "sound mix not written:" << error.what();
        return false;
    }
}

std::unique_ptr<OwnedFile> writeMixFile(const Exporter::SoundBlocks& sound, std::string_view prefix) {
    std::unique_ptr<OwnedFile> file;
    try {
        file = std::make_unique<OwnedFile>(OwnedFile::temporary(prefix, ".caf"));
    } catch (const std::system_error& error) {
        qCWarning(lcDelivery) << "sound mix not written:" << error.what();
        throw ExportError::cannotStart("could not write the sound mix");
    }
    if (!writeFloatCAF(sound, file->path())) throw ExportError::cannotStart("could not write the sound mix");
    return file;
}

UnfinishedFile workingFileFor(const std::filesystem::path& to) {
    try {
        return UnfinishedFile(to);
    } catch (const std::system_error& error) {
        throw ExportError::cannotStart(notWritten(to, error));
    }
}

void finishAndPlace(media::MediaWriter& writer, UnfinishedFile& working, const char* fallback) {
    try {
        // Finishing comes first, so a file that fails to complete is never moved over the
        // destination.
        writer.finish();
    } catch (const media::MediaError& error) {
        throw ExportError::failed(working.shownAsDestination(describe(writer.errorMessage(), error.what(), fallback)));
    }
    try {
        working.moveIntoPlace();
    } catch (const std::system_error& error) {
        throw ExportError::failed(notWritten(working.destination(), error));
    }
}

}  // namespace orv
