#include "platform/media/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <vector>

namespace orv::media {

namespace {

constexpr std::int64_t nanosecondsPerMillisecond = 1'000'000;
// The device's buffer: mix changes and seeks are heard this much later.
constexpr int bufferMilliseconds = 100;
// How often the device clock is read between the device's own requests.
constexpr int clockSampleMilliseconds = 10;
// A device clock more than this ahead of the smoothed clock is taken as it is;
// smaller differences are corrected over about `correctionNanoseconds`.
constexpr std::int64_t jumpNanoseconds = 100 * nanosecondsPerMillisecond;
constexpr double correctionNanoseconds = 200.0 * nanosecondsPerMillisecond;
// A stream whose clock has not started this long after opening is taken as
// stalled: its clock then follows the host clock.
constexpr std::int64_t startTimeoutNanoseconds = 500 * nanosecondsPerMillisecond;
constexpr auto openTimeout = std::chrono::seconds(5);

}  // namespace

struct AudioOutput::State {
    std::shared_ptr<HostClock> hostClock;
    Render render;

    std::unique_ptr<QThread> thread;
    QObject* worker = nullptr;  // lives on `thread`
    // On `thread` only:
    QAudioSink* sink = nullptr;
    QIODevice* device = nullptr;
    QTimer* clockTimer = nullptr;
    bool int16 = false;
    std::vector<float> scratch;

    std::atomic<bool> open = false;
    std::atomic<bool> abandoned = false;
    std::atomic<std::int64_t> framesRendered = 0;
    mutable std::mutex errorLock;
    std::string error;

    // Smoothed device clock: anchorDevice + (host - anchorHost) × speed.
    mutable std::mutex clockLock;
    std::int64_t openedHost = 0;
    std::int64_t anchorHost = 0;
    std::int64_t anchorDevice = 0;
    double speed = 0;
    bool deviceTimeSeen = false;
    bool freeRunning = false;

    void setError(std::string message) {
        std::lock_guard guard(errorLock);
        error = std::move(message);
    }

    std::int64_t valueLocked(std::int64_t host) const {
        return anchorDevice + static_cast<std::int64_t>(static_cast<double>(host - anchorHost) * speed);
    }

    void runFreeLocked(std::int64_t host) {
        if (freeRunning) return;
        anchorDevice = valueLocked(host);
        anchorHost = host;
        speed = 1;
        freeRunning = true;
    }

    // A reading of the device (processedUSecs in nanoseconds) at a host time.
    void noteDeviceTime(std::int64_t host, std::int64_t device) {
        std::lock_guard guard(clockLock);
        if (freeRunning) return;
        if (!deviceTimeSeen) {
            if (device > 0) {
                deviceTimeSeen = true;
                anchorHost = host;
                anchorDevice = device;
                speed = 1;
            } else if (host - openedHost > startTimeoutNanoseconds) {
                runFreeLocked(host);
            }
            return;
        }
        const std::int64_t predicted = valueLocked(host);
        const std::int64_t error = device - predicted;
        anchorHost = host;
        if (error > jumpNanoseconds) {
            anchorDevice = device;
            speed = 1;
            return;
        }
        // Never backwards: a clock ahead of the device slows down (to a stop at worst).
        anchorDevice = predicted;
        speed = std::clamp(1.0 + static_cast<double>(error) / correctionNanoseconds, 0.0, 2.0);
    }

    void sampleClock() {
        if (!sink) return;
        if (sink->state() == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            std::lock_guard guard(clockLock);
            runFreeLocked(hostClock->nanoseconds());
            return;
        }
        noteDeviceTime(hostClock->nanoseconds(), sink->processedUSecs() * 1000);
    }

    qint64 pull(char* data, qint64 maxSize) {
        const int bytesPerFrame = int16 ? 4 : 8;
        const std::int64_t frames = maxSize / bytesPerFrame;
        if (frames <= 0) return 0;
        const std::int64_t first = framesRendered.load();
        if (int16) {
            scratch.resize(static_cast<std::size_t>(2 * frames));
            render(first, scratch.data(), frames);
            auto* out = reinterpret_cast<std::int16_t*>(data);
            for (std::int64_t i = 0; i < 2 * frames; ++i) {
                const float v = std::clamp(scratch[static_cast<std::size_t>(i)], -1.0f, 1.0f);
                out[i] = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
            }
        } else {
            render(first, reinterpret_cast<float*>(data), frames);
        }
        framesRendered.fetch_add(frames);
        sampleClock();
        return frames * bytesPerFrame;
    }

