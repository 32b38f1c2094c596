#pragma once
// The top bar's export badge: while the render queue runs, the badge of its
// first job that is rendering (the badge plugged in the workspace registry;
// without one, a plain pill reads "EXPORTING 42%"); a click on it
// runs the slot's action (the top bar switches to DELIVER). Kept apart from
// the controller's headers. Main thread only; the queue outlives the slot.
#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

namespace orv {

class RenderJob;
class RenderQueue;
using RenderJobPtr = std::shared_ptr<RenderJob>;

// The application's render queue (RenderQueue::shared()).
RenderQueue& sharedRenderQueue();

// While the queue runs: its first job that is rendering; else none.
RenderJobPtr badgeJob(const RenderQueue& queue);

class ExportBadgeSlot : public QWidget {
    Q_OBJECT
public:
    ExportBadgeSlot(RenderQueue& queue, std::function<void()> clicked, QWidget* parent = nullptr);
    // The badge shown now; null while no job renders.
    QWidget* badge() const { return badge_; }
    const RenderJobPtr& job() const { return job_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    RenderQueue& queue_;
    std::function<void()> clicked_;
    QPointer<QWidget> badge_;
    RenderJobPtr job_;
};

}  // namespace orv
