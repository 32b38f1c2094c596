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

inline std::int64_t lengthInFrames(const MediaItem& item) { return static_cast<std::int64_t>(item.duration * 30 + 0.000001); }

inline Clip mediaClip(const MediaItem& item, std::string name, std::int64_t start, std::int64_t duration) {
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = std::move(name);
    clip.start = start;
    clip.duration = duration;
    clip.sourceIn = 0;
    clip.sourceLimit = lengthInFrames(item);
    return clip;
}

// The "Perf" project over two movies; `asProxies` also names each file as its
// own proxy, so a build with proxies plays exactly these files.
inline Project perfProject(const std::string& clip1, const std::string& clip2, bool asProxies) {
    Project project;
    project.name = "Perf";
    for (const std::string& path : {clip1, clip2}) {
        MediaItem item = MediaProbe::probe(path);
        if (asProxies) item.proxyPath = path;
        project.media.push_back(item);
    }
    const MediaItem& one = project.media[0];
    const MediaItem& two = project.media[1];

    OrvSequence seq;
    seq.name = "Perf";
    seq.width = 1920;
    seq.height = 1080;
    seq.rate = FrameRate{30, 1};
    seq.sampleRate = 48000;
    seq.video.push_back(Track::make(TrackKind::video, "V3"));

    seq.video[0].clips.push_back(mediaClip(one, "A", 0, 300));
    Clip b = mediaClip(two, "B", 300, 300);
    b.grade.edit().saturation = 1.2;
    b.grade.edit().gain = ColorWheel{0.1, 0.1, 0.05};
    b.transitionIn = Transition{TransitionKind::crossfade, 30, RGBA{0, 0, 0, 1}, Direction::left};
    seq.video[0].clips.push_back(b);

    Clip title;
    TitleSpec spec;
    spec.style = TitleStyle::lowerThird;
    spec.text = "Measuring";
    spec.subtitle = "1080p proxies";
    spec.fontName = "Helvetica Neue";
    spec.size = 96;
    spec.color = RGBA{1, 1, 1, 1};
    spec.barColor = RGBA{0.05, 0.35, 0.85, 0.85};
    spec.showBar = true;
    spec.shadow = true;
    spec.fadeFrames = 12;
    title.source = ClipSource::title(spec);
    title.name = "LT";
    title.start = 60;
    title.duration = 200;
    seq.video[1].clips.push_back(title);

    Clip pip = mediaClip(two, "PiP", 420, 150);
    pip.transform.x = 576;
    pip.transform.y = 302.4;
    pip.transform.scale = 0.32;
    pip.transform.rotation = 0;
    pip.transform.opacity = 1;
    seq.video[2].clips.push_back(pip);

    project.sequences.push_back(seq);
    project.activeSequenceID = seq.id;
    return project;
}

}  // namespace orv::benchsupport
