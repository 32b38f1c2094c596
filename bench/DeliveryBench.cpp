// Delivery against peers, in the same run: every side once per round, the
// order turning each round (bench/Rounds.h), at least 3 rounds; each round's
// times, ours / reference per round, the load and the medians are printed,
// and a side whose rounds differ by more than 25 % gets no ratio ("too
// noisy, run again"). Every side is timed as a whole process, from its start
// to its exit, as a user waits for it: ours as this program's child
// (--child=export, --child=proxy), each reference as its command.
//
//  - Export: the playback measurement's 600-frame timeline (the two 10 s
//    3840 × 2160 30 fps H.264 clips of the measurement; the second graded
//    and brought in by a 30-frame crossfade; a lower third; a picture in
//    picture) with the "YouTube 1080p" preset, against the same timeline
//    rendered by the ffmpeg command and, when it is installed, by MLT's
//    melt (with one render thread per CPU given), each with the same libx264
//    settings (default preset, 16 Mbit/s, High profile, a key frame at least
//    every 60 frames) and AAC 256 kbit/s. The goal: ours at most 0.9 ×
//    ffmpeg's time, on 2 and on 4 CPUs. Each reference draws what we draw:
//      * the crossfade as ours: the first clip holding its last picture
//        after the cut, the second its first picture before it, one
//        dissolved into the other over the window;
//      * the grade (gain wheel and saturation, a linear map of R, G and B)
//        as one colour matrix of the same numbers;
//      * the lower third as our title renderer draws it (a picture cut to the
//        part it covers), faded in and out over its 12 frames; the picture in
//        picture at the same place and size.
//    Both outputs are compared with ours at frames inside the crossfade and
//    the title's fades and in every stretch between them: the mean absolute
//    difference of B, G and R over the whole frame within maxMeanDifference
//    of 255, and over the lower third's area and the picture in picture's,
//    where they show, within bounds of their own (a lower third left out
//    moves the whole frame's difference by less than that bound), so a fast
//    wrong export cannot pass. --leave-out=V2 (or V3) leaves that track out
//    of our export (one round, its times meaningless), to see the check fail;
//    pictures that differ make the run exit with 1, where a ratio refused for
//    noise is only reported.
//  - Proxy: ProxyMaker on one of the 4K clips, against the same transcode by
//    ffmpeg (scaled to 1920 × 1080, x264 at 10 Mbit/s, a key frame a second,
//    AAC 256 kbit/s, QuickTime).
//  - Peak memory (maximum resident set of a child process): a 10-minute 1080p
//    export (its sound mixed into a file a block at a time, where the whole
//    mix would be 600 s × 48000 × 8 bytes = 230 MB), and reversing a 4K clip.
//
//   taskset -c 4-7 build/release/bench/delivery_bench --benchmark_filter=Export_ [--rounds=N]
//   taskset -c 6,7 build/release/bench/delivery_bench --benchmark_filter=Export_
//   build/release/bench/delivery_bench --child=export [--out=FILE]   (one export of ours, for a profiler)
//
// The synthetic clips are the benchmarks' kept ones (bench/SyntheticClips.h:
// $ORV_BENCH_MEDIA, default /tmp/orv-bench-media), made only when missing;
// their size and rates are printed with the figures. ORV_BENCH_KEEP=1 keeps the run's
// folder (the exports, the title picture and the reference commands).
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

#include "bench/BenchArgs.h"
#include "bench/PeakMemory.h"
#include "bench/BenchSummary.h"
#include "bench/ExportCompare.h"
#include "bench/Rounds.h"
#include "bench/SyntheticClips.h"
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

benchsupport::BenchArgs args;
fs::path workFolder;
bool picturesDiffer = false;  // a picture check failed: the run exits with 1

template <class F>
double seconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A plain 1080p clip (no detail: the long export measures memory, not decoding).
fs::path clip1080p() {
    Synthetic::VideoSpec spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.frames = 300;
    spec.label = "HD";
    spec.hue = 0.35;
    spec.bitrate = 16000000;
    return benchsupport::keptClip(spec, "synthetic-1080p-plain.mp4", true);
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
    return OrvPerf::project(MediaProbe::probe(benchsupport::measurementClip4K(1).string()),
                            MediaProbe::probe(benchsupport::measurementClip4K(2).string()));
}

// ---- export against ffmpeg and melt -----------------------------------------

