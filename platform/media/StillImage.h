#pragma once
// Still pictures: PNG, JPEG, TIFF, GIF and BMP through Qt's image readers,
// HEIC/HEIF through libheif. Pictures come back upright (the file's
// orientation applied) as QImage::Format_ARGB32_Premultiplied, which is
// premultiplied BGRA in memory. Stateless; callable from any thread.
#include <QImage>
#include <string>

namespace orv::media {

// The stored pixel size, before any orientation is applied.
struct StillSize {
    int width = 0;
    int height = 0;
};

// Reads the size without decoding the pixels. Throws MediaError::cannotOpen.
StillSize probeStill(const std::string& path);

// The whole picture, upright. Throws MediaError (cannotOpen, decode).
QImage readStill(const std::string& path);

// The picture upright and shrunk so that its longer side is at most
// maxPixelSize (never enlarged). Throws MediaError (cannotOpen, decode).
QImage readStillThumbnail(const std::string& path, int maxPixelSize);

}  // namespace orv::media
