/*
 * Builds a backwards-playing copy of a media item's video. make() checks for an existing copy
 * under a per-copy lock, opens the source chosen by sourcePath, and sets up an H.264 writer at the
 * capped even size. It then walks the source from its end in slices read by readSlice, appending
 * each slice's frames in reverse order with mirrored times. The output goes to an owned working
 * file, which is moved over the copy's path only after the writer finishes.
 */
#include "engine/delivery/ReverseMaker.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/WorkingFile.h"
#include "model/AppFolders.h"
#include "model/OwnedFile.h"
#include "platform/media/Asset.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaWriter.h"
#include "platform/media/VideoReader.h"

namespace orv::ReverseMaker {

namespace fs = std::filesystem;

std::string reversedPath(const MediaItem& item) {
    return (AppFolders::sub("Reversed") / (item.id.text() + "-reversed.mov")).string();
}

std::string sourcePath(const MediaItem& item) {
    // Either side counts, so an item 1080 wide and 2400 tall also uses its proxy, while one
    // exactly 1920 wide does not. When the proxy file is missing, the item's own file is used.
    if ((item.width > 1920 || item.height > 1920) && item.proxyPath && fs::exists(*item.proxyPath))
        return *item.proxyPath;
    return item.path;
}

namespace {

struct KeptFrame {
    media::PixelBuffer buffer;
    media::MediaTime time;
};

// The frames of one slice, start ≤ p < end, in reading order.
std::vector<KeptFrame> readSlice(const std::string& path, const media::VideoReaderOptions& options,
                                 const media::MediaTime& start, const media::MediaTime& end) {
    // A new reader is opened for every slice. Frames before `start` and frames with empty buffers
    // are skipped, and reading stops at the first frame at or past `end`.
    media::VideoReader reader(path, options);
    reader.seek(start);
    std::vector<KeptFrame> kept;
    while (std::optional<media::VideoFrame> frame = reader.nextFrame()) {
        const media::MediaTime& p = frame->presentationTime;
        if (p >= end) break;
        if (p < start || frame->buffer.empty()) continue;
        kept.push_back({frame->buffer, p});
    }
    return kept;
}

}  // namespace

std::string make(const MediaItem& item, const std::function<void(double)>& progress) {
    const fs::path copy = reversedPath(item);
    // The lock is held for the whole call. A second job for the same item blocks here, then
    // returns the finished copy at the existence check.
    const WorkingFileLock jobLock(copy);
    if (fs::exists(copy)) return copy.string();
    // Leftovers are removed only after the lock is held and the copy is known to be missing.
    OwnedFiles::removeLeftovers(copy.parent_path());  // what killed jobs left

    const std::string source = sourcePath(item);
    const auto asset = media::MediaAsset::open(source);
    const media::AssetTrack* track = asset->firstTrack(media::MediaType::video);
    if (!track) throw MediaError(MediaError::Code::noTracks, item.name);
    const media::MediaTime duration = asset->duration();
    const EvenSize size = cappedEvenSize(track->naturalWidth, track->naturalHeight);
    // A frame duration that is not numeric or not positive falls back to 1/30 s, which sets both
    // the writer's timing and the time mirroring.
    const media::MediaTime frameDuration =
        track->minFrameDuration.isNumeric() && track->minFrameDuration > media::MediaTime::zero()
            ? track->minFrameDuration
            : media::MediaTime(1, 30);

    OwnedFile working = OwnedFile::workingFor(copy);  // goes with a failure
    media::MediaWriter writer(working.path().string(), media::ContainerFormat::mov);
    media::VideoWriterSettings settings;
    settings.codec = media::VideoCodec::h264;
    settings.width = size.width;
    settings.height = size.height;
    settings.bitRate = videoBitRate;
    settings.allowFrameReordering = false;
    settings.frameDuration = frameDuration;
    settings.transform = track->preferredTransform;
    try {
        writer.addVideoInput(settings);
        writer.start();
    } catch (const media::MediaError& error) {
        // When neither the writer nor the exception has any text, the error is raised again as
        // unreadable with the item's name.
        if (writer.errorMessage().empty() && std::string(error.what()).empty())
            throw MediaError(MediaError::Code::unreadable, item.name);
        throw;
    }

    media::VideoReaderOptions options;
    options.trackID = track->trackID;
    options.outputWidth = size.width;
    options.outputHeight = size.height;
    // The 0.001 s floor keeps the progress division finite for a zero-length asset.
    const double totalSeconds = std::max(duration.seconds(), 0.001);
    const media::MediaTime zero = media::MediaTime::zero();
    // Times must grow on the writer's frame grid; a frame that would not
    // (an uneven source) is passed over rather than failing the copy.
    std::optional<std::int64_t> lastIndex;
    bool writerFailed = false;
    if (duration > zero) {
        media::MediaTime end = duration;
        media::MediaTime start;
        do {
            // Example: with D = 1.2 s the slices are [0.7, 1.2), [0.2, 0.7) and [0, 0.2). Progress
            // reads about 0.417, then 0.833, then 1.0, and the loop ends once start reaches 0.
            start = media::maximum(zero, end - sliceLength);
            std::vector<KeptFrame> kept = readSlice(source, options, start, end);
            for (auto frame = kept.rbegin(); frame != kept.rend() && !writerFailed; ++frame) {
                // Example: with D = 1.2 s and F = 1/30 s, the last frame at p ≈ 1.1667 lands at t
                // = 0, and the first frame at p = 0 lands at t ≈ 1.1667.
                const media::MediaTime t = media::maximum(zero, duration - frame->time - frameDuration);
                const std::int64_t index = frameGridIndex(t, frameDuration);
                if (lastIndex && index <= *lastIndex) continue;
                try {
                    writer.appendVideo(frame->buffer, t);
                    lastIndex = index;
                } catch (const media::MediaError&) {
                    writerFailed = true;  // the writer's status reports it below
                }
            }
            // The slice's decoded buffers are freed before the next slice is read, so only one
            // slice is held at a time.
            kept.clear();
            if (writerFailed) break;
            if (progress) progress(1.0 - start.seconds() / totalSeconds);
            end = start;
        } while (start > zero);
    }
    try {
        writer.finish();
    } catch (const media::MediaError& error) {
        const std::string message = writer.errorMessage();
        // The writer's own message takes precedence and becomes a write error.
        if (!message.empty()) throw media::MediaError(media::MediaError::Code::write, message);
        if (std::string(error.what()).empty()) throw MediaError(MediaError::Code::unreadable, item.name);
        throw;
    }
    std::error_code ignored;
    // A file at the copy's path is removed, with errors ignored, so the working file can be moved
    // over that path.
    fs::remove(copy, ignored);
    working.moveOver(copy);
    return copy.string();
}

}  // namespace orv::ReverseMaker
