#pragma once
// Inspector: the EDIT workspace's panel for the focus clip
// (EditorModel::focusClip): a glass panel titled "Inspector" holding either
// InspectorBody for that clip in a scroll area, or the hint to select a clip.
// InspectorBody: the clip's header and the groups that suit it: the title
// editor (title source), the clip colour well (colour source), the picture
// controls ending with the transition editor (clip on a video track) and the
// speed editor (media source).
//
// Neither keeps document state. The Inspector follows the controller: after
// each change of the project, the selection or the playhead it asks for the
// focus clip again; a body for the same clip with the same groups (and the
// same sequence size and rate, which set the sliders' ranges) is refreshed
// in place, so a control being dragged or typed into stays where it is;
// otherwise a new body replaces it. Every control writes through the
// bindings of InspectorBindings, SpeedEditorActions, TitleEditorBindings and
// TransitionEditorBindings. Lengths in points. Main thread only.
#include <QWidget>

#include <optional>
#include <vector>

#include "model/Project.h"
#include "views/panels/InspectorBindings.h"

namespace orv {

class CheckToggle;
class ColorWell;
class ElidedLabel;
class EditorModel;
class FlatScrollArea;
class PillButton;
class SliderRow;
class SpeedEditor;
class ThemedLabel;
class TitleEditor;
class TransitionEditor;
template <typename T> class ChromeSegmented;

class InspectorBody : public QWidget {
    Q_OBJECT
public:
    InspectorBody(EditorModel& m, Clip c, QWidget* parent = nullptr);

    // What a body was built for: a new one is needed when this changes.
    struct Layout {
        Uuid clipID;
        InspectorBindings::Groups groups;
        std::int64_t width = 0, height = 0;  // the active sequence's
        FrameRate rate;
        friend bool operator==(const Layout&, const Layout&) = default;
    };
    static Layout layoutFor(const EditorModel& m, const Clip& c);
    const Layout& layout() const { return layout_; }

    // Shows the live values again; `c` is the focus clip as it is now.
    void refresh(const Clip& c);

    // The body's bindings: a transform value by label, a Ken Burns value.
    Binding<double> b(const std::string& label, double Transform::*path);
    Binding<double> kb(double KenBurns::*path);
    bool isVideo() const;

    // Parts, for the tests that drive them; null when the group is absent.
    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* timingLabel() const { return timing_; }
    ElidedLabel* sourceInLabel() const { return sourceIn_; }
    TitleEditor* titleEditor() const { return title_; }
    ColorWell* colorWell() const { return color_; }
    QWidget* pictureControls() const { return picture_; }
    SpeedEditor* speedEditor() const { return speed_; }
    TransitionEditor* transitionEditor() const { return transition_; }
    // Every slider row of the picture controls, by title ("Position X", ..., "End Y").
    SliderRow* slider(const QString& title) const;
    const std::vector<SliderRow*>& sliders() const { return sliders_; }
    const std::vector<SliderRow*>& kenBurnsSliders() const { return kenBurnsRows_; }
    ChromeSegmented<FitMode>* fitPicker() const { return fit_; }
    CheckToggle* flipToggle() const { return flip_; }
    CheckToggle* kenBurnsToggle() const { return kenBurns_; }
    PillButton* cornerButton(int corner) const { return corners_.at(static_cast<std::size_t>(corner)); }
    PillButton* fullButton() const { return full_; }

private:
    QWidget* makePictureControls();

    EditorModel& m_;
    Clip c_;
    Layout layout_;
    ElidedLabel* name_ = nullptr;
    ElidedLabel* timing_ = nullptr;
    ElidedLabel* sourceIn_ = nullptr;
    TitleEditor* title_ = nullptr;
    ColorWell* color_ = nullptr;
    QWidget* picture_ = nullptr;
    SpeedEditor* speed_ = nullptr;
    TransitionEditor* transition_ = nullptr;
    std::vector<SliderRow*> sliders_;
    std::vector<SliderRow*> kenBurnsRows_;
    ChromeSegmented<FitMode>* fit_ = nullptr;
    CheckToggle* flip_ = nullptr;
    CheckToggle* kenBurns_ = nullptr;
    std::vector<PillButton*> corners_;
    PillButton* full_ = nullptr;
};

class Inspector : public QWidget {
    Q_OBJECT
public:
    explicit Inspector(EditorModel& m, QWidget* parent = nullptr);

    // The body for the focus clip; null while the hint shows.
    InspectorBody* body() const { return body_; }
    ThemedLabel* hint() const { return hint_; }
    FlatScrollArea* scrollArea() const { return scroll_; }

    // Asks for the focus clip again and shows it (what the controller's signals call).
    void refresh();

    static constexpr double radiusPt = 18;
    static constexpr double paddingPt = 8;

private:
    void focusMayHaveChanged();

    EditorModel& m_;
    FlatScrollArea* scroll_ = nullptr;
    QWidget* hintBox_ = nullptr;
    ThemedLabel* hint_ = nullptr;
    InspectorBody* body_ = nullptr;
};

}  // namespace orv
