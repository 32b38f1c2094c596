#pragma once
// ColorControls: the COLOR workspace's grading panel, a glass panel (radius
// 18, padding 10) for the controller's focus video clip: the primary column
// (five knobs, "Reset", "On"), the lift, gamma and gain wheels, and the
// curves column (channel picker, curve editor, "LUT…" with the table's name
// and remove button, the LUT amount). Without a focus video clip it shows
// only a hint. Values come from the controller and every change goes
// through it (GradeBinding, LUTLoading). Its own state is the curve channel
// (0 Y, 1 R, 2 G, 3 B), 0 at first. Lengths in points. Main thread only;
// the controller outlives the panel.
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "model/Project.h"
#include "views/panels/FocusClipPanel.h"

namespace orv {

class ChromeKnob;
class ChromeSegmentedBase;
class CurveEditor;
class EditorModel;
class GradeBinding;
class PanelCheckBox;
class PillButton;
class SliderRow;
class SymbolButton;
class ThemedLabel;
class WheelControl;
template <typename T> class ChromeSegmented;

class ColorControls : public FocusClipPanel {
    Q_OBJECT
public:
    explicit ColorControls(EditorModel& m, QWidget* parent = nullptr);

    static inline const QString emptyText =
        QStringLiteral("Put the playhead over a video clip (or select one) to grade it.");
    static constexpr double heightPt = 290;

    // The "LUT…" action for a clip (see LUTLoading::loadLUT).
    static void loadLUT(EditorModel& m, const Uuid& clipID);

    int curveChannel() const { return curveChannel_; }
    void setCurveChannel(int channel);

    // The parts of the controls (null in the empty state), for tests.
    ChromeKnob* knob(int index) const;  // Exposure, Contrast, Saturation, Temperature, Tint
    PillButton* resetButton() const { return controls_ ? controls_->reset : nullptr; }
    PanelCheckBox* onSwitch() const { return controls_ ? controls_->on : nullptr; }
    WheelControl* wheel(int index) const;  // lift, gamma, gain
    ChromeSegmented<int>* channelPicker() const { return controls_ ? controls_->channels : nullptr; }
    CurveEditor* curveEditor() const { return controls_ ? controls_->curve : nullptr; }
    PillButton* lutButton() const { return controls_ ? controls_->lut : nullptr; }
    ThemedLabel* lutName() const { return controls_ ? controls_->lutName : nullptr; }
    SymbolButton* lutRemoveButton() const { return controls_ ? controls_->lutRemove : nullptr; }
    SliderRow* lutAmountRow() const { return controls_ ? controls_->lutAmount : nullptr; }

private:
    struct Controls {
        std::shared_ptr<GradeBinding> binding;  // shared with the controls' actions
        QWidget* page = nullptr;
        ThemedLabel* name = nullptr;
        std::array<ChromeKnob*, 5> knobs{};
        PillButton* reset = nullptr;
        PanelCheckBox* on = nullptr;
        std::array<WheelControl*, 3> wheels{};
        ChromeSegmented<int>* channels = nullptr;
        CurveEditor* curve = nullptr;
        PillButton* lut = nullptr;
        ThemedLabel* lutName = nullptr;
        SymbolButton* lutRemove = nullptr;
        SliderRow* lutAmount = nullptr;
    };

    std::optional<Clip> focus() const override;
    QWidget* makePage(const Clip& clip) override;
    void showValues(const Clip& clip) override;
    void pageDropped() override { controls_.reset(); }

    int curveChannel_ = 0;
    std::unique_ptr<Controls> controls_;
};

}  // namespace orv
