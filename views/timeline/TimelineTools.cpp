/*
 * Builds the timeline toolbar's help texts and zoom numbers without any widgets. Each help text is
 * a template whose {name} parts are filled in by Shortcuts::expand. The zoom slider works on the
 * natural log of pixels per frame, so equal slider steps scale the zoom by equal factors. Every
 * function builds its result anew on each call and keeps no state.
 */
#include "views/timeline/TimelineTools.h"

#include <algorithm>
#include <cmath>

#include "registry/Shortcuts.h"
#include "views/timeline/TimelineGeometry.h"

namespace orv::timelinetools {

namespace {
// The template is read as UTF-8 before expansion, so the dash in several tool texts comes through
// intact.
QString expand(const char* text) { return Shortcuts::expand(QString::fromUtf8(text)); }
}  // namespace

std::array<ToolButtonInfo, 7> toolButtons() {
    return {{
        {Tool::select, QStringLiteral("cursorarrow"),
         expand("Select ({toolSelect}): click to select, drag to move, drag an edge to trim")},
        {Tool::blade, QStringLiteral("scissors"), expand("Blade ({toolBlade}): click a clip to cut it in two")},
        {Tool::ripple, QStringLiteral("arrow.left.and.right.square"),
         expand("Ripple ({toolRipple}): drag an edge — later clips follow")},
        {Tool::roll, QStringLiteral("arrow.left.arrow.right"),
         expand("Roll ({toolRoll}): drag a cut — moves it between two clips")},
        {Tool::slip, QStringLiteral("film.stack"),
         expand("Slip ({toolSlip}): drag a clip — shows an earlier or later part of its source")},
        {Tool::slide, QStringLiteral("rectangle.portrait.arrowtriangle.2.outward"),
         expand("Slide ({toolSlide}): drag a clip — its neighbors give and take")},
        {Tool::trim, QStringLiteral("arrow.right.to.line"),
         expand("Trim ({toolTrim}): drag an edge without moving anything else")},
    }};
}

QString snappingHelp() { return expand("Snapping ({toggleSnapping})"); }
// No key toggles linked selection (L is the forward shuttle), so the help names none.
QString linkedSelectionHelp() { return QStringLiteral("Linked selection: picture and its sound move together"); }
QString bladeAllHelp() { return expand("Blade all tracks at the playhead ({bladeAll})"); }
QString addMarkerHelp() { return expand("Add marker ({addMarker})"); }
QString insertHelp() { return expand("Insert from Source ({insertEdit})"); }
QString overwriteHelp() { return expand("Overwrite from Source ({overwriteEdit})"); }
QString zoomSliderHelp() {
    return expand("Timeline zoom ({timelineZoomIn} and {timelineZoomOut}, {timelineZoomFit} fits the whole sequence; "
                  "pinch or {scrollZoom} on the timeline)");
}
QString fitHelp() { return expand("Show the whole sequence ({timelineZoomFit})"); }
QString addMarkerAtPlayheadTitle() { return expand("Add Marker at Playhead ({addMarker})"); }
QString crumbHelp() { return QStringLiteral("Sequences in this project — choose one to open it"); }

// With the range 0.05 to 40, the slider runs from about −3.00 to about 3.69, and 1 pixel per frame
// sits at 0.
double sliderMinimum() { return std::log(timeline::minZoom); }
double sliderMaximum() { return std::log(timeline::maxZoom); }
// The zoom is clamped before the log, so an out-of-range ppf puts the thumb at an end of the
// range, never past it.
double sliderValue(double ppf) { return std::log(timeline::clampZoom(ppf)); }
double zoomForSlider(double value) { return timeline::clampZoom(std::exp(value)); }

// Durations under 30 frames count as 30, and 40 points of width stay free. For example, 300 frames
// in 640 points give (640 − 40) / 300 = 2 ppf, while 10 frames in the same width give 600 / 30 =
// 20.
double fitZoom(std::int64_t durationFrames, double visibleWidthPt) {
    const auto d = static_cast<double>(std::max<std::int64_t>(durationFrames, 30));
    return timeline::clampZoom((visibleWidthPt - 40) / d);
}

}  // namespace orv::timelinetools
