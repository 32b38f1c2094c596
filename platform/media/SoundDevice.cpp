/*
 * Plays the SoundDevice pull stream through Qt Multimedia's default output. start asks for 48 kHz
 * stereo float and falls back to 16-bit when the device refuses float. It then hands a QAudioSink
 * a PullDevice that calls the pull function whenever the sink reads. The sink and the PullDevice
 * live from start until close, which stops the sink before freeing either.
 */
#include "platform/media/SoundDevice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orv::media {

namespace {

constexpr int sampleRate = 48000;
// The device's buffer: what the output renders ahead of what is heard.
constexpr int bufferMilliseconds = 100;

// Hands the sink whatever it asks for, converted to its sample format.
class PullDevice final : public QIODevice {
public:
    PullDevice(SoundDevice::Pull pull, bool int16) : pull_(std::move(pull)), int16_(int16) {}
    bool isSequential() const override { return true; }
    // Reports a mebibyte beyond anything buffered, so the sink sees a stream that never runs dry;
    // readData makes the bytes on demand.
    qint64 bytesAvailable() const override { return (1 << 20) + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Stereo frames are 2 × 2 bytes as int16 and 2 × 4 as float. A 1000-byte request gives 250
        // int16 frames or 125 float ones, and a request smaller than one frame returns 0.
        const int bytesPerFrame = int16_ ? 4 : 8;
        const std::int64_t frames = maxSize / bytesPerFrame;
        if (frames <= 0) return 0;
        if (!int16_) {
            pull_(reinterpret_cast<float*>(data), frames);
            return frames * bytesPerFrame;
        }
        // The pull only writes float, so 16-bit output goes through scratch_, which keeps its
        // capacity between reads.
        scratch_.resize(static_cast<std::size_t>(2 * frames));
        pull_(scratch_.data(), frames);
        auto* out = reinterpret_cast<std::int16_t*>(data);
        for (std::int64_t i = 0; i < 2 * frames; ++i) {
            // Samples are clamped to -1..1 and scaled by 32767, so -1 gives -32767 and 0.5 gives
            // lrint(16383.5) = 16384.
            const float v = std::clamp(scratch_[static_cast<std::size_t>(i)], -1.0f, 1.0f);
            out[i] = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
        }
        return frames * bytesPerFrame;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SoundDevice::Pull pull_;
    bool int16_;
    std::vector<float> scratch_;
};

class SystemSoundDevice final : public SoundDevice {
public:
    ~SystemSoundDevice() override { close(); }

    std::string start(Pull pull) override {
        if (!QCoreApplication::instance()) return "No sound output: the application has not started.";
        const QAudioDevice outputDevice = QMediaDevices::defaultAudioOutput();
        if (outputDevice.isNull()) return "No sound output device.";
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        bool int16 = false;
        if (!outputDevice.isFormatSupported(format)) {
            format.setSampleFormat(QAudioFormat::Int16);
            if (!outputDevice.isFormatSupported(format)) return "The sound output device cannot play 48 kHz stereo.";
            int16 = true;
        }
        sink_ = std::make_unique<QAudioSink>(outputDevice, format);
        // One bufferMilliseconds of frames: 48000 × 8 × 100 / 1000 = 38400 bytes for float, 19200
        // for 16-bit.
        sink_->setBufferSize(static_cast<qsizetype>(sampleRate) * (int16 ? 4 : 8) * bufferMilliseconds / 1000);
        io_ = std::make_unique<PullDevice>(std::move(pull), int16);
        io_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        sink_->start(io_.get());
        if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
            close();
            return "The sound output could not be opened.";
        }
        return {};
    }

    std::optional<std::int64_t> playedNanoseconds() override {
        // There is no value before start, or once the sink has stopped on an error; the sink's
        // processed microseconds become nanoseconds.
        if (!sink_ || (sink_->state() == QAudio::StoppedState && sink_->error() != QAudio::NoError)) return std::nullopt;
        return sink_->processedUSecs() * 1000;
    }

private:
    void close() {
        // The sink is stopped and destroyed before the PullDevice it reads from, so it never reads
        // a freed device.
        if (sink_) sink_->stop();
        sink_.reset();
        io_.reset();
    }

    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<PullDevice> io_;
};

}  // namespace

std::unique_ptr<SoundDevice> makeSystemSoundDevice() { return std::make_unique<SystemSoundDevice>(); }

}  // namespace orv::media
