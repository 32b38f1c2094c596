// Delivery against peers in the same run, rounds alternating so that the
// load of a shared machine falls on all alike (medians reported):
//
//  - Export: the playback measurement's 600-frame timeline (two 10 s
//    3840 × 2160 30 fps H.264 clips made by Synthetic; the second graded and
//    brought in by a 30-frame crossfade; a lower third; a picture in picture)
//    with the "YouTube 1080p" preset, against the same timeline rendered by
//    the ffmpeg command and, when it is installed, by MLT's melt, each with
//    the same libx264 settings (default preset, 16 Mbit/s, High profile, a
//    key frame at least every 60 frames) and AAC 256 kbit/s. The goals: ours
//    at most 0.9 × ffmpeg's time and 0.8 × melt's, on 2 and on 4 CPUs.
//    Each reference draws what we draw, as cheaply as it can:
//      * the crossfade as our composition plays it: the first clip fades out
//        over black until its last frame (15 frames into the transition),
//        then the second fades in over black from its first frame (melt: a
//        dissolve of the same cost, see meltExport);
//      * the grade (gain wheel and saturation, a linear map of R, G and B)
//        as one colour matrix of the same numbers;
//      * the lower third as our title renderer draws it (a picture cut to the
//        part it covers), faded in and out over its 12 frames; the picture in
//        picture at the same place and size.
//    Both outputs are compared with ours at a few frames away from the
//    transitions (mean absolute difference of B, G and R within
//    maxMeanDifference of 255), so a fast wrong export cannot pass.
//  - Proxy: ProxyMaker on one of the 4K clips, against the same transcode by
//    ffmpeg (scaled to 1920 × 1080, x264 at 10 Mbit/s, a key frame a second,
//    AAC 256 kbit/s, QuickTime).
//  - Peak memory (maximum resident set of a child process): a 10-minute 1080p
//    export, whose whole sound mix (600 s × 48000 × 8 bytes = 230 MB) is
//    held in memory before the picture is written, and reversing a 4K clip.
//
//   build/release/bench/delivery_bench [--benchmark_filter=Export] [--rounds=N]
//   taskset -c 0,1 build/release/bench/delivery_bench --benchmark_filter=Export
//
// The synthetic clips are kept in $ORV_BENCH_MEDIA (default
// /tmp/orv-delivery-bench-media) and made only when missing.
// ORV_BENCH_KEEP=1 keeps the run's folder (the exports and the title picture).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QImage>

#include "bench/BenchSummary.h"
#include "bench/ExportCompare.h"
#include "engine/ColorGrade.h"
#include "engine/TitleRenderer.h"
#include "engine/delivery/Exporter.h"
#include "engine/delivery/MediaProbe.h"
#include "engine/delivery/ProxyMaker.h"
#include "engine/delivery/ReverseMaker.h"
#include "model/AppFolders.h"
#include "model/Project.h"
#include "model/ProjectJson.h"
#include "tests/RunProgram.h"
#include "tools/media/ExportCheck.h"
#include "tools/media/Synthetic.h"
#include "tools/modes/OrvPerf.h"

using namespace orv;

namespace fs = std::filesystem;

