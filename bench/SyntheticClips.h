#pragma once
// The benchmarks' synthetic movies, made by Synthetic (tools/media) with
// camera-like detail, so that their bit rate is picture data, and kept
// between runs in one folder: $ORV_BENCH_MEDIA, default /tmp/orv-bench-media
// (made when missing, never removed). The playback measurement's two 4K
// clips are the measurement's own files; variants get names of their own.
// Making them needs a QGuiApplication (the pattern's texts are drawn with
// QPainter) and takes minutes for a 4K clip.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/media/Synthetic.h"

namespace orv::benchsupport {

inline std::filesystem::path syntheticFolder() {
    const char* chosen = std::getenv("ORV_BENCH_MEDIA");
    const std::filesystem::path folder = chosen && *chosen ? chosen : "/tmp/orv-bench-media";
    std::filesystem::create_directories(folder);
    return folder;
}

// `name` in the folder, made from `spec` when missing.
inline std::filesystem::path keptClip(const Synthetic::VideoSpec& spec, const std::string& name, bool audio) {
    const std::filesystem::path path = syntheticFolder() / name;
    if (!std::filesystem::exists(path)) std::fprintf(stderr, "making %s ...\n", path.c_str());
    return Synthetic::keptMovie(spec, path, audio);
}

// The playback measurement's 4K clip i (1 or 2), with its sound: the files
// `orvanel --perf` writes ("synthetic-4k-1.mp4", "synthetic-4k-2.mp4").
inline std::filesystem::path measurementClip4K(int i) {
    return keptClip(Synthetic::measurementClip4K(i), "synthetic-4k-" + std::to_string(i) + ".mp4", true);
}

// Clip 1 of the measurement with a key frame every `keyFrameInterval`
// frames and B-frames, as cameras write them; no sound.
inline std::filesystem::path cameraClip4K(int keyFrameInterval) {
    Synthetic::VideoSpec spec = Synthetic::measurementClip4K(1);
    spec.keyFrameInterval = keyFrameInterval;
    spec.allowFrameReordering = true;
    return keptClip(spec, "synthetic-4k-1-gop" + std::to_string(keyFrameInterval) + "-bframes.mp4", false);
}

}  // namespace orv::benchsupport
