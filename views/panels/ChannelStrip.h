#pragma once
// The mixer's strips. ChannelStrip: one audio track of the active sequence
// (by index): its name, pan knob, volume fader beside a 24-segment level
// meter, mute and solo, on a dark rounded backdrop. MasterStrip: "MASTER",
// the sequence's master fader and the master meter, and a note on what the
// track meters show. Every value comes from the controller and every change
// goes through it (MixerBindings); the owner calls refresh() after project
// changes and refreshMeters() after meter changes. Lengths in points.
// Main thread only; the controller outlives the strips.
#include <QWidget>

#include "views/panels/MixerBindings.h"

namespace orv {

class ChromeFader;
class ChromeKnob;
class ChromeLevelMeter;
class OrbButton;
class ThemedLabel;

class ChannelStrip : public QWidget {
    Q_OBJECT
public:
    ChannelStrip(EditorModel& m, int index, QWidget* parent = nullptr);

    int index() const { return binding_.index(); }
    void refresh();
    void refreshMeters();

    static constexpr double cornerPt = 14;
    static constexpr double paddingPt = 10;

    // The parts, for tests.
    ThemedLabel* nameLabel() const { return name_; }
    ChromeKnob* panKnob() const { return pan_; }
    ChromeFader* fader() const { return fader_; }
    ChromeLevelMeter* meter() const { return meter_; }
    OrbButton* muteButton() const { return mute_; }
    OrbButton* soloButton() const { return solo_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TrackStripBinding binding_;
    ThemedLabel* name_ = nullptr;
    ChromeKnob* pan_ = nullptr;
    ChromeFader* fader_ = nullptr;
    ChromeLevelMeter* meter_ = nullptr;
    OrbButton* mute_ = nullptr;
    OrbButton* solo_ = nullptr;
};

class MasterStrip : public QWidget {
    Q_OBJECT
public:
    explicit MasterStrip(EditorModel& m, QWidget* parent = nullptr);

    void refresh();
    void refreshMeters();

    ChromeFader* fader() const { return fader_; }
    ChromeLevelMeter* meter() const { return meter_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MasterStripBinding binding_;
    ChromeFader* fader_ = nullptr;
    ChromeLevelMeter* meter_ = nullptr;
};

}  // namespace orv
