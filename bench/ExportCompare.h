#pragma once
// For export benchmarks that time us against a reference render of the same
// timeline: whether the two files show the same pictures, so that a fast
// export of the wrong picture cannot pass (frames are read back with our own
// reader, BGRA, BT.709, at the same times from both files); a command-line
// reference timed without its own start-up; the machine the figures were
// taken on; the reference's command line, to run it again by hand; and a
// still picture cut to the pixels it covers, as a reference lays it.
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
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/VideoReader.h"
#include "tests/RunProgram.h"

namespace orv::benchsupport {

// Mean absolute difference of B, G and R over every pixel (0 ... 255) of the
// frame shown at `seconds` in two movies; none when either cannot be read or
// the sizes differ.
inline std::optional<double> meanDifference(const std::string& a, const std::string& b, double seconds) {
    try {
        const media::MediaTime t = media::MediaTime::fromSeconds(seconds, 90000);
        media::VideoReader readerA(a), readerB(b);
        const std::optional<media::VideoFrame> x = readerA.frameAt(t), y = readerB.frameAt(t);
        if (!x || !y || x->buffer.width != y->buffer.width || x->buffer.height != y->buffer.height) return std::nullopt;
        std::int64_t sum = 0;
        for (int row = 0; row < x->buffer.height; ++row) {
            const std::uint8_t* p = x->buffer.row(row);
            const std::uint8_t* q = y->buffer.row(row);
            for (int i = 0; i < 4 * x->buffer.width; ++i)
                if (i % 4 != 3) sum += std::abs(p[i] - q[i]);
        }
        return static_cast<double>(sum) / (3.0 * x->buffer.width * x->buffer.height);
    } catch (const media::MediaError&) {
        return std::nullopt;
    }
}

// Compares the frames at `frames` (indices at `fps`), printing each
// difference on stdout; true when every one is within `bound`.
inline bool samePictures(const std::string& ours, const std::string& reference, const std::vector<int>& frames,
                         double fps, double bound, const char* referenceName) {
    bool same = true;
    std::printf("  pictures against %s (frame: mean absolute difference, at most %.1f):", referenceName, bound);
    for (const int frame : frames) {
        const std::optional<double> difference = meanDifference(ours, reference, (frame + 0.5) / fps);
        if (difference) std::printf(" %d: %.2f", frame, *difference);
        else std::printf(" %d: unreadable", frame);
        if (!difference || !(*difference <= bound)) same = false;
    }
    std::printf(same ? "\n" : "  -- DIFFERENT\n");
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

// A render by a command-line tool, timed without the tool's start-up: every
// run first runs `startup`, the same work cut to one frame (starting the
// process, opening the inputs, setting up the filters and the encoder, one
// frame), and takes its time off the full run's. That leaves the reference
// the time of its frames alone, a little less than it needs (the one frame
// is taken off too), so ours / reference errs against us.
struct CommandReference {
    std::string name;
    std::vector<std::string> command;
    std::vector<std::string> startup;
    // Whether a run made the file it should (size, length); checked after every full run.
    std::function<bool()> madeTheFile;
    std::vector<double> startupSeconds;  // per run, as taken off

    // Seconds of one run without the start-up; negative when the command failed.
    double run() {
        int status = 0;
        const double first = secondsOf([&] { status = orv::testing::runProgram(startup); });
        if (status != 0) return failed("its start-up run", startup);
        const double whole = secondsOf([&] { status = orv::testing::runProgram(command); });
        if (status != 0 || (madeTheFile && !madeTheFile())) return failed("it", command);
        startupSeconds.push_back(first);
        return whole - first;
    }

private:
    double failed(const char* what, const std::vector<std::string>& arguments) const;
};

// The same ffmpeg command cut to its first frame, written to `output`
// instead: any -frames:v and -t of the output are replaced by one frame of
// 1 / fps seconds.
inline std::vector<std::string> ffmpegFirstFrame(const std::vector<std::string>& command, double fps,
                                                 const std::string& output) {
    std::vector<std::string> cut;
    for (std::size_t i = 0; i + 1 < command.size(); ++i) {
        if (command[i] == "-frames:v" || command[i] == "-t") {
            ++i;
            continue;
        }
        cut.push_back(command[i]);
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", 1 / fps);
    cut.insert(cut.end(), {"-frames:v", "1", "-t", seconds});
    cut.push_back(output);
    return cut;
}

// A still picture laid by a reference at (x, y) on the canvas (y down).
struct CutPicture {
    int x = 0, y = 0, width = 0, height = 0;
};

// Cuts `still` to the pixels it covers (alpha above 0), at even places and
// sizes as 4:2:0 pictures are laid, and saves that part as a PNG at `to`.
// Throws std::runtime_error when it covers nothing or cannot be written.
inline CutPicture cutToCover(const QImage& still, const std::filesystem::path& to) {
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
    CutPicture cut;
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

inline double CommandReference::failed(const char* what, const std::vector<std::string>& arguments) const {
    std::fprintf(stderr, "\nthe %s command failed or made another file (%s):\n%s\n", name.c_str(), what,
                 shellLine(arguments).c_str());
    return -1;
}

}  // namespace orv::benchsupport
