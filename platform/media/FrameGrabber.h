#pragma once
// Pictures of movie frames for posters and filmstrips: a frame near a time
// (within a tolerance, so that little has to be decoded), upright (the
// track's preferred transform applied) and shrunk to fit a box. Keeps one
// reader open for a series of pictures; one grabber belongs to one thread.
#include <QImage>
#include <memory>
#include <string>

#include "platform/media/MediaTime.h"
#include "platform/media/VideoReader.h"

namespace orv::media {

class FrameGrabber {
public:
    // maxWidth × maxHeight bounds the upright picture; the aspect ratio is kept
    // and pictures are never enlarged. Throws MediaError (cannotOpen, noTrack, decode).
    FrameGrabber(const std::string& path, int maxWidth, int maxHeight, MediaTime toleranceBefore = MediaTime::zero(),
                 MediaTime toleranceAfter = MediaTime::zero());

    // The picture of a frame within the tolerance of t (ARGB32 premultiplied).
    // Throws MediaError::decode when the file gives no frame there.
    QImage imageAt(const MediaTime& t);

    const AssetTrack& track() const { return reader_->track(); }

private:
    std::unique_ptr<VideoReader> reader_;
    MediaTime toleranceBefore_;
    MediaTime toleranceAfter_;
};

}  // namespace orv::media
