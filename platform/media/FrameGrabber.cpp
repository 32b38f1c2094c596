/*
 * Turns the frames of a file's first video track into upright QImages. optionsFor reads the track
 * before the reader exists and sets a decode size so that the picture, once turned by the
 * preferred transform, fits the asked box. imageAt then asks the reader for a frame within the
 * stored tolerances, copies it into a QImage and applies the rotation.
 */
#include "platform/media/FrameGrabber.h"

#include <QTransform>
#include <cmath>
#include <cstring>

#include "platform/media/FFmpegSupport.h"

namespace orv::media {

namespace {

// A rotation that is not a multiple of 180 degrees swaps the picture's width and height.
bool turnsSideways(const AffineTransform& t) { return t.rotationDegreesClockwise() % 180 != 0; }

VideoReaderOptions optionsFor(const std::string& path, int maxWidth, int maxHeight) {
    auto asset = MediaAsset::open(path);
    const AssetTrack* track = asset->firstTrack(MediaType::video);
    if (!track) throw MediaError(MediaError::Code::noTrack, detail::quotedName(path) + " has no picture in it.");
    // Decode straight to the stored size that becomes the wanted size once turned.
    const bool sideways = turnsSideways(track->preferredTransform);
    VideoReaderOptions options;
    options.trackID = track->trackID;
    options.singleFrames = true;  // one picture per request, never read on
    // E.g. for a track turned 90 degrees and a box of 320 × 180, the stored frame is fitted to 180
    // × 320, so after turning it fits 320 × 180.
    fitWithin(track->naturalWidth, track->naturalHeight, sideways ? maxHeight : maxWidth, sideways ? maxWidth : maxHeight,
              options.outputWidth, options.outputHeight);
    return options;
}

}  // namespace

FrameGrabber::FrameGrabber(const std::string& path, int maxWidth, int maxHeight, MediaTime toleranceBefore,
                           MediaTime toleranceAfter)
    : reader_(std::make_unique<VideoReader>(path, optionsFor(path, maxWidth, maxHeight))),
      toleranceBefore_(toleranceBefore),
      toleranceAfter_(toleranceAfter) {}

QImage FrameGrabber::imageAt(const MediaTime& t) {
    std::optional<VideoFrame> frame = reader_->frameNear(t, toleranceBefore_, toleranceAfter_);
    if (!frame)
        throw MediaError(MediaError::Code::decode,
                         detail::quotedName(reader_->path()) + " has no picture at " + std::to_string(t.seconds()) + " s.");
    const PixelBuffer& buffer = frame->buffer;
    QImage image(buffer.width, buffer.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw std::bad_alloc();
    // The copy goes row by row, width × 4 bytes each, because the buffer's bytesPerRow and the
    // QImage's scanline stride may differ.
    for (int y = 0; y < buffer.height; ++y) std::memcpy(image.scanLine(y), buffer.row(y), 4 * static_cast<std::size_t>(buffer.width));
    const AffineTransform& preferred = reader_->track().preferredTransform;
    // Without a transform, the decoded picture is already upright.
    if (preferred.isIdentity()) return image;
    // The preferred transform is in top-left-origin pixels, as QTransform is;
    // QImage::transformed drops the translation and keeps the result in view.
    return image.transformed(QTransform(preferred.a, preferred.b, preferred.c, preferred.d, 0, 0), Qt::SmoothTransformation);
}

}  // namespace orv::media
