/*
 * Runs speech recognition on a sound file through a SpeechPlatform and gives the caller exactly
 * one outcome per call. transcribe picks the locale's recogniser, builds the request and wraps the
 * completion in a shared Delivery. Both the recogniser's handler and a time-out entry on the
 * single DelayedQueue thread hold that Delivery, and its done flag lets only the first of them
 * through. availability and requestPermission only read the platform's authorisation and
 * recogniser, and system() supplies the pocketsphinx-backed platform.
 */
#include "engine/delivery/Transcriber.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/MainThread.h"
#include "engine/delivery/SphinxRecognizer.h"

namespace orv {

namespace {

using Clock = std::chrono::steady_clock;

// The one thread that runs delayed work (the time-outs), earliest first. Work
// still waiting when the process exits is dropped.
class DelayedQueue {
public:
    // A function-local static, built on first use; at process exit its destructor stops and joins
    // the thread.
    static DelayedQueue& shared() {
        static DelayedQueue queue;
        return queue;
    }

    void schedule(Clock::time_point when, std::function<void()> work) {
        {
            std::lock_guard guard(lock_);
            // The thread starts on the first schedule, under the lock, so at most one is ever
            // started.
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
            // The multimap keeps entries ordered by time, and an entry with an equal time goes
            // after the existing ones, so ties run in scheduling order.
            work_.emplace(when, std::move(work));
        }
        // Wakes run so it looks at the earliest entry again; a newly added earlier entry shortens
        // the current wait.
        changed_.notify_one();
    }

    ~DelayedQueue() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    DelayedQueue() = default;

