#pragma once
// An opened media file and its tracks, read once when opened (the file is
// not held open afterwards). Immutable once made: share it between threads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/MediaTime.h"
#include "platform/media/PixelBuffer.h"

namespace orv::media {

enum class MediaType : std::uint8_t { video, audio };

// A 2-D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    // Turns a top-left-origin picture clockwise on screen by degrees (a
    // multiple of 90) and moves it back to the positive quadrant, as cameras
    // store portrait video: 90 gives (0, 1, -1, 0, height, 0).
    static AffineTransform rotationClockwise(int degrees, int width, int height);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // The size's vector transformed without translation: (a·w + c·h, b·w + d·h), signs kept.
    void applyToSize(double width, double height, double& outWidth, double& outHeight) const {
        outWidth = a * width + c * height;
        outHeight = b * width + d * height;
    }
    // The nearest quarter turn, clockwise on screen, 0 ... 270.
    int rotationDegreesClockwise() const;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

struct AssetTrack {
    int trackID = 0;      // the container's track id (1 upwards)
    int streamIndex = 0;  // position among the file's streams
    MediaType type = MediaType::video;
    std::string codec;     // FFmpeg codec name: "h264", "hevc", "prores", "aac", "pcm_s24le", ...
    std::string codecTag;  // the container's four characters ("avc1", "hvc1", "apcn"); empty when none
    MediaTimeRange timeRange;
    std::int64_t bitRate = 0;  // bits per second, 0 when unknown

    // Video only.
    int naturalWidth = 0;  // stored size, before the preferred transform
    int naturalHeight = 0;
    float nominalFrameRate = 0;
    MediaTime minFrameDuration = MediaTime::invalid();
    AffineTransform preferredTransform;  // from the display matrix, in top-left-origin pixels
    ColorTags colorTags;                 // as tagged in the stream (unspecified when untagged)
    bool fullRange = false;              // YCbCr full (JPEG) range
    std::int64_t frameCount = 0;         // as the container states it, 0 when unknown

    // Sound only.
    int sampleRate = 0;
    int channels = 0;
};

class MediaAsset {
public:
    // Opens a local file (file protocol only) and reads its tracks. Throws
    // MediaError::cannotOpen for missing, unreadable or unknown files.
    static std::shared_ptr<const MediaAsset> open(const std::string& path);

    const std::string& path() const { return path_; }
    // The latest end of any track (or the container's duration when no track states one).
    MediaTime duration() const { return duration_; }
    const std::vector<AssetTrack>& tracks() const { return tracks_; }
    std::vector<AssetTrack> tracks(MediaType type) const;
    // The first track of a type, or null.
    const AssetTrack* firstTrack(MediaType type) const;
    const AssetTrack* trackWithID(int trackID) const;
    // FFmpeg's name of the container ("mov,mp4,m4a,3gp,3g2,mj2", "wav", "caf", ...).
    const std::string& containerFormat() const { return containerFormat_; }

private:
    std::string path_;
    MediaTime duration_ = MediaTime::zero();
    std::vector<AssetTrack> tracks_;
    std::string containerFormat_;
};

}  // namespace orv::media
