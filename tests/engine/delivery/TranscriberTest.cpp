// The transcriber over a scripted recogniser: availability, the immediate
// failures, and one completion whatever the recogniser and the time-out do.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cmath>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/GuiTestSupport.h"
#include "engine/delivery/SphinxRecognizer.h"
#include "engine/delivery/Transcriber.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using Authorization = SpeechPlatform::Authorization;

// Counts calls to cancel, so tests can check whether the transcriber stopped the recognition.
class FakeTask final : public RecognitionTask {
public:
    void cancel() override { ++cancels; }
    int cancels = 0;
};

// A recogniser the test answers for, from whatever thread it likes.
class FakeRecognizer final : public SpeechRecognizer {
public:
    // These are read by isAvailable and supportsOnDeviceRecognition. Tests change them between
    // cases.
    bool available = true;
    bool onDevice = true;

    bool isAvailable() const override { return available; }
    bool supportsOnDeviceRecognition() const override { return onDevice; }
    // Each start records its request and replaces the stored handler and task with new ones. So
    // answer always reaches the most recent recognition, and task() returns the most recent task.
    std::shared_ptr<RecognitionTask> start(const RecognitionRequest& request, RecognitionHandler handler) override {
        std::lock_guard guard(lock_);
        requests_.push_back(request);
        handler_ = std::move(handler);
        task_ = std::make_shared<FakeTask>();
        return task_;
    }

    // The handler is copied under the lock and called after the lock is released. This lets it run
    // on any thread without holding lock_ while the transcriber's code runs.
    void answer(const std::optional<RecognitionResult>& result, const std::optional<SpeechError>& error) {
        RecognitionHandler handler;
        {
            std::lock_guard guard(lock_);
            handler = handler_;
        }
        // Answering before any start fails the test here instead of calling an empty handler.
        ASSERT_TRUE(handler);
        handler(result, error);
    }

    std::vector<RecognitionRequest> requests() {
        std::lock_guard guard(lock_);
        return requests_;
    }
    std::shared_ptr<FakeTask> task() {
        std::lock_guard guard(lock_);
        return task_;
    }

private:
    std::mutex lock_;
    std::vector<RecognitionRequest> requests_;
    RecognitionHandler handler_;
    std::shared_ptr<FakeTask> task_;
};

// Authorization always reports the given status. A recognizer is returned only for "en-US"; any
// other locale gets nullptr, which is how the tests produce a missing recognizer.
SpeechPlatform platformOf(std::shared_ptr<SpeechRecognizer> recognizer, Authorization status = Authorization::authorized) {
    return SpeechPlatform{[status] { return status; },
                          [recognizer](std::string_view locale) -> std::shared_ptr<SpeechRecognizer> {
                              return locale == "en-US" ? recognizer : nullptr;
                          }};
}

// Every call of a completion, with the thread it ran on.
class Calls {
public:
    // The completion captures this, so the Calls object must outlive every call. Each call records
    // the outcome and the thread it ran on, then wakes waitFor.
    Transcriber::Completion completion() {
        return [this](Transcriber::Outcome outcome) {
            std::lock_guard guard(lock_);
            outcomes_.push_back(std::move(outcome));
            threads_.push_back(std::this_thread::get_id());
            changed_.notify_all();
        };
    }

    // Waits (generously, for loaded machines) until `count` calls came.
    bool waitFor(std::size_t count) {
        std::unique_lock guard(lock_);
        // The predicate form rechecks the count after each wake and returns false if 60 s pass
        // first.
        return changed_.wait_for(guard, 60s, [&] { return outcomes_.size() >= count; });
    }

