/*
 * Turns an imported path into a MediaItem and phrases every refusal as a MediaError. probe
 * lower-cases the extension and routes by the three extension sets. Pictures are sized by
 * probeStill alone, while movie and sound files are opened as an asset whose first picture and
 * sound tracks decide kind, size, rate and flags. Any platform failure is logged under the
 * delivery category and replaced by the user-facing unreadable error, so callers see only the
 * three codes.
 */
#include "engine/delivery/MediaProbe.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/delivery/DeliveryLog.h"
#include "model/Numeric.h"
#include "platform/media/Asset.h"
#include "platform/media/MediaError.h"
#include "platform/media/StillImage.h"

namespace orv {

// The base class is built first, so the message reads fileName before it is moved into fileName_.
MediaError::MediaError(Code code, std::string fileName)
    : std::runtime_error(message(code, fileName)), code_(code), fileName_(std::move(fileName)) {}

std::string MediaError::message(Code code, const std::string& fileName) {
    const std::string quoted = "\"" + fileName + "\"";
    switch (code) {
    case Code::unsupported:
        return quoted +
               " is not a file type Orvanel can use. It reads movies (MOV, MP4, M4V), sound (WAV, AIFF, MP3, M4A, "
               "AAC, CAF) and pictures (PNG, JPEG, HEIC, TIFF, GIF, BMP).";
    case Code::unreadable:
        return quoted + " could not be opened. It may be damaged or use a format this system cannot decode.";
    case Code::noTracks:
        return quoted + " has no picture or sound in it.";
    }
    // Reached only for a Code value outside the three cases, such as one cast from an integer; the
    // text is then just the quoted name.
    return quoted;
}

namespace MediaProbe {

namespace {

bool contains(const std::vector<std::string>& set, const std::string& extension) {
    return std::find(set.begin(), set.end(), extension) != set.end();
}

std::string lowerASCII(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

DisplaySize displaySize(double naturalWidth, double naturalHeight, const media::AffineTransform& preferred) {
    double width = 0, height = 0;
    // The transformed sides may come out negative under a rotation or flip, hence fabs before
    // rounding.
    preferred.applyToSize(naturalWidth, naturalHeight, width, height);
    return {roundHalfAway(std::fabs(width)), roundHalfAway(std::fabs(height))};
}

bool movieSizeAccepted(std::int64_t width, std::int64_t height) {
    // The side checks run first and short-circuit, so the product never exceeds 8192 × 8192 and
    // cannot overflow. Example: 8192 × 4320 = 35,389,440 passes, while 8192 × 8192 = 67,108,864
    // fails the pixel limit although each side is allowed.
    return width > 0 && height > 0 && width <= maxMovieSide && height <= maxMovieSide &&
           width * height <= maxMoviePixels;
}

const std::vector<std::string>& imageExts() {
    // Built once on first call, with thread-safe static initialisation; the reference stays valid
    // for the whole process.
    static const std::vector<std::string> set{"png", "jpg", "jpeg", "heic", "tif", "tiff", "gif", "bmp"};
    return set;
}

const std::vector<std::string>& videoExts() {
    static const std::vector<std::string> set{"mov", "mp4", "m4v", "3gp", "qt"};
    return set;
}

const std::vector<std::string>& audioExts() {
    static const std::vector<std::string> set{"wav", "wave", "aif", "aiff", "aifc", "mp3", "m4a", "aac", "caf"};
    return set;
}

MediaItem probe(const std::string& path) {
    std::error_code ignored;
    // A failed absolute() reports into `ignored` and returns an empty path, and then the path is
    // kept as given.
    std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(path), ignored);
    if (file.empty()) file = std::filesystem::path(path);
    const std::string fileName = file.filename().string();
    // path::extension() keeps the dot and is empty for "notes" and ".hidden".
    std::string extension = file.extension().string();
    // Drops the leading dot: ".MOV" becomes "MOV", then "mov".
    if (!extension.empty()) extension.erase(0, 1);
    extension = lowerASCII(extension);

    MediaItem item;
    item.name = file.stem().string();
    item.path = file.string();
    item.bin = "Media";

    if (contains(imageExts(), extension)) {
        media::StillSize size;
        try {
            size = media::probeStill(item.path);
        } catch (const media::MediaError& error) {
            qCWarning(lcDelivery) << "import:" << error.what();
            throw MediaError(MediaError::Code::unreadable, fileName);
        }
        // A still that reads without error but has no positive size is still refused.
        if (size.width <= 0 || size.height <= 0) throw MediaError(MediaError::Code::unreadable, fileName);
        item.kind = MediaKind::image;
        item.width = size.width;
        item.height = size.height;
        // A picture has no duration or rate; hasVideo marks it as something that shows a picture.
        item.duration = 0;
        item.nominalFPS = 0;
        item.hasVideo = true;
        item.hasAudio = false;
        return item;
    }
    // Any extension in none of the sets is refused before the file is opened.
    if (!contains(videoExts(), extension) && !contains(audioExts(), extension))
        throw MediaError(MediaError::Code::unsupported, fileName);

    std::shared_ptr<const media::MediaAsset> asset;
    try {
        asset = media::MediaAsset::open(item.path);
    } catch (const media::MediaError& error) {
        qCWarning(lcDelivery) << "import:" << error.what();
        throw MediaError(MediaError::Code::unreadable, fileName);
    }
    // A null asset without an exception is treated the same as a failed open.
    if (!asset) throw MediaError(MediaError::Code::unreadable, fileName);
    const media::AssetTrack* picture = asset->firstTrack(media::MediaType::video);
    const media::AssetTrack* sound = asset->firstTrack(media::MediaType::audio);
    if (!picture && !sound) throw MediaError(MediaError::Code::noTracks, fileName);

    const double seconds = asset->duration().seconds();
    // Zero, negative, infinite and NaN durations are all refused, whatever tracks the file has.
    if (!std::isfinite(seconds) || !(seconds > 0)) throw MediaError(MediaError::Code::unreadable, fileName);
    item.duration = seconds;

    if (picture) {
        // Judged on the stored size, before the transform, so a rotated movie meets the same
        // limits as an unrotated one.
        if (!movieSizeAccepted(picture->naturalWidth, picture->naturalHeight))
            throw MediaError(MediaError::Code::unreadable, fileName);
        const DisplaySize size =
            displaySize(picture->naturalWidth, picture->naturalHeight, picture->preferredTransform);
        item.kind = MediaKind::video;
        item.width = size.width;
        item.height = size.height;
        item.nominalFPS = static_cast<double>(picture->nominalFrameRate);
    } else {
        item.kind = MediaKind::audio;
        item.width = 0;
        item.height = 0;
        item.nominalFPS = 0;
    }
    // A movie container with only sound becomes kind audio with hasVideo false; one with both
    // tracks is kind video with hasAudio true.
    item.hasVideo = picture != nullptr;
    item.hasAudio = sound != nullptr;
    return item;
}

}  // namespace MediaProbe

}  // namespace orv