namespace {

int rounds = 3;
fs::path mediaFolder;
fs::path workFolder;

template <class F>
double seconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The measurement's synthetic 4K clip i (1 or 2), made when missing.
fs::path clip4K(int i) {
    const fs::path path = mediaFolder / ("synthetic-4k-" + std::to_string(i) + ".mp4");
    if (fs::exists(path)) return path;
    Synthetic::VideoSpec spec;
    spec.width = 3840;
    spec.height = 2160;
    spec.fps = 30;
    spec.frames = 300;
    spec.label = "4K " + std::to_string(i);
    spec.hue = i == 1 ? 0.6 : 0.1;
    spec.bitrate = 45000000;
    std::fprintf(stderr, "making %s ...\n", path.c_str());
    const fs::path part = mediaFolder / ("synthetic-4k-" + std::to_string(i) + ".part.mp4");
    Synthetic::movie(spec, part, true);
    fs::rename(part, path);
    return path;
}

fs::path clip1080p() {
    const fs::path path = mediaFolder / "synthetic-1080p.mp4";
    if (fs::exists(path)) return path;
    Synthetic::VideoSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.frames = 300;
    spec.label = "HD";
    spec.hue = 0.35;
    spec.bitrate = 16000000;
    const fs::path part = mediaFolder / "synthetic-1080p.part.mp4";
    Synthetic::movie(spec, part, true);
    fs::rename(part, path);
    return path;
}

Clip mediaClip(const MediaItem& item, std::string name, std::int64_t start, std::int64_t duration) {
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = std::move(name);
    clip.start = start;
    clip.duration = duration;
    clip.sourceIn = 0;
    clip.sourceLimit = static_cast<std::int64_t>(item.duration * 30 + 0.000001);
    return clip;
}

// The measurement's "Perf" project over the two 4K clips.
Project perfProject() {
    return OrvPerf::project(MediaProbe::probe(clip4K(1).string()), MediaProbe::probe(clip4K(2).string()));
}

// ---- export against ffmpeg and melt -----------------------------------------

constexpr int timelineFrames = 600;
// Frames compared with each reference, away from the transitions and fades:
// the first clip under the lower third, the graded clip alone and under the
// picture in picture, and the last frame. The bound allows for two
// encodings of the same picture and the references' own scalers.
const std::vector<int> comparedFrames{100, 200, 350, 450, 599};
constexpr double maxMeanDifference = 6;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// A picture laid over the canvas at (x, y).
struct Layer {
    fs::path picture;
    int x = 0, y = 0, width = 0, height = 0;
};

// The lower third as our title renderer draws it, cut to the pixels it covers
// (at even places and sizes, as 4:2:0 pictures are laid).
Layer titleLayer(const TitleSpec& spec) {
    const QImage still = TitleRenderer::still(spec, 1920, 1080).convertToFormat(QImage::Format_ARGB32);
    int left = still.width(), top = still.height(), right = -1, bottom = -1;
    for (int y = 0; y < still.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(still.constScanLine(y));
        for (int x = 0; x < still.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) throw std::runtime_error("the lower third draws nothing");
    Layer layer;
    layer.picture = workFolder / "lower-third.png";
    layer.x = left / 2 * 2;
    layer.y = top / 2 * 2;
    layer.width = std::min(still.width() - layer.x, (right - layer.x + 2) / 2 * 2);
    layer.height = std::min(still.height() - layer.y, (bottom - layer.y + 2) / 2 * 2);
    if (!still.copy(layer.x, layer.y, layer.width, layer.height).save(QString::fromStdString(layer.picture.string()), "PNG"))
        throw std::runtime_error("could not write " + layer.picture.string());
    return layer;
}

// The grade of the second clip, which is linear in R, G and B: the gain
// wheel's factor on each channel, then the saturation about the BT.709 luma,
// as our grade computes them. Other settings are not linear.
struct LinearGrade {
    std::array<double, 3> gains{1, 1, 1};
    double saturation = 1;

    // The same as one colour matrix (rows: the output's R, G, B).
    std::array<std::array<double, 3>, 3> matrix() const {
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        std::array<std::array<double, 3>, 3> m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = (saturation * (i == j ? 1 : 0) + (1 - saturation) * weights[j]) * gains[j];
        return m;
    }
};

LinearGrade linearGrade(const ColorGrade& grade) {
    ColorGrade rest = grade;
    rest.gain = {};
    rest.saturation = 1;
    if (!isIdentity(rest)) throw std::logic_error("the graded clip has changed: update the reference graphs");
    const Color wheel = shift(grade.gain);
    LinearGrade linear;
    for (int i = 0; i < 3; ++i) linear.gains[i] = (1 + grade.gain.luma) + 0.4 * wheel[i];
    linear.saturation = grade.saturation;
    return linear;
}

// What the references draw: the clips, the grade, the lower third, the
// crossfade's first frame and the picture in picture's place and frames.
struct Timeline {
    fs::path first, second;
    LinearGrade grade;
    Layer title;
    int titleStart = 0, titleFrames = 0, titleFade = 0;
    int cut = 0, fadeFrames = 0;  // the second clip's first frame; the crossfade's length
    int pipStart = 0, pipFrames = 0, pipX = 0, pipY = 0, pipWidth = 0, pipHeight = 0;
};

Timeline referenceTimeline(const Project& project) {
    const OrvSequence& seq = project.active();
    const Clip &a = seq.video[0].clips[0], &b = seq.video[0].clips[1], &title = seq.video[1].clips[0],
               &pip = seq.video[2].clips[0];
    if (seq.duration() != timelineFrames || a.duration != 300 || b.sourceIn != 0 || pip.sourceIn != 0 ||
        !b.transitionIn || b.transitionIn->kind != TransitionKind::crossfade || !title.source.titleSpec())
        throw std::logic_error("the measurement's timeline has changed: update the reference graphs");
    Timeline t;
    t.first = project.mediaItem(*a.source.mediaID())->path;
    t.second = project.mediaItem(*b.source.mediaID())->path;
    t.grade = linearGrade(*b.grade);
    t.title = titleLayer(*title.source.titleSpec());
    t.titleStart = static_cast<int>(title.start);
    t.titleFrames = static_cast<int>(title.duration);
    t.titleFade = static_cast<int>(title.source.titleSpec()->fadeFrames);
    t.cut = static_cast<int>(b.start);
    t.fadeFrames = static_cast<int>(b.transitionIn->duration);
    t.pipStart = static_cast<int>(pip.start);
    t.pipFrames = static_cast<int>(pip.duration);
    // Fitted to the canvas, scaled, centred on the canvas's centre moved by (x, y up).
    t.pipWidth = static_cast<int>(std::lround(1920 * pip.transform.scale));
    t.pipHeight = static_cast<int>(std::lround(1080 * pip.transform.scale));
    t.pipX = static_cast<int>(std::lround(960 + pip.transform.x - 1920 * pip.transform.scale / 2));
    t.pipY = static_cast<int>(std::lround(540 - pip.transform.y - 1080 * pip.transform.scale / 2));
    return t;
}

std::string seconds30(int frames) { return number(frames / 30.0); }

// The ffmpeg command: both 4K clips scaled to the canvas; the first padded
// with black after its end and the second before its start, so that xfade's
// fade over the transition's frames draws what our crossfade draws; the
// grade as colorchannelmixer in RGB; the picture in picture and the lower
// third (its alpha faded) overlaid.
std::vector<std::string> ffmpegExport(const Timeline& t, const fs::path& out) {
    const int half = t.fadeFrames / 2;
    const auto m = t.grade.matrix();
    std::string mixer = "colorchannelmixer=";
    const char* names[3][3] = {{"rr", "rg", "rb"}, {"gr", "gg", "gb"}, {"br", "bg", "bb"}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mixer += std::string(i + j ? ":" : "") + names[i][j] + "=" + number(m[i][j]);
    const std::string graph =
        "[0:v]scale=1920:1080:flags=bicubic,format=yuv420p,tpad=stop=" + std::to_string(half) +
        ":stop_mode=add:color=black[a];"
        "[1:v]scale=1920:1080:flags=bicubic:in_color_matrix=bt709,format=gbrp," + mixer +
        ",scale=out_color_matrix=bt709:out_range=tv,format=yuv420p,tpad=start=" + std::to_string(t.fadeFrames - half) +
        ":start_mode=add:color=black[b];"
        "[a][b]xfade=transition=fade:duration=" + seconds30(t.fadeFrames) + ":offset=" + seconds30(t.cut - half) + "[ab];"
        "[2:v]trim=end_frame=" + std::to_string(t.pipFrames) + ",setpts=PTS-STARTPTS+" + std::to_string(t.pipStart) +
        "/30/TB,scale=" + std::to_string(t.pipWidth) + ":" + std::to_string(t.pipHeight) + ":flags=bicubic[pip];"
        "[ab][pip]overlay=x=" + std::to_string(t.pipX) + ":y=" + std::to_string(t.pipY) + ":eof_action=pass[withpip];"
        "[3:v]format=rgba,loop=loop=" + std::to_string(t.titleFrames - 1) + ":size=1:start=0,settb=1/30,setpts=N,"
        "fade=t=in:d=" + seconds30(t.titleFade) + ":alpha=1,fade=t=out:st=" + seconds30(t.titleFrames - t.titleFade) +
        ":d=" + seconds30(t.titleFade) + ":alpha=1,setpts=PTS-STARTPTS+" + std::to_string(t.titleStart) + "/30/TB[title];"
        "[withpip][title]overlay=x=" + std::to_string(t.title.x) + ":y=" + std::to_string(t.title.y) +
        ":eof_action=pass,format=yuv420p[out]";
    return {"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", t.first.string(), "-i", t.second.string(), "-i",
            t.second.string(), "-i", t.title.picture.string(), "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo",
            "-filter_complex", graph, "-map", "[out]", "-map", "4:a", "-frames:v", std::to_string(timelineFrames), "-t",
            seconds30(timelineFrames), "-c:v", "libx264", "-b:v", "16M", "-g", "59", "-profile:v", "high", "-pix_fmt",
            "yuv420p", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range",
            "tv", "-c:a", "aac", "-b:a", "256k", "-ar", "48000", "-ac", "2", out.string()};
}

bool meltInstalled() { return testing::runProgram({"melt", "-version"}) == 0; }

// The melt command: V1 the first clip, a black gap of the transition's
// length and the second clip, each joined by a luma mix (dissolve) of half
// the transition: the first clip dissolves into black until its last frame,
// black into the second from its first. That is the same work per frame as
// our crossfade, but each half fades all the way where ours fades half way,
// so the transition's frames differ from ours and none of them is compared
// (a single dissolve over the whole transition would need a track of its
// own and a composite on every frame). The grade attached to the
// second clip as lift_gamma_gain (the gains) and avfilter.eq (the
// saturation: in BT.709 YUV a scale of the colour difference; melt hands
// avfilter.colorchannelmixer RGB of another matrix, which turns the green);
// the lower third and the picture in picture on tracks of their own, laid
// by composite transitions (the title's opacity keyed over its fades).
std::vector<std::string> meltExport(const Timeline& t, const fs::path& out) {
    const int half = t.fadeFrames / 2;
    auto rect = [](int x, int y, int w, int h, double opacity) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
               number(opacity);
    };
    const Layer& title = t.title;
    const int last = t.titleFrames - 1;
    const std::string titleGeometry =
        "0=" + rect(title.x, title.y, title.width, title.height, 0) + ";" + std::to_string(t.titleFade - 1) + "=" +
        rect(title.x, title.y, title.width, title.height, 1) + ";" + std::to_string(last - t.titleFade + 1) + "=" +
        rect(title.x, title.y, title.width, title.height, 1) + ";" + std::to_string(last) + "=" +
        rect(title.x, title.y, title.width, title.height, 0);
    std::vector<std::string> command{"melt", "-silent", "-quiet", "-profile", "atsc_1080p_30",
                                     t.first.string(), "in=0", "out=" + std::to_string(t.cut - 1), "audio_index=-1",
                                     "colour:black", "out=" + std::to_string(t.fadeFrames - 1),
                                     "-mix", std::to_string(half), "-mixer", "luma",
                                     t.second.string(), "in=0", "out=" + std::to_string(timelineFrames - t.cut - 1),
                                     "audio_index=-1", "-attach-clip", "lift_gamma_gain",
                                     "gain_r=" + number(t.grade.gains[0]), "gain_g=" + number(t.grade.gains[1]),
                                     "gain_b=" + number(t.grade.gains[2]), "-attach-clip", "avfilter.eq",
                                     "av.saturation=" + number(t.grade.saturation)};
    const std::vector<std::string> rest{
        "-mix", std::to_string(t.fadeFrames - half), "-mixer", "luma",
        "-track", "-blank", std::to_string(t.titleStart - 1), title.picture.string(), "in=0", "out=" + std::to_string(last),
        "-transition", "composite", "in=" + std::to_string(t.titleStart), "out=" + std::to_string(t.titleStart + last),
        "a_track=0", "b_track=1", "geometry=" + titleGeometry,
        "-track", "-blank", std::to_string(t.pipStart - 1), t.second.string(), "in=0",
        "out=" + std::to_string(t.pipFrames - 1), "audio_index=-1",
        "-transition", "composite", "in=" + std::to_string(t.pipStart),
        "out=" + std::to_string(t.pipStart + t.pipFrames - 1), "a_track=0", "b_track=2",
        "geometry=" + rect(t.pipX, t.pipY, t.pipWidth, t.pipHeight, 1), "distort=1",
        "-consumer", "avformat:" + out.string(), "real_time=-1", "vcodec=libx264", "vb=16M", "g=59",
        "acodec=aac", "ab=256k", "ar=48000", "channels=2", "color_primaries=bt709", "color_trc=bt709",
        "colorspace=709"};
    command.insert(command.end(), rest.begin(), rest.end());
    return command;
}

// One reference engine: its command, its times and our ratios to them.
struct Reference {
    std::string name;
    std::vector<std::string> command;
    fs::path output;
    std::vector<double> times, ratios;
};

void exportVersusPeers(benchmark::State& state) {
    const Project project = perfProject();
    const ExportPreset preset = *ExportPreset::withID("yt1080");
    const Timeline timeline = referenceTimeline(project);
    std::vector<Reference> references;
    references.push_back({"ffmpeg", ffmpegExport(timeline, workFolder / "export-ffmpeg.mp4"),
                          workFolder / "export-ffmpeg.mp4", {}, {}});
    if (meltInstalled())
        references.push_back({"melt", meltExport(timeline, workFolder / "export-melt.mp4"),
                              workFolder / "export-melt.mp4", {}, {}});
    else
        std::fprintf(stderr, "  melt is not installed: no melt comparison\n");
    for (const Reference& reference : references)
        std::ofstream(workFolder / (reference.name + "-command.sh")) << benchsupport::shellLine(reference.command) << "\n";

    const fs::path mine = workFolder / "export-ours.mp4";
    std::vector<double> ours;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const double a = seconds([&] { Exporter::exportSequence(project, project.active(), preset, mine); });
            const ExportCheck check = ExportCheck::inspect(mine);
            std::fprintf(stderr, "  round %d: ours %.2f s (%lldx%lld, %.2f s)", round + 1, a,
                         static_cast<long long>(check.width), static_cast<long long>(check.height), check.duration);
            ours.push_back(a);
            for (Reference& reference : references) {
                int status = 0;
                const double b = seconds([&] { status = testing::runProgram(reference.command); });
                const ExportCheck other = ExportCheck::inspect(reference.output);
                std::fprintf(stderr, ", %s %.2f s (%.2f s), ratio %.3f", reference.name.c_str(), b, other.duration, a / b);
                if (status != 0 || other.width != check.width || std::abs(other.duration - check.duration) > 0.05) {
                    std::fprintf(stderr, "\nthe %s command failed or made another file:\n%s\n", reference.name.c_str(),
                                 benchsupport::shellLine(reference.command).c_str());
                    state.SkipWithError("a reference failed");
                    return;
                }
                reference.times.push_back(b);
                reference.ratios.push_back(a / b);
            }
            std::fprintf(stderr, "\n");
            if (round > 0) continue;
            for (const Reference& reference : references) {
                if (benchsupport::samePictures(mine.string(), reference.output.string(), comparedFrames, 30,
                                               maxMeanDifference, reference.name.c_str()))
                    continue;
                state.SkipWithError("the pictures differ");
                return;
            }
        }
        state.SetIterationTime(benchsupport::median(ours));
    }
    state.counters["ours_s"] = benchsupport::median(ours);
    state.counters["ours_fps"] = timelineFrames / benchsupport::median(ours);
    for (const Reference& reference : references) {
        state.counters[reference.name + "_s"] = benchsupport::median(reference.times);
        state.counters["ratio_" + reference.name] = benchsupport::median(reference.ratios);
    }
}

