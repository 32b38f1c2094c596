#pragma once
// TimelineToolbar: the row above a full timeline panel: the seven tools,
// snapping and linked selection, blade all, add marker, insert and
// overwrite, the status line, the logarithmic zoom slider and "Fit".
// SequenceCrumb: the sequence switcher above the track headers: the open
// sequence's name; its menu lists every sequence ("✓ " before the open one)
// and "New Sequence…".
// Neither keeps state: every control reads and writes the controller (and
// "Fit" the panel's scroll). Lengths in points. Main thread only.
#include <QWidget>

#include <array>
#include <memory>

#include "editor/EditorTypes.h"

class QMenu;

namespace orv {

class EditorModel;
class OrbButton;
class PillButton;
class TASlider;
class ThemedLabel;
class TimelineState;

class TimelineToolbar : public QWidget {
    Q_OBJECT
public:
    TimelineToolbar(EditorModel& m, TimelineState& st, QWidget* parent = nullptr);

    // Parts, for tests: the tool orbs in tool order, then the other controls.
    const std::array<OrbButton*, 7>& toolOrbs() const { return tools_; }
    OrbButton* snappingOrb() const { return snapping_; }
    OrbButton* linkedOrb() const { return linked_; }
    OrbButton* bladeAllOrb() const { return bladeAll_; }
    OrbButton* markerOrb() const { return marker_; }
    OrbButton* insertOrb() const { return insert_; }
    OrbButton* overwriteOrb() const { return overwrite_; }
    ThemedLabel* statusLabel() const { return status_; }
    TASlider* zoomSlider() const { return slider_; }
    PillButton* fitButton() const { return fit_; }

    // "Fit": the whole sequence in the visible width, from frame 0.
    void fit();
    // Shows the controller's state again.
    void refresh();

private:
    EditorModel& m_;
    TimelineState& st_;
    std::array<OrbButton*, 7> tools_{};
    OrbButton* snapping_ = nullptr;
    OrbButton* linked_ = nullptr;
    OrbButton* bladeAll_ = nullptr;
    OrbButton* marker_ = nullptr;
    OrbButton* insert_ = nullptr;
    OrbButton* overwrite_ = nullptr;
    ThemedLabel* status_ = nullptr;
    TASlider* slider_ = nullptr;
    PillButton* fit_ = nullptr;
};

class SequenceCrumb : public QWidget {
    Q_OBJECT
public:
    explicit SequenceCrumb(EditorModel& m, QWidget* parent = nullptr);
    // The menu a click opens.
    std::unique_ptr<QMenu> makeMenu();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    EditorModel& m_;
};

}  // namespace orv
