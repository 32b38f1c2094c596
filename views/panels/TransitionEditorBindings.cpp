/*
 * Answers the transition editor's questions from a sequence: whether the clip is on a cut, its
 * transition, the type values, and the length range and text. It turns the controls into
 * EditorModel::updateClip calls with rebuild on. chooseType creates, retypes or removes the
 * transition. Length, direction and dip colour go through editTransition, which never creates a
 * transition.
 */
#include "views/panels/TransitionEditorBindings.h"

#include <algorithm>

#include "editor/EditorModel.h"
#include "model/Numeric.h"
#include "views/panels/PanelNumbers.h"

namespace orv::TransitionEditorBindings {

namespace {

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The transition of the clip, changed in place; nothing when it has none.
void editTransition(EditorModel& m, const Uuid& clipID, const std::string& name, bool coalesce,
                    const std::function<void(Transition&)>& change) {
    m.updateClip(clipID, name, coalesce, true, [&](Clip& c) {
        // A clip without a transition is passed through unchanged.
        if (c.transitionIn) change(*c.transitionIn);
    });
}

}  // namespace

bool onCut(const OrvSequence& s, const Uuid& clipID, std::int64_t start) {
    const auto at = s.locate(clipID);
    if (!at) return false;
    const Track* track = s.track(at->track);
    if (!track) return false;
    // A clip is on a cut when some clip on its track ends exactly at the given start. For example,
    // a start of 240 after a clip ending at 240 is on a cut; a start after a gap is not.
    return std::any_of(track->clips.begin(), track->clips.end(),
                       [&](const Clip& clip) { return clip.end() == start; });
}

std::optional<Transition> current(const OrvSequence& s, const Uuid& clipID) {
    const auto clip = s.clip(clipID);
    return clip ? clip->transitionIn : std::nullopt;
}

std::vector<std::pair<QString, QString>> typeChoices() {
    // "None (cut)" comes first, then every kind with its text as both value and title.
    std::vector<std::pair<QString, QString>> choices{{none, QStringLiteral("None (cut)")}};
    for (TransitionKind kind : allCases<TransitionKind>()) choices.emplace_back(qtext(text(kind)), qtext(text(kind)));
    return choices;
}

QString typeValue(const std::optional<Transition>& transition) {
    return transition ? qtext(text(transition->kind)) : none;
}

std::int64_t wholeFramesPerSecond(FrameRate rate) {
    // A zero denominator gives 0 fps, which the max raises to 1. A rate of 30000/1001 (about
    // 29.97) rounds to 30.
    const double fps = rate.den != 0 ? static_cast<double>(rate.num) / static_cast<double>(rate.den) : 0;
    return std::max<std::int64_t>(1, roundHalfAway(fps));
}

double lengthUpper(FrameRate rate) {
    // The upper limit is four seconds of whole frames, for example 120 at 30 fps, and never below
    // lengthLower.
    return std::max(lengthLower, 4 * static_cast<double>(wholeFramesPerSecond(rate)));
}

QString lengthText(double frames, FrameRate rate) {
    const auto whole = PanelNumbers::wholeTowardZero(frames);
    // When wholeTowardZero gives nothing, the readout shows PanelNumbers::unavailable. Otherwise
    // it truncates, for example 45.9 to 45 frames shown as a timecode.
    return whole ? QString::fromStdString(rate.timecode(*whole)) : PanelNumbers::unavailable;
}

bool showsDirection(TransitionKind kind) {
    return kind == TransitionKind::wipe || kind == TransitionKind::push || kind == TransitionKind::slide;
}

bool showsDipColor(TransitionKind kind) { return kind == TransitionKind::dipToColor; }

void chooseType(EditorModel& m, const Uuid& clipID, const QString& value) {
    const QByteArray name = value.toUtf8();
    const std::optional<TransitionKind> kind = fromText<TransitionKind>(std::string_view(name.data(), name.size()));
    // Computed before the edit from the active rate, so a new transition lasts one second, for
    // example 25 frames at 25 fps.
    const std::int64_t oneSecond = wholeFramesPerSecond(m.project().active().rate);
    m.updateClip(clipID, "Transition", false, true, [&](Clip& c) {
        if (!kind) {
            // A value that parses to no kind, such as the none entry, removes the transition.
            c.transitionIn.reset();
        } else if (c.transitionIn) {
            // Retyping keeps the existing length, colour and direction.
            c.transitionIn->kind = *kind;
        } else {
            Transition made;
            made.kind = *kind;
            made.duration = oneSecond;
            // A new transition starts black, moving left.
            made.color = RGBA{0, 0, 0, 1};
            made.direction = Direction::left;
            c.transitionIn = made;
        }
    });
}

void setLength(EditorModel& m, const Uuid& clipID, double frames) {
    const auto whole = PanelNumbers::wholeTowardZero(frames);
    if (!whole) return;
    // Lengths below 2 frames are raised to 2; for example, 1.7 truncates to 1 and is stored as 2.
    const std::int64_t length = std::max<std::int64_t>(2, *whole);
    editTransition(m, clipID, "Transition Length", true, [&](Transition& t) { t.duration = length; });
}

void setDirection(EditorModel& m, const Uuid& clipID, Direction direction) {
    editTransition(m, clipID, "Transition Direction", false, [&](Transition& t) { t.direction = direction; });
}

void setDipColor(EditorModel& m, const Uuid& clipID, std::optional<RGBA> picked) {
    if (!picked) return;
    // The alpha is forced to 1, as for a title's text colour.
    const RGBA opaque{picked->r, picked->g, picked->b, 1};
    editTransition(m, clipID, "Dip Color", true, [&](Transition& t) { t.color = opaque; });
}

}  // namespace orv::TransitionEditorBindings
