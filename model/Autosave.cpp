#include "model/Autosave.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "model/AppFolders.h"
#include "model/AtomicFile.h"
#include "model/OwnedFile.h"
#include "model/ProjectJson.h"
#include "model/Trash.h"

namespace orv::Autosave {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view recordExtension = ".autosave";
constexpr std::string_view singleMarkerName = "session.lock";  // what earlier builds kept
constexpr std::string_view markerPrefix = "session-";
constexpr std::string_view markerExtension = ".lock";

fs::path folder() { return AppFolders::sub("Autosave"); }

std::optional<std::string> readText(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

std::optional<AutosaveRecord> decodeRecord(const std::string& text) {
    try {
        return json::decodeText<AutosaveRecord>(text);  // strict like a project file, but the tag is not tested
    } catch (const ProjectFileError&) {
        return std::nullopt;
    }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A 32-bit signed decimal number with an optional leading sign, nothing else.
std::optional<std::int32_t> parseProcessID(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// The owner in a record's name "<project id>.<owner>.autosave"; none for the
// single-session form "<project id>.autosave" and every other name.
std::optional<OwnedFiles::Owner> recordOwner(const fs::path& record) {
    const std::string stem = record.stem().string();
    const std::size_t dot = stem.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    return OwnedFiles::parse(std::string_view(stem).substr(dot + 1));
}

// The owner in a marker's name "session-<owner>.lock".
std::optional<OwnedFiles::Owner> markerOwner(std::string_view name) {
    if (!name.starts_with(markerPrefix) || !name.ends_with(markerExtension)) return std::nullopt;
    name.remove_prefix(markerPrefix.size());
    name.remove_suffix(markerExtension.size());
    return OwnedFiles::parse(name);
}

// The process id in an earlier build's "session.lock", if it holds one.
std::optional<std::int32_t> singleSessionProcess() {
    const auto text = readText(folder() / singleMarkerName);
    return text ? parseProcessID(*text) : std::nullopt;
}

// Whether this editor may offer and remove a record: its own, or one of an
// editor that has died. A record without an owner in its name was written by
// an earlier build's editor, which is gone unless "session.lock" names a
// process that may still run.
class RecordAccess {
public:
    RecordAccess() {
        const auto pid = singleSessionProcess();
        singleSessionRuns_ = pid && *pid > 0 && !OwnedFiles::processIsGone(*pid);
    }
    bool open(const fs::path& record) const {
        if (const auto owner = recordOwner(record)) return *owner == OwnedFiles::self() || OwnedFiles::isGone(*owner);
        return !singleSessionRuns_;
    }

private:
    bool singleSessionRuns_ = false;
};

}  // namespace

fs::path recordPath(const Uuid& projectID) {
    return folder() / (projectID.text() + "." + OwnedFiles::text(OwnedFiles::self()) + std::string(recordExtension));
}

fs::path sessionMarkerPath() {
    return folder() / (std::string(markerPrefix) + OwnedFiles::text(OwnedFiles::self()) + std::string(markerExtension));
}

std::optional<ProjectFileError> write(const Project& project, const std::optional<std::string>& originalPath) {
    const AutosaveRecord record{project, originalPath, Date::now()};
    try {
        // The record is checked before its first bytes: a value that cannot be
        // written leaves the previous record as it was.
        AtomicFile::write(recordPath(project.id),
                          [&](const auto& append) { json::encodeText(record, false, append); });
    } catch (const ProjectFileError& error) {
        return ProjectFileError(ProjectFileError::Code::encoding,
                                std::string("The project couldn’t be autosaved because a value can’t be written (") +
                                    error.what() + ").");
    } catch (const std::system_error& error) {
        return ProjectFileError(ProjectFileError::Code::fileWrite,
                                "The project couldn’t be autosaved: " + error.code().message() + ".");
    }
    return std::nullopt;
}

std::vector<std::pair<fs::path, AutosaveRecord>> pending() {
    std::vector<std::pair<fs::path, AutosaveRecord>> records;
    std::error_code error;
    fs::directory_iterator entries(folder(), error);
    if (error) return records;
    const RecordAccess access;
    for (const auto& entry : entries) {
        const fs::path& path = entry.path();
        if (path.extension() != recordExtension || !access.open(path)) continue;
        const auto text = readText(path);
        if (!text) continue;
        auto record = decodeRecord(*text);
        if (!record) continue;
        records.emplace_back(path, std::move(*record));
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.second.saved > b.second.saved; });
    return records;
}

bool beginSession() {
    bool crashed = false;
    std::error_code ignored;
    // An earlier build's single marker: its run crashed when its process is gone.
    if (const auto pid = singleSessionProcess(); pid && OwnedFiles::processIsGone(*pid)) {
        crashed = true;
        fs::remove(folder() / singleMarkerName, ignored);
    }
    std::error_code error;
    fs::directory_iterator entry(folder(), error), end;
    for (; !error && entry != end; entry.increment(error)) {
        const auto owner = markerOwner(entry->path().filename().string());
        if (!owner || !OwnedFiles::isGone(*owner)) continue;
        crashed = true;
        fs::remove(entry->path(), ignored);
    }
    try {
        AtomicFile::write(sessionMarkerPath(), std::to_string(::getpid()));
    } catch (const std::system_error&) {
    }
    return crashed;
}

void endSession() {
    std::error_code ignored;
    fs::remove(sessionMarkerPath(), ignored);
}

void discard(const Project& project) {
    std::error_code ignored;
    fs::remove(recordPath(project.id), ignored);
}

void trash(const fs::path& record) { Trash::moveToTrash(record); }

}  // namespace orv::Autosave
