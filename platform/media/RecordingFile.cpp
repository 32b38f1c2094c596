/*
 * Writes a new CAF file of uncompressed PCM sound one buffer at a time, using FFmpeg's muxer over
 * a file descriptor it opens itself. createNew opens the path exclusively, so an existing file is
 * never overwritten and null is returned instead. It then sets up an AVIO context over the
 * descriptor, writes the header and records where the sample data begins. write turns each buffer
 * of whole frames into one packet stamped with the running frame count and flushes it. finish
 * writes the trailer, or, after a failed write, truncates the file to the frames written before
 * it; the destructor calls finish and swallows its errors.
 */
#include "platform/media/RecordingFile.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/media/FFmpegSupport.h"

namespace orv::media {

using namespace detail;

// The bytes go unchanged into the little-endian PCM codecs, so the host's own byte order must
// match.
static_assert(std::endian::native == std::endian::little, "samples are handed over as little-endian bytes");

namespace {

constexpr int ioBufferBytes = 1 << 15;

// Each sample format maps to its little-endian PCM codec. AV_CODEC_ID_NONE marks a format
// createNew rejects.
AVCodecID codecOf(SampleFormat format) {
    switch (format) {
    case SampleFormat::int16: return AV_CODEC_ID_PCM_S16LE;
    case SampleFormat::int32: return AV_CODEC_ID_PCM_S32LE;
    case SampleFormat::float32: return AV_CODEC_ID_PCM_F32LE;
    }
    return AV_CODEC_ID_NONE;
}

// FFmpeg's output goes through our own descriptor, opened with O_EXCL.
int writeToDescriptor(void* opaque, std::uint8_t* data, int size) {
    const int descriptor = *static_cast<int*>(opaque);
    int done = 0;
    // Partial writes are continued and EINTR retried; the full size is returned only once every
    // byte is written, and errors come back as negative AVERROR codes.
    while (done < size) {
        const ssize_t written = ::write(descriptor, data + done, static_cast<std::size_t>(size - done));
        if (written < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        done += static_cast<int>(written);
    }
    return size;
}

std::int64_t seekDescriptor(void* opaque, std::int64_t offset, int whence) {
    const int descriptor = *static_cast<int*>(opaque);
    // AVSEEK_SIZE asks for the file's size without moving, which fstat answers.
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return fstat(descriptor, &info) < 0 ? AVERROR(errno) : static_cast<std::int64_t>(info.st_size);
    }
    // AVSEEK_FORCE is only a hint and is stripped so lseek receives a plain whence.
    const off_t position = lseek(descriptor, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
}

}  // namespace

struct RecordingFile::State {
    std::string path;
    PCMFormat format;
    int descriptor = -1;
    AVFormatContext* output = nullptr;
    AVStream* stream = nullptr;
    PacketPtr packet = makePacket();
    std::int64_t dataStart = 0;  // file offset of the first sample byte
    std::int64_t frames = 0;
    bool finished = false;
    bool failed = false;  // a write failed: the file keeps the frames before it

    [[noreturn]] void fail(const std::string& why) const {
        throw MediaError(MediaError::Code::write, quotedName(path) + " could not be written: " + why + ".");
    }

    void release() {
        if (output) {
            if (output->pb) {
                // The AVIO buffer is freed on its own before its context, since freeing the
                // context leaves the buffer.
                av_freep(&output->pb->buffer);
                avio_context_free(&output->pb);
            }
            avformat_free_context(output);
            output = nullptr;
        }
        // The descriptor is reset to -1 so that a second release, such as the destructor's after
        // finish, closes nothing twice.
        if (descriptor >= 0) ::close(descriptor);
        descriptor = -1;
    }

