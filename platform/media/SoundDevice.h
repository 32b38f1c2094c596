#pragma once
// The device a sound output plays through: a stream of 48 kHz interleaved
// stereo float frames that the device pulls as it needs them, and how much
// of it has been heard. The system's is the default output device through Qt
// Multimedia; tests and benchmarks give devices of their own.
//
// Threads: a device is made, started and destroyed on the sound output's
// thread (which runs a Qt event loop). It pulls on that thread or on one of
// its own, one pull at a time and none once its destructor has returned;
// playedNanoseconds is asked on the output's thread and on the pulling one.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orv::media {

class SoundDevice {
public:
    // Fills `frames` frames of interleaved stereo float (-1 ... 1).
    using Pull = std::function<void(float* interleavedStereo, std::int64_t frames)>;

    virtual ~SoundDevice() = default;
    // Starts the stream, pulling from `pull`; empty once it runs, else why it
    // cannot ("No sound output device."). It may take long: a slow sound server.
    virtual std::string start(Pull pull) = 0;
    // Nanoseconds of sound heard since the start: 0 until the stream plays;
    // nothing once the device failed.
    virtual std::optional<std::int64_t> playedNanoseconds() = 0;
};

// Makes the device to play through, on the sound output's thread; null when there is none.
using SoundDeviceFactory = std::function<std::unique_ptr<SoundDevice>()>;

// The system's default output device (through PulseAudio), with a 100 ms
// buffer: float where the device takes it, else 16-bit.
std::unique_ptr<SoundDevice> makeSystemSoundDevice();

}  // namespace orv::media
