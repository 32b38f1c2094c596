#pragma once
// Shared pieces of the editor action tests: media items and clips made in
// memory, a track's clips written as one line so that a whole timeline is
// compared exactly, and a WAV writer for sound the tests make at run time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "model/Project.h"
#include "tests/editor/EditorTestSupport.h"

namespace orv::testing {

// "start-end@sourceIn" for each clip of the track, in track order.
inline std::string layout(const Track& track) {
    std::string out;
    for (const Clip& c : track.clips) {
        if (!out.empty()) out += ' ';
        out += std::to_string(c.start) + '-' + std::to_string(c.end()) + '@' + std::to_string(c.sourceIn);
    }
    return out;
}

// An imported file that exists only in the project (no file on disk).
inline MediaItem mediaItem(std::string name, MediaKind kind, double seconds, bool video, bool audio) {
    MediaItem item;
    item.path = "/media/" + name;
    item.name = std::move(name);
    item.kind = kind;
    item.duration = seconds;
    item.hasVideo = video;
    item.hasAudio = audio;
    return item;
}

inline MediaItem movieItem(std::string name = "Interview.mov", double seconds = 10) {
    return mediaItem(std::move(name), MediaKind::video, seconds, true, true);
}

// A clip of `item` (source limit from its length at 30 fps unless given).
inline Clip clipOf(const MediaItem& item, std::int64_t start, std::int64_t duration, std::int64_t sourceIn = 0,
                   std::optional<Uuid> link = std::nullopt) {
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = item.name;
    clip.start = start;
    clip.duration = duration;
    clip.sourceIn = sourceIn;
    clip.sourceLimit = Project::sourceLimit(item, FrameRate{30, 1});
    clip.linkID = link;
    return clip;
}

inline Clip colorClip(std::int64_t start, std::int64_t duration, std::string name = "C") {
    Clip clip;
    clip.name = std::move(name);
    clip.source = ClipSource::color(RGBA{0, 0, 1, 1});
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// 16-bit stereo PCM at 48 kHz, the same sample in both channels.
inline void writeWav(const std::filesystem::path& path, const std::vector<float>& mono) {
    const auto frames = static_cast<std::uint32_t>(mono.size());
    const std::uint32_t dataBytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (float sample : mono) {
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v));
    }
}

// The controller fixture with the two questions every action test asks.
class ActionTest : public EditorTest {
protected:
    const OrvSequence& active() { return model->project().active(); }
    // The newest undo step's name; empty when there is none.
    std::string undoName() { return model->history().undo.empty() ? "" : model->history().undo.back().name; }
};

}  // namespace orv::testing