constexpr int timelineFrames = 600;
constexpr double timelineFPS = 30;
// The bound of the picture check allows for two encodings of the same
// picture, the references' own scalers and their transitions' progress,
// which differs from ours by at most a step.
constexpr double maxMeanDifference = 6;
// The bounds over the layers' own areas: about twice the most two honest
// exports differed there (the lower third up to 4.5 at full opacity, where
// its text's edges and the bar's colour are converted twice; the picture in
// picture up to 3.5), and far below what a layer left out gives (its area
// then shows the picture under it).
constexpr double maxLowerThirdDifference = 9;
constexpr double maxPictureInPictureDifference = 7;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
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
// crossfade's window and the picture in picture's place and frames.
struct Timeline {
    fs::path first, second;
    int firstFrames = 0;  // the first clip's length, all of its file
    LinearGrade grade;
    fs::path titlePicture;
    benchsupport::Region title;
    int titleStart = 0, titleFrames = 0, titleFade = 0;
    // The crossfade: the second clip starts at `cut`; the window runs over
    // frames from ... to - 1, where the first clip holds its last picture
    // after the cut and the second its first picture before it.
    int cut = 0, from = 0, to = 0;
    int pipStart = 0, pipFrames = 0, pipX = 0, pipY = 0, pipWidth = 0, pipHeight = 0;

    // Frames compared with each reference: the first clip under the lower
    // third and inside both of its fades, inside the crossfade (its first
    // frame, before, at and after the cut, its last frame), the graded clip
    // alone and under the picture in picture, the last frame.
    std::vector<int> comparedFrames() const {
        const int titleEnd = titleStart + titleFrames;
        return {titleStart + titleFade / 2, 100, 200, titleEnd - titleFade / 2, from, (from + cut) / 2, cut,
                (cut + to) / 2, to - 1, 350, 450, timelineFrames - 1};
    }

    // The lower third's area and the picture in picture's, each compared on the frames it shows.
    std::vector<benchsupport::LayerArea> layerAreas() const {
        return {{"lower third", title, titleStart, titleStart + titleFrames, maxLowerThirdDifference},
                {"picture in picture", {pipX, pipY, pipWidth, pipHeight}, pipStart, pipStart + pipFrames,
                 maxPictureInPictureDifference}};
    }
};

Timeline referenceTimeline(const Project& project) {
    const OrvSequence& seq = project.active();
    const Clip &a = seq.video[0].clips[0], &b = seq.video[0].clips[1], &title = seq.video[1].clips[0],
               &pip = seq.video[2].clips[0];
    const MediaItem& firstItem = *project.mediaItem(*a.source.mediaID());
    Timeline t;
    t.firstFrames = static_cast<int>(std::lround(firstItem.duration * timelineFPS));
    if (seq.duration() != timelineFrames || a.duration != t.firstFrames || a.sourceIn != 0 || b.sourceIn != 0 ||
        pip.sourceIn != 0 || b.start != a.end() || !b.transitionIn ||
        b.transitionIn->kind != TransitionKind::crossfade || !title.source.titleSpec())
        throw std::logic_error("the measurement's timeline has changed: update the reference graphs");
    t.first = firstItem.path;
    t.second = project.mediaItem(*b.source.mediaID())->path;
    t.grade = linearGrade(*b.grade);
    t.titlePicture = workFolder / "lower-third.png";
    t.title = benchsupport::cutToCover(TitleRenderer::still(*title.source.titleSpec(), 1920, 1080), t.titlePicture);
    t.titleStart = static_cast<int>(title.start);
    t.titleFrames = static_cast<int>(title.duration);
    t.titleFade = static_cast<int>(title.source.titleSpec()->fadeFrames);
    // The window as the composition builder lays it: half the length before the cut.
    t.cut = static_cast<int>(b.start);
    const int length = static_cast<int>(b.transitionIn->duration);
    t.from = t.cut - length / 2;
    t.to = t.from + length;
    t.pipStart = static_cast<int>(pip.start);
    t.pipFrames = static_cast<int>(pip.duration);
    // Fitted to the canvas, scaled, centred on the canvas's centre moved by (x, y up).
    t.pipWidth = static_cast<int>(std::lround(1920 * pip.transform.scale));
    t.pipHeight = static_cast<int>(std::lround(1080 * pip.transform.scale));
    t.pipX = static_cast<int>(std::lround(960 + pip.transform.x - 1920 * pip.transform.scale / 2));
    t.pipY = static_cast<int>(std::lround(540 - pip.transform.y - 1080 * pip.transform.scale / 2));
    // melt lays the title over the first clip and the picture in picture over the second.
    if (t.titleStart + t.titleFrames >= t.from - 1 || t.pipStart < t.to)
        throw std::logic_error("the measurement's timeline has changed: update the melt command");
    return t;
}

