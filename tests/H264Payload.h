#pragma once
// What an H.264 movie's video stream weighs, as the ffmpeg command copies it
// out, in all and without its filler units (NAL type 12: padding that a
// decoder skips), so tests can tell picture data from padding. Runs the
// ffmpeg command; scratch files go into `folder`.
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/RunProgram.h"

namespace orv::testing {

struct H264Bytes {
    std::uintmax_t all = 0;       // every unit of the stream
    std::uintmax_t pictures = 0;  // without filler units
};

inline H264Bytes h264Bytes(const std::filesystem::path& movie, const std::filesystem::path& folder) {
    auto copied = [&](const std::string& name, bool withoutFiller) -> std::uintmax_t {
        const std::filesystem::path out = folder / name;
        std::vector<std::string> arguments{"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", movie.string(), "-map", "0:v",
                                           "-c", "copy"};
        // Both copies pass the same filter (it rewrites what it passes), one
        // removing filler units, the other a type no stream holds.
        arguments.insert(arguments.end(), {"-bsf:v", withoutFiller ? "filter_units=remove_types=12" : "filter_units=remove_types=0"});
        arguments.insert(arguments.end(), {"-f", "h264", out.string()});
        if (runProgram(arguments) != 0) return 0;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(out, error);
        std::filesystem::remove(out, error);
        return size;
    };
    return {copied("stream-all.h264", false), copied("stream-pictures.h264", true)};
}

}  // namespace orv::testing