void proxyVersusFFmpeg(benchmark::State& state) {
    const MediaItem item = MediaProbe::probe(clip4K(1).string());
    std::vector<double> ours, reference, ratios;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            std::error_code ignored;
            fs::remove(ProxyMaker::proxyPath(item), ignored);
            std::string proxy;
            const double a = seconds([&] { proxy = ProxyMaker::make(item); });
            const fs::path theirs = workFolder / "proxy-ffmpeg.mov";
            const double b = seconds([&] {
                if (testing::runProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", item.path, "-vf",
                                         "scale=1920:1080:flags=bicubic", "-c:v", "libx264", "-b:v", "10M", "-g", "29",
                                         "-profile:v", "high", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k",
                                         "-ac", "2", theirs.string()}) != 0)
                    state.SkipWithError("the ffmpeg command failed");
            });
            const ExportCheck check = ExportCheck::inspect(proxy);
            std::fprintf(stderr, "  round %d: ours %.2f s (%lldx%lld), ffmpeg %.2f s, speed ours/ffmpeg %.3f\n",
                         round + 1, a, static_cast<long long>(check.width), static_cast<long long>(check.height), b, b / a);
            ours.push_back(a);
            reference.push_back(b);
            ratios.push_back(b / a);
        }
        state.SetIterationTime(benchsupport::median(ours));
    }
    state.counters["ours_s"] = benchsupport::median(ours);
    state.counters["ffmpeg_s"] = benchsupport::median(reference);
    state.counters["speed_vs_ffmpeg"] = benchsupport::median(ratios);
}

