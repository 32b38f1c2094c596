#pragma once
// The two loops that feed one movie writer: the video pump appends pictures
// on the thread "tavo.orvanel.export.video" and reports each appended frame;
// the audio pump appends sound on "tavo.orvanel.export.audio", kept at most
// half a second ahead of the pictures so the file stays interleaved and the
// muxer holds no backlog. Both stop at the shared cancelled flag; only the
// picture side sets it (on a refused append or a "stop" from its callback).
// Used by the exporter and the proxy maker.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/media/CompositionFrameReader.h"
#include "platform/media/MediaWriter.h"

namespace orv {

// The cancelled flag of one export, read and written under its own lock.
class CancelFlag {
public:
    void set() {
        const std::lock_guard guard(lock_);
        set_ = true;
    }
    bool isSet() const {
        const std::lock_guard guard(lock_);
        return set_;
    }

private:
    mutable std::mutex lock_;
    bool set_ = false;
};

// One picture for the video input: converted ahead for the encoder, or a
// buffer the writer converts as it appends.
struct PumpPicture {
    media::MediaTime time;
    media::ConvertedFrame converted;
    media::PixelBuffer buffer;
};

struct PumpSources {
    // The next picture, none at the end. Throws (any exception) when reading
    // fails; the pump then stops.
    std::function<std::optional<PumpPicture>()> nextPicture;
    // Called after every appended picture with its time; false cancels.
    std::function<bool(const media::MediaTime&)> appended;
    // Sound frames [start, start + count) as interleaved stereo floats at
    // 48 kHz into `out` (2 × count floats).
    std::function<void(std::int64_t start, std::int64_t count, float* out)> readSound;
    std::int64_t soundFrames = 0;  // 0: no audio pump
};

struct PumpOutcome {
    std::optional<std::string> readingFailure;  // set when reading pictures failed (its message, maybe empty)
    bool soundFailed = false;                   // an append of sound was refused
};

// Starts both pumps and returns when both have finished their inputs.
PumpOutcome runPumps(media::MediaWriter& writer, CancelFlag& cancelled, const PumpSources& sources);

}  // namespace orv