    std::size_t count() {
        std::lock_guard guard(lock_);
        return outcomes_.size();
    }
    Transcriber::Outcome outcome(std::size_t i) {
        std::lock_guard guard(lock_);
        return outcomes_.at(i);
    }
    std::thread::id thread(std::size_t i) {
        std::lock_guard guard(lock_);
        return threads_.at(i);
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Transcriber::Outcome> outcomes_;
    std::vector<std::thread::id> threads_;
};

const std::vector<TimedWord> someWords = {{"hello", 0.5, 0.3}, {"there", 0.9, 0.4}};

// This is the error the transcriber is expected to deliver when its own time-out fires first, with
// code 4.
SpeechError timedOut() { return SpeechError{"TAVO Orvanel", 4, "Speech recognition took too long."}; }

TEST(TranscriberAvailability, FollowsAuthorisationThenTheRecogniser) {
    auto recognizer = std::make_shared<FakeRecognizer>();
    using Kind = Transcriber::Availability::Kind;
    struct Case {
        Authorization status;
        const char* locale;
        bool available;
        bool onDevice;
        Transcriber::Availability expected;
    };
    // Any status other than authorized gives needsPermission whatever the recognizer says. Only
    // when authorized does the locale, then isAvailable, then the on-device flag decide. The
    // on-device flag is copied into the ready answer.
    const Case cases[] = {
        {Authorization::notDetermined, "en-US", true, true,
         {Kind::needsPermission, false,
          "Speech recognition permission has not been granted yet (the system asks the first time you press "
          "Transcribe)."}},
        {Authorization::denied, "en-US", true, true,
         {Kind::needsPermission, false, "Speech recognition is turned off for TAVO Orvanel."}},
        {Authorization::restricted, "en-US", true, true,
         {Kind::needsPermission, false, "Speech recognition is restricted on this computer."}},
        {Authorization::unknown, "en-US", true, true,
         {Kind::needsPermission, false, "Speech recognition permission is unknown."}},
        {Authorization::authorized, "fr-FR", true, true,
         {Kind::unavailable, false, "No speech recognizer for fr-FR."}},
        {Authorization::authorized, "en-US", false, true,
         {Kind::unavailable, false, "The speech recognizer is not available right now."}},
        {Authorization::authorized, "en-US", true, true, {Kind::ready, true, ""}},
        {Authorization::authorized, "en-US", true, false, {Kind::ready, false, ""}},
    };
    for (const Case& c : cases) {
        // The same recognizer serves every case and is changed in place; platformOf holds a
        // pointer to it, so each case sees the new flags.
        recognizer->available = c.available;
        recognizer->onDevice = c.onDevice;
        EXPECT_EQ(Transcriber::availability(c.locale, platformOf(recognizer, c.status)), c.expected)
            << static_cast<int>(c.status) << " " << c.locale;
    }
}

// These checks use the default platform, so they describe the machine the tests run on.
TEST(TranscriberAvailability, ThisComputerRecognisesUSEnglishOnDevice) {
    EXPECT_EQ(Transcriber::availability("en-US"), (Transcriber::Availability{Transcriber::Availability::Kind::ready, true, ""}));
    EXPECT_EQ(Transcriber::availability("fr-FR"),
              (Transcriber::Availability{Transcriber::Availability::Kind::unavailable, false, "No speech recognizer for fr-FR."}));

    // Without the model files: unavailable, naming what is missing.
    SphinxRecognizer::Options options;
    // This model folder does not exist, so the real recognizer reports itself unavailable and
    // names the missing path.
    options.modelFolder = "/nonexistent/model";
    auto missing = std::make_shared<SphinxRecognizer>(options);
    const Transcriber::Availability answer = Transcriber::availability("en-US", platformOf(missing));
    EXPECT_EQ(answer.kind, Transcriber::Availability::Kind::unavailable);
    EXPECT_EQ(answer.message,
              "The US English speech model is not installed (/nonexistent/model/en-us is missing; it comes with the "
              "package pocketsphinx-en-us).");
}

TEST(TranscriberPermission, AnswersOnTheMainThreadLater) {
    guitest::ensureGuiApplication();
    auto recognizer = std::make_shared<FakeRecognizer>();
    for (const auto& [status, expected] : {std::pair{Authorization::authorized, true}, std::pair{Authorization::denied, false},
                                           std::pair{Authorization::notDetermined, false}}) {
        std::vector<bool> answers;
        Transcriber::requestPermission([&](bool granted) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            answers.push_back(granted);
        }, platformOf(recognizer, status));
        // The answer is posted to the main loop, so nothing arrives until processEvents runs.
        EXPECT_TRUE(answers.empty());  // not before the main loop runs
        QCoreApplication::processEvents();
        EXPECT_EQ(answers, std::vector<bool>{expected});
    }
    std::vector<bool> answers;
    // With the default platform the answer is always granted.
    Transcriber::requestPermission([&](bool granted) { answers.push_back(granted); });
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, std::vector<bool>{true});  // no permission to ask for on this system
}

