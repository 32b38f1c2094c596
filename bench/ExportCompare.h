#pragma once
// For export benchmarks that time us against a reference render of the same
// timeline: whether the two files show the same pictures, over the whole
// frame and over the areas of the layers laid on it (a title, a picture in
// picture), each with its own bound, so that a fast export of the wrong
// picture, or one that leaves out a layer, cannot pass (frames are read back
// with our own reader, BGRA, BT.709, at the same times from both files);
// every side timed as a whole process; the machine the figures were taken
// on; the reference's command line, to run it again by hand; and a still
// picture cut to the pixels it covers, as a reference lays it.
#include <sched.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/Rounds.h"
#include "model/Project.h"
#include "platform/media/MediaError.h"
#include "platform/media/VideoReader.h"
#include "tests/RunProgram.h"

namespace orv::benchsupport {

// A rectangle of the picture in pixels, (x, y) its top left corner, y down.
// An empty one (width or height 0) stands for the whole picture.
struct Region {
    int x = 0, y = 0, width = 0, height = 0;

    bool operator==(const Region&) const = default;
};

// A layer of the timeline compared over its own area: on the frames first
// ... end - 1 it shows, the mean difference within `region` must stay within
// `bound` (0 ... 255). A layer left out shows there what lies under it,
// which the whole frame's bound can hide when the area is small.
struct LayerArea {
    std::string name;
    Region region;
    int firstFrame = 0, endFrame = 0;
    double bound = 0;

    bool operator==(const LayerArea&) const = default;
};

// Mean absolute difference of B, G and R (0 ... 255) of the frame shown at
// `seconds` in two movies, over each of `regions` (cut to the picture; an
// empty region: the whole picture), in order; none when either cannot be
// read, the sizes differ or a region lies outside the picture.
inline std::optional<std::vector<double>> meanDifferences(const std::string& a, const std::string& b, double seconds,
                                                          const std::vector<Region>& regions) {
    try {
        const media::MediaTime t = media::MediaTime::fromSeconds(seconds, 90000);
        media::VideoReader readerA(a), readerB(b);
        const std::optional<media::VideoFrame> x = readerA.frameAt(t), y = readerB.frameAt(t);
        if (!x || !y || x->buffer.width != y->buffer.width || x->buffer.height != y->buffer.height) return std::nullopt;
        std::vector<double> differences;
        for (const Region& wanted : regions) {
            const bool whole = wanted.width <= 0 || wanted.height <= 0;
            const int left = whole ? 0 : std::max(0, wanted.x), top = whole ? 0 : std::max(0, wanted.y);
            const int right = whole ? x->buffer.width : std::min(x->buffer.width, wanted.x + wanted.width);
            const int bottom = whole ? x->buffer.height : std::min(x->buffer.height, wanted.y + wanted.height);
            if (right <= left || bottom <= top) return std::nullopt;
            std::int64_t sum = 0;
            for (int row = top; row < bottom; ++row) {
                const std::uint8_t* p = x->buffer.row(row);
                const std::uint8_t* q = y->buffer.row(row);
                for (int i = 4 * left; i < 4 * right; ++i)
                    if (i % 4 != 3) sum += std::abs(p[i] - q[i]);
            }
            differences.push_back(static_cast<double>(sum) / (3.0 * (right - left) * (bottom - top)));
        }
        return differences;
    } catch (const media::MediaError&) {
        return std::nullopt;
    }
}

// Compares the frames at `frames` (indices at `fps`) over the whole picture
// (within `bound`) and over the area of every layer showing on that frame
// (within the layer's own bound), printing each difference on stdout, a
// frame a line; true when every one is within its bound.
inline bool samePictures(const std::string& ours, const std::string& reference, const std::vector<int>& frames,
                         double fps, double bound, const std::vector<LayerArea>& layers, const char* referenceName) {
    bool same = true;
    std::printf("  pictures against %s (mean absolute difference of B, G and R; the whole frame at most %.1f", referenceName,
                bound);
    for (const LayerArea& layer : layers)
        std::printf(", %s's area %dx%d at (%d, %d) at most %.1f", layer.name.c_str(), layer.region.width,
                    layer.region.height, layer.region.x, layer.region.y, layer.bound);
    std::printf("):\n");
    for (const int frame : frames) {
        std::vector<Region> regions{Region{}};
        std::vector<const LayerArea*> showing;
        for (const LayerArea& layer : layers)
            if (frame >= layer.firstFrame && frame < layer.endFrame) {
                regions.push_back(layer.region);
                showing.push_back(&layer);
            }
        const std::optional<std::vector<double>> differences = meanDifferences(ours, reference, (frame + 0.5) / fps, regions);
        std::printf("    frame %d:", frame);
        if (!differences) {
            std::printf(" unreadable  -- DIFFERENT\n");
            same = false;
            continue;
        }
        bool frameSame = (*differences)[0] <= bound;
        std::printf(" whole %.2f", (*differences)[0]);
        for (std::size_t i = 0; i < showing.size(); ++i) {
            std::printf(", %s %.2f", showing[i]->name.c_str(), (*differences)[i + 1]);
            frameSame = frameSame && (*differences)[i + 1] <= showing[i]->bound;
        }
        std::printf(frameSame ? "\n" : "  -- DIFFERENT\n");
        same = same && frameSame;
    }
    std::fflush(stdout);
    return same;
}

// CPUs this process may run on (its affinity mask), as `nproc` counts them.
inline int cpusGiven() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// What the figures were taken on: `uptime` and the CPUs given, on stdout.
inline void printMachine() {
    std::printf("machine: %d CPUs given (nproc); uptime:", cpusGiven());
    if (FILE* uptime = popen("uptime", "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, uptime)) std::printf(" %s", line);
        else std::printf("\n");
        pclose(uptime);
    } else {
        std::printf(" (unavailable)\n");
    }
    std::fflush(stdout);
}

inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One side of a comparison run as a whole process, timed from its start to
// its exit as a user waits for it: opening the inputs, starting the decoders
// and the encoder, every frame, closing the file. `output` is removed before
// each run, so a run that fails cannot pass on an earlier file.
struct ProcessSide {
    std::string name;
    std::vector<std::string> command;
    std::filesystem::path output;
    // Whether a run made the file it should (size, length); checked after every run.
    std::function<bool()> madeTheFile;
    std::vector<std::string> printed;  // what each run wrote to its standard output

    // Seconds of one run; negative when the command failed.
    double run();
};

// Empties the video track named `name` of the active sequence: an export
// that leaves that layer out, for seeing the picture check fail. Throws
// std::runtime_error when there is no such track.
inline void leaveOutTrack(Project& project, const std::string& name) {
    auto& tracks = project.active().video;
    const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.name == name; });
    if (track == tracks.end()) throw std::runtime_error("no video track " + name);
    track->clips = {};
}

