#pragma once
// The timeline toolbar's rules without widgets: the seven tool buttons with
// their symbols and help texts (keys from the one key table), the help texts
// of the other controls, the logarithmic zoom slider and the fit.
// Main thread only (the key table is immutable; the texts are made on call).
#include <QString>

#include <array>
#include <cstdint>

#include "editor/EditorTypes.h"

namespace orv {

struct ToolButtonInfo {
    Tool tool = Tool::select;
    QString symbol;  // symbol name
    QString help;    // tool-tip, with the tool's key
};

namespace timelinetools {

// Select, Blade, Ripple, Roll, Slip, Slide, Trim.
std::array<ToolButtonInfo, 7> toolButtons();

// Help texts of the other toolbar controls and the ruler's menu.
QString snappingHelp();
QString linkedSelectionHelp();
QString bladeAllHelp();
QString addMarkerHelp();
QString insertHelp();
QString overwriteHelp();
QString zoomSliderHelp();
QString fitHelp();
QString addMarkerAtPlayheadTitle();  // the ruler's menu item
QString crumbHelp();

// The zoom slider shows ln(ppf) on ln 0.05 ... ln 40.
double sliderMinimum();
double sliderMaximum();
double sliderValue(double ppf);
double zoomForSlider(double value);  // e^value within 0.05 ... 40

// "Fit": (visible width - 40) / max(duration, 30) within 0.05 ... 40.
double fitZoom(std::int64_t durationFrames, double visibleWidthPt);

}  // namespace timelinetools

}  // namespace orv
