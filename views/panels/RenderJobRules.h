#pragma once
// What a render job's row and badge show, as plain functions of the job's
// status and progress: the status pill's text and colour, the whole
// percentage, which link buttons exist, and the badge's text. No widgets;
// any thread (the job's fields are read on the main thread by the callers).
#include <QColor>
#include <QString>

#include <filesystem>

#include "engine/delivery/RenderQueue.h"

namespace orv::RenderJobRules {

// progress × 100 truncated towards zero, then "%": 0.999 reads "99%", 0.4267 "42%".
QString percent(double progress);

// The pill's colour: the interface's gray, green, orange and red, or the theme's accent.
enum class PillColor { gray, accent, green, orange, red };
struct Pill {
    QString text;
    PillColor color = PillColor::gray;
    friend bool operator==(const Pill&, const Pill&) = default;
};
// "WAITING", the percentage, "DONE", "CANCELLED" or "FAILED".
Pill pill(const RenderJob::Status& status, double progress);
// The colour for the pill (accent: the given theme accent); dark-scheme shades.
QColor pillColor(PillColor color, const QColor& accent);

// "Show in file manager" only when done; "Cancel" while waiting or rendering;
// the failure message only when failed.
bool showsReveal(const RenderJob::Status& status);
bool showsCancel(const RenderJob::Status& status);
bool showsFailure(const RenderJob::Status& status);
inline const QString revealTitle = QStringLiteral("Show in file manager");
inline const QString cancelTitle = QStringLiteral("Cancel");

// The output file's name with its extension.
QString fileName(const std::filesystem::path& url);
// "EXPORTING 42%".
QString badgeText(double progress);

}  // namespace orv::RenderJobRules
