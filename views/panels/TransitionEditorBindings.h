#pragma once
// What the transition editor shows and writes, without widgets: whether the
// clip sits on a cut (a clip of its track ends exactly at its start), the
// "Type" choices and value, the length range and text, which kinds show a
// direction or a dip colour, and one EditorModel::updateClip per control
// (rebuild on). Writes to a clip that is gone, or that lost its transition
// meanwhile, change nothing and record no step.
// Main thread (the controller's).
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "model/Project.h"

namespace orv {

class EditorModel;

namespace TransitionEditorBindings {

inline const QString noCutHint =
    QStringLiteral("Transitions go on a cut: this clip needs another clip right before it on the same track.");
// The "Type" value without a transition.
inline const QString none = QStringLiteral("None");

// True when a clip on the track of the clip with `clipID` ends exactly at `start`.
bool onCut(const OrvSequence& s, const Uuid& clipID, std::int64_t start);
// The live clip's transition; none when the clip is gone or has none.
std::optional<Transition> current(const OrvSequence& s, const Uuid& clipID);

// (value, title): ("None", "None (cut)"), then each kind by its stored name.
std::vector<std::pair<QString, QString>> typeChoices();
// The kind's stored name, or "None".
QString typeValue(const std::optional<Transition>& transition);

// Frames per second rounded to the nearest whole number (halves away from
// zero), at least 1: the default length and a quarter of the longest.
std::int64_t wholeFramesPerSecond(FrameRate rate);
inline constexpr double lengthLower = 2;
double lengthUpper(FrameRate rate);  // 4 × the whole frames per second
// The timecode of the length's whole frames ("00:00:01:15" for 45 at 30 fps).
QString lengthText(double frames, FrameRate rate);

bool showsDirection(TransitionKind kind);  // Wipe, Push, Slide Over
bool showsDipColor(TransitionKind kind);   // Dip to Color

// "Transition": "None" removes the transition; a kind replaces only the kind,
// or makes a one-second transition (opaque black, "Left") at the active
// sequence's rate.
void chooseType(EditorModel& m, const Uuid& clipID, const QString& value);
// "Transition Length" (coalescing): the whole frames, at least 2.
void setLength(EditorModel& m, const Uuid& clipID, double frames);
// "Transition Direction".
void setDirection(EditorModel& m, const Uuid& clipID, Direction direction);
// "Dip Color" (coalescing), stored opaque; none (not convertible) keeps the colour.
void setDipColor(EditorModel& m, const Uuid& clipID, std::optional<RGBA> picked);

}  // namespace TransitionEditorBindings

}  // namespace orv
