/*
 * Copies a project's media files and look-up tables into a new archive folder, then saves a
 * project file that points at the copies. collect first picks a folder name that is not yet taken.
 * It then copies each media item that is a regular file into "Media", and each distinct table used
 * by a clip grade into "LUTs", rewriting the paths in its own copy of the project. One UniqueNames
 * object serves both folders. Any failed step raises ArchiveError carrying the path involved.
 */
#include "model/Archiver.h"

#include <cstdint>
#include <map>
#include <set>

#include "model/ProjectFile.h"
#include "model/TextEncoding.h"

namespace orv::Archiver {

namespace fs = std::filesystem;

namespace {

// Simple lower-case mapping of the alphabets file names mostly use (Latin,
// Greek, Cyrillic); other characters stay as they are.
char32_t lowerCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // In these ranges the capital sits at the even code point, so setting the low bit lowers it:
    // 0x100 becomes 0x101, and 0x101 stays.
    if (c >= 0x100 && c <= 0x137 && c != 0x130) return c | 1;
    // Here the capital is odd: 0x139 becomes 0x13A, and the even 0x13A stays.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    // These sit 80 below their lower-case forms: 0x400 becomes 0x450.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    return c;
}

std::string lowered(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        // A decoded code point is lowered and re-encoded. A byte that does not decode is copied as
        // it is and stepped over by hand.
        if (const auto code = TextEncoding::nextCodePoint(text, at)) {
            TextEncoding::appendUTF8(out, lowerCase(*code));
        } else {  // not UTF-8: keep the byte
            out += text[at];
            ++at;
        }
    }
    return out;
}

// One set of names for the whole run, compared ignoring letter case.
class UniqueNames {
public:
    // Splits at the last dot and numbers the base until the lowered name is unused: with
    // "clip.mov" taken, "Clip.MOV" becomes "Clip 2.MOV", then "Clip 3.MOV".
    std::string pick(const std::string& name) {
        const auto dot = name.rfind('.');
        const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        std::string candidate = name;
        for (int number = 2; used_.contains(lowered(candidate)); ++number)
            candidate = base + " " + std::to_string(number) + "." + extension;
        // The lowered form is stored, so a later name that differs only in letter case counts as
        // taken.
        used_.insert(lowered(candidate));
        return candidate;
    }

private:
    std::set<std::string> used_;
};

// Only regular files are archived: a folder, device or pipe at a media path
// could not be copied sensibly and counts as missing.
bool isRegularFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error));
}

bool entryExists(const fs::path& path) {
    std::error_code error;
    // symlink_status counts any entry, even a dangling link, as taken, so an existing name is
    // never reused.
    return fs::exists(fs::symlink_status(path, error));
}

std::string inQuotes(const fs::path& path) { return "“" + path.filename().string() + "”"; }

fs::path copyInto(const fs::path& folder, const std::string& source, UniqueNames& names) {
    const fs::path target = folder / names.pick(fs::path(source).filename().string());
    std::error_code error;
    // copy_options::none makes the copy fail rather than overwrite an existing target.
    fs::copy_file(source, target, fs::copy_options::none, error);
    if (error)
        throw ArchiveError("Couldn’t copy " + inQuotes(source) + " into the archive: " + error.message() + ".", error,
                           source);
    return target;
}

}  // namespace

std::string safeName(std::string_view projectName) {
    if (projectName.empty()) return "Untitled Project";
    std::string out(projectName);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 names keep their letters: "A/B: C" becomes
        // "A-B- C".
        if (c == '/' || c == ':' || byte < 0x20 || byte == 0x7F) c = '-';
    }
    return out;
}

fs::path collect(const Project& project, const fs::path& destination, std::function<void(double)> progress) {
    const std::string safe = safeName(project.name);
    // Made absolute, so the paths written into the archived project do not depend on the working
    // directory.
    const fs::path base = fs::absolute(destination);
    fs::path archive = base / (safe + " (Archive)");
    // With "Film (Archive)" present the next try is "Film (Archive 2)", then 3, and so on.
    for (int number = 2; entryExists(archive); ++number)
        archive = base / (safe + " (Archive " + std::to_string(number) + ")");

    const fs::path mediaFolder = archive / "Media";
    std::error_code error;
    fs::create_directories(mediaFolder, error);
    if (error)
        throw ArchiveError("Couldn’t create the archive folder " + inQuotes(archive) + ": " + error.message() + ".",
                           error, archive);

    // Paths are rewritten only in this copy; the caller's project is never changed.
    Project copy = project;
    UniqueNames names;
    const std::size_t count = copy.media.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string source = copy.media[i].path;
        if (!isRegularFile(source)) continue;
        copy.media.mut(i).path = copyInto(mediaFolder, source, names).string();
        // Reported only for copied items, so a skipped item leaves a gap: the third of four
        // reports 0.75.
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(count));
    }

    const fs::path tableFolder = archive / "LUTs";
    // A table used by several clips is copied once, and every clip that uses it gets the same
    // archived path.
    std::map<std::string, std::string> tables;  // original path -> archived path
    for (auto& sequence : copy.sequences) {
        for (const TrackRef ref : sequence.trackRefs()) {
            auto& clips = sequence.track(ref)->clips;
            for (std::size_t i = 0; i < clips.size(); ++i) {
                const auto& lutPath = clips[i].grade->lutPath;
                if (!lutPath || !isRegularFile(*lutPath)) continue;
                auto found = tables.find(*lutPath);
                if (found == tables.end()) {
                    fs::create_directories(tableFolder, error);  // a failure shows in the copy below
                    found = tables.emplace(*lutPath, copyInto(tableFolder, *lutPath, names).string()).first;
                }
                // mut and edit copy only the clip and grade being changed.
                clips.mut(i).grade.edit().lutPath = found->second;
            }
        }
    }

    const fs::path projectFile = archive / (safe + ".orvanel");
    try {
        ProjectFile::save(copy, projectFile);
    } catch (const ProjectFileError& saveError) {
        // A save failure is reported like a copy failure, with a generic I/O error code and the
        // project file's path.
        throw ArchiveError(saveError.what(), std::make_error_code(std::errc::io_error), projectFile);
    }
    return projectFile;
}

}  // namespace orv::Archiver
