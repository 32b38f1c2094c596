#pragma once
// Synthetic test media whose every sample and pixel is known, made from a
// description with no input file: movies with a moving test picture, a
// burnt-in label and a running timecode, a steady tone or one-frame beeps on
// exact frames, white flash frames, flat colours per frame, and a beat track
// that sounds like music. Other checks measure these files, so the numbers
// below are a contract: frame k is shown from k / fps s, the sound of frame k
// starts at sample k × 48000 / fps, beeps are 1 kHz at 0.8 and start at
// phase 0.
//
// Sound is mono 32-bit float at 48000 Hz, full scale ±1. Pictures are sRGB,
// 8 bits per channel, RGBA premultiplied (QImage::Format_RGBA8888_Premultiplied).
// Stateless; every call is synchronous. Drawing text needs a QGuiApplication.
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/Project.h"
#include "platform/media/MediaWriter.h"

namespace orv::Synthetic {

struct VideoSpec {
    int width = 0;               // pixels
    int height = 0;              // pixels
    int fps = 30;                // the movie's rate is fps/1
    int frames = 90;
    std::string label = "CLIP";  // burnt into the test picture
    double hue = 0;              // 0 ... 1, the background's hue
    std::function<RGBA(int frame)> solid;  // when set, every frame but the flashes is this flat colour
    std::set<int> flashFrames;             // drawn all white (every other frame black unless `solid`)
    std::optional<double> toneHz = 440.0;  // a steady sine tone
    float toneLevel = 0.25f;               // its peak
    std::set<int> beepFrames;              // a one-frame 1 kHz beep starts on each
    bool silentExceptBeeps = false;        // no tone, only the beeps
    media::VideoCodec codec = media::VideoCodec::h264;
    std::int64_t bitrate = 6000000;  // bits per second, H.264 and HEVC only
    // Camera-like detail over the test pattern: a fine texture drifting by
    // parts of a pixel each frame and grain that changes every frame, so the
    // encoder spends the bit rate on picture data, as on camera footage of
    // that rate. Off, the picture is exactly the test pattern.
    bool detail = false;
    int keyFrameInterval = 0;           // frames from one key frame to the next; 0 = fps (one a second)
    bool allowFrameReordering = false;  // B-frames, as cameras write them
};

// The picture of one frame; none only when no bitmap can be made.
std::optional<QImage> picture(const VideoSpec& spec, int frame);

// The movie's sound: Int(frames / fps × 48000) samples.
std::vector<float> sound(const VideoSpec& spec);

// A beat track: a quiet 220 + 330 Hz pad and a falling kick of 0.12 s on
// every beat from 0 s; Int(seconds × 48000) samples.
std::vector<float> music(double bpm, double seconds);

// Writes the movie (QuickTime when the extension is "mov" in any case, else
// MPEG-4), with a mono sound track when `audio` (AAC 128 kbit/s in MPEG-4,
// 16-bit PCM in QuickTime); H.264 and HEVC get the bit rate, the key-frame
// interval and the frame reordering of the description. With `detail` the
// picture itself costs the bit rate (its average, without padding); without
// it H.264 spends the rate in full, with filler where the pattern needs less
// (the file weighs the rate, its pictures far less), HEVC on average.
// Replaces any file there; returns `url`.
// Throws media::MediaError from the writer, or MediaError unreadable with the
// file's name.
std::filesystem::path movie(const VideoSpec& spec, const std::filesystem::path& url, bool audio);

// The playback measurement's 4K clip i (1 or 2): 3840 × 2160 at 30 fps, 300
// frames (10 s), label "4K i", hue 0.6 (clip 1) or 0.1 (clip 2), a 440 Hz
// tone at 0.25, H.264 with 45 Mbit/s of picture data (`detail`), a key frame
// a second. Benchmarks take it and change what they measure (key frames,
// reordering, length).
VideoSpec measurementClip4K(int i);

// The movie at `path` as movie() writes it, made only when no file is there
// (written under a temporary name beside it and renamed when complete, so an
// interrupted run leaves no partial movie under the name); returns `path`.
// For tools and benchmarks that keep their heavy media between runs.
std::filesystem::path keptMovie(const VideoSpec& spec, const std::filesystem::path& path, bool audio);

// The timecode burnt into frame n: "%02d:%02d:%02d  frame %d" of minutes,
// seconds, the frame within the second and n.
std::string timecode(int frame, int fps);

}  // namespace orv::Synthetic
