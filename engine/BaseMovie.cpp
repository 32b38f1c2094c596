/*
 * Writes the black base movie once per folder and lays it under a composition. ensure serialises
 * writers on one process-wide mutex, writes into the part file and renames it to the final name
 * only after the writer completes. addBaseTrack opens that movie, inserts its first 1/30 s and
 * stretches it to the sequence length, logging each failure and letting the build go on. baseMovie
 * keeps the result of the first ensure for the rest of the process.
 */
#include "engine/BaseMovie.h"

#include <exception>
#include <mutex>
#include <new>
#include <system_error>

#include "engine/EngineLog.h"
#include "engine/RenderPlan.h"
#include "model/AppFolders.h"
#include "platform/media/Asset.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaWriter.h"
#include "platform/media/PixelBuffer.h"

namespace orv {

namespace BaseMovie {

namespace {

// A function-local static, so the mutex exists before the first call from any thread.
std::mutex& writerLock() {
    static std::mutex lock;
    return lock;
}

bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Writes the 30 black frames to `path`; false at the first error, with the
// partial file gone.
bool write(const std::filesystem::path& path) {
    media::MediaWriter writer(path.string(), media::ContainerFormat::mov);
    try {
        media::VideoWriterSettings settings;
        settings.codec = media::VideoCodec::h264;
        settings.width = side;
        settings.height = side;
        settings.frameDuration = media::MediaTime(1, timescale);
        writer.addVideoInput(settings);
        writer.start();
        for (int i = 0; i < frameCount; ++i) {
            const media::PixelBuffer black = media::PixelBuffer::make(side, side, media::PixelFormat::bgra8);
            writer.appendVideo(black, media::MediaTime(i, timescale));
        }
        writer.finish();
    } catch (const std::exception& error) {
        // An encoder or muxer error (or no memory for a frame): stop here.
        qCWarning(lcEngine) << "base movie: cannot be written:" << error.what();
        writer.cancel();
        removeQuietly(path);
        return false;
    }
    // Getting here without an exception is still a failure unless the writer reports completed;
    // the caller then deletes the part file.
    return writer.status() == media::MediaWriter::Status::completed;
}

}  // namespace

std::filesystem::path ensure(const std::filesystem::path& folder) {
    const std::lock_guard guard(writerLock());
    const std::filesystem::path finalPath = folder / fileName;
    // An existing file is reused without checking; only a completed part file is ever renamed to
    // this name.
    if (fileExists(finalPath)) return finalPath;
    const std::filesystem::path part = folder / partFileName;
    // Clears a part file left by an interrupted write before writing anew.
    removeQuietly(part);
    if (!write(part)) {
        removeQuietly(part);
        // The final path is returned with no file there; addBaseTrack then cannot open it and
        // returns 0.
        return finalPath;
    }
    removeQuietly(finalPath);
    std::error_code error;
    std::filesystem::rename(part, finalPath, error);
    if (error) removeQuietly(part);  // nothing usable is left behind
    return finalPath;
}

std::int32_t addBaseTrack(media::Composition& composition, const std::filesystem::path& movie, std::int64_t frames,
                          const FrameRate& rate) {
    std::shared_ptr<const media::MediaAsset> asset;
    try {
        asset = media::MediaAsset::open(movie.string());
    } catch (const media::MediaError& error) {
        qCWarning(lcEngine) << "base movie: cannot be opened; the build goes on without it:" << error.what();
        return 0;
    }
    // A movie without a video track, or a length compositionTime cannot express, gives 0 before
    // any track is added.
    const media::AssetTrack* video = asset ? asset->firstTrack(media::MediaType::video) : nullptr;
    if (!video) return 0;
    const std::optional<media::MediaTime> length = compositionTime(frames, rate);
    if (!length) return 0;
    media::CompositionTrack& track = composition.addTrack(media::MediaType::video);
    const media::MediaTimeRange oneFrame{media::MediaTime::zero(), media::MediaTime(1, timescale)};
    try {
        // On failure the empty track stays in the composition and its id is still returned.
        track.insertTimeRange(oneFrame, movie.string(), *video, media::MediaTime::zero());
    } catch (const media::MediaError& error) {
        qCWarning(lcEngine) << "base movie: not placed:" << error.what();
        return track.trackID();
    }
    try {
        // Scaling the one-frame range to the whole length makes a single black frame cover every
        // frame of the sequence.
        track.scaleTimeRange(oneFrame, *length);
    } catch (const media::MediaError& error) {
        // A length the track refuses (none for D >= 1) leaves the one frame as it is.
        qCWarning(lcEngine) << "base movie: not stretched:" << error.what();
    }
    return track.trackID();
}

}  // namespace BaseMovie

namespace CompositionBuilder {

const std::filesystem::path& baseMovie() {
    // A function-local static, initialised once under the language's rule that concurrent first
    // callers wait; later calls return this path without looking at the file.
    static const std::filesystem::path location = BaseMovie::ensure(AppFolders::sub("Cache"));
    return location;
}

}  // namespace CompositionBuilder

}  // namespace orv
