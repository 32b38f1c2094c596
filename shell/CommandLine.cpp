#include "shell/CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace orv {
namespace {

// The entry after the first `option`, when the option is not the last entry.
std::optional<QString> valueAfter(const QStringList& arguments, QLatin1StringView option) {
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments[at + 1];
}

}  // namespace

LaunchPlan planLaunch(const QStringList& arguments) {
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
    const qsizetype shot = arguments.indexOf(QLatin1StringView("--screenshot"));
    if (shot >= 0 && shot + 1 < arguments.size()) {
        // The run stages its own workspace and project; files are not opened beside it.
        plan.screenshot = ScreenshotRequest{arguments[shot + 1], arguments.mid(shot + 2)};
        return plan;
    }
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].isEmpty() && !arguments[i].startsWith(u'-')) plan.files.append(arguments[i]);
    return plan;
}

OpenedFiles sortOpenedFiles(const QStringList& paths) {
    OpenedFiles out;
    for (const QString& path : paths) {
        if (QFileInfo(path).suffix() == QLatin1StringView("orvanel")) {
            if (!out.project) out.project = path;
        } else {
            out.imports.append(path);
        }
    }
    return out;
}

QUrl fileUrl(const QString& path, const QString& workingDirectory) {
    return QUrl::fromLocalFile(QDir(workingDirectory).absoluteFilePath(path));
}

}  // namespace orv
