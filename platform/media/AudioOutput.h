#pragma once
// Sound output through Qt Multimedia: a QAudioSink on the default output
// device, 48 kHz interleaved stereo (float, or 16-bit where the device takes
// no float), pulling its sound from a render function on a thread of its own,
// and the device clock a player plays by.
//
// The stream runs from construction to destruction (silence while nothing
// plays), so the device clock never stops and starting playback never waits
// for a new stream. Without a sound server, a device or a QCoreApplication
// the output stays closed, says why, and its clock is the host clock.
//
// Threads: made and destroyed on one thread; the clock and the state may be
// read from any thread; `render` runs on the output's own thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/Clock.h"

namespace orv::media {

class AudioOutput {
public:
    static constexpr int sampleRate = 48000;

    // Fills `frames` stereo frames (interleaved float, -1 ... 1) that the device
    // plays from device frame `firstFrame` on; frame k is heard at clock time k / 48000 s.
    using Render = std::function<void(std::int64_t firstFrame, float* interleavedStereo, std::int64_t frames)>;

    // Opens the device and starts the stream; returns once it has opened or failed.
    AudioOutput(std::shared_ptr<HostClock> hostClock, Render render);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isOpen() const;
    // Why there is no sound ("No sound output device." ...); empty while open.
    std::string errorMessage() const;
    // The device clock at a host time, in nanoseconds of sound played since the
    // stream started (QAudioSink::processedUSecs, smoothed with the host clock
    // between readings; it never runs backwards). When closed, or after the
    // device failed, it follows the host clock.
    std::int64_t clockNanosecondsAtHost(std::int64_t hostNanoseconds) const;
    // Frames handed to the device so far.
    std::int64_t framesRendered() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
