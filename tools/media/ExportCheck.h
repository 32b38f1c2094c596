#pragma once
// What a written movie or sound file really holds, read back with FFmpeg:
// the measuring instruments of the export checks, the sample maker, the
// playback measurement and the tests. Nothing here throws or keeps state:
// what cannot be read comes back as zeros, empty text or none.
// Stateless; synchronous; any thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orv {

struct ExportCheck {
    double duration = 0;       // seconds, the whole file
    std::int64_t width = 0;    // display size of the first video track (its orientation applied); 0 without one
    std::int64_t height = 0;
    double fps = 0;            // nominal frame rate of the first video track
    double videoDuration = 0;  // seconds, the first video track's time range
    double audioDuration = 0;  // seconds, the first audio track's time range
    bool hasAudio = false;
    bool hasVideo = false;
    std::string codec;  // the first video track's four characters ("avc1", "hvc1", "apcn"); "?" when not ASCII

    friend bool operator==(const ExportCheck&, const ExportCheck&) = default;

    static ExportCheck inspect(const std::filesystem::path& file);
};

namespace OrvSelfTest {

// Presentation time in seconds of the brightest picture (green bytes summed
// over a grid of about 16 × 16 pixels; the earliest of equals); none when no
// picture can be decoded.
std::optional<double> flashTime(const std::filesystem::path& file);

// Seconds to the onset of the first loud sound in the left channel: the first
// sample above 0.25, walked back at most 12 frames while the samples before
// it stay above 0.02; none when nothing is loud or the sound cannot be decoded.
std::optional<double> beepTime(const std::filesystem::path& file);

// Red, green and blue of the middle pixel (the one right of and below the
// centre for even sizes) of the picture at frame / fps seconds, fps truncated
// to a whole timescale; -1, -1, -1 for a picture too small; none when there is
// no picture at that time.
std::optional<std::array<int, 3>> frameColor(const std::filesystem::path& file, std::int64_t frame, double fps);

}  // namespace OrvSelfTest

}  // namespace orv
