#pragma once
// Small media the benchmarks place many times: a 440 Hz tone WAV and a
// blank 64 x 36 movie at 30 fps, written into a folder the bench owns.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/AudioCache.h"
#include "model/Project.h"
#include "platform/media/MediaWriter.h"

namespace orv::benchsupport {

// "tone.wav" in `folder`: `seconds` of a 440 Hz sine at -12 dBFS, mono 48 kHz.
inline MediaItem toneFile(const std::filesystem::path& folder, int seconds) {
    std::vector<float> mono(static_cast<std::size_t>(seconds) * 48000);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<float>(0.25 * std::sin(2 * 3.141592653589793 * 440.0 * static_cast<double>(i) / 48000.0));
    MediaItem item;
    item.name = "tone.wav";
    item.kind = MediaKind::audio;
    item.path = (folder / item.name).string();
    item.duration = seconds;
    item.hasAudio = true;
    const auto bytes = *AudioCache::wavData(mono, 48000);
    std::ofstream(item.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return item;
}

// "movie.mp4" in `folder`: 10 s of black 64 x 36 pictures at 30 fps.
inline MediaItem blankMovie(const std::filesystem::path& folder) {
    MediaItem item;
    item.name = "movie.mp4";
    item.path = (folder / item.name).string();
    item.hasVideo = true;
    item.duration = 10;
    item.width = 64;
    item.height = 36;
    item.nominalFPS = 30;
    media::MediaWriter writer(item.path, media::ContainerFormat::mp4);
    media::VideoWriterSettings settings;
    settings.width = 64;
    settings.height = 36;
    writer.addVideoInput(settings);
    writer.start();
    for (int i = 0; i < 300; ++i) writer.appendVideo(media::PixelBuffer::make(64, 36), media::MediaTime(i, 30));
    writer.finish();
    return item;
}

}  // namespace orv::benchsupport
