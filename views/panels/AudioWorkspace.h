#pragma once
// AudioWorkspace: the AUDIO workspace's content. The mixer (at most 560 pt
// wide) beside a column of the Program viewer (250 pt high, marks shown)
// over the clip sound panel, and the full timeline (280 pt high) along the
// bottom; the application theme is the chrome-kit theme of everything in
// it. Lengths in points. Main thread only; the controller outlives the view.
#include <QWidget>

namespace orv {

class ClipAudioPanel;
class EditorModel;
class MixerPanel;

class AudioWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit AudioWorkspace(EditorModel& m, QWidget* parent = nullptr);

    static constexpr double viewerHeightPt = 250;
    static constexpr double timelineHeightPt = 280;

    MixerPanel* mixer() const { return mixer_; }
    QWidget* viewer() const { return viewer_; }
    ClipAudioPanel* clipSound() const { return clipSound_; }
    QWidget* timeline() const { return timeline_; }

private:
    MixerPanel* mixer_ = nullptr;
    QWidget* viewer_ = nullptr;
    ClipAudioPanel* clipSound_ = nullptr;
    QWidget* timeline_ = nullptr;
};

}  // namespace orv
