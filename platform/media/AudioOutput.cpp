#include "platform/media/AudioOutput.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>

#include "platform/media/MediaLog.h"

namespace orv::media {

namespace {

constexpr std::int64_t nanosecondsPerMillisecond = 1'000'000;
constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
// How often the device clock is read between the device's own requests.
constexpr int clockSampleMilliseconds = 10;
// A device clock more than this ahead of the smoothed clock is taken as it is;
// smaller differences are corrected over about `correctionNanoseconds`.
constexpr std::int64_t jumpNanoseconds = 100 * nanosecondsPerMillisecond;
constexpr double correctionNanoseconds = 200.0 * nanosecondsPerMillisecond;
// How long destruction waits for the device to close: a healthy sound server
// closes a stream in tens of milliseconds; a hung one (still opening) is left behind.
constexpr std::int64_t closeWaitMilliseconds = 1000;

}  // namespace

struct AudioOutput::State {
    std::shared_ptr<HostClock> hostClock;
    Render render;
    SoundDeviceFactory makeDevice;

    std::unique_ptr<QThread> thread;
    QObject* worker = nullptr;  // lives on `thread`
    // On `thread` only:
    std::unique_ptr<SoundDevice> device;
    QTimer* clockTimer = nullptr;
    // The running device, for the thread it pulls on.
    std::atomic<SoundDevice*> running = nullptr;

    std::atomic<Status> status = Status::opening;
    mutable std::mutex errorLock;
    std::string error;

    // `render` runs under renderLock, and never once `abandoned` is set.
    std::mutex renderLock;
    bool abandoned = false;
    std::atomic<std::int64_t> framesRendered = 0;
    // Set once the device clock took over: device frame f is clock frame f + frameOffset.
    std::atomic<bool> rendering = false;
    std::atomic<std::int64_t> frameOffset = 0;

    // The clock: anchorClock + (host - anchorHost) × speed; the host clock itself at first.
    enum class Source : std::uint8_t { host, device, freeRunning };
    mutable std::mutex clockLock;
    Source source = Source::host;
    std::int64_t anchorHost = 0;
    std::int64_t anchorClock = 0;
    double speed = 1;
    std::int64_t deviceOffset = 0;  // clock nanoseconds at device time 0

    void fail(std::string message) {
        {
            std::lock_guard guard(errorLock);
            error = std::move(message);
        }
        status = Status::failed;
    }

    std::int64_t valueLocked(std::int64_t host) const {
        return anchorClock + static_cast<std::int64_t>(static_cast<double>(host - anchorHost) * speed);
    }

    void runFreeLocked(std::int64_t host) {
        if (source == Source::freeRunning) return;
        anchorClock = valueLocked(host);
        anchorHost = host;
        speed = 1;
        source = Source::freeRunning;
    }

    // The device's reading at a host time: nanoseconds heard, or nothing once it failed.
    void noteDeviceTime(std::int64_t host, std::optional<std::int64_t> played) {
        std::lock_guard guard(clockLock);
        if (source == Source::freeRunning) return;
        if (!played) {
            runFreeLocked(host);
            return;
        }
        if (source == Source::host) {
            if (*played <= 0) return;  // the stream has not started playing yet
            // The device takes over from the value the clock has now, on a
            // whole frame so that device frames map to clock frames exactly.
            const std::int64_t now = valueLocked(host);
            const std::int64_t offsetFrames =
                std::llround(static_cast<double>(now - *played) * sampleRate / static_cast<double>(nanosecondsPerSecond));
            deviceOffset = static_cast<std::int64_t>(static_cast<__int128>(offsetFrames) * nanosecondsPerSecond / sampleRate);
            anchorHost = host;
            anchorClock = now;
            speed = 1;
            source = Source::device;
            frameOffset = offsetFrames;
            rendering.store(true, std::memory_order_release);
            return;
        }
        const std::int64_t device = *played + deviceOffset;
        const std::int64_t predicted = valueLocked(host);
        const std::int64_t error = device - predicted;
        anchorHost = host;
        if (error > jumpNanoseconds) {
            anchorClock = device;
            speed = 1;
            return;
        }
        // Never backwards: a clock ahead of the device slows down (to a stop at worst).
        anchorClock = predicted;
        speed = std::clamp(1.0 + static_cast<double>(error) / correctionNanoseconds, 0.0, 2.0);
    }

