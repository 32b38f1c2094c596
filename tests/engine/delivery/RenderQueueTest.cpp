// The render queue: jobs run one at a time in list order, observed on the
// main thread (status, progress, onFinish, running), cancel of waiting and
// rendering jobs, clearing finished jobs, the 0.1 s progress throttle, and one
// real export in the background.
#include "engine/delivery/RenderQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "DeliveryFixtures.h"
#include "tools/media/ExportCheck.h"

namespace orv {
namespace {

using namespace deliverytest;
using Case = RenderJob::Status::Case;

// An export that the test releases by hand: each job blocks until released,
// reporting the fractions the test hands it on the render queue's thread.
class ScriptedExport {
public:
    // Runs on the queue's worker thread once per job. It records the job's name, then takes steps
    // in the order the test pushed them until one step ends the job. Until the test pushes such a
    // step the job stays blocked here, which is what lets a test inspect a job while it renders.
    void operator()(const RenderJob& job, const Exporter::Progress& progress) {
        std::unique_lock guard(lock_);
        started_.push_back(job.name);
        changed_.notify_all();
        for (;;) {
            changed_.wait(guard, [&] { return !steps_.empty(); });
            const Step step = steps_.front();
            steps_.erase(steps_.begin());
            // Wakes drained(), which waits for the step list to become empty.
            changed_.notify_all();
            if (step.fraction) {
                // The lock is released around the progress call so the test thread can push
                // further steps or read answers while the queue handles the fraction.
                guard.unlock();
                const bool goOn = progress(*step.fraction);
                guard.lock();
                answers_.push_back(goOn);
                // A false answer is the queue asking the export to stop. It is recorded first, so
                // answers() shows it, and then thrown as a cancellation.
                if (!goOn) throw ExportError::cancelled();
                continue;
            }
            // A step with neither a fraction nor an error, as finish() pushes, ends the export
            // normally.
            if (step.error) throw ExportError::failed(*step.error);
            return;
        }
    }
    void progress(double fraction) { push({fraction, std::nullopt}); }
    void finish() { push({}); }
    void fail(std::string detail) { push({std::nullopt, std::move(detail)}); }

    std::vector<std::string> started() {
        std::lock_guard guard(lock_);
        return started_;
    }
    std::vector<bool> answers() {
        std::lock_guard guard(lock_);
        return answers_;
    }
    // Waits until every step handed over so far has been taken.
    void drained() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return steps_.empty(); });
    }

private:
    struct Step {
        std::optional<double> fraction;
        std::optional<std::string> error;
    };
    void push(Step step) {
        std::lock_guard guard(lock_);
        steps_.push_back(std::move(step));
        changed_.notify_all();
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Step> steps_;
    std::vector<std::string> started_;
    std::vector<bool> answers_;
};

class RenderQueueTest : public DeliveryTest {
protected:
    // Shared so that the queue's export callable holds its own reference to the script on the
    // worker thread.
    std::shared_ptr<ScriptedExport> script = std::make_shared<ScriptedExport>();
    std::unique_ptr<RenderQueue> queue;
    std::vector<std::string> finished;

    void SetUp() override {
        DeliveryTest::SetUp();
        queue = std::make_unique<RenderQueue>(
            [script = script](const RenderJob& job, const Exporter::Progress& progress) { (*script)(job, progress); });
        // Records the order in which jobs reach onFinish, which several tests compare against the
        // expected names.
        queue->onFinish = [this](const RenderJobPtr& job) {
            EXPECT_TRUE(job->status().isFinished()) << "observers see the final status first";
            finished.push_back(job->name);
        };
    }
    void TearDown() override {
        // Eight finish steps are more than the five jobs any test here queues. This leaves no
        // export blocked in a wait that nothing would end when the queue is destroyed.
        for (int i = 0; i < 8; ++i) script->finish();  // release whatever still waits
        queue.reset();
        DeliveryTest::TearDown();
    }

    // Each job gets a project with one sequence, made active, the "wav" preset and a file named
    // after the job in the fixture's folder. It is appended at once, so call order is queue order.
    RenderJobPtr job(const std::string& name) {
        Project project;
        OrvSequence seq;
        project.sequences = {seq};
        project.activeSequenceID = seq.id;
        auto made = std::make_shared<RenderJob>(name, *ExportPreset::withID("wav"), folder / (name + ".wav"), project, seq);
        queue->append(made);
        return made;
    }
    // Allows up to 60 s of runUntil; a false result fails the ASSERT wrapped around each call.
    bool waitFor(const std::function<bool()>& condition) { return runUntil(condition, std::chrono::seconds(60)); }
};

