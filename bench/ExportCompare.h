#pragma once
// For export benchmarks that time us against a reference render of the same
// timeline: whether the two files show the same pictures, so that a fast
// export of the wrong picture cannot pass. Frames are read back with our own
// reader (BGRA, BT.709) at the same times from both files.
// Also the reference's command line, to run it again by hand.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/VideoReader.h"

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
// difference; true when every one is within `bound`.
inline bool samePictures(const std::string& ours, const std::string& reference, const std::vector<int>& frames,
                         double fps, double bound, const char* referenceName) {
    bool same = true;
    std::fprintf(stderr, "  pictures against %s (mean absolute difference, at most %.1f):", referenceName, bound);
    for (const int frame : frames) {
        const std::optional<double> difference = meanDifference(ours, reference, (frame + 0.5) / fps);
        if (difference) std::fprintf(stderr, " %d: %.2f", frame, *difference);
        else std::fprintf(stderr, " %d: unreadable", frame);
        if (!difference || !(*difference <= bound)) same = false;
    }
    std::fprintf(stderr, same ? "\n" : "  -- DIFFERENT\n");
    return same;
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

}  // namespace orv::benchsupport