    void sampleClock() {
        if (SoundDevice* d = running.load(std::memory_order_acquire)) noteDeviceTime(hostClock->nanoseconds(), d->playedNanoseconds());
    }

    void pull(float* out, std::int64_t frames) {
        if (frames <= 0) return;
        const std::int64_t first = framesRendered.load();
        {
            std::lock_guard guard(renderLock);
            if (!abandoned && rendering.load(std::memory_order_acquire)) {
                render(first + frameOffset.load(), out, frames);
            } else {
                std::fill(out, out + 2 * frames, 0.0f);
            }
        }
        framesRendered.fetch_add(frames);
        sampleClock();
    }

    // On `thread`.
    void open() {
        std::unique_ptr<SoundDevice> made;
        std::string message;
        try {
            made = makeDevice ? makeDevice() : makeSystemSoundDevice();
            if (!made) {
                message = "No sound output device.";
            } else {
                message = made->start([this](float* out, std::int64_t frames) { pull(out, frames); });
            }
        } catch (const std::exception& failure) {
            message = failure.what();
        }
        if (!message.empty()) {
            made.reset();
            fail(std::move(message));
            return;
        }
        device = std::move(made);
        running.store(device.get(), std::memory_order_release);
        status = Status::open;
        clockTimer = new QTimer(worker);
        clockTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(clockTimer, &QTimer::timeout, worker, [this] { sampleClock(); });
        clockTimer->start(clockSampleMilliseconds);
    }

    // On `thread`: stops the device and ends the thread.
    void close() {
        delete clockTimer;
        clockTimer = nullptr;
        running.store(nullptr);
        device.reset();
        QThread::currentThread()->quit();
    }
};

AudioOutput::AudioOutput(std::shared_ptr<HostClock> hostClock, Render render, SoundDeviceFactory device)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.hostClock = hostClock ? std::move(hostClock) : HostClock::system();
    s.render = std::move(render);
    s.makeDevice = std::move(device);
    if (!QCoreApplication::instance()) {
        s.fail("No sound output: the application has not started.");
        return;
    }
    s.thread = std::make_unique<QThread>();
    s.thread->setObjectName("orv.media.sound");
    s.worker = new QObject;
    s.worker->moveToThread(s.thread.get());
    s.thread->start();
    // The state lives as long as work queued on the thread needs it.
    QMetaObject::invokeMethod(s.worker, [keep = state_] { keep->open(); }, Qt::QueuedConnection);
}

AudioOutput::~AudioOutput() {
    State& s = *state_;
    {
        std::lock_guard guard(s.renderLock);
        s.abandoned = true;
    }
    if (!s.thread) return;
    QMetaObject::invokeMethod(s.worker, [keep = state_] { keep->close(); }, Qt::QueuedConnection);
    if (!s.thread->wait(QDeadlineTimer(closeWaitMilliseconds))) {
        // The device is still opening (a hung sound server): leave its thread
        // behind rather than hang; it closes the device and ends once the
        // opening returns, and never renders again.
        qCWarning(orv::lcMedia) << "The sound output did not close in time; its thread is left behind.";
        (void)s.thread.release();
        return;
    }
    delete s.worker;
}

AudioOutput::Status AudioOutput::status() const { return state_->status; }

std::string AudioOutput::errorMessage() const {
    std::lock_guard guard(state_->errorLock);
    return state_->error;
}

std::int64_t AudioOutput::clockNanosecondsAtHost(std::int64_t hostNanoseconds) const {
    const State& s = *state_;
    std::lock_guard guard(s.clockLock);
    return s.valueLocked(hostNanoseconds);
}

std::int64_t AudioOutput::framesRendered() const { return state_->framesRendered; }

}  // namespace orv::media
