/*
 * Maps a render job's status case to what its row shows: the pill's text and colour, which buttons
 * appear, and the export badge's text. Only the rendering case carries the truncated percentage.
 */
#include "views/panels/RenderJobRules.h"

#include "editor/EditorTypes.h"
#include "model/Numeric.h"
#include "widgets/TAVOTheme.h"

namespace orv::RenderJobRules {

using Case = RenderJob::Status::Case;

QString percent(double progress) {
    // truncToInt64 keeps the whole part, so 0.4267 × 100 = 42.67 gives "42%".
    return QString::number(static_cast<qlonglong>(truncToInt64(progress * 100))) + u'%';
}

Pill pill(const RenderJob::Status& status, double progress) {
    switch (status.value) {
    case Case::waiting: return {QStringLiteral("WAITING"), PillColor::gray};
    case Case::rendering: return {percent(progress), PillColor::accent};
    case Case::done: return {QStringLiteral("DONE"), PillColor::green};
    case Case::cancelled: return {QStringLiteral("CANCELLED"), PillColor::orange};
    case Case::failed: return {QStringLiteral("FAILED"), PillColor::red};
    }
    // Reached only for a value outside the listed cases, giving an empty gray pill.
    return {};
}

QColor pillColor(PillColor color, const QColor& accent) {
    // The marker palette holds the interface's signal colours in their
    // dark-scheme shades; gray is the same in both schemes.
    switch (color) {
    case PillColor::gray: return QColor(142, 142, 147);
    case PillColor::accent: return accent;
    // Green, orange and red are looked up in the marker palette by the named marker colour's
    // index.
    case PillColor::green: return OV::markerColor(static_cast<int>(markerColorIndex(MarkerColor::green)));
    case PillColor::orange: return OV::markerColor(static_cast<int>(markerColorIndex(MarkerColor::orange)));
    case PillColor::red: return OV::markerColor(static_cast<int>(markerColorIndex(MarkerColor::red)));
    }
    // A value outside the enum falls back to the accent.
    return accent;
}

bool showsReveal(const RenderJob::Status& status) { return status.value == Case::done; }
bool showsCancel(const RenderJob::Status& status) {
    return status.value == Case::waiting || status.value == Case::rendering;
}
bool showsFailure(const RenderJob::Status& status) { return status.value == Case::failed; }

// Only the last path component is kept: "/out/clip.mp4" gives "clip.mp4".
QString fileName(const std::filesystem::path& url) { return QString::fromStdString(url.filename().string()); }

QString badgeText(double progress) { return QStringLiteral("EXPORTING ") + percent(progress); }

}  // namespace orv::RenderJobRules
