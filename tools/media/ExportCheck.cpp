/*
 * Reads a written media file back and measures it. inspect reports the file's duration plus the
 * display size, frame rate, duration and codec of the first video track and the duration of the
 * first audio track. The self-test helpers find the time of the brightest frame, the onset of the
 * first loud sound, and the colour of the middle pixel at a given frame. inspect, flashTime and
 * frameColor open the file themselves and catch MediaError; beepTime relies on AudioCache::decode
 * returning none. Every result is a default-valued check or none rather than an exception, and
 * nothing is kept between calls.
 */
#include "tools/media/ExportCheck.h"

#include <cmath>
#include <limits>
#include <memory>

#include "engine/AudioCache.h"
#include "engine/delivery/MediaProbe.h"
#include "platform/media/Asset.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoReader.h"

namespace orv {

ExportCheck ExportCheck::inspect(const std::filesystem::path& file) {
    ExportCheck check;
    std::shared_ptr<const media::MediaAsset> asset;
    try {
        asset = media::MediaAsset::open(file.string());
    } catch (const media::MediaError&) {
        // An unopenable file gives an all-zero check with an empty codec and both has-flags false.
        return check;
    }
    check.duration = asset->duration().seconds();
    if (const media::AssetTrack* video = asset->firstTrack(media::MediaType::video)) {
        const MediaProbe::DisplaySize size =
            MediaProbe::displaySize(video->naturalWidth, video->naturalHeight, video->preferredTransform);
        check.width = size.width;
        check.height = size.height;
        check.fps = video->nominalFrameRate;
        check.videoDuration = video->timeRange.duration.seconds();
        // Any tag containing '?' is reported as a single "?".
        check.codec = video->codecTag.find('?') == std::string::npos ? video->codecTag : "?";
        check.hasVideo = true;
    }
    if (const media::AssetTrack* audio = asset->firstTrack(media::MediaType::audio)) {
        check.audioDuration = audio->timeRange.duration.seconds();
        check.hasAudio = true;
    }
    return check;
}

namespace OrvSelfTest {

std::optional<double> flashTime(const std::filesystem::path& file) {
    std::optional<double> time;
    try {
        media::VideoReader reader(file.string());
        // best starts below zero, so the first decoded frame sets a time even when it is all
        // black; the strict > keeps the earliest of equal sums.
        double best = -1.0;
        while (std::optional<media::VideoFrame> frame = reader.nextFrame()) {
            const media::PixelBuffer& picture = frame->buffer;
            if (picture.empty()) continue;  // no reachable pixels: passed over
            // Sampling every width/16-th pixel: 1920 wide gives a step of 120 and 16 columns, and
            // anything under 32 wide gives a step of 1.
            const int stepX = std::max(1, picture.width / 16);
            const int stepY = std::max(1, picture.height / 16);
            double sum = 0;
            for (int y = 0; y < picture.height; y += stepY) {
                const std::uint8_t* row = picture.row(y);
                // The byte at offset 1 of each four-byte pixel is the one the header calls green.
                for (int x = 0; x < picture.width; x += stepX) sum += row[4 * x + 1];
            }
            if (sum > best) {
                best = sum;
                time = frame->presentationTime.seconds();
            }
        }
    } catch (const media::MediaError&) {
    }
    // A MediaError partway through still returns the brightest time found before it.
    return time;
}

std::optional<double> beepTime(const std::filesystem::path& file) {
    const std::optional<std::vector<float>> samples = AudioCache::decode(file.string());
    if (!samples) return std::nullopt;
    // Samples are read as interleaved pairs with the even index as left; an odd trailing sample is
    // ignored.
    const std::size_t frames = samples->size() / 2;
    auto left = [&](std::size_t i) { return std::fabs((*samples)[2 * i]); };
    for (std::size_t i = 0; i < frames; ++i) {
        // The negated comparison also skips NaN samples.
        if (!(left(i) > 0.25f)) continue;
        std::size_t j = i;
        while (j > 0 && i - j < 12 && left(j - 1) > 0.02f) --j;
        return static_cast<double>(j) / 48000.0;
    }
    return std::nullopt;
}

std::optional<std::array<int, 3>> frameColor(const std::filesystem::path& file, std::int64_t frame, double fps) {
    // Rejects fps below 1, above int32 max, or NaN (every comparison fails), and negative frames.
    if (!(fps >= 1 && fps <= std::numeric_limits<std::int32_t>::max()) || frame < 0) return std::nullopt;
    // fps is truncated to the timescale: 29.97 becomes 29, so frame 30 is asked for at 30/29
    // seconds.
    const media::MediaTime time(frame, static_cast<std::int32_t>(fps));
    try {
        media::VideoReaderOptions options;
        options.format = media::PixelFormat::rgba8;
        media::VideoReader reader(file.string(), options);
        std::optional<media::VideoFrame> picture = reader.frameAt(time);
        if (!picture || picture->buffer.empty()) return std::nullopt;
        const media::PixelBuffer& pixels = picture->buffer;
        const int w = pixels.width, h = pixels.height;
        // Picks row h/2, column w/2: in a 4×4 picture that is (2, 2), right of and below the
        // centre.
        const std::uint8_t* p = pixels.row(h / 2) + 4 * static_cast<std::ptrdiff_t>(w / 2);
        return std::array<int, 3>{p[0], p[1], p[2]};
    } catch (const media::MediaError&) {
        return std::nullopt;
    }
}

}  // namespace OrvSelfTest

}  // namespace orv