TEST(Transcribe, ImmediateFailuresAnswerBeforeReturning) {
    auto recognizer = std::make_shared<FakeRecognizer>();
    Calls calls;
    // There is no recognizer for fr-FR. The completion gets error 2 on this very thread before
    // transcribe returns, and the returned task is nullptr.
    EXPECT_EQ(Transcriber::transcribe("/tmp/x.caf", "fr-FR", true, 600, calls.completion(), platformOf(recognizer)), nullptr);
    ASSERT_EQ(calls.count(), 1u);
    EXPECT_EQ(std::get<SpeechError>(calls.outcome(0)),
              (SpeechError{"TAVO Orvanel", 2, "No speech recognizer for this language."}));
    EXPECT_EQ(calls.thread(0), std::this_thread::get_id());

    // On-device recognition is required (the third argument is true) but not supported, which
    // gives error 3 before any recognition starts.
    recognizer->onDevice = false;
    EXPECT_EQ(Transcriber::transcribe("/tmp/x.caf", "en-US", true, 600, calls.completion(), platformOf(recognizer)), nullptr);
    ASSERT_EQ(calls.count(), 2u);
    EXPECT_EQ(std::get<SpeechError>(calls.outcome(1)),
              (SpeechError{"TAVO Orvanel", 3,
                           "This computer cannot recognize speech on-device for this language, and Orvanel is set to "
                           "never upload your audio."}));
    EXPECT_TRUE(recognizer->requests().empty());  // no recognition started
}

TEST(Transcribe, AsksForOnDeviceWhenOfferedAndAllowsOffDeviceWhenNotRequired) {
    for (const bool onDevice : {true, false}) {
        auto recognizer = std::make_shared<FakeRecognizer>();
        recognizer->onDevice = onDevice;
        Calls calls;
        // The third argument is false, so on-device recognition is not required. The request then
        // asks for it exactly when the recognizer offers it.
        const auto task = Transcriber::transcribe("/media/mix.caf", "en-US", false, 600, calls.completion(), platformOf(recognizer));
        ASSERT_EQ(recognizer->requests().size(), 1u);
        const RecognitionRequest request = recognizer->requests()[0];
        EXPECT_EQ(request.path, "/media/mix.caf");
        EXPECT_EQ(request.requiresOnDeviceRecognition, onDevice);
        EXPECT_FALSE(request.reportsPartialResults);
        EXPECT_TRUE(request.addsPunctuation);
        EXPECT_EQ(task, recognizer->task());  // the recogniser's own task
        EXPECT_EQ(calls.count(), 0u);
        // The fake answers synchronously, so the completion runs inside this call and the count
        // rises at once.
        recognizer->answer(RecognitionResult{someWords, true}, std::nullopt);
        EXPECT_EQ(calls.count(), 1u);
    }
}

TEST(Transcribe, DeliversWhatTheRecogniserSays) {
    const SpeechError failure{"pocketsphinx", 3, "The speech decoder failed."};
    struct Case {
        const char* what;
        std::optional<RecognitionResult> result;
        std::optional<SpeechError> error;
        Transcriber::Outcome expected;
    };
    // A final result wins even when an error comes with it. A partial result with an error counts
    // as a failure.
    const Case cases[] = {
        {"final result", RecognitionResult{someWords, true}, std::nullopt, someWords},
        {"final result without words", RecognitionResult{{}, true}, std::nullopt, std::vector<TimedWord>{}},
        {"a final result wins over an error", RecognitionResult{someWords, true}, failure, someWords},
        {"an error with a partial result fails", RecognitionResult{someWords, false}, failure, failure},
        {"an error alone fails", std::nullopt, failure, failure},
    };
    for (const Case& c : cases) {
        auto recognizer = std::make_shared<FakeRecognizer>();
        Calls calls;
        Transcriber::transcribe("/tmp/x.caf", "en-US", true, 600, calls.completion(), platformOf(recognizer));
        // The answer comes from another thread, and the completion runs on that thread without
        // being moved elsewhere.
        std::thread recognizerThread([&] { recognizer->answer(c.result, c.error); });
        const std::thread::id answeredOn = recognizerThread.get_id();
        recognizerThread.join();
        ASSERT_EQ(calls.count(), 1u) << c.what;
        EXPECT_EQ(calls.outcome(0), c.expected) << c.what;
        EXPECT_EQ(calls.thread(0), answeredOn) << c.what;  // on the recogniser's thread
        // Anything later is dropped.
        recognizer->answer(RecognitionResult{{{"late", 9, 1}}, true}, std::nullopt);
        recognizer->answer(std::nullopt, failure);
        EXPECT_EQ(calls.count(), 1u) << c.what;
    }
}

