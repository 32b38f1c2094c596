/*
 * Implements the process-wide render statics as function-local statics made on first use. Also
 * maps pixel buffers onto image targets: 4:2:0 buffers take the YUV path, rgba8 stays RGBA and any
 * other format is drawn as BGRA.
 */
#include "engine/RenderContext.h"

#include <cmath>

namespace orv {

media::ColorTags ColorSpace::tags() const {
    media::ColorTags tags;  // BT.709 primaries, transfer and matrix
    if (name == Name::sRGB) tags.transfer = media::TransferFunction::srgb;
    return tags;
}

void RenderContext::render(const image::Image& picture, const image::PixelTarget& target, double originX,
                           double originY, const ColorSpace& /*space*/) const {
    // Both spaces share the sRGB primaries; encoded values are written unchanged.
    picture.render(target, originX, originY);
}

void RenderContext::render(const image::Image& picture, const media::PixelBuffer& buffer,
                           const ColorSpace& space) const {
    if (buffer.empty()) return;
    // Only the first two planes' row strides are passed, so the U and V planes are drawn with the
    // stride of plane 1.
    if (buffer.format == media::PixelFormat::yuv420) {
        // Straight into the encoder's format: no BGRA picture to convert afterwards.
        picture.renderYUV420(image::YUV420Target{buffer.plane(0), buffer.plane(1), buffer.plane(2), buffer.planeBytesPerRow(0),
                                                 buffer.planeBytesPerRow(1), buffer.width, buffer.height});
        return;
    }
    // Any format other than rgba8, yuv420 included only by the early return above, is written as
    // BGRA.
    const image::PixelFormat format =
        buffer.format == media::PixelFormat::rgba8 ? image::PixelFormat::rgba8 : image::PixelFormat::bgra8;
    render(picture, image::PixelTarget{buffer.data(), buffer.width, buffer.height, buffer.bytesPerRow, format}, 0, 0,
           space);
}

std::vector<std::uint8_t> RenderContext::readRGBA(const image::Image& picture, int width, int height, double originX,
                                                  double originY) const {
    return picture.readRGBA(width, height, originX, originY);
}

namespace FrameRenderer {

const ColorSpace& colorSpace() {
    // C++ initialises function-local statics once even under concurrent first calls, and the
    // returned references stay valid for the whole process.
    static const ColorSpace space{ColorSpace::Name::sRGB};
    return space;
}

const ColorSpace& videoColorSpace() {
    static const ColorSpace space{ColorSpace::Name::itur709};
    return space;
}

const RenderContext& context() {
    static const RenderContext shared(RenderContext::Options{colorSpace(), colorSpace(), false});
    return shared;
}

image::Image solidColor(const RGBA& color) {
    // Finite values outside 0 ... 1 are passed through unclamped; only a NaN or an infinite
    // component turns the whole colour into opaque black.
    if (!std::isfinite(color.r) || !std::isfinite(color.g) || !std::isfinite(color.b) || !std::isfinite(color.a))
        return image::Image::color(0, 0, 0, 1);
    return image::Image::color(color.r, color.g, color.b, color.a);
}

std::mutex& statLock() {
    static std::mutex lock;
    return lock;
}

std::int64_t& framesRendered() {
    static std::int64_t count = 0;
    return count;
}

double& renderSeconds() {
    static double seconds = 0;
    return seconds;
}

}  // namespace FrameRenderer

}  // namespace orv