TEST_F(RenderQueueTest, JobsRunOneAfterAnotherInListOrder) {
    RenderJobPtr a = job("a"), b = job("b"), c = job("c");
    int runningChanges = 0;
    QObject::connect(queue.get(), &RenderQueue::runningChanged, [&] { ++runningChanges; });
    queue->start();
    queue->start();  // a second start starts nothing more
    EXPECT_TRUE(queue->running());
    // The first job's status changes inside start itself, before any waiting.
    EXPECT_EQ(a->status().value, Case::rendering);
    EXPECT_EQ(b->status().value, Case::waiting);
    // The worker has entered the export for "a" before the loop begins releasing jobs one by one.
    ASSERT_TRUE(waitFor([&] { return script->started().size() == 1; }));

    RenderJobPtr d = job("d");  // queued while a job renders: reached without another start
    // Each pass releases exactly one job with finish(). The job being released must be the only
    // one rendering, and once done it reports progress 1.0.
    for (const RenderJobPtr& next : {a, b, c, d}) {
        ASSERT_TRUE(waitFor([&] { return next->status().value == Case::rendering; }));
        for (const RenderJobPtr& other : {a, b, c, d})
            if (other != next) EXPECT_NE(other->status().value, Case::rendering) << "only one job renders";
        script->finish();
        ASSERT_TRUE(waitFor([&] { return next->status().value == Case::done; }));
        EXPECT_EQ(next->progress(), 1.0);
    }
    ASSERT_TRUE(waitFor([&] { return !queue->running(); }));
    EXPECT_EQ(script->started(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(runningChanges, 2);  // on at the start, off after the last job
    EXPECT_GE(a->seconds(), 0.0);
}

TEST_F(RenderQueueTest, CancellingAWaitingJobSkipsItWithoutOnFinish) {
    RenderJobPtr a = job("a"), b = job("b"), c = job("c");
    // Cancelling before start involves no export, so b's status changes synchronously.
    queue->cancel(*b);
    EXPECT_EQ(b->status().value, Case::cancelled);  // at once
    queue->start();
    // Two finish steps, one each for "a" and "c". "b" never reaches the export and so never
    // reaches onFinish.
    script->finish();
    script->finish();
    ASSERT_TRUE(waitFor([&] { return !queue->running(); }));
    EXPECT_EQ(script->started(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(b->status().value, Case::cancelled);
}

TEST_F(RenderQueueTest, CancellingARenderingJobStopsItAtItsNextProgressCall) {
    RenderJobPtr a = job("a"), b = job("b");
    queue->start();
    // drained() guarantees the 0.25 step was taken, and the following wait guarantees the value
    // reached the main thread, both before the cancel.
    script->progress(0.25);
    script->drained();
    ASSERT_TRUE(waitFor([&] { return a->progress() == 0.25; }));
    queue->cancel(*a);
    EXPECT_TRUE(a->cancelRequested());
    EXPECT_EQ(a->status().value, Case::rendering);  // unchanged until the export answers
    // This fraction is the export's next progress call. The queue answers false, the script throws
    // the cancellation, and 0.5 is never posted.
    script->progress(0.5);
    ASSERT_TRUE(waitFor([&] { return a->status().value == Case::cancelled; }));
    // The answers are true for 0.25 and false for 0.5.
    EXPECT_EQ(script->answers(), (std::vector<bool>{true, false}));
    EXPECT_EQ(a->progress(), 0.25) << "a cancelled job keeps its last posted progress";
    ASSERT_TRUE(waitFor([&] { return b->status().value == Case::rendering; }));
    // Unlike a waiting job, a cancelled job that was rendering does reach onFinish.
    EXPECT_EQ(finished, (std::vector<std::string>{"a"}));
}

TEST_F(RenderQueueTest, AFailedJobCarriesItsMessageAndTheQueueGoesOn) {
    RenderJobPtr a = job("a"), b = job("b");
    std::vector<Case> seen;
    QObject::connect(a.get(), &RenderJob::statusChanged, [&] { seen.push_back(a->status().value); });
    queue->start();
    // The detail becomes the suffix of the job's failure message.
    script->fail("writing");
    ASSERT_TRUE(waitFor([&] { return a->status().isFinished(); }));
    EXPECT_EQ(a->status(), RenderJob::Status::failed("The export failed: writing"));
    // Status equality compares the message, not only the case.
    EXPECT_NE(a->status(), RenderJob::Status::failed("The export failed: reading"));
    script->finish();
    ASSERT_TRUE(waitFor([&] { return !queue->running(); }));
    EXPECT_EQ(b->status().value, Case::done);
    // The job changes status exactly twice: once into rendering and once into failed, with nothing
    // in between.
    EXPECT_EQ(seen, (std::vector<Case>{Case::rendering, Case::failed}));
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "b"}));
}

TEST_F(RenderQueueTest, ProgressIsThrottledAndOneOnlyWhenDone) {
    RenderJobPtr a = job("a");
    std::vector<double> posted;
    QObject::connect(a.get(), &RenderJob::progressChanged, [&] { posted.push_back(a->progress()); });
    queue->start();
    // Three calls in quick succession: the first always posts; the others
    // come within 0.1 s of it unless this machine stalls for that long.
    script->progress(0.1);
    script->progress(0.2);
    script->progress(0.3);
    script->drained();
    script->finish();
    ASSERT_TRUE(waitFor([&] { return a->status().value == Case::done; }));
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), 0.1);
    // The final 1.0 comes from completion, not from any script step.
    EXPECT_EQ(posted.back(), 1.0);
    for (std::size_t i = 0; i + 1 < posted.size(); ++i) EXPECT_LT(posted[i], 1.0);
}