// The seconds our child spent in the export call itself in each run (what
// it printed after "seconds "; -1 when it printed none), beside the whole
// process's: the rest is its start-up and ending.
inline void printExportCallSeconds(const ProcessSide& ours) {
    std::printf("  %s: the export call itself took", ours.name.c_str());
    for (const std::string& printed : ours.printed) {
        const std::size_t at = printed.find("seconds ");
        std::printf(" %.3f s", at == std::string::npos ? -1.0 : std::atof(printed.c_str() + at + 8));
    }
    std::printf(" of the process's time\n");
}

// The sides as bench/Rounds.h runs them, each run being `run()` of that
// side; `sides` must outlive what is returned (the runs record in it).
inline std::vector<Side> timedAsProcesses(std::vector<ProcessSide>& sides) {
    std::vector<Side> timed;
    for (ProcessSide& side : sides) timed.push_back({side.name, [&side] { return side.run(); }});
    return timed;
}

// Cuts `still` to the pixels it covers (alpha above 0), at even places and
// sizes as 4:2:0 pictures are laid, and saves that part as a PNG at `to`;
// gives where that part lies on the canvas, for a reference to lay it there.
// Throws std::runtime_error when it covers nothing or cannot be written.
inline Region cutToCover(const QImage& still, const std::filesystem::path& to) {
    const QImage picture = still.convertToFormat(QImage::Format_ARGB32);
    int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) throw std::runtime_error(to.filename().string() + " draws nothing");
    Region cut;
    cut.x = left / 2 * 2;
    cut.y = top / 2 * 2;
    cut.width = std::min(picture.width() - cut.x, (right - cut.x + 2) / 2 * 2);
    cut.height = std::min(picture.height() - cut.y, (bottom - cut.y + 2) / 2 * 2);
    if (!picture.copy(cut.x, cut.y, cut.width, cut.height).save(QString::fromStdString(to.string()), "PNG"))
        throw std::runtime_error("could not write " + to.string());
    return cut;
}

// The reference's command quoted for a shell, to run it again by hand.
inline std::string shellLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        line += '\'';
        for (const char c : argument) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "' ";
    }
    return line;
}

inline double ProcessSide::run() {
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    std::string text;
    int status = 0;
    const double seconds = secondsOf([&] {
        status = orv::testing::readProgram(command, {}, [&](std::string_view part) { text += part; });
    });
    printed.push_back(text);
    if (status == 0 && (!madeTheFile || madeTheFile())) return seconds;
    std::fprintf(stderr, "\nthe %s command failed or made another file:\n%s\n", name.c_str(), shellLine(command).c_str());
    return -1;
}

}  // namespace orv::benchsupport
