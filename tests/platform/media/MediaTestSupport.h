#pragma once
// Shared helpers of the media tests: a temporary folder per test, synthetic
// movies whose frames say their own number, and running the ffmpeg tools with
// an argument list.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/media/MediaTime.h"
#include "platform/media/MediaWriter.h"
#include "platform/media/PixelBuffer.h"

namespace orv::media {
// Readable times in test failures.
inline void PrintTo(const MediaTime& time, std::ostream* out) { *out << time.description(); }
}  // namespace orv::media

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

int countFiles(const std::filesystem::path& folder);

// Frame i of a numbered movie: the left half grey level encodes i % 8, the
// right half i / 8 (levels far apart enough to survive lossy coding), so up
// to 64 frames can be told apart after decoding.
orv::media::PixelBuffer numberedFrame(int index, int width, int height,
                                      orv::media::PixelFormat format = orv::media::PixelFormat::bgra8);
// The number a decoded frame shows, or -1 when it shows none.
int frameNumber(const orv::media::PixelBuffer& frame);

struct NumberedMovie {
    orv::media::VideoCodec codec = orv::media::VideoCodec::h264;
    orv::media::ContainerFormat container = orv::media::ContainerFormat::mp4;
    int width = 64;
    int height = 36;
    int frames = 10;
    orv::media::MediaTime frameDuration = orv::media::MediaTime(1, 30);
    int keyFrameInterval = 0;
    std::int64_t bitRate = 2'000'000;
    bool constantBitRate = false;  // the file then weighs its full bit rate, padded with filler
    bool withSound = false;  // a 440 Hz tone as long as the picture (AAC in MP4, 24-bit PCM in MOV)
    orv::media::AffineTransform transform;
    // H.264 in MP4 only: x264's open groups of pictures (through the ffmpeg
    // command, always two B-frames, key frames exactly keyFrameInterval apart): the
    // key frames after the first are recovery points, not IDR pictures, and
    // the B-frames shown just before each refer to the group before it.
    bool openGroups = false;
};
// Writes the movie with our writer; frame i at i × frameDuration.
void writeNumberedMovie(const std::string& path, const NumberedMovie& movie);

// The key frames of an H.264 or HEVC movie's picture track: how many packets
// the container marks as key frames, and how many pictures are IDR pictures
// (the others are open-GOP recovery points or HEVC CRA pictures). Runs the
// ffmpeg commands; a scratch file goes beside the movie.
struct KeyFrameKinds {
    int keyPackets = 0;
    int idrPictures = 0;
};
KeyFrameKinds keyFrameKinds(const std::string& path);

// Runs a program found on PATH with these arguments (no shell); its exit code.
int runProgram(const std::vector<std::string>& arguments);
// Its standard output (empty on failure).
std::string programOutput(const std::vector<std::string>& arguments);
