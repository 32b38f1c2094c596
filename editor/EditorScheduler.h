#pragma once
// Time and timers of the editor controller, injectable so that coalescing,
// debouncing, meters, reverse stepping and autosave can be driven by hand in
// tests. The application uses QtScheduler (the Qt main event loop and the
// system clock); tests use a manual scheduler that moves only when told.
//
// Thread: everything runs and fires on the main thread, except `post`, which
// any thread may call to hand work to the main thread.
#include <functional>
#include <memory>

#include "model/Project.h"

class QObject;

namespace orv {

// A scheduled timer or delayed work item. Destroying the handle cancels it;
// work that already ran is not affected.
class ScheduledWork {
public:
    virtual ~ScheduledWork() = default;
};
using EditorTimer = std::unique_ptr<ScheduledWork>;

class EditorScheduler {
public:
    virtual ~EditorScheduler() = default;

    // The wall-clock time (coalescing of edits, autosave records).
    virtual Date now() const = 0;
    // Runs `work` once, `seconds` from now, on the main thread; 0 waits for the
    // current turn of the main loop to end.
    virtual EditorTimer singleShot(double seconds, std::function<void()> work) = 0;
    // Runs `tick` every `seconds` until the handle is destroyed.
    virtual EditorTimer repeating(double seconds, std::function<void()> tick) = 0;
    // singleShot without a handle: it cannot be cancelled (callers guard
    // against the receiver being gone).
    virtual void after(double seconds, std::function<void()> work) = 0;
    // Any thread: runs `work` on the main thread at its next turn.
    virtual void post(std::function<void()> work) = 0;
};

// The Qt main loop's timers and the system clock. Make and destroy it on the
// main thread; work still pending when it is destroyed is dropped.
class QtScheduler final : public EditorScheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    Date now() const override;
    EditorTimer singleShot(double seconds, std::function<void()> work) override;
    EditorTimer repeating(double seconds, std::function<void()> tick) override;
    void after(double seconds, std::function<void()> work) override;
    void post(std::function<void()> work) override;

private:
    QObject* context_ = nullptr;  // receives the delayed and posted work
};

}  // namespace orv
