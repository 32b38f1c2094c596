/*
 * Builds the render queue panel and keeps its rows in step with the queue. The constructor lays
 * out a header with Start and Clear Finished buttons that call the bindings, a scrolling list and
 * an empty-state text. It then connects the queue's jobsChanged and runningChanged signals to
 * refresh and runs refresh once. refresh reuses the existing row for each job still queued,
 * creates rows for new jobs, retires rows whose job has left, and reorders the list to match queue
 * order.
 */
#include "views/panels/RenderQueuePanel.h"

#include <QBoxLayout>

#include <algorithm>

#include "chromekit/ChromeZoom.h"
#include "views/panels/DeliverBindings.h"
#include "views/panels/JobRow.h"
#include "views/panels/PanelControls.h"
#include "widgets/PanelTitle.h"
#include "widgets/PillButton.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using namespace tapaint;

RenderQueuePanel::RenderQueuePanel(RenderQueue& queue, DeliverBindings& bindings, QWidget* parent)
    : GlassPanel(18, 12, new QWidget, parent), queue_(queue), bindings_(bindings) {
    QWidget* body = content();
    auto* stack = new QVBoxLayout(body);
    followLayoutPoints(body, stack, 8, {});

    auto* header = new QHBoxLayout;
    followLayoutPoints(body, header, 8, {});
    header->addWidget(new PanelTitle(QStringLiteral("Render Queue"), QStringLiteral("list.number"), body), 1);
    start_ = new PillButton(QStringLiteral("Start"), QStringLiteral("play.fill"), true, QString(),
                            [this] { bindings_.start(); }, body);
    clear_ = new PillButton(QStringLiteral("Clear Finished"), QStringLiteral("checkmark"), false, QString(),
                            [this] { bindings_.clearFinished(); }, body);
    header->addWidget(start_);
    header->addWidget(clear_);
    stack->addLayout(header);

    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    followLayoutPoints(list_, listLayout_, 8, {});
    // The stretch stays last, because rows are inserted before it and so stack at the top.
    listLayout_->addStretch(1);
    stack->addWidget(new TAScrollArea(Qt::Vertical, list_, body), 1);

    empty_ = new ColoredText(DeliverRules::emptyQueueText, TextStyle{11, QFont::Normal, TextStyle::Design::rounded, 0},
                             [] { return TAVOKitHost::theme().dim; }, true, body);
    stack->addWidget(empty_);

    setFixedPoints(this, widthPt, -1);
    connect(&queue_, &RenderQueue::jobsChanged, this, &RenderQueuePanel::refresh);
    connect(&queue_, &RenderQueue::runningChanged, this, &RenderQueuePanel::refresh);
    refresh();
}

void RenderQueuePanel::refresh() {
    const bool running = queue_.running();
    // The title comes from the bindings; Start is prominent only while the queue is idle.
    start_->setTitle(bindings_.startTitle());
    start_->setProminent(!running);

    // One row per job, in queue order; rows of jobs that left the queue go.
    const std::vector<RenderJobPtr>& jobs = queue_.jobs();
    std::vector<JobRow*> rows;
    rows.reserve(jobs.size());
    for (const RenderJobPtr& job : jobs) {
        // Rows are matched by job pointer; a matched slot in rows_ is set to null so it is not
        // matched twice and not deleted below.
        const auto kept = std::find_if(rows_.begin(), rows_.end(), [&](JobRow* row) { return row && row->job() == job; });
        if (kept != rows_.end()) {
            rows.push_back(*kept);
            *kept = nullptr;
        } else {
            rows.push_back(new JobRow(job, bindings_, list_));
        }
    }
    // Any slot still non-null belongs to a job that is no longer in the queue.
    for (JobRow* gone : rows_) {
        if (!gone) continue;
        gone->hide();
        gone->deleteLater();  // a row may be inside one of its own handlers
    }
    rows_ = std::move(rows);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Removing and then inserting at i moves a kept row to its queue position; a new row
        // enters the layout here for the first time.
        listLayout_->removeWidget(rows_[i]);
        listLayout_->insertWidget(static_cast<int>(i), rows_[i]);
        rows_[i]->show();  // a layout shows new children only at the next turn of the event loop
    }
    empty_->setVisible(jobs.empty());
}

}  // namespace orv
