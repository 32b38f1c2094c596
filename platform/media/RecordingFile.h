#pragma once
// A linear PCM sound file written while the sound arrives (a recording): a
// Core Audio Format (.caf) file in the input's own format. It is created new
// (never over an existing file); its header says "data runs to the end of the
// file" until finish() writes the final size, so a file cut short by a crash
// still reads. A recording whose write failed keeps only what came before
// that write, never a gap: every frame in the file sits at its true time.
//
// Threads: one thread at a time (the recording thread writes; the owner
// finishes it after that thread has stopped).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace orv::media {

enum class SampleFormat : std::uint8_t { int16, int32, float32 };

struct PCMFormat {
    int sampleRate = 48000;  // frames per second
    int channels = 2;        // interleaved
    SampleFormat sampleFormat = SampleFormat::float32;
    int bytesPerSample() const { return sampleFormat == SampleFormat::int16 ? 2 : 4; }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    friend bool operator==(const PCMFormat&, const PCMFormat&) = default;
};

class RecordingFile {
public:
    // Creates the file at `path` exclusively; none when a file (or anything
    // else) already has that name, so the caller can choose another. Throws
    // MediaError: unsupported for a format it cannot hold (rate or channels
    // below 1), write when the file cannot be made.
    static std::unique_ptr<RecordingFile> createNew(const std::string& path, const PCMFormat& format);

    ~RecordingFile();  // finishes the file (errors ignored)
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Appends interleaved frames in the file's format. Throws MediaError::write
    // when the bytes are not whole frames (nothing of them is kept; the next
    // write is tried as usual) or cannot be written: then the recording has
    // failed, this buffer does not count and every later write throws too.
    void write(std::span<const std::byte> frames);
    // Writes the final header and closes the file; later writes throw. A
    // failed recording is cut after its last whole buffer written and keeps
    // the header's "to the end of the file". Throws MediaError::write.
    void finish();

    // A write failed (see write); frames() counts what the file keeps.
    bool failed() const;
    std::int64_t frames() const;  // frames written so far
    const PCMFormat& format() const;
    const std::string& path() const;

    struct State;

private:
    explicit RecordingFile(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
