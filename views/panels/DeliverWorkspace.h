#pragma once
// DeliverWorkspace: the DELIVER workspace. Left, a glass panel (radius 18,
// padding 12, 10 pt between parts): the heading "Deliver — " and the
// sequence's name, the sequence line, the preset cards, the reframe row
// (same-shape text or the "Reframe" picker, then "Burn in captions"; none for
// sound-only presets), "Add to Render Queue" and "Export Now", and the note
// on what exports use. Right, the render queue (RenderQueuePanel, 470 pt).
// Side by side, top-aligned, 10 pt apart, 4 pt of room below.
// The panel's own state is the three choices (DeliverChoices), made afresh
// with each workspace view; burn-in starts from the active sequence's own
// caption setting when shown and whenever another sequence becomes active.
// Everything else is read from the controller and the queue at each change
// they publish.
// Lengths in points. Main thread; the controller and the queue outlive it.
#include <QWidget>

#include <memory>

#include "views/panels/DeliverBindings.h"
#include "views/panels/DeliverRules.h"

namespace orv {

class CheckToggle;
class PopUpPicker;
class ColoredText;
class EditorModel;
class PanelTitle;
class PillButton;
class PresetGrid;
class RenderQueue;
class RenderQueuePanel;

class DeliverWorkspace : public QWidget {
    Q_OBJECT
public:
    // `queue`: the render queue the controller appends to (the application's shared one).
    DeliverWorkspace(EditorModel& m, RenderQueue& queue, QWidget* parent = nullptr);

    const DeliverChoices& choices() const { return choices_; }
    DeliverBindings& bindings() { return bindings_; }
    // Reads the sequence and the choices again.
    void refresh();

    // The parts, for tests.
    QWidget* presetsPanel() const { return left_; }
    PanelTitle* title() const { return title_; }
    ColoredText* sequenceLine() const { return sequenceLine_; }
    PresetGrid* presetGrid() const { return grid_; }
    QWidget* shapeRow() const { return shapeRow_; }
    ColoredText* sameShapeText() const { return sameShape_; }
    PopUpPicker* reframePicker() const { return reframe_; }
    CheckToggle* burnToggle() const { return burn_; }
    PillButton* addButton() const { return add_; }
    PillButton* exportNowButton() const { return exportNow_; }
    ColoredText* noteText() const { return note_; }
    RenderQueuePanel* queuePanel() const { return queuePanel_; }

private:
    EditorModel& m_;
    DeliverChoices choices_;
    DeliverBindings bindings_;
    QWidget* left_ = nullptr;
    PanelTitle* title_ = nullptr;
    ColoredText* sequenceLine_ = nullptr;
    PresetGrid* grid_ = nullptr;
    QWidget* shapeRow_ = nullptr;
    ColoredText* sameShape_ = nullptr;
    PopUpPicker* reframe_ = nullptr;
    CheckToggle* burn_ = nullptr;
    PillButton* add_ = nullptr;
    PillButton* exportNow_ = nullptr;
    ColoredText* note_ = nullptr;
    RenderQueuePanel* queuePanel_ = nullptr;
};

}  // namespace orv