TEST(ProgressThrottle, PostsTheFirstCallThenOnlyAfterMoreThanATenth) {
    using namespace std::chrono;
    ProgressThrottle throttle;
    // A default time point; only the differences between calls matter.
    const steady_clock::time_point t0{};
    EXPECT_TRUE(throttle.shouldPost(t0));
    EXPECT_FALSE(throttle.shouldPost(t0 + milliseconds(50)));
    EXPECT_FALSE(throttle.shouldPost(t0 + milliseconds(100)));  // strictly more than 0.1 s
    EXPECT_TRUE(throttle.shouldPost(t0 + milliseconds(101)));
    // 150 ms is measured from the last post at 101 ms, a gap of 49 ms, so it is not posted. 202 ms
    // is 101 ms after that post, so it is.
    EXPECT_FALSE(throttle.shouldPost(t0 + milliseconds(150)));
    EXPECT_TRUE(throttle.shouldPost(t0 + milliseconds(202)));
}

TEST_F(RenderQueueTest, ClearFinishedKeepsWaitingAndRenderingJobsInOrder) {
    RenderJobPtr done = job("done"), failed = job("failed"), rendering = job("rendering"), cancelled = job("cancelled"),
                 waiting = job("waiting");
    // "cancelled" is cancelled before start. finish() then ends "done" and fail() ends "failed",
    // leaving "rendering" blocked in its export with "waiting" behind it.
    queue->cancel(*cancelled);
    queue->start();
    script->finish();
    ASSERT_TRUE(waitFor([&] { return failed->status().value == Case::rendering; }));
    script->fail("reading");
    ASSERT_TRUE(waitFor([&] { return rendering->status().value == Case::rendering; }));
    int changes = 0;
    QObject::connect(queue.get(), &RenderQueue::jobsChanged, [&] { ++changes; });
    // Removes the done, failed and cancelled jobs together with a single jobsChanged.
    queue->clearFinished();
    EXPECT_EQ(changes, 1);
    std::vector<std::string> left;
    for (const RenderJobPtr& j : queue->jobs()) left.push_back(j->name);
    EXPECT_EQ(left, (std::vector<std::string>{"rendering", "waiting"}));
    queue->clearFinished();
    EXPECT_EQ(changes, 1);  // nothing to clear, nothing said
}

// The real exporter through a queue of its own, as the self-test drives it.
TEST_F(DeliveryTest, RenderQueueFinishesARealJobInTheBackground) {
    Synthetic::VideoSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.frames = 30;
    spec.hue = 0.3;
    // A 64×36 synthetic movie of 30 frames becomes a project. This queue gets no scripted export,
    // so its job is written by the real exporter.
    MovieProject made = movieProject(Synthetic::movie(spec, folder / "clip.mp4", true).string(), 64, 36);
    RenderQueue queue;
    auto job = std::make_shared<RenderJob>("q", *ExportPreset::withID("wav"), folder / "queued.wav", made.project,
                                           made.sequence());
    queue.append(job);
    bool finished = false;
    queue.onFinish = [&](const RenderJobPtr&) { finished = true; };
    queue.start();
    ASSERT_TRUE(runUntil([&] { return finished; }));
    EXPECT_EQ(job->status(), RenderJob::Status::done());
    EXPECT_EQ(job->progress(), 1.0);
    EXPECT_TRUE(fs::exists(job->url));
    // The written file's measured duration must be within half a millisecond of one second.
    EXPECT_NEAR(ExportCheck::inspect(job->url).duration, 1.0, 0.0005);
    EXPECT_FALSE(queue.running());
}

}  // namespace
}  // namespace orv
