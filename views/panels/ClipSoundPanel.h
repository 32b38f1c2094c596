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
#include "widgets/GlassPanel.h"

namespace orv {

class ChromeFader;
class ChromeKnob;
class ClipSoundBinding;
class EditorModel;
class PanelCheckBox;
class PanelScrollArea;
class PanelTitle;
class PillButton;
class SliderRow;
class ThemedLabel;

class ClipAudioPanel : public GlassPanel {
    Q_OBJECT
public:
    explicit ClipAudioPanel(EditorModel& m, QWidget* parent = nullptr);
    ~ClipAudioPanel() override;

    static inline const QString emptyText = QStringLiteral(
        "Select a sound clip (or put the playhead over one) to set its volume, fades, EQ, gate and compressor.");

    // Finds the focus sound clip again and shows its settings.
    void refresh();

    // The clip shown, none in the empty state.
    std::optional<Uuid> shownClip() const;

    // The parts of the controls (null in the empty state), for tests.
    ThemedLabel* emptyLabel() const { return empty_; }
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
        std::unique_ptr<ClipSoundBinding> binding;
        FrameRate rate;
        PanelScrollArea* scroller = nullptr;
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

    void focusMoved();
    void build(const Clip& clip);
    void showValues();

    EditorModel& m_;
    QWidget* body_ = nullptr;
    QWidget* emptyState_ = nullptr;
    ThemedLabel* empty_ = nullptr;
    std::unique_ptr<Controls> controls_;
};

}  // namespace orv
