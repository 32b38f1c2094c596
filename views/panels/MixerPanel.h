#pragma once
// MixerPanel: the AUDIO workspace's mixer, a glass panel (radius 18,
// padding 10) with the header "MIXER", the voice-over record orb and its
// state label, and a horizontal scroller of one ChannelStrip per audio track
// of the active sequence, a divider and the MasterStrip. It follows the
// controller: strips come and go with the audio tracks, values with the
// project, meters with each meter refresh, the header with the recording
// state. Lengths in points. Main thread only; the controller outlives the panel.
#include <QWidget>

#include <vector>

#include "widgets/GlassPanel.h"

class QBoxLayout;

namespace orv {

class ChannelStrip;
class EditorModel;
class MasterStrip;
class OrbButton;
class ThemedLabel;

class MixerPanel : public GlassPanel {
    Q_OBJECT
public:
    explicit MixerPanel(EditorModel& m, QWidget* parent = nullptr);

    static constexpr double maximumWidthPt = 560;

    // Reads everything from the controller again.
    void refresh();

    // The parts, for tests.
    OrbButton* recordButton() const { return record_; }
    ThemedLabel* stateLabel() const { return state_; }
    const std::vector<ChannelStrip*>& strips() const { return strips_; }
    MasterStrip* master() const { return master_; }

private:
    void syncStrips();
    void refreshMeters();
    void refreshRecording();

    EditorModel& m_;
    OrbButton* record_ = nullptr;
    ThemedLabel* state_ = nullptr;
    QBoxLayout* row_ = nullptr;
    std::vector<ChannelStrip*> strips_;
    MasterStrip* master_ = nullptr;
};

}  // namespace orv
