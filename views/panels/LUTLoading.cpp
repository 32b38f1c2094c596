/*
 * Loads one chosen .cube file onto a clip's grade. loadLUT reads the text through
 * LUTLibrary::readText and parses it with LUT::parse; either failure raises an alert and stops
 * before anything changes. On success keepCopy places the bytes in the "LUTs" support folder, and
 * the parsed table is inserted into the shared library under that stored path. Only after that
 * does one clip edit point the grade at the same path.
 */
#include "views/panels/LUTLoading.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "editor/EditorModel.h"
#include "engine/LUT.h"
#include "engine/LUTLibrary.h"
#include "model/AppFolders.h"
#include "model/AtomicFile.h"
#include "views/panels/PanelsLog.h"

namespace orv::LUTLoading {

namespace fs = std::filesystem;

namespace {

// Copies are numbered up to this before giving up and using the chosen file.
constexpr int maxCopyNumber = 9999;

// Any filesystem error counts as a mismatch, and a file whose size differs from the byte count is
// rejected without being read.
bool holdsExactly(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || ec) return false;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size != bytes.size()) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string held(bytes.size(), '\0');
    in.read(held.data(), static_cast<std::streamsize>(held.size()));
    // The gcount check matters because held starts as zeros: a read cut short would leave zeros
    // that could equal trailing zero bytes.
    return in.gcount() == static_cast<std::streamsize>(held.size()) && held == bytes;
}

std::string quoted(const fs::path& file) { return "\u201C" + file.filename().string() + "\u201D"; }

// Why LUTLibrary::readText refused the file, in the user's words.
std::string readFailure(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return "The file " + quoted(file) + " could not be found.";
    if (!fs::is_regular_file(file, ec)) return "The file " + quoted(file) + " could not be read.";
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > LUTLibrary::maxFileBytes)
        return "The file " + quoted(file) + " is too large to be a look-up table.";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "The file " + quoted(file) + " could not be read.";
    // Reached when the file exists, is regular, is within maxFileBytes (or its size could not be
    // told) and opens, so the encoding is taken as the reason left.
    return "The file " + quoted(file) + " is not UTF-8 text.";
}

}  // namespace

fs::path keepCopy(const fs::path& chosen, std::string_view bytes, const fs::path& folder) {
    const fs::path name = chosen.filename();
    // A path with no file name part gives nothing to name the copy after.
    if (name.empty()) return chosen;
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    fs::path candidate = folder / name;
    // Candidates run "Warm.cube", "Warm 2.cube" … "Warm 9999.cube": each pass tests the current
    // candidate before making the next, so the one made on the last pass is never tried.
    for (int number = 2; number <= maxCopyNumber + 1; ++number) {
        std::error_code ec;
        // symlink_status counts a link as taken even when its target is missing.
        const bool taken = fs::exists(fs::symlink_status(candidate, ec));
        if (ec && ec != std::errc::no_such_file_or_directory) return chosen;
        if (!taken) {
            try {
                AtomicFile::write(candidate, bytes);
                return candidate;
            } catch (const std::exception& error) {
                // The grade keeps the file where the user picked it.
                qCWarning(lcPanels) << "no copy of the look-up table kept:" << error.what();
                return chosen;
            }
        }
        // A taken name holding the very same bytes is reused, so loading one file twice keeps one
        // copy.
        if (holdsExactly(candidate, bytes)) return candidate;
        candidate = folder / (stem + " " + std::to_string(number) + extension);
    }
    return chosen;
}

void loadLUT(EditorModel& m, const Uuid& clipID) {
    OpenPanelRequest request;
    request.message = panelMessage;
    request.fileTypes = {FileTypes{"Cube look-up table", {"cube"}}};
    const std::vector<fs::path> chosen = m.host().runOpenPanel(request);
    if (chosen.empty()) return;
    // Only the first chosen file is used.
    const fs::path& file = chosen.front();

    const std::optional<std::string> text = LUTLibrary::readText(file);
    if (!text) {
        m.raiseAlert(alertTitle, readFailure(file));
        return;
    }
    LUT table;
    try {
        table = LUT::parse(*text);
    } catch (const std::exception& error) {
        m.raiseAlert(alertTitle, error.what());
        return;
    }

    const std::string stored = keepCopy(file, *text, AppFolders::sub("LUTs")).string();
    LUTLibrary::shared().insert(stored, std::move(table));
    m.updateClip(clipID, "Apply LUT", false, true, [&](Clip& c) {
        ColorGrade& grade = c.grade.edit();
        grade.lutPath = stored;
        grade.lutAmount = 1;
    });
}

}  // namespace orv::LUTLoading
