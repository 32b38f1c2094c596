/*
 * Keeps a top-bar slot that holds at most one badge, for the queue's first rendering job. refresh
 * runs when the queue's running state or job list changes and when any job's status changes. It
 * rebuilds the badge only when the chosen job changes, and it prefers a badge factory plugged into
 * the workspace registry over the plain percentage pill. An event filter on the badge turns
 * left-button releases into the slot's click action.
 */
#include "shell/ExportBadge.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include "engine/delivery/RenderQueue.h"
#include "registry/WorkspaceRegistry.h"
#include "widgets/TAAnodizedPill.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

namespace orv {
namespace {

// Without a plugged badge (the shell on its own): the pill with "EXPORTING "
// and the whole percentage, the job's name as its tool-tip.
QWidget* plainBadge(const RenderJobPtr& job) {
    auto* pill = new TAAnodizedPill(QString(), TAVOKitHost::theme().accent);
    // The job is held weakly so the pill never keeps a job alive; once the job is gone the text
    // just stops changing. Example: progress 0.427 shows "EXPORTING 42%", because the cast
    // truncates.
    const auto refresh = [pill, weak = std::weak_ptr<RenderJob>(job)] {
        if (const RenderJobPtr j = weak.lock())
            pill->setText(QStringLiteral("EXPORTING ") + QString::number(static_cast<int>(j->progress() * 100)) + u'%');
    };
    refresh();
    pill->setToolTip(tapaint::plainToolTip(QString::fromStdString(job->name)));
    // The pill is the context object, so this connection ends when the pill is deleted.
    QObject::connect(job.get(), &RenderJob::progressChanged, pill, refresh);
    return pill;
}

}  // namespace

RenderQueue& sharedRenderQueue() { return RenderQueue::shared(); }

RenderJobPtr badgeJob(const RenderQueue& queue) {
    if (!queue.running()) return nullptr;
    for (const RenderJobPtr& job : queue.jobs())
        if (job->status().value == RenderJob::Status::Case::rendering) return job;
    return nullptr;
}

ExportBadgeSlot::ExportBadgeSlot(RenderQueue& queue, std::function<void()> clicked, QWidget* parent)
    : QWidget(parent), queue_(queue), clicked_(std::move(clicked)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    connect(&queue_, &RenderQueue::runningChanged, this, &ExportBadgeSlot::refresh);
    connect(&queue_, &RenderQueue::jobsChanged, this, &ExportBadgeSlot::refresh);
    refresh();
}

// Qt::UniqueConnection lets every call reconnect all jobs without ever connecting the same job
// twice.
void ExportBadgeSlot::refresh() {
    // A job's own status change can start or end the badge.
    for (const RenderJobPtr& j : queue_.jobs())
        connect(j.get(), &RenderJob::statusChanged, this, &ExportBadgeSlot::refresh, Qt::UniqueConnection);
    const RenderJobPtr job = badgeJob(queue_);
    // Returns early when the same job is still chosen and its badge still exists, or when there is
    // still no job. A badge deleted elsewhere leaves badge_ null through QPointer, so it gets
    // rebuilt.
    if (job == job_ && (badge_ || !job)) return;
    job_ = job;
    // Deleting through a null QPointer does nothing; deleting a live badge also removes it from
    // the layout.
    delete badge_;
    setVisible(job != nullptr);
    if (!job) return;
    const auto& plugged = WorkspaceRegistry::renderBadgeFactory();
    badge_ = plugged ? plugged(job) : plainBadge(job);
    badge_->installEventFilter(this);
    badge_->setCursor(Qt::PointingHandCursor);
    layout()->addWidget(badge_);
}

bool ExportBadgeSlot::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the current badge is consumed; every other event goes to the
    // base filter.
    if (watched == badge_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (clicked_) clicked_();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orv
