#pragma once
// Streaming reader of a file's first sound track as 48 kHz interleaved stereo
// float, from any sample position. One reader belongs to one thread at a time;
// open one per thread that reads.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/MediaTime.h"

namespace orv::media {

class AudioReader {
public:
    // Throws MediaError: cannotOpen, noTrack, decode.
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const std::string& path() const;
    // The sound track's length in 48 kHz frames (rounded), as the file states it.
    std::int64_t durationFrames() const;
    int sourceSampleRate() const;
    int sourceChannels() const;

    // Positions the reader so the next read starts at this 48 kHz frame of the
    // track (frame 0 = its first sample). Negative frames read as silence.
    void seek(std::int64_t frame);
    // Next frame read() would give.
    std::int64_t position() const;

    // Up to maxFrames stereo frames into out (2 × maxFrames floats); 0 at the
    // end. Throws MediaError::decode when the file is damaged.
    std::int64_t read(float* out, std::int64_t maxFrames);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