    ~State() { release(); }
};

std::unique_ptr<RecordingFile> RecordingFile::createNew(const std::string& path, const PCMFormat& format) {
    initFFmpeg();
    // The format is checked before any file is created, so a rejected format leaves nothing on
    // disk.
    if (format.sampleRate <= 0 || format.channels <= 0 || codecOf(format.sampleFormat) == AV_CODEC_ID_NONE)
        throw MediaError(MediaError::Code::unsupported,
                         quotedName(path) + " could not be written: the sound format is not supported.");
    auto state = std::make_unique<State>();
    state->path = path;
    state->format = format;
    state->descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (state->descriptor < 0) {
        // An existing path is not an error: the caller gets null and can choose another name.
        if (errno == EEXIST) return nullptr;
        state->fail(std::strerror(errno));
    }
    try {
        int result = avformat_alloc_output_context2(&state->output, nullptr, "caf", nullptr);
        if (result < 0 || !state->output) state->fail(errorText(result));
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(ioBufferBytes));
        if (!buffer) throw std::bad_alloc();
        // Passing &state->descriptor is stable because State lives on the heap and only its
        // pointer moves into the RecordingFile.
        state->output->pb = avio_alloc_context(buffer, ioBufferBytes, 1, &state->descriptor, nullptr,
                                               writeToDescriptor, seekDescriptor);
        if (!state->output->pb) {
            // The buffer is not owned by any context yet, so it is freed here.
            av_free(buffer);
            throw std::bad_alloc();
        }
        state->output->flags |= AVFMT_FLAG_CUSTOM_IO;

        state->stream = avformat_new_stream(state->output, nullptr);
        if (!state->stream) throw std::bad_alloc();
        AVCodecParameters* parameters = state->stream->codecpar;
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->codec_id = codecOf(format.sampleFormat);
        parameters->sample_rate = format.sampleRate;
        av_channel_layout_default(&parameters->ch_layout, format.channels);
        parameters->bits_per_coded_sample = 8 * format.bytesPerSample();
        parameters->block_align = format.bytesPerFrame();
        parameters->frame_size = 1;
        // A time base of 1/sampleRate lets packet timestamps count frames.
        state->stream->time_base = AVRational{1, format.sampleRate};
        result = avformat_write_header(state->output, nullptr);
        if (result < 0) state->fail(errorText(result));
        // The flush puts the header on disk and surfaces I/O errors, so the position read next is
        // the offset of the first sample byte.
        avio_flush(state->output->pb);
        if (state->output->pb->error < 0) state->fail(errorText(state->output->pb->error));
        state->dataStart = avio_tell(state->output->pb);
    } catch (...) {
        // Any failure frees everything and removes the file this call created, then rethrows.
        state->release();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw;
    }
    return std::unique_ptr<RecordingFile>(new RecordingFile(std::move(state)));
}

RecordingFile::RecordingFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

RecordingFile::~RecordingFile() {
    try {
        finish();
    } catch (const MediaError&) {
        // The data already on disk stays readable.
    }
}

void RecordingFile::write(std::span<const std::byte> bytes) {
    State& s = *state_;
    // These checks throw without setting failed, so a misuse leaves the file and later writes as
    // they were.
    if (s.finished) s.fail("the recording is closed");
    if (s.failed) s.fail("an earlier part of the sound could not be written");
    const auto frameBytes = static_cast<std::size_t>(s.format.bytesPerFrame());
    // With int16 stereo a frame is 4 bytes, so a 10-byte buffer is refused.
    if (bytes.size() % frameBytes != 0) s.fail("the sound does not come in whole frames");
    if (bytes.empty()) return;
    // The packet size is an int, so larger buffers are refused before conversion.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) s.fail("the buffer is too large");
    const auto count = static_cast<std::int64_t>(bytes.size() / frameBytes);
    // From here on a failure may leave part of the buffer on disk, and any
    // later sound would sit too early in the file: the file stops at the
    // frames before this buffer.
    const auto failWrite = [&s](int code) {
        s.failed = true;
        s.fail(errorText(code));
    };
    int result = av_new_packet(s.packet.get(), static_cast<int>(bytes.size()));
    if (result < 0) failWrite(result);
    std::memcpy(s.packet->data, bytes.data(), bytes.size());
    // The timestamp is the count of frames written before this buffer, so packets follow on
    // without gaps: after 4800 frames the next packet starts at 4800.
    s.packet->pts = s.packet->dts = s.frames;
    s.packet->duration = count;
    s.packet->stream_index = s.stream->index;
    // The muxer may change the stream's time base when it writes the header, so timestamps are
    // converted from frames into it.
    av_packet_rescale_ts(s.packet.get(), AVRational{1, s.format.sampleRate}, s.stream->time_base);
    result = av_write_frame(s.output, s.packet.get());
    av_packet_unref(s.packet.get());
    AVIOContext* io = s.output->pb;
    if (result >= 0) avio_flush(io);  // the file grows as the sound comes
    // Buffered write errors show only in the I/O context, so it is checked even when
    // av_write_frame succeeded.
    if (result < 0 || io->error < 0) failWrite(result < 0 ? result : io->error);
    // The count advances only after success, so the length kept by finish excludes a failed
    // buffer.
    s.frames += count;
}

void RecordingFile::finish() {
    State& s = *state_;
    if (s.finished) return;
    // Marked finished first, so a throw below is not retried by the destructor.
    s.finished = true;
    if (s.failed) {
        // No trailer: the header's data size still says "to the end of the
        // file", and the file ends after the last whole buffer written.
        const off_t kept = static_cast<off_t>(s.dataStart + s.frames * s.format.bytesPerFrame());
        // errno is captured before close can change it. For example, a 4096-byte data start, 48000
        // frames and 4-byte frames keep 196096 bytes.
        const int truncateError = ::ftruncate(s.descriptor, kept) == 0 ? 0 : errno;
        const int closeError = ::close(s.descriptor) == 0 ? 0 : errno;
        s.descriptor = -1;
        // The descriptor is already closed and cleared, so release only frees the FFmpeg state.
        s.release();
        if (truncateError != 0) s.fail(std::strerror(truncateError));
        if (closeError != 0) s.fail(std::strerror(closeError));
        return;
    }
    const int result = av_write_trailer(s.output);
    avio_flush(s.output->pb);
    const int ioError = s.output->pb->error;
    const int closeError = ::close(s.descriptor) == 0 ? 0 : errno;
    s.descriptor = -1;
    s.release();
    // All steps run and all resources are freed before any error is thrown; the first error found
    // is the one reported.
    if (result < 0) s.fail(errorText(result));
    if (ioError < 0) s.fail(errorText(ioError));
    if (closeError != 0) s.fail(std::strerror(closeError));
}

bool RecordingFile::failed() const { return state_->failed; }
std::int64_t RecordingFile::frames() const { return state_->frames; }
const PCMFormat& RecordingFile::format() const { return state_->format; }
const std::string& RecordingFile::path() const { return state_->path; }

}  // namespace orv::media
