/*
 * Records from the system's default audio input through Qt Multimedia. defaultSoundInput takes the
 * device's preferred format, using 16-bit integers when its sample type has no media equivalent.
 * QtSoundInput runs a QAudioSource on a thread of its own, and the source writes into a TapDevice
 * that hands the tap whole frames. start waits up to five seconds for that thread to say whether
 * recording began. stop closes the source on that thread and then joins it.
 */
#include "engine/SoundInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace orv {

namespace {

// This is how long start waits for the input's thread to open the source; an answer that comes
// later is not read.
constexpr auto answerTimeout = std::chrono::seconds(5);

// Only these three Qt sample types have a media format; any other type gives nothing.
std::optional<media::SampleFormat> sampleFormatOf(QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::Int16: return media::SampleFormat::int16;
    case QAudioFormat::Int32: return media::SampleFormat::int32;
    case QAudioFormat::Float: return media::SampleFormat::float32;
    default: return std::nullopt;
    }
}

// Receives what the audio source writes and hands whole frames to the tap
// (a frame split between two writes waits for its rest).
class TapDevice final : public QIODevice {
public:
    TapDevice(int bytesPerFrame, SoundInput::Tap tap) : bytesPerFrame_(bytesPerFrame), tap_(std::move(tap)) {}
    bool isSequential() const override { return true; }

protected:
    // The device only receives sound, so any read reports an error.
    qint64 readData(char*, qint64) override { return -1; }

    // Example with 8-byte frames: a write of 20 bytes hands 2 frames to the tap and keeps 4 bytes.
    // A following write of 10 bytes completes that frame with 4 bytes, hands it on alone, and
    // keeps the last 6.
    qint64 writeData(const char* data, qint64 size) override {
        const auto* bytes = reinterpret_cast<const std::byte*>(data);
        std::span<const std::byte> incoming(bytes, static_cast<std::size_t>(size));
        if (!partial_.empty()) {
            const std::size_t needed = static_cast<std::size_t>(bytesPerFrame_) - partial_.size();
            const std::size_t taken = std::min(needed, incoming.size());
            partial_.insert(partial_.end(), incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(taken));
            incoming = incoming.subspan(taken);
            // The whole size is always reported as taken, since each byte is either passed on or
            // kept in partial_.
            if (partial_.size() < static_cast<std::size_t>(bytesPerFrame_)) return size;
            tap_(SoundBuffer{partial_, 1});
            partial_.clear();
        }
        const std::size_t whole = incoming.size() / static_cast<std::size_t>(bytesPerFrame_);
        if (whole > 0)
            tap_(SoundBuffer{incoming.first(whole * static_cast<std::size_t>(bytesPerFrame_)),
                             static_cast<std::int64_t>(whole)});
        const auto rest = incoming.subspan(whole * static_cast<std::size_t>(bytesPerFrame_));
        partial_.assign(rest.begin(), rest.end());
        return size;
    }

private:
    int bytesPerFrame_;
    SoundInput::Tap tap_;
    std::vector<std::byte> partial_;
};

// QAudioSource on a thread of its own, which is the tap's thread.
class QtSoundInput final : public SoundInput {
public:
    QtSoundInput(QAudioDevice device, QAudioFormat format, media::PCMFormat pcm)
        : device_(std::move(device)), qtFormat_(format), format_(pcm) {}

    ~QtSoundInput() override { stop(); }

    media::PCMFormat format() const override { return format_; }

    void start(std::int64_t framesPerBuffer, Tap tap) override {
        // A second start first tears down the running input, so only one thread and one source
        // exist at a time.
        stop();
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName("orv.sound.input");
        worker_ = new QObject;
        worker_->moveToThread(thread_.get());
        thread_->start();

        // The promise is shared so that it outlives this call when the answer arrives after the
        // timeout.
        auto answer = std::make_shared<std::promise<std::string>>();
        std::future<std::string> started = answer->get_future();
        QMetaObject::invokeMethod(
            worker_,
            [this, answer, framesPerBuffer, tap = std::move(tap)]() mutable {
                answer->set_value(open(framesPerBuffer, std::move(tap)));
            },
            Qt::QueuedConnection);
        std::string error = "The sound input did not answer in time.";
        if (started.wait_for(answerTimeout) == std::future_status::ready) error = started.get();
        if (!error.empty()) {
            stop();
            throw SoundInputError(error);
        }
    }

    void stop() override {
        if (!thread_) return;
        // Blocks until close has run on the input's thread, where the source lives. A blocking
        // queued call made from that same thread would deadlock, so stop must not be called from
        // there.
        QMetaObject::invokeMethod(worker_, [this] { close(); }, Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
        delete worker_;
        worker_ = nullptr;
        thread_.reset();
    }

private:
    // On the input's thread: the error message, empty when recording.
    std::string open(std::int64_t framesPerBuffer, Tap tap) {
        // Parented to worker_, so the source lives on the input's thread and is deleted with it at
        // the latest.
        source_ = new QAudioSource(device_, qtFormat_, worker_);
        // The buffer size is in bytes: 1024 frames of stereo float32, at 8 bytes each, ask for
        // 8192.
        source_->setBufferSize(static_cast<qsizetype>(framesPerBuffer * format_.bytesPerFrame()));
        sink_ = new TapDevice(format_.bytesPerFrame(), std::move(tap));
        sink_->setParent(worker_);
        sink_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        source_->start(sink_);
        // A source that reports an error or is already stopped counts as a failed start, and close
        // undoes what was made.
        if (source_->error() != QAudio::NoError || source_->state() == QAudio::StoppedState) {
            close();
            return "The sound input could not be started.";
        }
        return {};
    }

    // On the input's thread.
    void close() {
        if (source_) source_->stop();
        delete source_;
        source_ = nullptr;
        delete sink_;
        sink_ = nullptr;
    }

    QAudioDevice device_;
    QAudioFormat qtFormat_;
    media::PCMFormat format_;
    std::unique_ptr<QThread> thread_;
    QObject* worker_ = nullptr;
    QAudioSource* source_ = nullptr;  // on the input's thread
    TapDevice* sink_ = nullptr;       // on the input's thread
};

}  // namespace

std::unique_ptr<SoundInput> defaultSoundInput() {
    // Qt Multimedia's device queries need an application object; without one there is no input.
    if (!QCoreApplication::instance()) return nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return nullptr;
    QAudioFormat format = device.preferredFormat();
    if (format.sampleRate() <= 0 || format.channelCount() <= 0) return nullptr;
    // An unsupported sample type is replaced by Int16, so the lookup below always has a value to
    // dereference.
    if (!sampleFormatOf(format.sampleFormat())) format.setSampleFormat(QAudioFormat::Int16);
    media::PCMFormat pcm;
    pcm.sampleRate = format.sampleRate();
    pcm.channels = format.channelCount();
    pcm.sampleFormat = *sampleFormatOf(format.sampleFormat());
    return std::make_unique<QtSoundInput>(device, format, pcm);
}

bool soundInputExists() {
    return QCoreApplication::instance() && !QMediaDevices::defaultAudioInput().isNull();
}

}  // namespace orv