    void run() {
        std::unique_lock guard(lock_);
        // Once stopping_ is set the loop ends whatever is still queued, which is how pending
        // time-outs are dropped at exit.
        while (!stopping_) {
            if (work_.empty()) {
                changed_.wait(guard);
                continue;
            }
            const auto first = work_.begin();
            // A wake before the deadline, whether spurious or for a new earlier entry, goes
            // through continue, so the earliest entry is looked at again.
            if (Clock::now() < first->first) {
                changed_.wait_until(guard, first->first);
                continue;
            }
            std::function<void()> work = std::move(first->second);
            work_.erase(first);
            // The work runs without the lock, so it can call schedule itself without deadlocking.
            guard.unlock();
            work();
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, std::function<void()>> work_;
    std::thread thread_;
    bool stopping_ = false;
};

// The done flag and its lock, shared by the result handler and the time-out:
// the first outcome is delivered, every later one dropped. The completion is
// let go once called, so what it holds is freed at once.
class Delivery {
public:
    explicit Delivery(Transcriber::Completion completion) : completion_(std::move(completion)) {}

    // The completion is moved out under the lock and called after the lock is released, so it
    // never runs under our lock. A second caller finds done_ set and returns.
    void deliver(Transcriber::Outcome outcome) {
        Transcriber::Completion completion;
        {
            std::lock_guard guard(lock_);
            if (done_) return;
            done_ = true;
            completion = std::move(completion_);
        }
        completion(std::move(outcome));
    }

private:
    std::mutex lock_;
    bool done_ = false;
    Transcriber::Completion completion_;
};

// Builds an error in Transcriber's own domain, with one of its codes 2 to 4.
SpeechError ownError(int code, std::string_view message) {
    return SpeechError{std::string(Transcriber::errorDomain), code, std::string(message)};
}

}  // namespace

const SpeechPlatform& SpeechPlatform::system() {
    // Built once. The authorisation is always authorized, so availability only ever fails on the
    // recogniser.
    static const SpeechPlatform platform{
        [] { return Authorization::authorized; },
        [](std::string_view locale) -> std::shared_ptr<SpeechRecognizer> {
            if (!SphinxRecognizer::recognizes(locale)) return nullptr;
            // One SphinxRecognizer, created for the first accepted locale, serves every accepted
            // locale and every call.
            static const auto recognizer = std::make_shared<SphinxRecognizer>();
            return recognizer;
        },
    };
    return platform;
}

namespace Transcriber {

Availability availability(std::string_view locale, const SpeechPlatform& platform) {
    auto needsPermission = [](std::string message) {
        return Availability{Availability::Kind::needsPermission, false, std::move(message)};
    };
    auto unavailable = [](std::string message) {
        return Availability{Availability::Kind::unavailable, false, std::move(message)};
    };
    // A platform without an authorisation function counts as unknown and falls to the default
    // branch.
    switch (platform.authorization ? platform.authorization() : SpeechPlatform::Authorization::unknown) {
    case SpeechPlatform::Authorization::notDetermined:
        return needsPermission(
            "Speech recognition permission has not been granted yet (the system asks the first time you press "
            "Transcribe).");
    case SpeechPlatform::Authorization::denied:
        return needsPermission("Speech recognition is turned off for TAVO Orvanel.");
    case SpeechPlatform::Authorization::restricted:
        return needsPermission("Speech recognition is restricted on this computer.");
    case SpeechPlatform::Authorization::authorized:
        break;
    default:
        return needsPermission("Speech recognition permission is unknown.");
    }
    // onDevice in a ready answer is whatever the recogniser reports, so it mirrors the choice
    // transcribe makes.
    const std::shared_ptr<SpeechRecognizer> recognizer = platform.recognizer ? platform.recognizer(locale) : nullptr;
    if (!recognizer) return unavailable("No speech recognizer for " + std::string(locale) + ".");
    if (!recognizer->isAvailable()) return unavailable(recognizer->unavailableMessage());
    return Availability{Availability::Kind::ready, recognizer->supportsOnDeviceRecognition(), {}};
}

void requestPermission(std::function<void(bool)> done, const SpeechPlatform& platform) {
    const bool granted =
        platform.authorization && platform.authorization() == SpeechPlatform::Authorization::authorized;
    // Nothing is asked of the user here. The answer is the current authorisation, always posted to
    // the main thread, even when it is false.
    postToMainThread([done = std::move(done), granted] { done(granted); });
}

std::shared_ptr<RecognitionTask> transcribe(const std::string& path, std::string_view locale, bool requireOnDevice,
                                            double timeoutSeconds, Completion completion,
                                            const SpeechPlatform& platform) {
    const std::shared_ptr<SpeechRecognizer> recognizer = platform.recognizer ? platform.recognizer(locale) : nullptr;
    if (!recognizer) {
        // An immediate failure: the completion runs on the caller's thread before transcribe
        // returns nullptr, and no time-out is scheduled.
        completion(ownError(noRecognizerCode, noRecognizerMessage));
        return nullptr;
    }
    RecognitionRequest request;
    request.path = path;
    request.reportsPartialResults = false;
    // On-device recognition is requested whenever it is offered; requireOnDevice only matters when
    // it is not.
    if (recognizer->supportsOnDeviceRecognition()) {
        request.requiresOnDeviceRecognition = true;
    } else if (requireOnDevice) {
        completion(ownError(notOnDeviceCode, notOnDeviceMessage));
        return nullptr;
    }
    request.addsPunctuation = true;

    // Shared so the handler and the time-out can both reach it, whichever of them comes first.
    auto delivery = std::make_shared<Delivery>(std::move(completion));
    std::shared_ptr<RecognitionTask> task = recognizer->start(
        request, [delivery](const std::optional<RecognitionResult>& result, const std::optional<SpeechError>& error) {
            // A final result wins even when an error comes with it.
            if (result && result->isFinal) {
                delivery->deliver(result->words);
            } else if (error) {
                delivery->deliver(*error);
            }
        });

    // A timeout of NaN or -5 becomes 0, so the time-out entry is due at once and races the
    // recogniser.
    if (std::isnan(timeoutSeconds) || timeoutSeconds < 0) timeoutSeconds = 0;
    // Beyond a century counts as never (and keeps the clock arithmetic in range).
    if (timeoutSeconds < 3.2e9) {
        const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
        // Held strongly: a recogniser that ends without a word still gets its caller an answer.
        DelayedQueue::shared().schedule(Clock::now() + delay, [delivery] {
            delivery->deliver(ownError(timedOutCode, timedOutMessage));
        });
    }
    // The task is returned even after a time-out has already answered; only its cancel stops the
    // recognition.
    return task;
}

}  // namespace Transcriber

}  // namespace orv
