#pragma once
// The playback measurement ("--perf FOLDER"): two synthetic 4K movies in
// FOLDER (reused when present), their 1080p proxies (made afresh and timed,
// each replacing the clip's proxy of the run before), a heavy
// 600-frame timeline (two 4K layers, a graded clip with a crossfade, a lower
// third and a picture in picture) played for 20 s through the real player and
// compositor, once from the proxies and once from the originals, with the
// frames shown per second, the frames late or dropped and the compositor's
// milliseconds per frame. Caches and proxies go to FOLDER/"Support".
// Main thread, before the interface starts; it turns the event loop by hand.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <QString>

#include "model/Project.h"

namespace orv::OrvPerf {

// One measurement: new frames shown per second, frames late or dropped,
// average compositor milliseconds per frame.
struct Result {
    double fps = 0;
    std::int64_t dropped = 0;
    double ms = 0;
    friend bool operator==(const Result&, const Result&) = default;
};

// The whole measurement with its printed lines; 0 when both measurements ran, 1 after a failure.
int run(const std::filesystem::path& folder);

// Builds the project's active sequence (proxies or originals, no sound) and plays it for `seconds`.
Result measure(const Project& project, bool proxies, double seconds);

// The computer's model as the system names it (the firmware's product name,
// else the device tree's model); "this computer" when none can be read.
std::string machineModel();
// The same from the first of `sources` that holds at least 2 bytes (up to
// its first zero byte, trailing blanks and line breaks dropped).
std::string machineModel(const std::vector<std::filesystem::path>& sources);

// The measurement project on the two imported clips (with their proxies set):
// the sequence "Perf", 1920 × 1080 at 30 fps, 600 frames, 4 video clips.
Project project(const MediaItem& clip1, const MediaItem& clip2);

// "<label>: 29.9 of 30 frames per second shown (99.7%), 1 frames late/dropped, compositor 8.1 ms per frame on average"
QString resultLine(const QString& label, const Result& result);

// Frames dropped: those the media time should have shown beyond the frames
// counted, or the player's own count when that is higher.
std::int64_t droppedFrames(double mediaSeconds, std::int64_t shown, std::int64_t playerDropped);

// Each run imports the clips afresh, so their proxies are made under new
// ids: `made` (a proxy just made for `clip`) replaces the clip's proxy of an
// earlier run under a name of the clip's own ("synthetic-4k-1-proxy.mov" in
// the same folder), so runs never pile proxies up. Gives the proxy's path.
// Throws std::filesystem::filesystem_error when it cannot be renamed.
std::string replaceProxy(const std::string& made, const std::filesystem::path& clip);

}  // namespace orv::OrvPerf
