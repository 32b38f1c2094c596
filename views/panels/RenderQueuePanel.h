#pragma once
// RenderQueuePanel: the DELIVER workspace's right panel (glass, radius 18,
// padding 12, 470 pt wide): the heading "Render Queue" with the Start
// (reading "Rendering…" while the queue runs) and "Clear Finished" buttons,
// one JobRow per job of the queue in queue order, 8 pt apart in a vertical
// scroll view, and the empty text while the queue has no jobs. Rows are kept
// per job and follow the queue's changes. Lengths in points. Main thread;
// the queue and the bindings outlive the panel.
#include <vector>

#include "engine/delivery/RenderQueue.h"
#include "widgets/GlassPanel.h"

class QVBoxLayout;

namespace orv {

class ColoredText;
class DeliverBindings;
class JobRow;
class PillButton;

class RenderQueuePanel : public GlassPanel {
    Q_OBJECT
public:
    RenderQueuePanel(RenderQueue& queue, DeliverBindings& bindings, QWidget* parent = nullptr);

    // Reads the queue's jobs and running flag again.
    void refresh();

    static constexpr double widthPt = 470;

    PillButton* startButton() const { return start_; }
    PillButton* clearButton() const { return clear_; }
    const std::vector<JobRow*>& rows() const { return rows_; }
    ColoredText* emptyText() const { return empty_; }

private:
    RenderQueue& queue_;
    DeliverBindings& bindings_;
    PillButton* start_ = nullptr;
    PillButton* clear_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    std::vector<JobRow*> rows_;
    ColoredText* empty_ = nullptr;
};

}  // namespace orv
