/*
 * Turns a clip and the active sequence into what the Inspector shows and writes: the groups a clip
 * gets, its header texts, the slider tables, and Binding pairs of a getter and a setter. Each
 * getter looks up the live clip by id through liveClip on every call, so a binding built earlier
 * reads the current value and falls back to a default once the clip is gone. Each setter or action
 * is one EditorModel::updateClip call with an undo name and the coalescing flag: true for slider,
 * fit, flip and colour writes, false for the Ken Burns switch, corner placement and reset.
 */
#include "views/panels/InspectorBindings.h"

#include "editor/EditorModel.h"
#include "views/panels/PanelNumbers.h"

namespace orv::InspectorBindings {

namespace {

QString timecode(FrameRate rate, std::int64_t frame) { return QString::fromStdString(rate.timecode(frame)); }

}  // namespace

// Looks the clip up with OrvSequence::locate: an id not in `s` gives false, as does a clip on any
// track that is not video.
bool isVideo(const OrvSequence& s, const Uuid& clipID) {
    const auto at = s.locate(clipID);
    return at && at->track.kind == TrackKind::video;
}

// Each flag is decided on its own from the source kind and the track, so several can be true at
// once or none; a media clip on a video track gets at least picture and speed.
Groups groupsFor(const OrvSequence& s, const Clip& c) {
    Groups groups;
    groups.title = c.source.titleSpec() != nullptr;
    groups.color = c.source.colorValue() != nullptr;
    groups.picture = isVideo(s, c.id);
    groups.speed = c.source.mediaID() != nullptr;
    return groups;
}

Header header(const Clip& c, FrameRate rate) {
    Header h;
    h.name = QString::fromStdString(c.name);
    // All three values are formatted at the rate passed in, and the end frame comes from
    // Clip::end(), so a change of sequence rate changes the text.
    h.timing = timecode(rate, c.start) + QStringLiteral(" → ") + timecode(rate, c.end()) + QStringLiteral("  ·  ") +
               timecode(rate, c.duration) + QStringLiteral(" long");
    // Only a media source gets a source-in line; for any other source sourceIn stays empty.
    if (c.source.mediaID()) h.sourceIn = QStringLiteral("Source In ") + timecode(rate, c.sourceIn);
    return h;
}

QString valueText(ValueText kind, double value) {
    switch (kind) {
    case ValueText::integer: return PanelNumbers::integer(value);
    case ValueText::percent: return PanelNumbers::percent(value);
    case ValueText::degrees: return PanelNumbers::degrees(value);
    }
    // Reached only for a value outside the three enumerators, such as one cast into the enum; it
    // falls back to integer text.
    return PanelNumbers::integer(value);
}

std::vector<Slider> transformSliders(std::int64_t width, std::int64_t height) {
    const auto w = static_cast<double>(width);
    const auto h = static_cast<double>(height);
    // Position spans the full sequence size each way: 1920 × 1080 gives X in −1920 … 1920 and Y in
    // −1080 … 1080. Each of these rows has a reset value: 0, or 1 for scale and opacity.
    return {
        {QStringLiteral("Position X"), "Position", &Transform::x, nullptr, -w, w, 0.0, ValueText::integer},
        {QStringLiteral("Position Y"), "Position", &Transform::y, nullptr, -h, h, 0.0, ValueText::integer},
        {QStringLiteral("Scale"), "Scale", &Transform::scale, nullptr, 0.05, 4, 1.0, ValueText::percent},
        {QStringLiteral("Rotation"), "Rotation", &Transform::rotation, nullptr, -180, 180, 0.0, ValueText::degrees},
        {QStringLiteral("Opacity"), "Opacity", &Transform::opacity, nullptr, 0, 1, 1.0, ValueText::percent},
    };
}

std::vector<Slider> cropSliders() {
    const auto row = [](const char* title, double Transform::*path) {
        // Each side stops at 0.49, so left plus right, or top plus bottom, stays below 1.
        return Slider{QString::fromLatin1(title), "Crop", path, nullptr, 0, 0.49, 0.0, ValueText::percent};
    };
    return {row("Left", &Transform::cropL), row("Right", &Transform::cropR), row("Top", &Transform::cropT),
            row("Bottom", &Transform::cropB)};
}

std::vector<Slider> kenBurnsSliders(std::int64_t width, std::int64_t height) {
    // Ken Burns offsets span half the sequence size, ±960 and ±540 for 1920 × 1080, and their rows
    // get no reset (nullopt).
    const double w = static_cast<double>(width) / 2;
    const double h = static_cast<double>(height) / 2;
    const auto row = [](const char* title, double KenBurns::*path, double lower, double upper, ValueText text) {
        return Slider{QString::fromLatin1(title), "Ken Burns", nullptr, path, lower, upper, std::nullopt, text};
    };
    return {row("Start zoom", &KenBurns::startScale, 0.5, 3, ValueText::percent),
            row("End zoom", &KenBurns::endScale, 0.5, 3, ValueText::percent),
            row("Start X", &KenBurns::startX, -w, w, ValueText::integer),
            row("End X", &KenBurns::endX, -w, w, ValueText::integer),
            row("Start Y", &KenBurns::startY, -h, h, ValueText::integer),
            row("End Y", &KenBurns::endY, -h, h, ValueText::integer)};
}

std::optional<Clip> liveClip(const EditorModel& m, const Uuid& clipID) { return m.project().active().clip(clipID); }

Binding<double> field(EditorModel& m, const Uuid& clipID, std::string undoName, double Transform::*path) {
    EditorModel* model = &m;
    // The getter re-reads the clip at each call and returns 0 once the clip is gone.
    return {[model, clipID, path] {
                const auto clip = liveClip(*model, clipID);
                return clip ? clip->transform.*path : 0.0;
            },
            [model, clipID, path, name = std::move(undoName)](const double& value) {
                // The undo name is moved into the setter so it lives as long as the binding; the
                // value is written as given, not held to the slider's range.
                model->updateClip(clipID, name, true, true, [&](Clip& c) { c.transform.*path = value; });
            }};
}

Binding<double> kenBurnsField(EditorModel& m, const Uuid& clipID, double KenBurns::*path) {
    EditorModel* model = &m;
    return {[model, clipID, path] {
                const auto clip = liveClip(*model, clipID);
                // Reads 0 both when the clip is gone and when its Ken Burns is off.
                return clip && clip->transform.kenBurns ? *clip->transform.kenBurns.*path : 0.0;
            },
            [model, clipID, path](const double& value) {
                model->updateClip(clipID, "Ken Burns", true, true, [&](Clip& c) {
                    // With Ken Burns off the edit closure leaves the clip unchanged.
                    if (c.transform.kenBurns) (*c.transform.kenBurns).*path = value;
                });
            }};
}

Binding<double> sliderBinding(EditorModel& m, const Uuid& clipID, const Slider& slider) {
    // A row with a Ken Burns field takes this path even if a transform field is set too; every
    // table above sets exactly one of the two.
    if (slider.kenBurnsField) return kenBurnsField(m, clipID, slider.kenBurnsField);
    return field(m, clipID, slider.undoName, slider.transformField);
}

Binding<FitMode> fit(EditorModel& m, const Uuid& clipID) {
    EditorModel* model = &m;
    return {[model, clipID] {
                const auto clip = liveClip(*model, clipID);
                // With the clip gone the picker shows fit.
                return clip ? clip->transform.fit : FitMode::fit;
            },
            [model, clipID](const FitMode& mode) {
                model->updateClip(clipID, "Fit", true, true, [&](Clip& c) { c.transform.fit = mode; });
            }};
}

Binding<bool> flip(EditorModel& m, const Uuid& clipID) {
    EditorModel* model = &m;
    return {[model, clipID] {
                const auto clip = liveClip(*model, clipID);
                // Reads false when the clip is gone.
                return clip && clip->transform.flipH;
            },
            [model, clipID](const bool& on) {
                model->updateClip(clipID, "Flip", true, true, [&](Clip& c) { c.transform.flipH = on; });
            }};
}

KenBurns kenBurnsDefaults() {
    KenBurns k;
    k.startScale = 1;
    // Zooms from 1 to 1.3, eased; the start and end offsets keep KenBurns' default values.
    k.endScale = 1.3;
    k.ease = true;
    return k;
}

Binding<bool> kenBurns(EditorModel& m, const Uuid& clipID) {
    EditorModel* model = &m;
    return {[model, clipID] {
                const auto clip = liveClip(*model, clipID);
                return clip && clip->transform.kenBurns.has_value();
            },
            [model, clipID](const bool& on) {
                // Turning it on replaces any earlier Ken Burns values with the defaults, so off
                // then on drops the user's settings; each switch is its own undo step.
                model->updateClip(clipID, "Ken Burns", false, true, [&](Clip& c) {
                    if (on)
                        c.transform.kenBurns = kenBurnsDefaults();
                    else
                        c.transform.kenBurns.reset();
                });
            }};
}

Transform pictureInPicture(int corner, std::int64_t width, std::int64_t height) {
    // Offsets are 30 % of the width and 28 % of the height. For 1920 × 1080, corner 0 gives x =
    // −576, y = 302.4; corner 3 gives x = 576, y = −302.4. Odd corners go right; corners 0 and 1
    // get the positive y.
    const double dx = 0.3 * static_cast<double>(width);
    const double dy = 0.28 * static_cast<double>(height);
    Transform t;
    t.x = corner % 2 == 1 ? dx : -dx;
    t.y = corner < 2 ? dy : -dy;
    // Every other field keeps its Transform{} default, so earlier crop, rotation, opacity and Ken
    // Burns are discarded.
    t.scale = 0.32;
    return t;
}

void placeInCorner(EditorModel& m, const Uuid& clipID, int corner) {
    const OrvSequence& s = m.project().active();
    // The size is read when the action runs, not when the body was built.
    const Transform placed = pictureInPicture(corner, s.width, s.height);
    m.updateClip(clipID, "Picture-in-Picture", false, true, [&](Clip& c) { c.transform = placed; });
}

void resetTransform(EditorModel& m, const Uuid& clipID) {
    // Replaces the whole transform, crop and Ken Burns included.
    m.updateClip(clipID, "Reset Transform", false, true, [](Clip& c) { c.transform = Transform{}; });
}

void setClipColor(EditorModel& m, const Uuid& clipID, std::optional<RGBA> picked) {
    // A nullopt from a failed conversion writes nothing.
    if (!picked) return;
    const RGBA opaque{picked->r, picked->g, picked->b, 1};
    // The alpha is forced to 1, and the clip's source is replaced by a colour source, whatever
    // source it held.
    m.updateClip(clipID, "Clip Color", true, true, [&](Clip& c) { c.source = ClipSource::color(opaque); });
}

}  // namespace orv::InspectorBindings
