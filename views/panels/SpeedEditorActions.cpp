/*
 * Turns each speed control into one EditorModel::setSpeed call and reads what the editor shows
 * from the live clip. setSpeed's arguments after the id are rate, reverse, freeze and ramp, and
 * each control passes std::nullopt for the settings it does not touch. The ramp argument has three
 * states, handled by removeRamp and rampTo. The preset, ramp and hint tests only read the settings
 * handed to them.
 */
#include "views/panels/SpeedEditorActions.h"

#include "editor/EditorModel.h"
#include "views/panels/PanelNumbers.h"

namespace orv::SpeedEditorActions {

namespace {

// setSpeed's ramp argument: absent keeps the ramp; a present empty value removes it.
using RampChange = std::optional<std::optional<double>>;
// The outer optional is present and the inner one empty, so setSpeed drops the ramp instead of
// leaving it as it is.
const RampChange removeRamp{std::in_place, std::nullopt};
RampChange rampTo(double rate) { return RampChange{std::in_place, rate}; }

}  // namespace

QString presetTitle(double preset) { return PanelNumbers::percent(preset); }

QString presetHelp(double preset) {
    return QStringLiteral("Play at ") + presetTitle(preset) + QStringLiteral(" speed (the clip gets longer or shorter)");
}

bool presetProminent(double preset, const SpeedSettings& shown) {
    // The rate is compared exactly, so a slider rate such as 0.51 lights no preset. A ramp or a
    // freeze also lights none.
    return shown.rate == preset && !shown.rampTo && !shown.freeze;
}

SpeedSettings shown(const EditorModel& m, const Uuid& clipID) {
    const auto clip = m.project().active().clip(clipID);
    return clip ? clip->speed : SpeedSettings{};
}

double shownEnd(const SpeedSettings& shown) { return shown.rampTo.value_or(1.0); }

bool reverseHintShown(const Project& project, const Clip& c, const SpeedSettings& shown) {
    if (!shown.reverse) return false;
    const Uuid* mediaID = c.source.mediaID();
    if (!mediaID) return false;
    const MediaItem* item = project.mediaItem(*mediaID);
    return item && item->kind == MediaKind::video && !item->reversedPath;
}

void applyPreset(EditorModel& m, const Uuid& clipID, double preset) {
    // Sets freeze to false and removes the ramp, so a preset turns a frozen or ramped clip into a
    // plain constant rate. Reverse is left as it is.
    m.setSpeed(clipID, preset, std::nullopt, false, removeRamp);
}

void setReverse(EditorModel& m, const Uuid& clipID, bool on) { m.setSpeed(clipID, std::nullopt, on); }

void setFreeze(EditorModel& m, const Uuid& clipID, bool on) { m.setSpeed(clipID, std::nullopt, std::nullopt, on); }

void setRamp(EditorModel& m, const Uuid& clipID, bool on, double shownRate) {
    // For example, a shown rate of 1.5 turns the ramp on with an end of 3.
    m.setSpeed(clipID, std::nullopt, std::nullopt, std::nullopt, on ? rampTo(2 * shownRate) : removeRamp);
}

// Only the start rate changes. An existing ramp keeps its end.
void setStartSpeed(EditorModel& m, const Uuid& clipID, double rate) { m.setSpeed(clipID, rate); }

void setEndSpeed(EditorModel& m, const Uuid& clipID, double rate) {
    m.setSpeed(clipID, std::nullopt, std::nullopt, std::nullopt, rampTo(rate));
}

}  // namespace orv::SpeedEditorActions
