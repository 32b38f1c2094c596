#pragma once
// SpeedEditor: the Inspector's group for a clip that shows a media file: the
// five speed presets, the Reverse, Freeze frame and Speed ramp toggles, the
// ramp's two rate sliders (while it has a ramp) and the hint that a reversed
// copy is being made. Every control is one EditorModel::setSpeed call
// (SpeedEditorActions). It keeps no state of its own: refresh() shows the
// live clip's settings again. Lengths in points. Main thread only.
#include <QWidget>

#include <array>

#include "model/Project.h"

class QLabel;

namespace orv {

class CheckToggle;
class EditorModel;
class PillButton;
class SliderRow;

class SpeedEditor : public QWidget {
    Q_OBJECT
public:
    SpeedEditor(EditorModel& m, Clip c, QWidget* parent = nullptr);

    // Shows the live settings of the clip `c` (the same id, as the Inspector has it now).
    void refresh(const Clip& c);

    PillButton* preset(int index) const { return presets_.at(static_cast<std::size_t>(index)); }
    CheckToggle* reverse() const { return reverse_; }
    CheckToggle* freeze() const { return freeze_; }
    CheckToggle* ramp() const { return ramp_; }
    SliderRow* startSpeed() const { return startSpeed_; }
    SliderRow* endSpeed() const { return endSpeed_; }
    QLabel* reverseHint() const { return hint_; }

private:
    EditorModel& m_;
    Clip c_;
    SpeedSettings shown_;
    std::array<PillButton*, 5> presets_{};
    CheckToggle* reverse_ = nullptr;
    CheckToggle* freeze_ = nullptr;
    CheckToggle* ramp_ = nullptr;
    SliderRow* startSpeed_ = nullptr;
    SliderRow* endSpeed_ = nullptr;
    QLabel* hint_ = nullptr;
};

}  // namespace orv
