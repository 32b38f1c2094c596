// The sample project's export ("--make-sample") against an ffmpeg render of
// the same timeline from the same media files, in the same run: each side
// once per round, the order turning each round (bench/Rounds.h), at least 3
// rounds; each round's times, ours / ffmpeg per round, the load and the
// medians are printed, and rounds that differ by more than 25 % give no
// ratio ("too noisy, run again"). The goal is ours / ffmpeg <= 0.7. Both
// sides are timed as whole processes, from start to exit, as a user waits:
//
//  - ours: this program's child (--child=export) loading the saved project
//    and exporting "Sample Edit" (750 frames, 1920 × 1080 at 30 fps, five
//    tracks) with Exporter::exportSequence and the sample's "YouTube 1080p"
//    preset;
//  - ffmpeg: one filter graph with the same cuts, transitions and layer order,
//    encoded with the same settings (libx264 default preset, High profile,
//    16 Mbit/s, a key frame at least every 60 frames, yuv420p tagged BT.709;
//    AAC 256 kbit/s stereo at 48 kHz). The graph is
//    the leanest faithful one: each still (title, lower third, credits strip,
//    captions: cut to the part they cover; the photo) is turned into YUV
//    once, with the BT.709 matrix, and only that part is laid over the
//    picture; the Ken Burns clips through "zoompan", which cuts out the part
//    shown and scales it to the canvas (a graph that holds the zoom still is
//    cheaper but shows another picture, so it is no reference).
//
// Both outputs are compared at frames in every stretch of the timeline and
// inside the titles' fades: the mean absolute difference of B, G and R over
// the picture must stay within maxMeanDifference (of 255), and over the
// area of each title, caption and the picture in picture, on the frames it
// shows, within a bound of its own (a layer left out moves the whole
// picture's difference by less than that bound), so a fast export that
// draws the wrong picture or leaves a layer out cannot pass. --leave-out=V2
// (or V3) leaves that track out of our export (one round, its times
// meaningless), to see the check fail; pictures that differ make the run
// exit with 1, where a ratio refused for noise is only reported.
//
//   taskset -c 4-7 build/release/bench/sample_export_bench [--rounds=N]
//   taskset -c 6,7 build/release/bench/sample_export_bench
//   build/release/bench/sample_export_bench --ours-once   (one export of ours, for a profiler)
//
// The media and project are made once per run in a fresh temporary folder
// through OrvSample, as "--make-sample" makes them, and removed at the end.
// Setting up is not timed: the media, and for ffmpeg the title, lower third,
// credits and caption pictures (drawn by our title renderer into PNG files)
// and the Skyline grade (baked by our grade maths into a .cube file).
// ORV_BENCH_KEEP=1 keeps the folder for a look: both exports, and the ffmpeg
// command in "ffmpeg-command.sh".
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <time.h>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchArgs.h"
#include "bench/BenchSummary.h"
#include "bench/ExportCompare.h"
#include "bench/Rounds.h"
#include "engine/ColorGrade.h"
#include "engine/TitleRenderer.h"
#include "engine/delivery/Exporter.h"
#include "model/AppFolders.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "tests/RunProgram.h"
#include "tools/media/ExportCheck.h"
#include "tools/modes/OrvSample.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

benchsupport::BenchArgs args;
fs::path workFolder;
Project sample;
std::vector<std::string> ffmpegArguments;
bool picturesDiffer = false;  // the picture check failed: the run exits with 1

// The pictures the graph lays, cut to the parts they cover.
struct Stills {
    benchsupport::Region title, lower, credits, captions[2];
    int creditsHeight = 0;  // the whole strip's, before the cut
};
Stills stills;

// The bound allows for two encodings of the same picture and the
// reference's own approximations (curves of transitions, bicubic instead of
// our resampling, whole-pixel positions of zoompan).
constexpr double maxMeanDifference = 6;
// The bounds over the layers' own areas: about twice the most two honest
// exports differed there (titles up to 4.5, where text edges and bar colours
// are converted twice; the picture in picture up to 3.5; captions 2.6), and
// far below what a layer left out gives (its area then shows the picture
// under it).
constexpr double maxTitleDifference = 9;
constexpr double maxCaptionDifference = 6;
constexpr double maxPictureInPictureDifference = 7;

