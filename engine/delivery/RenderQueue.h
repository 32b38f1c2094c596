#pragma once
// The render queue: exports run in the background, one at a time, in the
// order they were queued. A RenderJob is one queued export (copies of the
// project and sequence taken when it was made, the preset, the destination)
// with an observable status and progress; RenderQueue::shared() holds the
// jobs and works through the waiting ones on its serial queue
// "tavo.orvanel.renderqueue", telling the editor through `onFinish` when each
// job that ran has ended.
//
// Threads: RenderJob and RenderQueue are QObjects of the main thread. Their
// observable fields (jobs, running, status, progress) change only there, and
// every operation below is called there. The export runs on the render
// queue's thread; its progress and outcome reach the main thread as queued
// calls, in the order posted, so observers see a job's last progress, then its
// final status, then `onFinish`, then the next job starting. Progress is
// posted at most once per 0.1 s and reads exactly 1.0 only once the job is done.
#include <QObject>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/delivery/ExportPreset.h"
#include "engine/delivery/Exporter.h"
#include "engine/SerialQueue.h"
#include "model/Project.h"

namespace orv {

class RenderJob : public QObject {
    Q_OBJECT
public:
    // Equal when the cases are equal and, for failed, the messages too.
    struct Status {
        enum class Case { failed, waiting, rendering, done, cancelled };
        Case value = Case::waiting;
        std::string message;  // failed only: the error's user-facing text

        static Status failed(std::string message) { return {Case::failed, std::move(message)}; }
        static Status waiting() { return {Case::waiting, {}}; }
        static Status rendering() { return {Case::rendering, {}}; }
        static Status done() { return {Case::done, {}}; }
        static Status cancelled() { return {Case::cancelled, {}}; }
        bool isFinished() const { return value == Case::done || value == Case::cancelled || value == Case::failed; }
        friend bool operator==(const Status& a, const Status& b) {
            return a.value == b.value && (a.value != Case::failed || a.message == b.message);
        }
    };

    // burnCaptions: none = the sequence's own setting; reframe: none = the preset's.
    RenderJob(std::string name, ExportPreset preset, std::filesystem::path url, Project project, OrvSequence sequence,
              std::optional<bool> burnCaptions = std::nullopt, std::optional<Reframe> reframe = std::nullopt);

    const Uuid id = Uuid::make();
    const std::string name;  // the editor gives the sequence name, " → " and the preset's name
    const ExportPreset preset;
    const std::filesystem::path url;
    const Project project;
    const OrvSequence sequence;
    const std::optional<bool> burnCaptions;
    const std::optional<Reframe> reframe;

    const Status& status() const { return status_; }
    double progress() const { return progress_; }  // 0 ... 1
    // Set by a cancel request while the job renders; read by the export's threads.
    bool cancelRequested() const { return cancelRequested_.load(); }
    // Wall-clock seconds the export took; set when it has returned or failed.
    double seconds() const { return seconds_.load(); }

Q_SIGNALS:
    void statusChanged();
    void progressChanged();

private:
    friend class RenderQueue;
    void setStatus(Status status);
    void setProgress(double progress);

    Status status_;
    double progress_ = 0;
    std::atomic<bool> cancelRequested_ = false;
    std::atomic<double> seconds_ = 0;
};

using RenderJobPtr = std::shared_ptr<RenderJob>;

// Decides which progress calls are posted: the first, then each that comes
// more than 0.1 s after the last one posted. Used by one thread at a time.
class ProgressThrottle {
public:
    static constexpr std::chrono::milliseconds interval{100};
    bool shouldPost(std::chrono::steady_clock::time_point now);

private:
    std::optional<std::chrono::steady_clock::time_point> lastPost_;
};

class RenderQueue : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view queueLabel = "tavo.orvanel.renderqueue";

    // Runs one job's export on the render queue's thread; throws to fail it
    // (ExportError::cancelled makes the job cancelled).
    using ExportFunction = std::function<void(const RenderJob&, const Exporter::Progress&)>;

    // The application's queue, made on first use (on the main thread) and kept until the process ends.
    static RenderQueue& shared();

    // A queue of its own (the self-test's, tests'); without a function it runs Exporter::exportSequence.
    explicit RenderQueue(ExportFunction exporter = {}, QObject* parent = nullptr);
    // Waits for a running export to end; its outcome is no longer posted.
    ~RenderQueue() override;

    // The application's end (the shared queue is never destroyed): a running
    // export is asked to stop and waited for, and no job starts any more.
    // What it posted stays queued for the main loop, which the application
    // then drops unrun.
    void stop();

    const std::vector<RenderJobPtr>& jobs() const { return jobs_; }
    bool running() const { return running_; }

    // Queueing: appends a waiting job; a running queue reaches it by itself.
    void append(RenderJobPtr job);
    // Starts the first waiting job unless the queue is already running.
    void start();
    // Starts the first waiting job, or stops the queue when there is none.
    void runNext();
    // Removes every done, cancelled and failed job; the others keep their order.
    void clearFinished();
    // A waiting job becomes cancelled at once (it will be skipped, with no
    // onFinish); a rendering one is asked to stop at its next progress call.
    void cancel(RenderJob& job);

    // Runs on the main thread after every job that ran, whatever its outcome,
    // before the next job starts. Assigning replaces the previous callback.
    std::function<void(const RenderJobPtr&)> onFinish;

Q_SIGNALS:
    void jobsChanged();
    void runningChanged();

private:
    void setRunning(bool running);
    void render(RenderJobPtr job);  // on the render queue's thread
    template <class F>
    void post(F&& work);

    ExportFunction exporter_;
    std::vector<RenderJobPtr> jobs_;
    bool running_ = false;
    std::unique_ptr<SerialQueue> queue_;  // last: its thread posts to everything above; null once stopped
};

}  // namespace orv
