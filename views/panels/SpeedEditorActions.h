#pragma once
// What the speed editor shows and does, without widgets: the five presets
// with their titles and help, which preset is highlighted, when the reverse
// hint shows, and one EditorModel::setSpeed call per control (which clamps
// the rates, keeps the clip's source frames, records "Change Speed" without
// coalescing and asks for a reversed copy). A clip that is gone shows the
// settings of a new clip and every action does nothing.
// Main thread (the controller's).
#include <QString>

#include <array>

#include "model/Project.h"

namespace orv {

class EditorModel;

namespace SpeedEditorActions {

inline constexpr std::array<double, 5> presets{0.25, 0.5, 1, 2, 4};
// Both ramp sliders.
inline constexpr double sliderLower = 0.1;
inline constexpr double sliderUpper = 8;

inline const QString reverseHint = QStringLiteral("Preparing reverse playback in the background…");

// "25%" ... "400%".
QString presetTitle(double preset);
// "Play at 25% speed (the clip gets longer or shorter)".
QString presetHelp(double preset);
// The shown rate is the preset, without a ramp and not frozen (reverse does not matter).
bool presetProminent(double preset, const SpeedSettings& shown);

// The live clip's speed, or a new clip's when the clip is gone.
SpeedSettings shown(const EditorModel& m, const Uuid& clipID);
// "End speed" shows the ramp's end, 1 without one.
double shownEnd(const SpeedSettings& shown);
// Shown while the settings play backwards and the clip shows a movie of the
// project that has no reversed copy yet. Sound files and pictures never get a
// reversed copy, so for them the hint (which would never clear) is not shown.
bool reverseHintShown(const Project& project, const Clip& c, const SpeedSettings& shown);

void applyPreset(EditorModel& m, const Uuid& clipID, double preset);  // rate, freeze off, no ramp
void setReverse(EditorModel& m, const Uuid& clipID, bool on);
void setFreeze(EditorModel& m, const Uuid& clipID, bool on);
// On: a ramp to twice the rate shown when the editor was drawn; off: no ramp.
void setRamp(EditorModel& m, const Uuid& clipID, bool on, double shownRate);
void setStartSpeed(EditorModel& m, const Uuid& clipID, double rate);
void setEndSpeed(EditorModel& m, const Uuid& clipID, double rate);

}  // namespace SpeedEditorActions

}  // namespace orv
