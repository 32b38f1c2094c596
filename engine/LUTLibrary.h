#pragma once
// Process-wide library of parsed `.cube` tables, keyed by path text. Each path
// is read and parsed once (under the library's lock) and kept until the process
// ends; failures are not remembered. Safe on any thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/LUT.h"

namespace orv {

class LUTLibrary {
public:
    // A 256^3 table written with six decimals takes about 27 bytes a line,
    // some 450 MB; this leaves room for 40-byte lines (or up to 9 decimals)
    // and refuses anything larger before reading it.
    static constexpr std::uintmax_t maxFileBytes = std::uintmax_t{256} * 256 * 256 * 40 + (1u << 20);

    static LUTLibrary& shared();

    // The table of the file at `path`, or null for no path, an empty one, an
    // unreadable file (missing, not a regular file, larger than maxFileBytes,
    // not UTF-8) or a text that does not parse.
    std::shared_ptr<const LUT> lut(const std::optional<std::string>& path);

    // Stores a table the caller parsed itself under `path`, replacing any
    // cached one (the colour controls do this after the user picks a file).
    void insert(const std::string& path, LUT table);

    // The file's text when it is a regular file of at most `maxBytes` bytes
    // holding valid UTF-8, without a leading byte-order mark; none otherwise.
    static std::optional<std::string> readText(const std::filesystem::path& path,
                                               std::uintmax_t maxBytes = maxFileBytes);

private:
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const LUT>> cache;
};

}  // namespace orv
