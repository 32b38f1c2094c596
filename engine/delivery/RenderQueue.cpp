/*
 * Jobs are appended and started on the main thread. start() marks the queue running, and runNext()
 * takes the first waiting job, sets it rendering and hands render() to the serial queue. render()
 * runs the export on that queue's thread and sends throttled progress and the outcome back as
 * queued calls. Its last call runs onFinish and then runNext, so jobs run one after another until
 * none is waiting. stop() and the destructor drop the serial queue, after which start() and
 * runNext() do nothing.
 */
#include "engine/delivery/RenderQueue.h"

#include <QMetaObject>

#include <exception>

namespace orv {

RenderJob::RenderJob(std::string name_, ExportPreset preset_, std::filesystem::path url_, Project project_,
                     OrvSequence sequence_, std::optional<bool> burnCaptions_, std::optional<Reframe> reframe_)
    : name(std::move(name_)),
      preset(std::move(preset_)),
      url(std::move(url_)),
      project(std::move(project_)),
      sequence(std::move(sequence_)),
      burnCaptions(burnCaptions_),
      reframe(reframe_) {}

void RenderJob::setStatus(Status status) {
    // Equal statuses (same case, and the same message for failed) emit nothing, so observers see
    // each real change once.
    if (status == status_) return;
    status_ = std::move(status);
    Q_EMIT statusChanged();
}

void RenderJob::setProgress(double progress) {
    if (progress == progress_) return;
    progress_ = progress;
    Q_EMIT progressChanged();
}

bool ProgressThrottle::shouldPost(std::chrono::steady_clock::time_point now) {
    // The comparison is inclusive: after a post at 0 s, a call at exactly 0.1 s is dropped, and
    // one at 0.101 s is posted and becomes the new reference.
    if (lastPost_ && now - *lastPost_ <= interval) return false;
    lastPost_ = now;
    return true;
}

RenderQueue& RenderQueue::shared() {
    static RenderQueue* queue = new RenderQueue();  // kept until the process ends
    return *queue;
}

RenderQueue::RenderQueue(ExportFunction exporter, QObject* parent)
    : QObject(parent),
      exporter_(exporter ? std::move(exporter)
                         : ExportFunction([](const RenderJob& job, const Exporter::Progress& progress) {
                               Exporter::exportSequence(job.project, job.sequence, job.preset, job.url,
                                                        job.burnCaptions, job.reframe, progress);
                           })),
      queue_(std::make_unique<SerialQueue>(std::string(queueLabel))) {}

RenderQueue::~RenderQueue() { stop(); }

void RenderQueue::stop() {
    // Only rendering jobs get the flag; waiting jobs keep their status. Once queue_ is null,
    // start() and runNext() return at once.
    for (const RenderJobPtr& job : jobs_)
        if (job->status().value == RenderJob::Status::Case::rendering) job->cancelRequested_ = true;
    queue_.reset();  // waits for the export in progress
}

template <class F>
void RenderQueue::post(F&& work) {
    // A queued connection runs `work` later on this object's thread, even when called from that
    // thread, and queued calls run in the order posted.
    QMetaObject::invokeMethod(this, std::forward<F>(work), Qt::QueuedConnection);
}

void RenderQueue::setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    Q_EMIT runningChanged();
}

void RenderQueue::append(RenderJobPtr job) {
    // A null job is ignored and emits no jobsChanged.
    if (!job) return;
    jobs_.push_back(std::move(job));
    Q_EMIT jobsChanged();
}

void RenderQueue::start() {
    if (running_ || !queue_) return;
    setRunning(true);
    runNext();
}

void RenderQueue::runNext() {
    if (!queue_) return;  // stopped
    // Only the first waiting job in list order starts. The next one is started by render()'s final
    // post, so this queue renders at most one job at a time.
    for (const RenderJobPtr& job : jobs_) {
        if (job->status().value != RenderJob::Status::Case::waiting) continue;
        job->setStatus(RenderJob::Status::rendering());
        job->setProgress(0);
        queue_->async([this, job] { render(job); });
        return;
    }
    // No waiting job is left, so the queue stops. A job appended after this waits for start().
    setRunning(false);
}

void RenderQueue::clearFinished() {
    const auto finished = [](const RenderJobPtr& job) { return job->status().isFinished(); };
    // When nothing is finished, nothing is removed and no signal is sent.
    if (std::none_of(jobs_.begin(), jobs_.end(), finished)) return;
    std::erase_if(jobs_, finished);
    Q_EMIT jobsChanged();
}

void RenderQueue::cancel(RenderJob& job) {
    switch (job.status().value) {
        case RenderJob::Status::Case::waiting: job.setStatus(RenderJob::Status::cancelled()); break;
        case RenderJob::Status::Case::rendering: job.cancelRequested_ = true; break;
        default: break;
    }
}

void RenderQueue::render(RenderJobPtr job) {
    const auto started = std::chrono::steady_clock::now();
    ProgressThrottle throttle;  // touched by the video pump while frames are written, then by this thread
    RenderJob* const target = job.get();
    // Runs on the export's threads. The shared pointer is copied into each post, so the job
    // outlives every queued progress call. The callback returns false once a cancel is requested.
    const Exporter::Progress progress = [this, target, &throttle, &job](double fraction) {
        if (throttle.shouldPost(std::chrono::steady_clock::now()))
            post([job, fraction] { job->setProgress(fraction); });
        return !target->cancelRequested();
    };
    RenderJob::Status outcome = RenderJob::Status::done();
    try {
        exporter_(*job, progress);
    } catch (const ExportError& error) {
        // An ExportError of kind cancelled gives a cancelled job. Other errors fail it with their
        // text, and unknown throws fail it with a fixed message.
        outcome = error.kind() == ExportError::Kind::cancelled ? RenderJob::Status::cancelled()
                                                                 : RenderJob::Status::failed(error.what());
    } catch (const std::exception& error) {
        outcome = RenderJob::Status::failed(error.what());
    } catch (...) {
        outcome = RenderJob::Status::failed("The export failed.");
    }
    const bool done = outcome.value == RenderJob::Status::Case::done;
    // Progress becomes 1.0 only for a done job, just before its status, so a cancelled or failed
    // job keeps its last posted fraction.
    post([job, outcome = std::move(outcome), done] {
        if (done) job->setProgress(1.0);
        job->setStatus(outcome);
    });
    // seconds_ is atomic because it is written here and read on the main thread. It is stored
    // before the finishing post, so onFinish already sees it.
    job->seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The last reference this thread holds goes with the finishing step, so
    // the job is always released on the main thread.
    post([this, job = std::move(job)] {
        // onFinish runs before runNext, so the callback sees this job finished before the next one
        // is marked rendering.
        if (onFinish) onFinish(job);
        runNext();
    });
}

}  // namespace orv