// ---- peak memory, measured in child processes ------------------------------

// The process's own peak resident set (VmHWM). Not getrusage's ru_maxrss,
// which a spawned child inherits from the parent it was spawned from.
long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return 0;
}

int childExport10Minutes() {
    Project project;
    project.name = "Long";
    project.media.push_back(MediaProbe::probe(clip1080p().string()));
    const MediaItem& item = project.media[0];
    OrvSequence seq;
    seq.name = "Long";
    seq.width = 1920;
    seq.height = 1080;
    for (int i = 0; i < 60; ++i) {
        Clip picture = mediaClip(item, "HD", i * 300, 300);
        Clip sound = picture;
        sound.id = Uuid::make();
        seq.video[0].clips.push_back(picture);
        seq.audio[0].clips.push_back(sound);
    }
    project.sequences = {seq};
    project.activeSequenceID = seq.id;
    const fs::path out = workFolder / "long.mp4";
    const double took = seconds([&] { Exporter::exportSequence(project, seq, *ExportPreset::withID("yt1080"), out); });
    const ExportCheck check = ExportCheck::inspect(out);
    std::printf("peak_kb %ld seconds %.1f duration %.2f\n", peakKilobytes(), took, check.duration);
    return 0;
}

// One export of the timeline, for profiling: --child=export.
int childExportOnce() {
    const Project project = perfProject();
    const fs::path out = workFolder / "export-ours.mp4";
    const double took =
        seconds([&] { Exporter::exportSequence(project, project.active(), *ExportPreset::withID("yt1080"), out); });
    std::printf("peak_kb %ld seconds %.2f duration %.2f\n", peakKilobytes(), took, ExportCheck::inspect(out).duration);
    return 0;
}

