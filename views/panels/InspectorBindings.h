#pragma once
// What the Inspector's controls read and write, without widgets: the groups
// a clip gets, the header texts, the tables of transform, crop and Ken Burns
// sliders, and one binding or action per control. Every read finds the live
// clip by id in the active sequence (a default when it is gone); every write
// is one EditorModel::updateClip with the control's undo name and coalescing
// rule, so a write to a clip that is gone records nothing.
// Bindings keep a pointer to the controller: they must not outlive it.
// Main thread (the controller's).
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "model/Project.h"
#include "widgets/Binding.h"

namespace orv {

class EditorModel;

namespace InspectorBindings {

inline const QString hint =
    QStringLiteral("Select a clip on the timeline to change its position, size, crop, speed, transition or title.");

// The groups of the body below the header (which are shown for a clip).
struct Groups {
    bool title = false;    // the title editor: a title source
    bool color = false;    // the clip colour well: a colour source
    bool picture = false;  // transform, crop, Ken Burns and transition: a clip on a video track
    bool speed = false;    // the speed editor: a media source
    friend bool operator==(const Groups&, const Groups&) = default;
};
// True when the clip with `clipID` lies on a video track of `s`.
bool isVideo(const OrvSequence& s, const Uuid& clipID);
Groups groupsFor(const OrvSequence& s, const Clip& c);

// The header: the name; "start → end  ·  duration long"; "Source In …" for a media source.
struct Header {
    QString name;
    QString timing;
    std::optional<QString> sourceIn;
    friend bool operator==(const Header&, const Header&) = default;
};
Header header(const Clip& c, FrameRate rate);

// How a slider row shows its value (PanelNumbers).
enum class ValueText { integer, percent, degrees };
QString valueText(ValueText kind, double value);

// One slider row: its title, undo name, the field it edits (a transform field
// or a Ken Burns field), range and reset value (none: no reset button).
struct Slider {
    QString title;
    std::string undoName;
    double Transform::*transformField = nullptr;
    double KenBurns::*kenBurnsField = nullptr;
    double lower = 0;
    double upper = 1;
    std::optional<double> reset;
    ValueText text = ValueText::integer;
};
// Position X/Y (± the sequence's width/height), Scale, Rotation, Opacity.
std::vector<Slider> transformSliders(std::int64_t width, std::int64_t height);
// Left, Right, Top, Bottom: "Crop", 0 ... 0.49.
std::vector<Slider> cropSliders();
// Start/End zoom (0.5 ... 3), Start/End X (± width / 2), Start/End Y (± height / 2): "Ken Burns", no reset.
std::vector<Slider> kenBurnsSliders(std::int64_t width, std::int64_t height);

// The live clip with that id in the active sequence.
std::optional<Clip> liveClip(const EditorModel& m, const Uuid& clipID);

// A transform field (Algorithms of the body's `b`): reads 0 without the clip;
// writes the value unchanged under `undoName`, coalescing.
Binding<double> field(EditorModel& m, const Uuid& clipID, std::string undoName, double Transform::*path);
// A Ken Burns field (`kb`): reads 0 while Ken Burns is off; writes nothing then. "Ken Burns", coalescing.
Binding<double> kenBurnsField(EditorModel& m, const Uuid& clipID, double KenBurns::*path);
// The binding of one slider row of the tables above.
Binding<double> sliderBinding(EditorModel& m, const Uuid& clipID, const Slider& slider);

Binding<FitMode> fit(EditorModel& m, const Uuid& clipID);     // "Fit", coalescing; fit without the clip
Binding<bool> flip(EditorModel& m, const Uuid& clipID);       // "Flip", coalescing
Binding<bool> kenBurns(EditorModel& m, const Uuid& clipID);   // "Ken Burns", not coalescing
// What turning Ken Burns on sets: zoom from 100 % to 130 % about the centre, eased.
KenBurns kenBurnsDefaults();

// The corners in button order: "↖", "↗", "↙", "↘".
inline const QStringList cornerTitles{QStringLiteral("↖"), QStringLiteral("↗"), QStringLiteral("↙"),
                                      QStringLiteral("↘")};
// The whole transform of a small picture in corner 0 ... 3 of a width × height sequence.
Transform pictureInPicture(int corner, std::int64_t width, std::int64_t height);
// "Picture-in-Picture" (not coalescing), the sequence size read when the edit runs.
void placeInCorner(EditorModel& m, const Uuid& clipID, int corner);
// "Reset Transform" (not coalescing): the transform of a new clip.
void resetTransform(EditorModel& m, const Uuid& clipID);
// "Clip Color" (coalescing): the clip's source becomes that colour, opaque. A
// colour that could not be converted (none) leaves the clip as it is.
void setClipColor(EditorModel& m, const Uuid& clipID, std::optional<RGBA> picked);

}  // namespace InspectorBindings

}  // namespace orv
