#pragma once
// Process-wide render statics shared by the compositor, the frame renderer,
// the transitions, the scopes and the self-test: the working and video colour
// spaces, the one render context, and the frame statistics.
//
// Every blend works on sRGB-encoded values (white at alpha 0.5 over black
// reads 128). Output buffers are rendered in `videoColorSpace` (ITU-R 709):
// its primaries are sRGB's, and the encoded values are written as they stand,
// so a frame shows the same numbers in the viewer, in exports and when read
// back; the buffer carries the BT.709 tags.
//
// Threads: the statics are made on first use and never replaced; the context
// is used from every thread at once without a lock. The two counters are read
// and written only while `statLock()` is held.
#include <cstdint>
#include <mutex>
#include <vector>

#include "model/Settings.h"
#include "platform/image/Image.h"
#include "platform/media/PixelBuffer.h"

namespace orv {

struct ColorSpace {
    enum class Name { sRGB, itur709 };
    Name name = Name::sRGB;
    // The tags a pixel buffer rendered in this space carries.
    media::ColorTags tags() const;
    friend bool operator==(const ColorSpace&, const ColorSpace&) = default;
};

// Renders image recipes into pixel memory. Stateless apart from its options,
// so one instance serves every thread.
class RenderContext {
public:
    struct Options {
        ColorSpace workingColorSpace;
        ColorSpace outputColorSpace;
        bool cachesIntermediates = false;
        friend bool operator==(const Options&, const Options&) = default;
    };

    explicit RenderContext(Options options) : options_(options) {}
    const Options& options() const { return options_; }

    // Draws the rectangle (originX, originY, target width, target height) of
    // `picture` into `target` in `space`.
    void render(const image::Image& picture, const image::PixelTarget& target, double originX, double originY,
                const ColorSpace& space) const;
    // Draws (0, 0, buffer width, buffer height) into a BGRA or RGBA buffer, or
    // a 4:2:0 one (BT.709 limited range, for an encoder).
    void render(const image::Image& picture, const media::PixelBuffer& buffer, const ColorSpace& space) const;
    // Tightly packed RGBA bytes of (originX, originY, width, height), rows from the top.
    std::vector<std::uint8_t> readRGBA(const image::Image& picture, int width, int height, double originX = 0,
                                       double originY = 0) const;

private:
    Options options_;
};

namespace FrameRenderer {

// sRGB: the working and output space of the context; constant colours are made in it.
const ColorSpace& colorSpace();
// ITU-R 709: output pixel buffers are rendered in it.
const ColorSpace& videoColorSpace();
// The one context of the process (working and output space sRGB, no cached intermediates).
const RenderContext& context();

// A constant picture of `color` (straight components 0 ... 1) in colorSpace(),
// unbounded; opaque black when a component is not a finite number.
image::Image solidColor(const RGBA& color);

// Guards framesRendered() and renderSeconds(); held only for their updates,
// the measurement tool's reset and its read.
std::mutex& statLock();
std::int64_t& framesRendered();  // frames finished by any compositor
double& renderSeconds();         // wall-clock seconds those frames took

}  // namespace FrameRenderer

}  // namespace orv
