#pragma once
// JobRow: one job of the render queue: its name and status pill, a progress
// bar, the output file's name with "Show in file manager" (done) or "Cancel"
// (waiting, rendering), and the failure message (failed), 4 pt apart and
// 10 pt inside a rounded rectangle (radius 12) of black at 30 %. It redraws
// whenever the job's status or progress changes; its two links go through
// DeliverBindings.
// RenderBadge: the top bar's compact form while a job renders: the pill
// "EXPORTING 42%" in the accent, the job's name as its tool-tip. It follows
// the job's progress; whoever places it decides when it shows.
// Lengths in points. Main thread; the job is kept alive by the row or badge.
#include <QWidget>

#include "engine/delivery/RenderQueue.h"
#include "widgets/TAAnodizedPill.h"

namespace orv {

class ColoredText;
class DeliverBindings;
class LinkButton;
class ProgressLine;

class JobRow : public QWidget {
    Q_OBJECT
public:
    JobRow(RenderJobPtr job, DeliverBindings& bindings, QWidget* parent = nullptr);

    const RenderJobPtr& job() const { return job_; }
    // Reads the job's status and progress again.
    void refresh();

    // The parts, for tests.
    ColoredText* nameText() const { return name_; }
    TAAnodizedPill* pill() const { return pill_; }
    ProgressLine* progressBar() const { return progress_; }
    ColoredText* fileText() const { return file_; }
    LinkButton* revealButton() const { return reveal_; }
    LinkButton* cancelButton() const { return cancel_; }
    ColoredText* failureText() const { return failure_; }

    static constexpr double padding = 10;
    static constexpr double spacing = 4;
    static constexpr double radius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    RenderJobPtr job_;
    DeliverBindings& bindings_;
    ColoredText* name_ = nullptr;
    TAAnodizedPill* pill_ = nullptr;
    ProgressLine* progress_ = nullptr;
    ColoredText* file_ = nullptr;
    LinkButton* reveal_ = nullptr;
    LinkButton* cancel_ = nullptr;
    ColoredText* failure_ = nullptr;
};

class RenderBadge : public TAAnodizedPill {
    Q_OBJECT
public:
    explicit RenderBadge(RenderJobPtr job, QWidget* parent = nullptr);
    const RenderJobPtr& job() const { return job_; }
    void refresh();

protected:
    bool event(QEvent* event) override;

private:
    RenderJobPtr job_;
};

}  // namespace orv