std::string at(int frames) { return number(frames / timelineFPS); }

// The ffmpeg command: both 4K clips scaled to the canvas; the first holding
// its last picture after its end and the second its first picture before
// its start, so that xfade's fade dissolves the held pictures into each
// other over the window as our crossfade does (the second clip's weight
// (f - from + 1) / (n + 1) at frame f of an n-frame window); the grade as
// colorchannelmixer in RGB; the picture in picture and the lower third (its
// alpha faded) overlaid.
std::vector<std::string> ffmpegExport(const Timeline& t, const fs::path& out) {
    const int offset = t.from - 1, length = t.to - offset;
    const auto m = t.grade.matrix();
    std::string mixer = "colorchannelmixer=";
    const char* names[3][3] = {{"rr", "rg", "rb"}, {"gr", "gg", "gb"}, {"br", "bg", "bb"}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mixer += std::string(i + j ? ":" : "") + names[i][j] + "=" + number(m[i][j]);
    const std::string graph =
        "[0:v]scale=1920:1080:flags=bicubic,format=yuv420p,tpad=stop=" + std::to_string(t.to - t.cut) +
        ":stop_mode=clone[a];"
        "[1:v]scale=1920:1080:flags=bicubic:in_color_matrix=bt709,format=gbrp," + mixer +
        ",scale=out_color_matrix=bt709:out_range=tv,format=yuv420p,tpad=start=" + std::to_string(t.cut - offset) +
        ":start_mode=clone[b];"
        "[a][b]xfade=transition=fade:duration=" + at(length) + ":offset=" + at(offset) + "[ab];"
        "[2:v]trim=end_frame=" + std::to_string(t.pipFrames) + ",setpts=PTS-STARTPTS+" + std::to_string(t.pipStart) +
        "/30/TB,scale=" + std::to_string(t.pipWidth) + ":" + std::to_string(t.pipHeight) + ":flags=bicubic[pip];"
        "[ab][pip]overlay=x=" + std::to_string(t.pipX) + ":y=" + std::to_string(t.pipY) + ":eof_action=pass[withpip];"
        "[3:v]format=rgba,loop=loop=" + std::to_string(t.titleFrames - 1) + ":size=1:start=0,settb=1/30,setpts=N,"
        "fade=t=in:d=" + at(t.titleFade) + ":alpha=1,fade=t=out:st=" + at(t.titleFrames - t.titleFade) +
        ":d=" + at(t.titleFade) + ":alpha=1,setpts=PTS-STARTPTS+" + std::to_string(t.titleStart) + "/30/TB[title];"
        "[withpip][title]overlay=x=" + std::to_string(t.title.x) + ":y=" + std::to_string(t.title.y) +
        ":eof_action=pass,format=yuv420p[out]";
    return {"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", t.first.string(), "-i", t.second.string(), "-i",
            t.second.string(), "-i", t.titlePicture.string(), "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo",
            "-filter_complex", graph, "-map", "[out]", "-map", "4:a", "-frames:v", std::to_string(timelineFrames), "-t",
            at(timelineFrames), "-c:v", "libx264", "-b:v", "16M", "-g", "59", "-profile:v", "high", "-pix_fmt",
            "yuv420p", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range",
            "tv", "-c:a", "aac", "-b:a", "256k", "-ar", "48000", "-ac", "2", out.string()};
}

bool meltInstalled() { return testing::runProgram({"melt", "-version"}) == 0; }

// What every melt command ends with: the file, the same encoder settings
// as ours, and rendering on one thread per CPU given (real_time=-N: no
// frame dropped, N render threads).
std::vector<std::string> meltConsumer(const fs::path& out) {
    return {"-consumer", "avformat:" + out.string(), "real_time=-" + std::to_string(std::max(1, benchsupport::cpusGiven())),
            "vcodec=libx264", "vb=16M", "g=59", "acodec=aac", "ab=256k", "ar=48000", "channels=2",
            "color_primaries=bt709", "color_trc=bt709", "colorspace=709"};
}

// A picture of `file` held for `frames` frames: the file played at a
// hundredth of its speed from frame `frame` on (melt's own hold producer
// gives black here, and its freeze filter hangs).
std::vector<std::string> heldPicture(const fs::path& file, int frame, int frames) {
    return {"timewarp:0.01:" + file.string(), "in=" + std::to_string(100 * frame),
            "out=" + std::to_string(100 * frame + frames - 1), "audio_index=-1"};
}

// The grade attached to the last cut: lift_gamma_gain (the gains) and
// avfilter.eq (the saturation: in BT.709 YUV a scale of the colour
// difference; melt hands avfilter.colorchannelmixer RGB of another matrix,
// which turns the green).
std::vector<std::string> meltGrade(const LinearGrade& grade) {
    return {"-attach-clip", "lift_gamma_gain", "gain_r=" + number(grade.gains[0]), "gain_g=" + number(grade.gains[1]),
            "gain_b=" + number(grade.gains[2]), "-attach-clip", "avfilter.eq", "av.saturation=" + number(grade.saturation)};
}

// The melt command. Track 0: the first clip, then its last picture held to
// the end of the window. Track 1: blank, the second clip's first picture
// held from the frame before the window to the cut, then the second clip,
// both graded. A luma transition (a dissolve) over the window and the frame
// before it gives the second clip the weight our crossfade gives it, (f -
// from + 1) / (n + 1). After the window track 1 alone shows. The lower
// third (over track 0, before the window) and the picture in picture (over
// track 1, after it) on tracks of their own, laid by composite transitions,
// the title's opacity keyed over its fades.
std::vector<std::string> meltExport(const Timeline& t, const fs::path& out) {
    auto rect = [](int x, int y, int w, int h, double opacity) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + " " +
               number(opacity);
    };
    auto append = [](std::vector<std::string>& to, const std::vector<std::string>& more) {
        to.insert(to.end(), more.begin(), more.end());
    };
    const benchsupport::Region& title = t.title;
    const int last = t.titleFrames - 1, before = t.from - 1;
    const std::string titleGeometry =
        "0=" + rect(title.x, title.y, title.width, title.height, 0) + ";" + std::to_string(t.titleFade - 1) + "=" +
        rect(title.x, title.y, title.width, title.height, 1) + ";" + std::to_string(last - t.titleFade + 1) + "=" +
        rect(title.x, title.y, title.width, title.height, 1) + ";" + std::to_string(last) + "=" +
        rect(title.x, title.y, title.width, title.height, 0);
    std::vector<std::string> command{"melt", "-silent", "-quiet", "-profile", "atsc_1080p_30", t.first.string(), "in=0",
                                     "out=" + std::to_string(t.cut - 1), "audio_index=-1"};
    append(command, heldPicture(t.first, t.firstFrames - 1, t.to - t.cut));
    append(command, {"-track", "-blank", std::to_string(before - 1)});
    append(command, heldPicture(t.second, 0, t.cut - before));
    append(command, meltGrade(t.grade));
    append(command, {t.second.string(), "in=0", "out=" + std::to_string(timelineFrames - t.cut - 1), "audio_index=-1"});
    append(command, meltGrade(t.grade));
    append(command, {"-track", "-blank", std::to_string(t.titleStart - 1), t.titlePicture.string(), "in=0",
                     "out=" + std::to_string(last)});
    append(command, {"-track", "-blank", std::to_string(t.pipStart - 1), t.second.string(), "in=0",
                     "out=" + std::to_string(t.pipFrames - 1), "audio_index=-1"});
    append(command, {"-transition", "luma", "in=" + std::to_string(before), "out=" + std::to_string(t.to - 1),
                     "a_track=0", "b_track=1"});
    append(command, {"-transition", "composite", "in=" + std::to_string(t.titleStart),
                     "out=" + std::to_string(t.titleStart + last), "a_track=0", "b_track=2", "geometry=" + titleGeometry});
    append(command, {"-transition", "composite", "in=" + std::to_string(t.pipStart),
                     "out=" + std::to_string(t.pipStart + t.pipFrames - 1), "a_track=1", "b_track=3",
                     "geometry=" + rect(t.pipX, t.pipY, t.pipWidth, t.pipHeight, 1), "distort=1"});
    append(command, meltConsumer(out));
    return command;
}