    // On `thread`: opens the device and starts the stream; the error message when it cannot.
    std::string openDevice() {
        if (!QCoreApplication::instance()) return "No sound output: the application has not started.";
        const QAudioDevice outputDevice = QMediaDevices::defaultAudioOutput();
        if (outputDevice.isNull()) return "No sound output device.";
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        if (!outputDevice.isFormatSupported(format)) {
            format.setSampleFormat(QAudioFormat::Int16);
            if (!outputDevice.isFormatSupported(format)) return "The sound output device cannot play 48 kHz stereo.";
            int16 = true;
        }
        sink = new QAudioSink(outputDevice, format, worker);
        sink->setBufferSize(static_cast<qsizetype>(sampleRate) * (int16 ? 4 : 8) * bufferMilliseconds / 1000);
        device = new PullDevice(*this);
        device->setParent(worker);
        device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        {
            std::lock_guard guard(clockLock);
            openedHost = hostClock->nanoseconds();
            anchorHost = openedHost;
        }
        sink->start(device);
        if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
            closeDevice();
            return "The sound output could not be opened.";
        }
        clockTimer = new QTimer(worker);
        clockTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(clockTimer, &QTimer::timeout, worker, [this] { sampleClock(); });
        clockTimer->start(clockSampleMilliseconds);
        return {};
    }

    // On `thread`.
    void closeDevice() {
        delete clockTimer;
        clockTimer = nullptr;
        if (sink) sink->stop();
        delete sink;
        sink = nullptr;
        delete device;
        device = nullptr;
    }

    class PullDevice final : public QIODevice {
    public:
        explicit PullDevice(State& state) : state_(state) {}
        bool isSequential() const override { return true; }
        qint64 bytesAvailable() const override { return (1 << 20) + QIODevice::bytesAvailable(); }

    protected:
        qint64 readData(char* data, qint64 maxSize) override { return state_.pull(data, maxSize); }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        State& state_;
    };
};

AudioOutput::AudioOutput(std::shared_ptr<HostClock> hostClock, Render render) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.hostClock = hostClock ? std::move(hostClock) : HostClock::system();
    s.render = std::move(render);
    if (!QCoreApplication::instance()) {
        s.setError("No sound output: the application has not started.");
        return;
    }
    s.thread = std::make_unique<QThread>();
    s.thread->setObjectName("orv.media.sound");
    s.worker = new QObject;
    s.worker->moveToThread(s.thread.get());
    s.thread->start();

    auto opened = std::make_shared<std::promise<std::string>>();
    std::future<std::string> result = opened->get_future();
    QMetaObject::invokeMethod(
        s.worker,
        [&s, opened] {
            std::string error = s.openDevice();
            if (error.empty() && s.abandoned) {
                s.closeDevice();
                error = "The sound output did not answer in time.";
            }
            opened->set_value(std::move(error));
        },
        Qt::QueuedConnection);
    std::string error;
    if (result.wait_for(openTimeout) == std::future_status::ready) {
        error = result.get();
    } else {
        s.abandoned = true;
        error = "The sound output did not answer in time.";
    }
    if (error.empty()) {
        s.open = true;
    } else {
        s.setError(std::move(error));
    }
}

AudioOutput::~AudioOutput() {
    State& s = *state_;
    if (!s.thread) return;
    QMetaObject::invokeMethod(s.worker, [&s] { s.closeDevice(); }, Qt::BlockingQueuedConnection);
    s.thread->quit();
    s.thread->wait();
    delete s.worker;
}

bool AudioOutput::isOpen() const { return state_->open; }

std::string AudioOutput::errorMessage() const {
    std::lock_guard guard(state_->errorLock);
    return state_->error;
}

std::int64_t AudioOutput::clockNanosecondsAtHost(std::int64_t hostNanoseconds) const {
    const State& s = *state_;
    if (!s.open) return hostNanoseconds;
    std::lock_guard guard(s.clockLock);
    if (!s.deviceTimeSeen && !s.freeRunning) return s.anchorDevice;  // the stream has not started playing yet
    return s.valueLocked(hostNanoseconds);
}

std::int64_t AudioOutput::framesRendered() const { return state_->framesRendered; }

}  // namespace orv::media
