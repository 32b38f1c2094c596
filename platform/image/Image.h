#pragma once
// A picture as a lazy recipe of pixel operations.
//
// An Image is an immutable tree of operations over pixel sources, cheap to
// copy (one shared pointer) and safe to share between threads. Nothing is
// drawn while a recipe is built; `render` evaluates the whole tree once,
// straight into the caller's buffer, in row bands across the TBB pool,
// fusing sampling, colour cube, crop, opacity and blending per pixel.
//
// Conventions: canvas coordinates with the origin at the bottom-left, y up,
// one unit per pixel, pixel centres at half-integers. Colours are
// premultiplied and sRGB-encoded, so every blend mixes encoded values
// (white at alpha 0.5 over black reads 128). Arithmetic is float inside;
// 8-bit only at the sources and at the output.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image/ColorCube.h"
#include "platform/image/Geometry.h"

class QImage;

namespace orv::image {

struct Node;

// Byte order of 8-bit, four-channel pixels.
enum class PixelFormat { bgra8, rgba8 };

// Whether colour channels of source pixels are already multiplied by alpha.
enum class AlphaMode { premultiplied, straight };

// Memory the caller owns and lends for one `render`: rows from the top,
// `bytesPerRow` apart (at least width * 4).
struct PixelTarget {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerRow = 0;
    PixelFormat format = PixelFormat::bgra8;
};

// Memory the caller owns and lends for one `renderYUV420`: an 8-bit 4:2:0
// picture of width × height, each plane's rows from the top; the two chroma
// planes are (width + 1) / 2 × (height + 1) / 2.
struct YUV420Target {
    std::uint8_t* luma = nullptr;
    std::uint8_t* cb = nullptr;
    std::uint8_t* cr = nullptr;
    std::ptrdiff_t lumaBytesPerRow = 0;
    std::ptrdiff_t chromaBytesPerRow = 0;
    int width = 0;
    int height = 0;
};

class Image {
public:
    // The empty image: transparent, with an empty extent.
    Image() = default;

    // A constant colour of unbounded extent; components are straight (not
    // premultiplied) sRGB-encoded values 0 ... 1, clamped into that range.
    static Image color(double red, double green, double blue, double alpha);

    // A picture made from 8-bit pixels (rows from the top), copied. Its extent
    // is (0, 0, width, height). Invalid sizes or a null pointer give the
    // empty image.
    static Image fromPixels(const void* data, int width, int height, std::ptrdiff_t bytesPerRow, PixelFormat format,
                            AlphaMode alpha = AlphaMode::premultiplied);
    // The same without a copy: `owner` keeps the premultiplied pixels alive and
    // unchanged for as long as any recipe uses them. `opaque` promises that
    // every alpha is 255 (lets layers below be skipped).
    static Image wrapPixels(std::shared_ptr<const void> owner, const void* data, int width, int height,
                            std::ptrdiff_t bytesPerRow, PixelFormat format, bool opaque);
    // A picture of a QImage (titles, stills), shared with the QImage's data
    // when it already is premultiplied RGBA; a null QImage gives the empty image.
    static Image fromQImage(const QImage& picture);

    bool isEmpty() const { return node_ == nullptr; }
    // The picture's rectangle: empty for the empty image, infinite for colours
    // and edge-clamped pictures.
    Rect extent() const;

    // Mapped by `transform`. With `highQualityDownsample` a shrinking map
    // prefilters its source so that large reductions do not alias (this
    // layer prefilters every shrinking map; the flag is kept for callers).
    // A map that cannot be inverted gives the empty image.
    Image transformed(const Affine& transform, bool highQualityDownsample = false) const;
    // Only the part whose pixel centres lie inside `rect`.
    Image cropped(const Rect& rect) const;
    // Source-over: this picture over `background`.
    Image over(const Image& background) const;
    // Additive compositing: the premultiplied channels of both summed.
    Image added(const Image& other) const;
    // Every channel (so the alpha and the premultiplied colour) times `factor`,
    // the colour-matrix alpha vector (0, 0, 0, factor).
    Image alphaScaled(double factor) const;
    // The colour looked up in `cube` with trilinear interpolation on the
    // sRGB-encoded, unpremultiplied values (clamped to 0 ... 1); the result is
    // the lattice's RGBA multiplied by the input alpha. A cube whose dimension
    // is below 2 or whose lattice is missing or too short leaves the picture
    // unchanged.
    Image colorCube(const ColorCube& cube) const;
    // The edge pixels repeated outwards without end (unbounded extent).
    Image clampedToExtent() const;
    // Gaussian blur of standard deviation `sigmaPixels`, transparent beyond the
    // extent (clamp first to keep edges solid). Large sigmas run at reduced
    // resolution. A sigma that is not above 0 leaves the picture unchanged.
    Image gaussianBlurred(double sigmaPixels) const;

    // Draws the rectangle (originX, originY, target.width, target.height) of
    // the picture into `target`, replacing its pixels (transparent where the
    // picture has nothing). Values are written as they are (sRGB-encoded,
    // premultiplied, rounded to 8 bits). Blocks until done; uses the TBB pool.
    void render(const PixelTarget& target, double originX = 0, double originY = 0) const;
    // Draws as `render` does, straight into BT.709 limited-range Y'CbCr 4:2:0
    // for a video encoder: the codes are those of the 8-bit values `render`
    // would write (luma per pixel, chroma from the mean of each 2 × 2 block,
    // an odd last column or row counting twice; alpha is not kept, so
    // transparency reads as over black). Blocks until done; uses the TBB pool.
    void renderYUV420(const YUV420Target& target, double originX = 0, double originY = 0) const;
    // Rendered as tightly packed RGBA bytes, rows from the top; sizes below 1
    // give no bytes.
    std::vector<std::uint8_t> readRGBA(int width, int height, double originX = 0, double originY = 0) const;

    // The recipe's root, for the layer's own evaluator.
    const std::shared_ptr<const Node>& node() const { return node_; }
    explicit Image(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

    // Same recipe object (not pixel equality).
    friend bool operator==(const Image& a, const Image& b) { return a.node_ == b.node_; }

private:
    std::shared_ptr<const Node> node_;
};

}  // namespace orv::image