// The file a reference made holds the picture size and length of ours.
std::function<bool()> sameShape(const fs::path& ours, const fs::path& theirs) {
    return [ours, theirs] {
        const ExportCheck a = ExportCheck::inspect(ours), b = ExportCheck::inspect(theirs);
        return a.width == b.width && a.height == b.height && std::abs(a.duration - b.duration) < 0.05;
    };
}

// Each clip's size, length and rates: over the whole file, and of its
// picture data alone (the H.264 stream without filler units, as the ffmpeg
// command's filter_units sees it), which is what a decoder works through.
void printClips(const std::vector<fs::path>& clips) {
    for (const fs::path& clip : clips) {
        const ExportCheck check = ExportCheck::inspect(clip);
        const fs::path stream = workFolder / "picture-data.h264";
        std::error_code ignored;
        const bool split = testing::runProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", clip.string(), "-map",
                                                "0:v", "-c", "copy", "-bsf:v", "filter_units=remove_types=12", "-f",
                                                "h264", stream.string()}) == 0;
        const double seconds = check.duration > 0 ? check.duration : 1;
        const double file = static_cast<double>(fs::file_size(clip, ignored)) * 8 / 1e6 / seconds;
        const double picture = split ? static_cast<double>(fs::file_size(stream, ignored)) * 8 / 1e6 / seconds : 0;
        fs::remove(stream, ignored);
        std::printf("clip %s: %lldx%lld, %.2f s, %.1f Mbit/s over the file, %.1f Mbit/s of picture data\n",
                    clip.c_str(), static_cast<long long>(check.width), static_cast<long long>(check.height),
                    check.duration, file, picture);
    }
}

