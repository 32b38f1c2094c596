/*
 * Builds small media files on disk for tests. TempFolder makes a unique directory with mkdtemp and
 * removes it, with everything in it, when destroyed. Fixtures are therefore written to paths from
 * file() while the folder object is alive. writeMovie drives a MediaWriter in a fixed order: add
 * inputs, start, append all video frames, append one block of audio, finish. The WAV and JPEG
 * writers build their bytes by hand and pass them to writeBytes. writeHeic returns whether an HEVC
 * encoder was available and the write succeeded.
 */
#pragma once
// Tiny synthetic media for the probe and asset-cache tests, made in a
// temporary folder: movies and sounds with our writer, pictures with Qt,
// HEIC with libheif's encoder, and a few hand-made files the writers refuse
// to make (a WAV of no samples, a JPEG with an orientation).
#include <fcntl.h>
#include <libheif/heif.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/RunProgram.h"
#include "platform/media/MediaWriter.h"
#include "platform/media/PixelBuffer.h"

extern char** environ;

namespace orv::fixtures {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp rewrites the trailing six X's in place, so it needs a writable, null-terminated
        // char buffer; the string is copied into a vector with an explicit terminator for that
        // reason.
        std::string pattern = (std::filesystem::temp_directory_path() / "orv-probe-test-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // Throwing here means no object exists, so the destructor never runs with an unset path.
        if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path_ = name.data();
    }
    ~TempFolder() {
        // Removal errors are swallowed because a destructor must not throw, and a folder that is
        // already gone leaves nothing to do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so that exactly one object owns the folder and removes it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct Movie {
    media::ContainerFormat container = media::ContainerFormat::mp4;
    int width = 64;
    int height = 36;
    int frames = 10;  // at 30 fps
    bool picture = true;
    bool sound = false;  // 1/3 s of a 440 Hz tone
    media::AudioCodec soundCodec = media::AudioCodec::aac;
    media::AffineTransform transform;
};

inline void writeMovie(const std::string& path, const Movie& movie) {
    media::MediaWriter writer(path, movie.container);
    if (movie.picture) {
        media::VideoWriterSettings video;
        video.width = movie.width;
        video.height = movie.height;
        // Each frame lasts 1/30 s, matching the i/30 timestamps used when appending, so 10 frames
        // cover 1/3 s.
        video.frameDuration = media::MediaTime(1, 30);
        video.transform = movie.transform;
        writer.addVideoInput(video);
    }
    if (movie.sound) {
        media::AudioWriterSettings audio;
        audio.codec = movie.soundCodec;
        writer.addAudioInput(audio);
    }
    writer.start();
    if (movie.picture) {
        media::PixelBuffer frame = media::PixelBuffer::make(movie.width, movie.height);
        for (int y = 0; y < movie.height; ++y)
            for (int x = 0; x < movie.width; ++x) {
                // row(y) gives the start of each row, so the row stride may be wider than 4 ×
                // width; every pixel gets the same four bytes, so all frames are identical.
                std::uint8_t* p = frame.row(y) + 4 * x;
                p[0] = 40, p[1] = 120, p[2] = 200, p[3] = 255;
            }
        for (int i = 0; i < movie.frames; ++i) writer.appendVideo(frame, media::MediaTime(i, 30));
    }
    if (movie.sound) {
        // 16000 × 2 interleaved floats make 16000 stereo frames; at the 48000 Hz used in the sine,
        // that is 1/3 s. Left and right carry the same sample at amplitude 0.25, starting from 0
        // at i = 0.
        std::vector<float> samples(16000 * 2);
        for (std::size_t i = 0; i < samples.size() / 2; ++i)
            samples[2 * i] = samples[2 * i + 1] = 0.25f * static_cast<float>(std::sin(2 * 3.141592653589793 * 440 * i / 48000.0));
        writer.appendAudio(samples);
    }
    // finish comes only after every append.
    writer.finish();
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    // Binary mode writes the bytes unchanged and replaces any existing file.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A valid WAVE header of 48 kHz stereo 16-bit PCM with no samples at all.
inline void writeEmptyWav(const std::string& path) {
    // Least significant byte first, as RIFF requires: 48000 = 0xBB80 becomes 0x80, 0xBB, 0x00,
    // 0x00.
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    };
    auto le16 = [](std::uint16_t v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; };
    // The RIFF size of 36 is 4 for "WAVE", plus 8 + 16 for the fmt chunk, plus 8 for an empty data
    // header. The byte rate of 192000 is 48000 × a block align of 4, which is 2 channels × 2
    // bytes.
    std::string wav = "RIFF" + le32(36) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(2) + le32(48000) +
                      le32(48000 * 4) + le16(4) + le16(16) + "data" + le32(0);
    writeBytes(path, wav);
}

inline QImage testPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    // A marker in the stored top-left corner shows where the picture was turned.
    for (int y = 0; y < height / 4; ++y)
        for (int x = 0; x < width / 4; ++x) picture.setPixelColor(x, y, QColor(40, 200, 40));
    return picture;
}

// A JPEG whose EXIF orientation is `orientation` (1 ... 8), pixels stored as given.
inline void writeOrientedJpeg(const std::string& path, int width, int height, std::uint16_t orientation) {
    QByteArray jpeg;
    QBuffer device(&jpeg);
    device.open(QIODevice::WriteOnly);
    // Quality 95 on a 0–100 scale.
    testPicture(width, height).save(&device, "JPEG", 95);
    // APP1 "Exif": a big-endian TIFF header and one IFD with the Orientation tag.
    const std::string tiff = std::string("MM\0\x2a\0\0\0\x08", 8) + std::string("\0\x01", 2) +
                             std::string("\x01\x12\0\x03\0\0\0\x01", 8) +
                             std::string{char(orientation >> 8), char(orientation & 0xff), 0, 0} +
                             std::string("\0\0\0\0", 4);
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34.
    const std::uint16_t length = static_cast<std::uint16_t>(payload.size() + 2);
    const std::string segment = std::string("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + payload;
    std::string bytes(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    bytes.insert(2, segment);  // right after the start-of-image marker
    writeBytes(path, bytes);
}

// A HEIC picture made with libheif's HEVC encoder; false when none is installed.
inline bool writeHeic(const std::string& path, int width, int height) {
    // Returns before anything is allocated, so no cleanup is needed on this path.
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return false;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_image_handle* handle = nullptr;
    bool written = false;
    // The && chain stops at the first failure; pointers start null, so the cleanup below releases
    // only what was actually made.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code ==
            heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok) {
        int stride = 0;
        // Rows are addressed through stride because libheif may pad a row beyond 3 × width bytes.
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = plane + y * stride + 3 * x;
                p[0] = 200, p[1] = 40, p[2] = 40;
            }
        heif_encoder_set_lossy_quality(encoder, 90);
        // The file is written only if encoding succeeded.
        written = heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok &&
                  heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    }
    // Handle, image and encoder are released before the context is freed.
    if (handle) heif_image_handle_release(handle);
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return written;
}

using orv::testing::runProgram;

}  // namespace orv::fixtures
