/*
 * Turns raw process arguments into a LaunchPlan by testing the options in a fixed priority and
 * returning at the first match. It also sorts desktop-opened files into one project plus imports.
 * The QStringList overload re-encodes each string as a file name and calls the byte overload, so
 * both entry points share the same rules. fileUrl resolves a command-line path against a given
 * directory.
 */
#include "shell/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orv {
namespace {

// The entry after the first `option`, when the option is not the last entry.
std::optional<QString> valueAfter(const QStringList& arguments, QLatin1StringView option) {
    // indexOf finds only the first occurrence, so a later repeat of the option is never examined.
    const qsizetype at = arguments.indexOf(option);
    // Example: {prog, --perf} gives at 1 and size 2, so there is no value and the caller falls
    // through to the next rule.
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments[at + 1];
}

}  // namespace

LaunchPlan planLaunch(int argc, const char* const* argv) {
    // Options are ASCII, so they compare alike decoded; files keep their bytes.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
    LaunchPlan plan;
    if (arguments.contains(QLatin1StringView("--selftest"))) {
        plan.mode = LaunchMode::selfTest;
        return plan;
    }
    if (const auto folder = valueAfter(arguments, QLatin1StringView("--make-sample"))) {
        plan.mode = LaunchMode::makeSample;
        plan.folder = *folder;
        return plan;
    }
    if (const auto folder = valueAfter(arguments, QLatin1StringView("--perf"))) {
        plan.mode = LaunchMode::perf;
        plan.folder = *folder;
        return plan;
    }
    // Uses the same first-occurrence rule as valueAfter, but every entry after the output path is
    // kept as the run's extra arguments.
    const qsizetype shot = arguments.indexOf(QLatin1StringView("--screenshot"));
    if (shot >= 0 && shot + 1 < arguments.size()) {
        // The run stages its own workspace and project; files are not opened beside it.
        plan.screenshot = ScreenshotRequest{arguments[shot + 1], arguments.mid(shot + 2)};
        return plan;
    }
    // Starts at 1 to skip the program path. Empty entries and entries beginning with '-' are
    // skipped, and the raw argv bytes go into the path undecoded.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '\0' && argv[i][0] != '-') plan.files.emplace_back(argv[i]);
    return plan;
}

LaunchPlan planLaunch(const QStringList& arguments) {
    std::vector<QByteArray> encoded;
    std::vector<const char*> argv;
    // Pointers are taken only after encoded is complete, and both vectors live until the inner
    // call returns.
    for (const QString& argument : arguments) encoded.push_back(QFile::encodeName(argument));
    for (const QByteArray& argument : encoded) argv.push_back(argument.constData());
    return planLaunch(static_cast<int>(argv.size()), argv.data());
}

OpenedFiles sortOpenedFiles(const std::vector<std::filesystem::path>& paths) {
    OpenedFiles out;
    for (const std::filesystem::path& path : paths) {
        // The suffix comparison is case-sensitive. Only the first .orvanel path becomes the
        // project; later ones are dropped.
        if (QFileInfo(QFile::decodeName(path.c_str())).suffix() == QLatin1StringView("orvanel")) {
            if (!out.project) out.project = path;
        } else {
            out.imports.push_back(path);
        }
    }
    return out;
}

QUrl fileUrl(const QString& path, const QString& workingDirectory) {
    return QUrl::fromLocalFile(QDir(workingDirectory).absoluteFilePath(path));
}

}  // namespace orv