// Our export as a whole process: this program's child, into `out`.
std::vector<std::string> ourExport(const fs::path& out) {
    std::vector<std::string> command{"/proc/self/exe", "--child=export", "--out=" + out.string()};
    if (!args.leaveOut.empty()) command.push_back("--leave-out=" + args.leaveOut);
    return command;
}

void exportVersusPeers(benchmark::State& state) {
    const Project project = perfProject();
    const Timeline timeline = referenceTimeline(project);
    const fs::path mine = workFolder / "export-ours.mp4";
    benchsupport::printMachine();
    printClips({timeline.first, timeline.second});

    const fs::path ffmpegFile = workFolder / "export-ffmpeg.mp4", meltFile = workFolder / "export-melt.mp4";
    std::vector<benchsupport::ProcessSide> sides;
    sides.push_back({"ours", ourExport(mine), mine, [mine] { return ExportCheck::inspect(mine).width == 1920; }, {}});
    sides.push_back({"ffmpeg", ffmpegExport(timeline, ffmpegFile), ffmpegFile, sameShape(mine, ffmpegFile), {}});
    if (meltInstalled())
        sides.push_back({"melt", meltExport(timeline, meltFile), meltFile, sameShape(mine, meltFile), {}});
    else
        std::printf("melt is not installed: no melt comparison\n");
    for (std::size_t s = 1; s < sides.size(); ++s)
        std::ofstream(workFolder / (sides[s].name + "-command.sh")) << benchsupport::shellLine(sides[s].command) << "\n";

    for (auto _ : state) {
        const benchsupport::Rounds result = benchsupport::alternate(benchsupport::timedAsProcesses(sides), args.rounds);
        const bool clean = benchsupport::printRounds(
            "Export of the 600-frame 4K timeline to YouTube 1080p, " + std::to_string(benchsupport::cpusGiven()) +
                " CPUs (every side a whole process)",
            result);
        benchsupport::printExportCallSeconds(sides[0]);
        bool same = true;
        for (std::size_t s = 1; s < sides.size(); ++s)
            same = benchsupport::samePictures(mine.string(), sides[s].output.string(), timeline.comparedFrames(),
                                              timelineFPS, maxMeanDifference, timeline.layerAreas(),
                                              sides[s].name.c_str()) && same;
        if (!same) {
            picturesDiffer = true;
            state.SkipWithError("the pictures differ");
        } else if (!clean) {
            state.SkipWithError("a run failed or the rounds are too noisy");
        }
        state.SetIterationTime(benchsupport::median(result.seconds[0]));
        for (std::size_t s = 0; s < sides.size(); ++s)
            state.counters[sides[s].name + "_s"] = benchsupport::median(result.seconds[s]);
        state.counters["ours_fps"] = timelineFrames / benchsupport::median(result.seconds[0]);
    }
}