// The frames compared: one in every stretch of the timeline (the opening
// title, Lantern's Ken Burns, Skyline's grade, Motion at half speed under the
// picture in picture, the photo's Ken Burns, the credits) and the middle of
// each fade of the titles. Not the transitions of V1: inside them ffmpeg
// 5.1's chain of xfades shows the incoming clip a frame ahead (see
// ffmpegCommand), so their moving pictures differ by a frame's motion.
std::vector<int> comparedFrames() {
    const OrvSequence& seq = sample.active();
    std::vector<int> frames{45, 150, 260, 400, 510, 660};
    for (const Clip& title : seq.video[1].clips) {
        const int fade = static_cast<int>(title.source.titleSpec()->fadeFrames);
        frames.push_back(static_cast<int>(title.start) + fade / 2);
        frames.push_back(static_cast<int>(title.end()) - fade / 2);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

// Where the picture in picture lies: fitted to the canvas, scaled, centred on
// the canvas's centre moved by (x, y up), at whole pixels.
benchsupport::Region pictureInPicture(const Clip& pip) {
    const double width = std::round(1920 * pip.transform.scale), height = std::round(1080 * pip.transform.scale);
    return {static_cast<int>(std::round(960 + pip.transform.x - width / 2)),
            static_cast<int>(std::round(540 - pip.transform.y - height / 2)), static_cast<int>(width),
            static_cast<int>(height)};
}

// The areas of the titles, the captions and the picture in picture, each
// compared on the frames it shows.
std::vector<benchsupport::LayerArea> layerAreas() {
    const OrvSequence& seq = sample.active();
    const Clip &title = seq.video[1].clips[0], &lower = seq.video[1].clips[1], &pip = seq.video[2].clips[0];
    auto area = [](std::string name, benchsupport::Region region, std::int64_t first, std::int64_t end, double bound) {
        return benchsupport::LayerArea{std::move(name), region, static_cast<int>(first), static_cast<int>(end), bound};
    };
    std::vector<benchsupport::LayerArea> areas{
        area("title", stills.title, title.start, title.end(), maxTitleDifference),
        area("lower third", stills.lower, lower.start, lower.end(), maxTitleDifference),
        area("picture in picture", pictureInPicture(pip), pip.start, pip.end(), maxPictureInPictureDifference)};
    for (std::size_t i = 0; i < seq.captions.size(); ++i)
        areas.push_back(area("caption " + std::to_string(i + 1), stills.captions[i], seq.captions[i].start,
                             seq.captions[i].end, maxCaptionDifference));
    return areas;
}

// Seconds of a frame count at the sample's 30 fps, as filter text.
std::string at(double frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", frames / 30);
    return text;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Half of a transition before the cut and after it, as the composition builder splits it.
std::int64_t halfBefore(const Clip& incoming) { return incoming.transitionIn->duration / 2; }
std::int64_t halfAfter(const Clip& incoming) { return incoming.transitionIn->duration - halfBefore(incoming); }

// The grade baked as our compositor bakes it, in the .cube layout (red fastest).
void writeCube(const ColorGrade& grade, const fs::path& to) {
    const std::vector<float> cube = cubeData(grade);
    std::ofstream file(to);
    file << "LUT_3D_SIZE " << cubeDimension << "\n";
    char line[64];
    for (std::size_t i = 0; i < cube.size(); i += 4) {
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", cube[i], cube[i + 1], cube[i + 2]);
        file << line;
    }
    if (!file.good()) throw std::runtime_error("could not write " + to.string());
}

// Ken Burns over a segment that starts leadIn frames before the clip: the
// source (width × height) scaled by fit (to the canvas) times the clip's
// eased scale path, then the canvas cut out around its centre moved by the
// clip's offset (y up), evaluated per frame of the segment. The source is
// first cut to the canvas's shape around its centre; "zoompan" then cuts out
// the part shown on each frame (zoom = the scale against that cut) and
// scales it straight to 1920 × 1080 (one frame out per frame in).
std::string kenBurns(const Clip& clip, std::int64_t leadIn, std::int64_t width, std::int64_t height, double fit) {
    const KenBurns& path = *clip.transform.kenBurns;
    const std::string t = "clip((on-" + std::to_string(leadIn) + ")/" + std::to_string(clip.duration - 1) + ",0,1)";
    const std::string e = "(" + t + "*" + t + "*(3-2*" + t + "))";
    auto lerp = [&](double a, double b) { return "(" + number(a) + "+" + number(b - a) + "*" + e + ")"; };
    const std::string scale = number(fit) + "*" + lerp(path.startScale, path.endScale);
    const double shape = 1920.0 / 1080.0;
    const double cutWidth = std::min<double>(width, std::floor(height * shape / 2) * 2);
    const double cutHeight = std::min<double>(height, std::floor(width / shape / 2) * 2);
    if (cutWidth * fit * std::min(path.startScale, path.endScale) < 1920 - 0.5)
        throw std::logic_error("a Ken Burns clip shows less than the canvas: update the ffmpeg graph");
    const std::string zoom = number(cutWidth / 1920) + "*" + scale;
    return "crop=" + number(cutWidth) + ":" + number(cutHeight) + ",zoompan=z='" + zoom + "':x='iw/2-iw/zoom/2-" +
           lerp(path.startX, path.endX) + "/(" + scale + ")':y='ih/2-ih/zoom/2+" + lerp(path.startY, path.endY) + "/(" +
           scale + ")':d=1:s=1920x1080:fps=30";
}

// A still turned into YUV with alpha once, with the BT.709 matrix our writer uses.
const std::string stillToYUV = "scale=out_color_matrix=bt709:out_range=tv,format=yuva420p";

// A still input's one picture as n frames at 30 fps, made as they are asked
// for (an image input looped by the demuxer is decoded ahead and queued at
// full size until the graph gets to it).
std::string repeated(std::int64_t n) {
    return "loop=loop=" + std::to_string(n - 1) + ":size=1:start=0,settb=1/30,setpts=N";
}

// A title or caption picture (looped input `input`, cut to its part) shown
// over frames start ... start + duration - 1, its alpha faded in and out
// over fade frames.
std::string pictureLayer(int input, std::int64_t start, std::int64_t duration, std::int64_t fade, const std::string& out) {
    std::string chain = "[";
    chain += std::to_string(input);
    chain += ":v]" + stillToYUV + "," + repeated(duration);
    if (fade > 0)
        chain += ",fade=t=in:d=" + at(fade) + ":alpha=1,fade=t=out:st=" + at(duration - fade) + ":d=" + at(fade) +
                 ":alpha=1";
    return chain + ",setpts=PTS-STARTPTS+" + std::to_string(start) + "/30/TB[" + out + "];";
}

// The ffmpeg command for the sample's timeline. Inputs: 0-2 the three movies
// (picture and sound), 3 the photo, 4 the music, 5 the opening title, 6 the
// lower third, 7 the credits strip, 8-9 the captions, 10 Lantern again for
// the picture in picture.
//
// V1 is one chain of xfades, each segment running from the start of the
// transition into it to the end of the transition out of it, so that the
// chain's time is the sequence's. A segment that starts before its source
// does (a lead-in before source frame 0) holds its first frame. Transitions:
// crossfade = fade, push left = slideleft, wipe right = wiperight, dip to
// black = fadeblack (their progress curves differ from ours by at most a
// frame's step). xfade in ffmpeg 5.1 lets its second input go on one frame
// late after the transition, leaving out one frame's time: each transition
// starts a frame early, so that what follows it stays on its frame, and the
// constant-rate output fills the gap by repeating the transition's last
// frame. Motion at half speed shows every source frame twice.
std::vector<std::string> ffmpegCommand(const fs::path& media, const fs::path& out) {
    const OrvSequence& seq = sample.active();
    const std::vector<Clip> v1(seq.video[0].clips.begin(), seq.video[0].clips.end());
    const std::vector<Clip> v2(seq.video[1].clips.begin(), seq.video[1].clips.end());
    const std::vector<Clip> a1(seq.audio[0].clips.begin(), seq.audio[0].clips.end());
    const Clip& pip = seq.video[2].clips[0];
    const Clip& bed = seq.audio[1].clips[0];
    if (v1.size() != 6 || v2.size() != 2 || a1.size() != 3 || seq.captions.size() != 2 || seq.duration() != 750)
        throw std::logic_error("the sample's timeline has changed: update the ffmpeg graph");
    const Clip &opening = v1[0], &lantern = v1[1], &skyline = v1[2], &motion = v1[3], &photo = v1[4],
               &credits = v1[5];

    // Segment i of V1 runs from first[i] for length[i] frames.
    std::vector<std::int64_t> first, length;
    for (std::size_t i = 0; i < v1.size(); ++i) {
        const std::int64_t from = i > 0 ? v1[i].start - halfBefore(v1[i]) : v1[i].start;
        const std::int64_t to = i + 1 < v1.size() ? v1[i].end() + halfAfter(v1[i + 1]) : v1[i].end();
        first.push_back(from);
        length.push_back(to - from);
    }
    auto leadIn = [&](std::size_t i) { return v1[i].start - first[i]; };
    auto frames = [](std::int64_t n) { return std::to_string(n); };
    // Frames renumbered 0, 1, 2 ... in 1/30 s before fps=30, which would
    // otherwise drop a segment's last frame or the odd frame of a still.
    const std::string settle = ",settb=1/30,setpts=N,fps=30,format=yuv420p,setsar=1";

    std::string g;
    const RGBA c = *opening.source.colorValue();
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%02X%02X%02X", static_cast<int>(std::lround(c.r * 255)),
                  static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
    g += "color=c=" + std::string(colour) + ":s=1920x1080:r=30,trim=end_frame=" + frames(length[0]) + settle + "[s0];";
    // Lantern: Ken Burns; its lead-in lies before source frame 0.
    const MediaItem& lanternItem = *sample.mediaItem(*lantern.source.mediaID());
    g += "[0:v]trim=start_frame=" + frames(lantern.sourceIn) + ":end_frame=" +
         frames(lantern.sourceIn + length[1] - leadIn(1)) + ",setpts=PTS-STARTPTS,tpad=start=" + frames(leadIn(1)) +
         ":start_mode=clone," + kenBurns(lantern, leadIn(1), lanternItem.width, lanternItem.height, 1) + settle +
         "[s1];";
    // Skyline: the grade through the same 33-point cube our compositor bakes.
    g += "[1:v]trim=start_frame=" + frames(skyline.sourceIn - leadIn(2)) + ":end_frame=" +
         frames(skyline.sourceIn - leadIn(2) + length[2]) + ",setpts=PTS-STARTPTS,lut3d=file='" +
         (workFolder / "grade.cube").string() + "'" + settle + "[s2];";
    // Motion at half speed: half as many source frames, each held twice.
    const std::int64_t motionSource = (length[3] - leadIn(3) + 1) / 2;
    g += "[2:v]trim=start_frame=" + frames(motion.sourceIn) + ":end_frame=" + frames(motion.sourceIn + motionSource) +
         ",setpts=2*(PTS-STARTPTS),fps=30,tpad=start=" + frames(leadIn(3)) + ":start_mode=clone:stop_mode=clone:stop=2" +
         ",trim=end_frame=" + frames(length[3]) + settle + "[s3];";
    // Photo, fill: 2400 × 1600 fitted to cover the canvas (× 0.8), with its
    // Ken Burns; turned into YUV once, with the BT.709 matrix, as our writer does.
    const MediaItem& photoItem = *sample.mediaItem(*photo.source.mediaID());
    const double fill = std::max(1920.0 / photoItem.width, 1080.0 / photoItem.height);
    g += "[3:v]scale=out_color_matrix=bt709:out_range=tv,format=yuv420p," + repeated(length[4]) + "," +
         kenBurns(photo, leadIn(4), photoItem.width, photoItem.height, fill) + settle + "[s4];";
    // End credits: the strip rolling up over the clip, from below the canvas
    // to above it (the strip cut to the part it covers, placed as the whole).
    g += "color=c=black:s=1920x1080:r=30,trim=end_frame=" + frames(length[5]) + "[credbase];[7:v]" + stillToYUV + "," +
         repeated(length[5]) + "[strip];[credbase][strip]overlay=x=" + std::to_string(stills.credits.x) + ":y='H-(" +
         std::to_string(stills.creditsHeight) + "+H)*(t*30-" + frames(leadIn(5)) + ")/" + frames(credits.duration - 1) +
         "+" + std::to_string(stills.credits.y) + "':eval=frame:eof_action=pass" + settle + "[s5];";
    const char* kinds[] = {"", "fade", "fade", "slideleft", "wiperight", "fadeblack"};
    std::string last = "s0";
    for (std::size_t i = 1; i < v1.size(); ++i) {
        const std::string next = i + 1 < v1.size() ? "x" + std::to_string(i) : "v1";
        g += "[" + last + "][s" + std::to_string(i) + "]xfade=transition=" + kinds[i] +
             ":duration=" + at(v1[i].transitionIn->duration) + ":offset=" + at(first[i] - 1) + "[" + next + "];";
        last = next;
    }

    // V2 and V3 over V1, then the captions.
    g += pictureLayer(5, v2[0].start, v2[0].duration, v2[0].source.titleSpec()->fadeFrames, "title");
    g += pictureLayer(6, v2[1].start, v2[1].duration, v2[1].source.titleSpec()->fadeFrames, "lower");
    // Picture in picture, fit then scaled 0.32, centred at the canvas centre moved by (x, y up).
    const benchsupport::Region pipArea = pictureInPicture(pip);
    g += "[10:v]trim=start_frame=" + frames(pip.sourceIn) + ":end_frame=" + frames(pip.sourceIn + pip.duration) +
         ",setpts=PTS-STARTPTS+" + frames(pip.start) + "/30/TB,scale=" + std::to_string(pipArea.width) + ":" +
         std::to_string(pipArea.height) + ":flags=bicubic[pip];";
    for (int i = 0; i < 2; ++i) {
        const Caption& caption = seq.captions[static_cast<std::size_t>(i)];
        g += pictureLayer(8 + i, caption.start, caption.end - caption.start, 0, "cap" + std::to_string(i));
    }
    auto place = [](const benchsupport::Region& cut) {
        return "x=" + std::to_string(cut.x) + ":y=" + std::to_string(cut.y);
    };
    g += "[v1][title]overlay=" + place(stills.title) + ":eof_action=pass[o1];[o1][lower]overlay=" + place(stills.lower) +
         ":eof_action=pass[o2];[o2][pip]overlay=" + place(pipArea) + ":eof_action=pass[o3];"
         "[o3][cap0]overlay=" + place(stills.captions[0]) + ":eof_action=pass[o4];[o4][cap1]overlay=" +
         place(stills.captions[1]) + ":eof_action=pass,format=yuv420p[vout];";

    // Sound: A1's three clips with their gain, crossfades over the windows of
    // the transitions into Skyline and Motion (half before the cut, half
    // after), Motion at half speed (pitch down, as our resampler plays it);
    // the music bed through the equaliser (+3 dB at 62 Hz), the compressor
    // (-18 dB, 3:1, 5 ms / 80 ms), its gain, fades and the duck as a volume
    // expression evaluated once per audio frame; mixed unscaled into stereo.
    // A mono source plays at full level on both sides, as in our mixer (ffmpeg's
    // own mono-to-stereo conversion would put it 3 dB down).
    const std::string bothSides = "pan=stereo|c0=c0|c1=c0";
    const char* movieInputs[] = {"0", "1", "2"};
    for (std::size_t i = 0; i < a1.size(); ++i) {
        const Clip& clip = a1[i];
        const bool in = i > 0 && clip.transitionIn, out = i + 1 < a1.size() && a1[i + 1].transitionIn;
        const std::int64_t pre = in ? halfBefore(clip) : 0, post = out ? halfAfter(a1[i + 1]) : 0;
        const std::int64_t span = clip.duration + pre + post;
        const double rate = clip.speed.rate;
        const double sourceFrom = std::max(0.0, static_cast<double>(clip.sourceIn) - static_cast<double>(pre) * rate);
        std::string chain = std::string("[") + movieInputs[i] + ":a]atrim=start=" + at(sourceFrom) +
                            ":duration=" + at(static_cast<double>(span) * rate) + ",asetpts=PTS-STARTPTS," + bothSides;
        if (rate != 1) chain += ",asetrate=" + number(48000 * rate) + ",aresample=48000";
        chain += ",volume=" + number(clip.audio->gainDB) + "dB";
        if (in) chain += ",afade=t=in:d=" + at(clip.transitionIn->duration);
        if (out)
            chain += ",afade=t=out:st=" + at(span - a1[i + 1].transitionIn->duration) +
                     ":d=" + at(a1[i + 1].transitionIn->duration);
        const std::string delay = number(1000.0 * static_cast<double>(clip.start - pre) / 30);
        chain += ",adelay=delays=" + delay + ":all=1[a" + std::to_string(i) + "];";
        g += chain;
    }
    const AudioFX& fx = *bed.audio;
    g += "[4:a]atrim=duration=" + at(bed.duration) + "," + bothSides + ",equalizer=f=62:t=o:w=1:g=" + number(fx.eq[1]) +
         ",acompressor=threshold=-18dB:ratio=3:attack=5:release=80,volume=" + number(fx.gainDB) +
         "dB,afade=t=in:d=" + at(fx.fadeIn) + ",afade=t=out:st=" + at(bed.duration - fx.fadeOut) + ":d=" +
         at(fx.fadeOut) +
         // 0 dB until 220, down to -8 dB at 235, back from 310 to 0 dB at 325.
         ",volume='if(isnan(t),1,pow(10,-0.4*clip(min((t*30-220)/15,(325-t*30)/15),0,1)))':eval=frame[music];";
    g += "[a0][a1][a2][music]amix=inputs=4:normalize=0:duration=longest,"
         "aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo,apad=whole_dur=" +
         at(seq.duration()) + "[aout]";

    auto still = [&](const fs::path& file) { return std::vector<std::string>{"-i", file.string()}; };
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-y", "-v", "error",
                                     "-i", (media / "Lantern.mp4").string(), "-i", (media / "Skyline.mp4").string(),
                                     "-i", (media / "Motion.mp4").string()};
    for (const std::vector<std::string>& input :
         {still(media / "Photo.png"), std::vector<std::string>{"-i", (media / "Beat 120 BPM.wav").string()},
          still(workFolder / "title.png"), still(workFolder / "lower.png"), still(workFolder / "credits.png"),
          still(workFolder / "caption0.png"), still(workFolder / "caption1.png"),
          std::vector<std::string>{"-i", (media / "Lantern.mp4").string()}})
        command.insert(command.end(), input.begin(), input.end());
    const std::vector<std::string> output{
        "-filter_complex", g, "-map", "[vout]", "-map", "[aout]", "-frames:v", std::to_string(seq.duration()), "-fps_mode", "cfr",
        "-c:v", "libx264", "-b:v", "16M", "-g", "59", "-profile:v", "high", "-pix_fmt", "yuv420p",
        "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv",
        "-c:a", "aac", "-b:a", "256k", "-ar", "48000", "-ac", "2", "-t", at(seq.duration()), out.string()};
    command.insert(command.end(), output.begin(), output.end());
    return command;
}

// Makes the media and the project as "--make-sample" does, and what the
// ffmpeg graph needs of our renderer.
void prepare() {
    const fs::path media = workFolder / OrvSample::mediaFolderName;
    fs::create_directories(media);
    std::fprintf(stderr, "making the sample media in %s ...\n", media.c_str());
    sample = OrvSample::project(OrvSample::makeMedia(media));
    const OrvSequence& seq = sample.active();
    stills.title = benchsupport::cutToCover(TitleRenderer::still(*seq.video[1].clips[0].source.titleSpec(), 1920, 1080),
                                            workFolder / "title.png");
    stills.lower = benchsupport::cutToCover(TitleRenderer::still(*seq.video[1].clips[1].source.titleSpec(), 1920, 1080),
                                            workFolder / "lower.png");
    const QImage strip = TitleRenderer::credits(*seq.video[0].clips[5].source.titleSpec(), 1920);
    stills.creditsHeight = strip.height();
    stills.credits = benchsupport::cutToCover(strip, workFolder / "credits.png");
    for (std::size_t i = 0; i < seq.captions.size(); ++i)
        stills.captions[i] =
            benchsupport::cutToCover(TitleRenderer::captionBitmap(seq.captions[i].text, seq.captionStyle, 1920, 1080),
                                     workFolder / ("caption" + std::to_string(i) + ".png"));
    writeCube(*seq.video[0].clips[2].grade, workFolder / "grade.cube");
    ProjectFile::save(sample, workFolder / OrvSample::projectFileName);
    ffmpegArguments = ffmpegCommand(media, workFolder / "export-ffmpeg.mp4");
    std::ofstream(workFolder / "ffmpeg-command.sh") << benchsupport::shellLine(ffmpegArguments) << "\n";
}

// Both files hold the same picture size, rate and length, and sound.
bool comparable(const ExportCheck& a, const ExportCheck& b) {
    const double frame = 1.0 / 30;
    return a.width == b.width && a.height == b.height && std::fabs(a.fps - b.fps) < 0.01 &&
           std::fabs(a.videoDuration - b.videoDuration) < frame / 2 && std::fabs(a.duration - b.duration) < frame &&
           a.hasAudio && b.hasAudio;
}

void sampleExportVersusFFmpeg(benchmark::State& state) {
    const fs::path mine = workFolder / OrvSample::exportFileName, theirs = workFolder / "export-ffmpeg.mp4";
    benchsupport::printMachine();
    std::vector<std::string> ours{"/proc/self/exe", "--child=export",
                                  "--project=" + (workFolder / OrvSample::projectFileName).string(), "--out=" + mine.string()};
    if (!args.leaveOut.empty()) ours.push_back("--leave-out=" + args.leaveOut);
    std::vector<benchsupport::ProcessSide> sides{
        {"ours", ours, mine, [&] { return ExportCheck::inspect(mine).width == 1920; }, {}},
        {"ffmpeg", ffmpegArguments, theirs,
         [&] { return comparable(ExportCheck::inspect(mine), ExportCheck::inspect(theirs)); }, {}}};
    for (auto _ : state) {
        const benchsupport::Rounds result = benchsupport::alternate(benchsupport::timedAsProcesses(sides), args.rounds);
        const bool clean = benchsupport::printRounds(
            "Sample export (750 frames, YouTube 1080p), " + std::to_string(benchsupport::cpusGiven()) +
                " CPUs (ffmpeg's lean graph; both sides whole processes)",
            result);
        benchsupport::printExportCallSeconds(sides[0]);
        if (!benchsupport::samePictures(mine, theirs, comparedFrames(), 30, maxMeanDifference, layerAreas(), "ffmpeg")) {
            picturesDiffer = true;
            state.SkipWithError("the pictures differ");
        } else if (!clean) {
            state.SkipWithError("a run failed or the rounds are too noisy");
        }
        const double median = benchsupport::median(result.seconds[0]);
        state.SetIterationTime(median);
        state.counters["ours_s"] = median;
        state.counters["ffmpeg_s"] = benchsupport::median(result.seconds[1]);
        state.counters["ours_fps"] = static_cast<double>(sample.active().duration()) / median;
    }
}

// One export of the saved sample project into `out` (--child=export): our
// side as a whole process. Prints the seconds of the export call itself.
int childExport(const fs::path& projectFile, const fs::path& out) {
    Project project = ProjectFile::load(projectFile);
    if (!args.leaveOut.empty()) benchsupport::leaveOutTrack(project, args.leaveOut);
    const double took = benchsupport::secondsOf(
        [&] { Exporter::exportSequence(project, project.active(), OrvSample::preset(), out); });
    std::printf("seconds %.3f\n", took);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);  // titles and synthetic pictures are drawn with QPainter
    std::string pattern = (fs::temp_directory_path() / "orv-sample-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    workFolder = pattern;
    AppFolders::baseOverride() = workFolder / "Support";

    args = benchsupport::parseBenchArgs(argc, argv);
    int status = 0;
    try {
        if (args.child == "export") {
            status = childExport(args.project, args.out);
        } else {
            int restCount = static_cast<int>(args.rest.size());
            benchmark::Initialize(&restCount, args.rest.data());
            prepare();
            if (args.oursOnce) {  // one export of ours alone, for a profiler (monotonic clock at its start and end)
                timespec from{}, to{};
                clock_gettime(CLOCK_MONOTONIC, &from);
                Exporter::exportSequence(sample, sample.active(), OrvSample::preset(), workFolder / OrvSample::exportFileName);
                clock_gettime(CLOCK_MONOTONIC, &to);
                std::printf("ours %.2f s, from %ld.%06ld to %ld.%06ld\n",
                            static_cast<double>(to.tv_sec - from.tv_sec) + (to.tv_nsec - from.tv_nsec) / 1e9,
                            static_cast<long>(from.tv_sec), from.tv_nsec / 1000, static_cast<long>(to.tv_sec),
                            to.tv_nsec / 1000);
            } else {
                benchmark::RegisterBenchmark("SampleExport_YouTube1080p_vs_FFmpeg", sampleExportVersusFFmpeg)
                    ->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
                benchmark::RunSpecifiedBenchmarks();
                // A ratio refused for noise is only reported; pictures that differ fail the run.
                if (picturesDiffer) status = 1;
            }
            benchmark::Shutdown();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sample_export_bench: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    if (!std::getenv("ORV_BENCH_KEEP")) fs::remove_all(workFolder, ignored);
    else std::fprintf(stderr, "kept %s\n", workFolder.c_str());
    return status;
}
