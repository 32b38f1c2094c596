#pragma once
// ClipAudioPanel: the AUDIO workspace's clip sound panel, a glass panel
// (radius 18, padding 10) for the controller's focus sound clip: its title
// with "Mark Beats", the Volume, Pan, Fade in and Fade out rows, the
// keyframe buttons and count line, and the equaliser, noise gate and
// compressor. Without a focus sound clip it shows only a hint. Values come
// from the controller and every change goes through it (ClipSoundBinding);
// the panel follows the controller's project, selection and playhead.
// Lengths in points. Main thread only; the controller outlives the panel.
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "model/Project.h"
#include "views/panels/FocusClipPanel.h"

namespace orv {

class ChromeFader;
class ChromeKnob;
class ClipSoundBinding;
class EditorModel;
class PanelCheckBox;
class TAScrollArea;
class PanelTitle;
class PillButton;
class SliderRow;
class ThemedLabel;

class ClipAudioPanel : public FocusClipPanel {
    Q_OBJECT
public:
    explicit ClipAudioPanel(EditorModel& m, QWidget* parent = nullptr);

    static inline const QString emptyText = QStringLiteral(
        "Select a sound clip (or put the playhead over one) to set its volume, fades, EQ, gate and compressor.");

    // The parts of the controls (null in the empty state), for tests.
    PanelTitle* title() const { return controls_ ? controls_->title : nullptr; }
    SliderRow* row(int index) const;  // 0 Volume, 1 Pan, 2 Fade in, 3 Fade out
    PillButton* keyButton(int index) const;  // 0 Volume, 1 Duck, 2 Pan, 3 Clear
    PillButton* markBeatsButton() const { return controls_ ? controls_->markBeats : nullptr; }
    ThemedLabel* countLine() const { return controls_ ? controls_->count : nullptr; }
    PanelCheckBox* eqSwitch() const { return controls_ ? controls_->eqOn : nullptr; }
    ChromeFader* eqBand(int band) const;
    PanelCheckBox* gateSwitch() const { return controls_ ? controls_->gateOn : nullptr; }
    ChromeKnob* gateKnob() const { return controls_ ? controls_->gate : nullptr; }
    PanelCheckBox* compressorSwitch() const { return controls_ ? controls_->compOn : nullptr; }
    ChromeKnob* compressorKnob(int index) const;  // 0 Thresh, 1 Ratio, 2 Makeup

private:
    struct Controls {
        std::shared_ptr<ClipSoundBinding> binding;  // shared with the controls' actions
        FrameRate rate;
        TAScrollArea* scroller = nullptr;
        PanelTitle* title = nullptr;
        PillButton* markBeats = nullptr;
        std::array<SliderRow*, 4> rows{};
        std::array<PillButton*, 4> keys{};
        ThemedLabel* count = nullptr;
        PanelCheckBox* eqOn = nullptr;
        QWidget* bands = nullptr;
        std::array<ChromeFader*, 10> eq{};
        PanelCheckBox* gateOn = nullptr;
        ChromeKnob* gate = nullptr;
        PanelCheckBox* compOn = nullptr;
        QWidget* compKnobs = nullptr;
        std::array<ChromeKnob*, 3> comp{};
    };

    std::optional<Clip> focus() const override;
    QWidget* makePage(const Clip& clip) override;
    bool pageStale(const Clip& clip) const override;
    void showValues(const Clip& clip) override;
    void pageDropped() override { controls_.reset(); }

    std::unique_ptr<Controls> controls_;
};

}  // namespace orv