void proxyVersusFFmpeg(benchmark::State& state) {
    const MediaItem item = MediaProbe::probe(benchsupport::measurementClip4K(1).string());
    benchsupport::printMachine();
    const fs::path ours = workFolder / "proxy-ours.mov", theirs = workFolder / "proxy-ffmpeg.mov";
    const std::vector<std::string> command{"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", item.path, "-vf",
                                           "scale=1920:1080:flags=bicubic", "-c:v", "libx264", "-b:v", "10M", "-g", "29",
                                           "-profile:v", "high", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k",
                                           "-ac", "2", theirs.string()};
    auto madeProxy = [](const fs::path& file) { return [file] { return ExportCheck::inspect(file).width == 1920; }; };
    std::vector<benchsupport::ProcessSide> sides{
        {"ours", {"/proc/self/exe", "--child=proxy", "--out=" + ours.string()}, ours, madeProxy(ours), {}},
        {"ffmpeg", command, theirs, madeProxy(theirs), {}}};
    for (auto _ : state) {
        const benchsupport::Rounds result = benchsupport::alternate(benchsupport::timedAsProcesses(sides), args.rounds);
        if (!benchsupport::printRounds("Proxy of a 4K clip, " + std::to_string(benchsupport::cpusGiven()) +
                                           " CPUs (both sides whole processes)",
                                       result))
            state.SkipWithError("a run failed or the rounds are too noisy");
        state.SetIterationTime(benchsupport::median(result.seconds[0]));
        state.counters["ours_s"] = benchsupport::median(result.seconds[0]);
        state.counters["ffmpeg_s"] = benchsupport::median(result.seconds[1]);
    }
}

// ---- peak memory, measured in child processes ------------------------------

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
    std::printf("peak_kb %ld seconds %.1f duration %.2f\n", benchsupport::peakKilobytes(), took, check.duration);
    return 0;
}

// One export of the timeline (--child=export): the side of ours the
// comparison times as a whole process, and a run for a profiler. Prints
// the seconds of the export call itself.
int childExportOnce() {
    Project project = perfProject();
    if (!args.leaveOut.empty()) benchsupport::leaveOutTrack(project, args.leaveOut);
    const fs::path out = args.out.empty() ? workFolder / "export-ours.mp4" : args.out;
    const double took =
        seconds([&] { Exporter::exportSequence(project, project.active(), *ExportPreset::withID("yt1080"), out); });
    // The file is not read back here: that is no part of the time a user waits (the parent checks it).
    std::printf("peak_kb %ld seconds %.3f\n", benchsupport::peakKilobytes(), took);
    return 0;
}

// One proxy of the first 4K clip (--child=proxy), moved to --out=FILE.
int childProxy() {
    const MediaItem item = MediaProbe::probe(benchsupport::measurementClip4K(1).string());
    std::error_code ignored;
    fs::remove(ProxyMaker::proxyPath(item), ignored);
    const std::string proxy = ProxyMaker::make(item);
    if (!args.out.empty()) fs::rename(proxy, args.out);
    return 0;
}

int childReverse4K() {
    const MediaItem item = MediaProbe::probe(benchsupport::measurementClip4K(1).string());
    std::error_code ignored;
    fs::remove(ReverseMaker::reversedPath(item), ignored);
    std::string copy;
    const double took = seconds([&] { copy = ReverseMaker::make(item); });
    const ExportCheck check = ExportCheck::inspect(copy);
    std::printf("peak_kb %ld seconds %.1f duration %.2f\n", benchsupport::peakKilobytes(), took, check.duration);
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
    workFolder = benchsupport::syntheticFolder() / ("run-" + std::to_string(::getpid()));
    fs::create_directories(workFolder);
    AppFolders::baseOverride() = workFolder / "Support";

    args = benchsupport::parseBenchArgs(argc, argv);
    const std::string& child = args.child;
    int status = 0;
    try {
        if (child == "export10") {
            status = childExport10Minutes();
        } else if (child == "export") {
            status = childExportOnce();
        } else if (child == "proxy") {
            status = childProxy();
        } else if (child == "reverse4k") {
            status = childReverse4K();
        } else {
            int restCount = static_cast<int>(args.rest.size());
            benchmark::Initialize(&restCount, args.rest.data());
            benchsupport::measurementClip4K(1);
            benchsupport::measurementClip4K(2);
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
            // A ratio refused for noise is only reported; pictures that differ fail the run.
            if (picturesDiffer) status = 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "delivery_bench: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    if (!std::getenv("ORV_BENCH_KEEP")) fs::remove_all(workFolder, ignored);
    else std::fprintf(stderr, "kept %s\n", workFolder.c_str());
    return status;
}
