/*
 * Reads still pictures by one of two paths, picked by file extension: .heic and .heif go to
 * libheif, all others to QImageReader. Both paths first check that the path names a regular file.
 * Both report failures as MediaError with the quoted file name and return ARGB32 premultiplied.
 * libheif objects are held by unique_ptr with deleters, so an early throw releases them.
 */
#include "platform/media/StillImage.h"

#include <libheif/heif.h>

#include <QImageReader>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"

namespace orv::media {

namespace {

std::string nameOf(const std::string& path) {
    // Messages show only the file name, not its folder, in double quotes.
    std::string text(1, '"');
    text += std::filesystem::path(path).filename().string();
    text += '"';
    return text;
}

[[noreturn]] void cannotOpen(const std::string& path, const std::string& reason) {
    throw MediaError(MediaError::Code::cannotOpen, nameOf(path) + " could not be opened: " + reason + ".");
}

void requireFile(const std::string& path) {
    std::error_code error;
    // The error_code overload does not throw; a missing path and a folder both count as no file.
    if (!std::filesystem::is_regular_file(path, error)) cannotOpen(path, "the file does not exist");
}

bool isHeif(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // Case is ignored, so "IMG.HEIC" matches.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".heic" || extension == ".heif";
}

struct HeifContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleFree {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageFree {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

struct HeifFile {
    std::unique_ptr<heif_context, HeifContextFree> context;
    std::unique_ptr<heif_image_handle, HeifHandleFree> primary;
};

HeifFile openHeif(const std::string& path) {
    requireFile(path);
    // The function-local static runs heif_init once, and C++ makes its first initialisation
    // thread-safe.
    static const bool initialised = [] {
        heif_init(nullptr);  // once, before any thread uses the library
        return true;
    }();
    (void)initialised;
    HeifFile file;
    file.context.reset(heif_context_alloc());
    if (!file.context) throw std::bad_alloc();
    heif_error error = heif_context_read_from_file(file.context.get(), path.c_str(), nullptr);
    // The message is libheif's own when it gives one.
    if (error.code != heif_error_Ok) cannotOpen(path, error.message ? error.message : "not a HEIF picture");
    heif_image_handle* handle = nullptr;
    error = heif_context_get_primary_image_handle(file.context.get(), &handle);
    if (error.code != heif_error_Ok) cannotOpen(path, error.message ? error.message : "no picture in it");
    file.primary.reset(handle);
    return file;
}

QImage readHeif(const std::string& path) {
    HeifFile file = openHeif(path);
    // Default options apply the file's rotation and mirroring (irot, imir).
    heif_image* raw = nullptr;
    // Interleaved RGBA puts four bytes per pixel in one plane.
    heif_error error = heif_decode_image(file.primary.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (error.code != heif_error_Ok)
        throw MediaError(MediaError::Code::decode, nameOf(path) + " could not be decoded: " + (error.message ? error.message : "") + ".");
    std::unique_ptr<heif_image, HeifImageFree> image(raw);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0)
        throw MediaError(MediaError::Code::decode, nameOf(path) + " could not be decoded.");
    QImage rgba(width, height, QImage::Format_RGBA8888);
    if (rgba.isNull()) throw std::bad_alloc();
    // Rows are copied one by one because the plane's stride may exceed 4 × width.
    for (int y = 0; y < height; ++y) std::memcpy(rgba.scanLine(y), pixels + static_cast<std::ptrdiff_t>(y) * stride, 4 * static_cast<std::size_t>(width));
    // The picture is converted from straight RGBA to the premultiplied format every reader
    // returns.
    return rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage readWithQt(const std::string& path, int maxPixelSize) {
    requireFile(path);
    QImageReader reader(QString::fromStdString(path));
    // The reader applies the file's orientation while reading.
    reader.setAutoTransform(true);
    if (!reader.canRead()) cannotOpen(path, "not a picture this system can read");
    if (maxPixelSize > 0) {
        // The size box is square, so it fits the stored and the turned picture alike.
        const QSize stored = reader.size();
        // Only larger pictures shrink, and they shrink during decoding: 4000 × 3000 with a limit
        // of 512 reads as 512 × 384.
        if (stored.isValid() && std::max(stored.width(), stored.height()) > maxPixelSize)
            reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull())
        throw MediaError(MediaError::Code::decode, nameOf(path) + " could not be decoded: " + reader.errorString().toStdString() + ".");
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

StillSize probeStill(const std::string& path) {
    if (isHeif(path)) {
        HeifFile file = openHeif(path);
        // The ispe size is the stored one, before rotation, as StillSize describes.
        const int width = heif_image_handle_get_ispe_width(file.primary.get());
        const int height = heif_image_handle_get_ispe_height(file.primary.get());
        if (width <= 0 || height <= 0) cannotOpen(path, "the picture has no size");
        return {width, height};
    }
    requireFile(path);
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    // Qt reads only the header for the size; an empty or invalid size fails like an unreadable
    // file.
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) cannotOpen(path, "not a picture this system can read");
    return {size.width(), size.height()};
}

QImage readStill(const std::string& path) { return isHeif(path) ? readHeif(path) : readWithQt(path, 0); }

QImage readStillThumbnail(const std::string& path, int maxPixelSize) {
    if (!isHeif(path)) return readWithQt(path, maxPixelSize);
    // HEIF is decoded whole and then scaled smoothly; a limit of 0 or less keeps it whole.
    QImage image = readHeif(path);
    if (maxPixelSize > 0 && std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace orv::media
