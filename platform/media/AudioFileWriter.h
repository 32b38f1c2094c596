#pragma once
// Sound files of the editor's own making (stems, mix files, recordings).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace orv::media {

// A 48 kHz (or `sampleRate`) stereo 32-bit float CAF file written block
// after block, so that a sound of any length is never held whole in memory.
// The file at `path` is made or emptied; it is complete only once finish()
// returns. A failure or a writer dropped unfinished leaves what was written:
// callers that replace a file others read write into a temporary of their
// own and move it into place (the engine's stems do). One thread at a time.
class CAFFloatWriter {
public:
    // Throws MediaError::write naming the file (encode for a rate not above 0).
    explicit CAFFloatWriter(const std::string& path, int sampleRate = 48000);
    ~CAFFloatWriter();
    CAFFloatWriter(const CAFFloatWriter&) = delete;
    CAFFloatWriter& operator=(const CAFFloatWriter&) = delete;

    // Appends interleaved stereo frames (an odd trailing sample is ignored).
    // Throws MediaError::write; the file is then unusable.
    void append(std::span<const float> interleavedStereo);
    // Completes and closes the file. Throws MediaError::write.
    void finish();
    // Frames appended so far.
    std::int64_t frames() const { return frames_; }

private:
    struct Output;
    std::unique_ptr<Output> output_;
    std::string path_;
    int sampleRate_ = 48000;
    std::int64_t frames_ = 0;
};

// The whole file in one call: the samples through a CAFFloatWriter.
// Throws MediaError::write (or encode for an impossible format).
void writeCAFFloat(const std::string& path, std::span<const float> interleavedStereo, int sampleRate = 48000);

}  // namespace orv::media
