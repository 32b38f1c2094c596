#pragma once
// What the process does with its arguments, decided once before any window:
// a tool mode that ends the process, or the interactive editor with an
// optional screenshot run and the files given to open. Pure functions.
//
// Pass the arguments after the application object has removed Qt's own
// options (argc and argv as the application object leaves them); the first
// entry is the program path and takes part in the option searches like any
// other entry. Files keep the bytes they were given: a file name need not be
// UTF-8, and only its own bytes name it.
#include <filesystem>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace orv {

enum class LaunchMode {
    interactive,  // the editor window
    selfTest,     // "--selftest" anywhere; "--sabotage" is the self-test's own business
    makeSample,   // "--make-sample" FOLDER
    perf,         // "--perf" FOLDER
};

// "--screenshot" OUT [WORKSPACE] [PROJECT]: started once launching has finished.
struct ScreenshotRequest {
    QString output;    // the entry after the first "--screenshot"
    QStringList args;  // every entry after it, in order
    friend bool operator==(const ScreenshotRequest&, const ScreenshotRequest&) = default;
};

struct LaunchPlan {
    LaunchMode mode = LaunchMode::interactive;
    QString folder;  // makeSample, perf: the entry after the option, whatever it is
    std::optional<ScreenshotRequest> screenshot;  // interactive only
    // Interactive without a screenshot run: the other entries after the
    // program path that are not options, in order, as files opened from the
    // desktop (a .desktop entry passes them with %F), byte for byte.
    std::vector<std::filesystem::path> files;

    // Quitting skips the unsaved-changes question only when the screenshot
    // run really started; a bare trailing "--screenshot" is a normal editor.
    bool quitsWithoutQuestion() const { return screenshot.has_value(); }

    friend bool operator==(const LaunchPlan&, const LaunchPlan&) = default;
};

// "--selftest" anywhere wins. Else the first "--make-sample" followed by an
// entry makes the sample there; else the first "--perf" followed by an entry
// measures there. An option given last, without its folder, is ignored and
// the next rule is tried; the entry after an option is never itself taken as
// an option. Then the first "--screenshot" followed by an entry starts a
// screenshot run with all that follows. Other entries starting with "-" are
// ignored. Folders and the screenshot run's entries are decoded as file names
// (QFile::decodeName); files stay as given.
LaunchPlan planLaunch(int argc, const char* const* argv);
// The same for arguments already decoded: each is encoded back as a file name.
LaunchPlan planLaunch(const QStringList& arguments);

// Files opened from the desktop, as the editor handles them: the first whose
// extension is exactly "orvanel" (case-sensitive) opens as the project (after
// the unsaved-changes question); further project files are ignored; every
// other file is imported, in the order given.
struct OpenedFiles {
    std::optional<std::filesystem::path> project;
    std::vector<std::filesystem::path> imports;
    friend bool operator==(const OpenedFiles&, const OpenedFiles&) = default;
};
OpenedFiles sortOpenedFiles(const std::vector<std::filesystem::path>& paths);

// A path from the command line as a file URL, relative paths taken from
// `workingDirectory`; the path is not checked, the tools report what they find.
QUrl fileUrl(const QString& path, const QString& workingDirectory);

}  // namespace orv
