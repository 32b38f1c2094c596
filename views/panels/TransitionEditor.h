#pragma once
// TransitionEditor: the Inspector's editor of the transition into a clip on
// a video track: "Transition into this clip", then either the hint that the
// clip is not on a cut, or the "Type" picker with, while a transition is set,
// its length, its direction (Wipe, Push, Slide Over) or its dip colour (Dip to
// Color). Writes go through TransitionEditorBindings; refresh() shows the live
// clip again. Lengths in points. Main thread only.
#include <QWidget>

#include "model/Project.h"

namespace orv {

class ColorWell;
class EditorModel;
class PopUpPicker;
class SliderRow;
class ThemedLabel;
template <typename T> class ChromeSegmented;

class TransitionEditor : public QWidget {
    Q_OBJECT
public:
    // The length's range follows the active sequence's rate when made.
    TransitionEditor(EditorModel& m, Clip c, QWidget* parent = nullptr);

    void refresh(const Clip& c);

    ThemedLabel* hint() const { return hint_; }
    PopUpPicker* typePicker() const { return type_; }
    SliderRow* lengthRow() const { return length_; }
    ChromeSegmented<Direction>* directionPicker() const { return direction_; }
    ColorWell* dipColorWell() const { return dip_; }

private:
    EditorModel& m_;
    Clip c_;
    ThemedLabel* hint_ = nullptr;
    PopUpPicker* type_ = nullptr;
    SliderRow* length_ = nullptr;
    QWidget* directionRow_ = nullptr;
    ChromeSegmented<Direction>* direction_ = nullptr;
    ColorWell* dip_ = nullptr;
};

}  // namespace orv