TEST(Transcribe, TimeOutThenResultCallsOnce) {
    auto recognizer = std::make_shared<FakeRecognizer>();
    Calls calls;
    // The time-out is 0.05 s.
    Transcriber::transcribe("/tmp/x.caf", "en-US", true, 0.05, calls.completion(), platformOf(recognizer));
    // A partial result with no error neither completes nor stops the time-out.
    recognizer->answer(RecognitionResult{someWords, false}, std::nullopt);  // partial, no error: nothing
    ASSERT_TRUE(calls.waitFor(1));
    EXPECT_EQ(calls.outcome(0), Transcriber::Outcome(timedOut()));
    // The time-out fires on a thread other than the test's.
    EXPECT_NE(calls.thread(0), std::this_thread::get_id());
    EXPECT_EQ(recognizer->task()->cancels, 0);  // the recognition runs on
    recognizer->answer(RecognitionResult{someWords, true}, std::nullopt);
    EXPECT_EQ(calls.count(), 1u);
}

TEST(Transcribe, ResultThenTimeOutCallsOnceAndLetsTheCompletionGo) {
    auto recognizer = std::make_shared<FakeRecognizer>();
    Calls calls;
    // The token is captured only by the completion. A use count of 1 after the call shows that the
    // transcriber released the completion.
    auto token = std::make_shared<int>(0);
    Transcriber::transcribe("/tmp/x.caf", "en-US", true, 0.1,
                            [&calls, token, completion = calls.completion()](Transcriber::Outcome outcome) {
                                completion(std::move(outcome));
                            },
                            platformOf(recognizer));
    recognizer->answer(RecognitionResult{someWords, true}, std::nullopt);
    ASSERT_EQ(calls.count(), 1u);
    EXPECT_EQ(calls.outcome(0), Transcriber::Outcome(someWords));
    // Once called, the completion (and what it holds) is let go, though the
    // time-out is still pending.
    EXPECT_EQ(token.use_count(), 1);
    // 400 ms is well past the 0.1 s time-out, so a second call would have arrived by now.
    std::this_thread::sleep_for(400ms);  // past the time-out
    EXPECT_EQ(calls.count(), 1u);
}

TEST(Transcribe, TimeOutArgumentsOutsideTheRangeAreSafe) {
    // A negative, NaN or zero time-out ends with the time-out error rather than hanging or
    // throwing.
    for (const double timeout : {-1.0, std::nan(""), 0.0}) {
        auto recognizer = std::make_shared<FakeRecognizer>();
        Calls calls;
        Transcriber::transcribe("/tmp/x.caf", "en-US", true, timeout, calls.completion(), platformOf(recognizer));
        ASSERT_TRUE(calls.waitFor(1)) << timeout;
        EXPECT_EQ(calls.outcome(0), Transcriber::Outcome(timedOut())) << timeout;
    }
    auto recognizer = std::make_shared<FakeRecognizer>();
    Calls calls;
    // An infinite time-out never fires, so the recognizer's own result is what gets delivered.
    Transcriber::transcribe("/tmp/x.caf", "en-US", true, std::numeric_limits<double>::infinity(), calls.completion(),
                            platformOf(recognizer));
    recognizer->answer(RecognitionResult{someWords, true}, std::nullopt);
    EXPECT_EQ(calls.outcome(0), Transcriber::Outcome(someWords));
}

}  // namespace
}  // namespace orv
