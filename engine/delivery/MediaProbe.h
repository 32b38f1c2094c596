#pragma once
// Turns a file the user imports into a MediaItem: picture, movie or sound is
// decided by the lower-cased file extension, then the file is opened and its
// size, duration, frame rate and tracks are recorded. Refusals are MediaError
// values whose message quotes the file's name.
// Stateless: callable from any thread at once; it touches no shared cache.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Project.h"
#include "platform/media/Asset.h"

namespace orv {

// A file the probe refuses. The message is the whole user-facing text.
class MediaError : public std::runtime_error {
public:
    enum class Code {
        unsupported,  // the extension is in none of the three sets
        unreadable,   // cannot be opened, no size, or no positive finite duration
        noTracks,     // a movie or sound file with neither picture nor sound
    };

    MediaError(Code code, std::string fileName);
    Code code() const { return code_; }
    // The file's last path component, extension included.
    const std::string& fileName() const { return fileName_; }

    // The user-facing text of a case for a file name.
    static std::string message(Code code, const std::string& fileName);

private:
    Code code_;
    std::string fileName_;
};

namespace MediaProbe {

// Lower-case extensions without the dot, in the order the import panel offers them.
const std::vector<std::string>& imageExts();
const std::vector<std::string>& videoExts();
const std::vector<std::string>& audioExts();

// A picture track's display size: its natural size under the preferred
// transform, each side made positive and rounded half away from zero
// (1919.5 gives 1920, -720 gives 720).
struct DisplaySize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};
DisplaySize displaySize(double naturalWidth, double naturalHeight, const media::AffineTransform& preferred);

// The largest movie pictures the editor opens: at most 8192 pixels on either
// side and at most 40 million pixels (8K UHD and DCI 8K open). Larger ones
// would take seconds and gigabytes per frame; a picture of no size cannot be
// shown at all. Both are refused as unreadable.
inline constexpr std::int64_t maxMovieSide = 8192;
inline constexpr std::int64_t maxMoviePixels = 40'000'000;
bool movieSizeAccepted(std::int64_t width, std::int64_t height);

// A new item for the file at `path` (made absolute): a new id, the file name
// without its extension as name, bin "Media", no relative, proxy or reversed
// path. Pictures keep their stored size (orientation not applied); movies
// report their size after the track's preferred transform; movies whose
// stored size movieSizeAccepted refuses are unreadable. Throws MediaError.
MediaItem probe(const std::string& path);

}  // namespace MediaProbe

}  // namespace orv
