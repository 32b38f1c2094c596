#pragma once
// Sound input (the microphone): an interface the voice-over recorder records
// from, so that tests can feed it from a file, and the default input device
// through Qt Multimedia.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>

#include "platform/media/RecordingFile.h"

namespace orv {

// One buffer of input: interleaved frames in the input's format; valid only
// while the tap runs.
struct SoundBuffer {
    std::span<const std::byte> bytes;
    std::int64_t frames = 0;
};

class SoundInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A source of input buffers. Made, started and stopped on one thread (the
// main thread); the tap runs on the input's own thread.
class SoundInput {
public:
    using Tap = std::function<void(const SoundBuffer&)>;

    virtual ~SoundInput() = default;  // stops delivering first
    // The format buffers come in: the device's own rate, channels and sample format.
    virtual media::PCMFormat format() const = 0;
    // Starts delivering buffers of about `framesPerBuffer` frames (the device
    // decides their real size) to `tap`. Throws SoundInputError.
    virtual void start(std::int64_t framesPerBuffer, Tap tap) = 0;
    // Once it returns, the tap is not running and never runs again. Safe to call at any time.
    virtual void stop() = 0;
};

// The default input device in its preferred format (8-bit input is taken as
// 16-bit); none when there is no input device or no QCoreApplication. Main thread.
std::unique_ptr<SoundInput> defaultSoundInput();

// Whether there is an input device to record from. Main thread.
bool soundInputExists();

}  // namespace orv