int childReverse4K() {
    const MediaItem item = MediaProbe::probe(clip4K(1).string());
    std::error_code ignored;
    fs::remove(ReverseMaker::reversedPath(item), ignored);
    std::string copy;
    const double took = seconds([&] { copy = ReverseMaker::make(item); });
    const ExportCheck check = ExportCheck::inspect(copy);
    std::printf("peak_kb %ld seconds %.1f duration %.2f\n", peakKilobytes(), took, check.duration);
    return 0;
}

void peakMemory(benchmark::State& state, const char* mode) {
    double peakMB = 0, took = 0;
    for (auto _ : state) {
        const std::string output = testing::programOutput({"/proc/self/exe", std::string("--child=") + mode});
        long kilobytes = 0;
        double secondsTaken = 0, duration = 0;
        if (std::sscanf(output.c_str(), "peak_kb %ld seconds %lf duration %lf", &kilobytes, &secondsTaken, &duration) != 3) {
            state.SkipWithError("the child process failed");
            break;
        }
        peakMB = kilobytes / 1024.0;
        took = secondsTaken;
        std::fprintf(stderr, "  %s: peak %.0f MB in %.1f s (file %.2f s long)\n", mode, peakMB, took, duration);
        state.SetIterationTime(took);
    }
    state.counters["peak_MB"] = peakMB;
    state.counters["seconds"] = took;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);  // titles and synthetic pictures are drawn with QPainter
    const char* given = std::getenv("ORV_BENCH_MEDIA");
    mediaFolder = given ? fs::path(given) : fs::temp_directory_path() / "orv-delivery-bench-media";
    fs::create_directories(mediaFolder);
    workFolder = mediaFolder / ("run-" + std::to_string(::getpid()));
    fs::create_directories(workFolder);
    AppFolders::baseOverride() = workFolder / "Support";

    std::string child;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--child=")) child = argument.substr(8);
        else if (argument.starts_with("--rounds=")) rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else rest.push_back(argv[i]);
    }
    int status = 0;
    if (child == "export10") {
        status = childExport10Minutes();
    } else if (child == "export") {
        status = childExportOnce();
    } else if (child == "reverse4k") {
        status = childReverse4K();
    } else {
        int restCount = static_cast<int>(rest.size());
        benchmark::Initialize(&restCount, rest.data());
        clip4K(1);
        clip4K(2);
        benchmark::RegisterBenchmark("Export_YouTube1080p_vs_FFmpeg_and_melt", exportVersusPeers)
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RegisterBenchmark("Proxy4K_vs_FFmpeg", proxyVersusFFmpeg)
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RegisterBenchmark("PeakMemory_Reverse4K", peakMemory, "reverse4k")
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RegisterBenchmark("PeakMemory_Export10Minutes1080p", peakMemory, "export10")
            ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ignored;
    if (!std::getenv("ORV_BENCH_KEEP")) fs::remove_all(workFolder, ignored);
    else std::fprintf(stderr, "kept %s\n", workFolder.c_str());
    return status;
}
