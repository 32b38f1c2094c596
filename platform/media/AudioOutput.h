#pragma once
// Sound output: a sound device (by default the system's default output
// device through Qt Multimedia), 48 kHz interleaved stereo float, pulling
// its sound from a render function, and the clock a player plays by.
//
// The device opens on the output's own thread, in the background: the
// constructor never waits for it. Until the device plays, the output renders
// nothing and its clock is the host clock, as without a device; once the
// device's clock starts, the output renders and its clock follows the
// device's from the value it had then, so the switch moves no time. Without
// a sound server, a device or a QCoreApplication, the output fails, says why,
// and its clock stays the host clock.
//
// The stream runs from opening to destruction (silence while nothing plays),
// so the device clock never stops and starting playback never waits for a new
// stream.
//
// Threads: made and destroyed on one thread; the clock, status and counts may
// be read from any thread; `render` runs on the thread the device pulls on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/Clock.h"
#include "platform/media/SoundDevice.h"

namespace orv::media {

class AudioOutput {
public:
    static constexpr int sampleRate = 48000;

    enum class Status : std::uint8_t {
        opening,  // the device is being opened: silent, clocked by the host clock
        open,     // the device runs (its clock takes over once it plays)
        failed,   // no device: errorMessage() says why
    };

    // Fills `frames` stereo frames (interleaved float, -1 ... 1) that the device
    // plays from device frame `firstFrame` on; frame k is heard at clock time k / 48000 s.
    using Render = std::function<void(std::int64_t firstFrame, float* interleavedStereo, std::int64_t frames)>;

    // Starts opening the device (`device` null: the system's default) and returns at once.
    AudioOutput(std::shared_ptr<HostClock> hostClock, Render render, SoundDeviceFactory device = {});
    // Stops the device; `render` is not called once it returns. Waits for a
    // device still opening (a hung sound server) for a second at most, then
    // leaves it behind on its thread.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    Status status() const;
    bool isOpen() const { return status() == Status::open; }
    // Why there is no sound ("No sound output device." ...); empty unless failed.
    std::string errorMessage() const;
    // The clock at a host time, in nanoseconds: the host time itself until the
    // device plays; then the device's clock (the sound heard), smoothed with the
    // host clock between readings, continuing from the value it had at the
    // switch. It never runs backwards. After the device failed it follows the
    // host clock from where it stood.
    std::int64_t clockNanosecondsAtHost(std::int64_t hostNanoseconds) const;
    // Frames handed to the device so far (silence before its clock started included).
    std::int64_t framesRendered() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orv::media
