#pragma once
// Internal to platform/media: 8-bit BGRA/RGBA pictures into frames of a video
// encoder's planar YUV format (8-bit 4:2:0, or ProRes's 10-bit 4:2:2), BT.709
// matrix, limited range; a picture of another size is fitted inside keeping
// its aspect ratio, centred on black. And decoded 4:2:0 frames halved into
// BGRA/RGBA for the reader.
extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <memory>

#include "platform/media/FFmpegSupport.h"
#include "platform/media/PixelBuffer.h"

namespace orv::media::detail {

// Gives a new frame this format and size, tagged BT.709 limited range, and
// buffers of its own. Throws std::bad_alloc.
void allocateVideoFrame(AVFrame* frame, AVPixelFormat format, int width, int height);

// Same-size BGRA or RGBA into an allocated 8-bit 4:2:0 frame: luma per
// pixel, chroma from the mean of each 2 × 2 block (an odd last column or row
// counts twice). Runs on the pool's threads.
void rgbToYUV420(const PixelBuffer& source, AVFrame* target);

// A decoded 8-bit 4:2:0 frame (limited or full range, its own matrix;
// BT.709 when untagged) at exactly half its size into a BGRA or RGBA
// buffer, in one pass on the pool's threads: luma from the mean of each
// 2 × 2 block (as the image layer halves a picture), chroma at its own
// resolution, which at half size is one sample per pixel. False, with
// nothing written, when the frame is not such a frame or the target is not
// half its size; the scaler then does the work.
bool halveYUV420(const AVFrame& source, const PixelBuffer& target);

// A 4:2:0 picture as an encoder frame over its own planes (no copy), tagged
// BT.709 limited range; the picture's pixels live as long as any reference
// to the frame. Throws std::bad_alloc.
std::shared_ptr<AVFrame> wrapYUV420(const PixelBuffer& picture);

// Converts pictures into frames of one pixel format. Keeps its scaler while
// the source size and format stay. Belongs to one thread.
class PictureConverter {
public:
    explicit PictureConverter(AVPixelFormat format = AV_PIX_FMT_YUV420P) : pixelFormat_(format) {}
    AVPixelFormat pixelFormat() const { return pixelFormat_; }

    // Fills `target` (allocated in pixelFormat(), any size) from `source`; a
    // 4:2:0 source is copied as it stands into an 8-bit 4:2:0 target of its size.
    // Throws MediaError::encode when the scaler cannot convert the picture,
    // or a 4:2:0 source does not fit the target.
    void convertInto(const PixelBuffer& source, AVFrame* target);

private:
    void prepareScaler(const PixelBuffer& source, int targetWidth, int targetHeight);

    AVPixelFormat pixelFormat_ = AV_PIX_FMT_YUV420P;
    SwsPtr scaler_;
    int scalerWidth_ = 0, scalerHeight_ = 0, scalerTargetWidth_ = 0, scalerTargetHeight_ = 0;
    int scalerFormat_ = -1;
};

}  // namespace orv::media::detail
