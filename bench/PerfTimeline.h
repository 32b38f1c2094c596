#pragma once
// The playback measurement's heavy timeline for benchmarks: two 10 s
// synthetic movies made with the ffmpeg command (moving test pattern, hue
// turned so the two clips differ, GOP 30) and the "Perf" project over them:
// two full-frame layers, a graded clip with a 30-frame crossfade, a
// lower-third title and a picture-in-picture, 600 frames at 30/1.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/delivery/MediaProbe.h"
#include "model/Project.h"
#include "tests/RunProgram.h"

#include "tools/modes/OrvPerf.h"

namespace orv::benchsupport {

inline std::string makeMovie(const std::filesystem::path& folder, const std::string& name, const std::string& size,
                             const std::string& bitRate, int hueDegrees) {
    const std::string path = (folder / name).string();
    if (orv::testing::runProgram({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=size=" + size + ":rate=30,hue=h=" + std::to_string(hueDegrees), "-t", "10",
                                  "-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p", "-b:v", bitRate,
                                  "-maxrate", bitRate, "-bufsize", bitRate, "-g", "30", path}) != 0) {
        std::fprintf(stderr, "could not make %s with the ffmpeg command\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// The "Perf" project over two movies; `asProxies` also names each file as its
// own proxy, so a build with proxies plays exactly these files.
inline Project perfProject(const std::string& clip1, const std::string& clip2, bool asProxies) {
    MediaItem one = MediaProbe::probe(clip1);
    MediaItem two = MediaProbe::probe(clip2);
    if (asProxies) {
        one.proxyPath = clip1;
        two.proxyPath = clip2;
    }
    return OrvPerf::project(one, two);
}

}  // namespace orv::benchsupport
