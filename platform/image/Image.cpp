/*
 * Builds images as trees of shared Node values and renders them to memory. The factories wrap
 * pixels, colours or QImages as leaf nodes, and each operation returns a new Image whose node
 * points at its inputs. Extents are worked out when a node is built, and some neighbouring
 * operations are folded into one node: chained transforms, nested crops and repeated alpha scales.
 * A render calls prepare for the requested bounds, then splits the output rows into fixed bands
 * evaluated in parallel. Each band evaluates runs of up to chunkPixels points into thread-local
 * scratch planes and converts them to 8-bit RGBA or 4:2:0 YUV bytes.
 */
#include "platform/image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// TBB before Qt: Qt's `emit` keyword macro breaks TBB's headers.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include <QImage>

#include "platform/image/Eval.h"
#include "platform/image/Node.h"

namespace orv::image {

namespace {

// Clamps into 0 ... 1, so 1.5 gives 1 and -0.2 gives 0; both comparisons are false for NaN, which
// is why it falls to 0.
float unitValue(double v) { return v > 0 ? (v < 1 ? float(v) : 1.0f) : 0.0f; }  // NaN gives 0

// The extent starts at the origin with one canvas unit per texel, so a 640 × 480 bitmap covers (0,
// 0)-(640, 480).
NodePtr makeBitmapNode(std::shared_ptr<Bitmap> bitmap) {
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::bitmap;
    node->extent = Rect::make(0, 0, bitmap->base.width, bitmap->base.height);
    node->bitmap = std::move(bitmap);
    return node;
}

NodePtr makeUnary(NodeKind kind, NodePtr child, const Rect& extent) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->extent = extent;
    node->a = std::move(child);
    return node;
}

// The inverse is kept because evaluation maps output points back into the child. inverseNorm is
// the longer of the images of the two unit axis vectors under the inverse: for scale(0.5, 0.5) the
// inverse scales by 2, so inverseNorm is 2.
NodePtr makeTransform(NodePtr child, const Affine& m) {
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::transform;
    node->extent = m.mapRect(child->extent);
    node->transform = m;
    node->inverse = m.inverted();
    node->inverseNorm =
        std::max(std::hypot(node->inverse.a, node->inverse.b), std::hypot(node->inverse.c, node->inverse.d));
    node->a = std::move(child);
    return node;
}

// True for scales and translations (b = c = 0) and for axis swaps such as quarter turns (a = d =
// 0), the maps that send upright rectangles to upright rectangles.
bool keepsAxes(const Affine& m) { return (m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0); }

// Clamping moved below transforms that keep rectangles upright and below
// point operations, so that a bitmap clamps its own texels exactly.
NodePtr clampNode(const NodePtr& node) {
    // An infinite extent has no edge to clamp to, so the node is returned as it is. Pointwise
    // nodes (alphaScale, cube) are copied over a clamped child and get an infinite extent, because
    // clamping fills the whole plane.
    if (node->extent.isInfinite()) return node;
    switch (node->kind) {
        case NodeKind::bitmap:
            return makeUnary(NodeKind::clamp, node, Rect::infinite());
        case NodeKind::transform:
            // Rebuilt through makeTransform, which maps the clamped child's infinite extent to an
            // infinite extent.
            if (keepsAxes(node->transform)) return makeTransform(clampNode(node->a), node->transform);
            break;
        case NodeKind::alphaScale: {
            auto copy = std::make_shared<Node>(*node);
            copy->a = clampNode(node->a);
            copy->extent = Rect::infinite();
            return copy;
        }
        case NodeKind::cube: {
            auto copy = std::make_shared<Node>(*node);
            copy->a = clampNode(node->a);
            copy->extent = Rect::infinite();
            return copy;
        }
        default:
            break;
    }
    // Other kinds, and transforms that tilt edges, are wrapped in a clamp node with an infinite
    // extent.
    return makeUnary(NodeKind::clamp, node, Rect::infinite());
}

std::shared_ptr<Bitmap> bitmapOver(std::shared_ptr<const void> owner, const std::uint8_t* data, int width, int height,
                                   std::ptrdiff_t bytesPerRow, PixelFormat format, bool opaque) {
    auto bitmap = std::make_shared<Bitmap>();
    // The owner keeps the pixel memory alive for as long as the bitmap holds it.
    bitmap->owner = std::move(owner);
    // The base points at the last input row and has a negative stride, so level row 0 is the
    // bottom row, matching the y-up canvas. For example, with height 3 and stride 400 the base is
    // data + 800 and the stride is -400.
    bitmap->base = PixelLevel{data + std::ptrdiff_t(height - 1) * bytesPerRow, -bytesPerRow, width, height};
    bitmap->format = format;
    bitmap->opaque = opaque;
    return bitmap;
}

bool validSize(const void* data, int width, int height, std::ptrdiff_t bytesPerRow) {
    // Each row must hold at least 4 bytes per pixel, so a negative or short stride is rejected.
    return data != nullptr && width > 0 && height > 0 && bytesPerRow >= std::ptrdiff_t(width) * 4;
}

}  // namespace

// Stored premultiplied: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
Image Image::color(double red, double green, double blue, double alpha) {
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::color;
    node->extent = Rect::infinite();
    const float a = unitValue(alpha);
    node->color[0] = unitValue(red) * a;
    node->color[1] = unitValue(green) * a;
    node->color[2] = unitValue(blue) * a;
    node->color[3] = a;
    return Image(node);
}

Image Image::fromPixels(const void* data, int width, int height, std::ptrdiff_t bytesPerRow, PixelFormat format,
                        AlphaMode alpha) {
    if (!validSize(data, width, height, bytesPerRow)) return Image();
    // Copies into tightly packed rows. opaque stays true only if every alpha byte is 255.
    const std::size_t rowBytes = std::size_t(width) * 4;
    auto storage = std::make_shared<std::vector<std::uint8_t>>(rowBytes * std::size_t(height));
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        const auto* src = static_cast<const std::uint8_t*>(data) + std::ptrdiff_t(y) * bytesPerRow;
        std::uint8_t* dst = storage->data() + rowBytes * std::size_t(y);
        std::memcpy(dst, src, rowBytes);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = dst + 4 * x;
            if (p[3] != 255) {
                opaque = false;
                if (alpha == AlphaMode::straight)
                    for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((p[c] * p[3] + 127) / 255);
            }
        }
    }
    // Read before storage is moved into the call, because the order in which arguments are
    // evaluated is unspecified.
    const std::uint8_t* pixels = storage->data();
    return Image(makeBitmapNode(
        bitmapOver(std::move(storage), pixels, width, height, std::ptrdiff_t(rowBytes), format, opaque)));
}

Image Image::wrapPixels(std::shared_ptr<const void> owner, const void* data, int width, int height,
                        std::ptrdiff_t bytesPerRow, PixelFormat format, bool opaque) {
    if (!validSize(data, width, height, bytesPerRow)) return Image();
    return Image(makeBitmapNode(bitmapOver(std::move(owner), static_cast<const std::uint8_t*>(data), width, height,
                                           bytesPerRow, format, opaque)));
}

Image Image::fromQImage(const QImage& picture) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return Image();
    // The converted copy becomes the owner, so its bits stay valid for as long as the bitmap
    // lives. opaque comes from whether the source has an alpha channel, not from a scan of the
    // pixels.
    auto shared = std::make_shared<QImage>(picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
    if (shared->isNull()) return Image();
    const bool opaque = !picture.hasAlphaChannel();
    const std::uint8_t* bits = shared->constBits();
    const int w = shared->width(), h = shared->height();
    const std::ptrdiff_t bpr = shared->bytesPerLine();
    return Image(makeBitmapNode(bitmapOver(std::move(shared), bits, w, h, bpr, PixelFormat::rgba8, opaque)));
}

Rect Image::extent() const { return node_ ? node_->extent : Rect{}; }

Image Image::transformed(const Affine& transform, bool /*highQualityDownsample*/) const {
    if (!node_) return Image();
    // A map that cannot be inverted gives the empty Image. A colour is uniform and unbounded, so
    // moving it changes nothing.
    if (!transform.isInvertible()) return Image();
    if (transform.isIdentity() || node_->kind == NodeKind::color) return *this;
    if (node_->kind == NodeKind::transform) {
        // A transform over a transform becomes one node. translation(5, 0) followed by
        // translation(-5, 0) combines to the identity, so the inner child is returned. A
        // combination that is not invertible falls through to a plain wrap.
        const Affine combined = node_->transform.then(transform);
        if (combined.isIdentity()) return Image(node_->a);
        if (combined.isInvertible()) return Image(makeTransform(node_->a, combined));
    }
    return Image(makeTransform(node_, transform));
}

Image Image::cropped(const Rect& rect) const {
    if (!node_) return Image();
    const Rect extent = node_->extent.intersected(rect);
    if (extent.isEmpty()) return Image();
    // A finite extent already inside rect needs no crop, so the image is returned unchanged.
    if (!node_->extent.isInfinite() && rect.contains(node_->extent)) return *this;
    NodePtr child = node_;
    Rect r = rect;
    // A nested crop is replaced by one crop of the inner child to the intersection of both rects,
    // so chains stay one level deep.
    if (node_->kind == NodeKind::crop) {
        child = node_->a;
        r = node_->rect.intersected(rect);
    }
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::crop;
    node->extent = extent;
    node->rect = r;
    node->a = std::move(child);
    return Image(node);
}

// a is drawn over b, and the result covers the union of their extents. An empty side gives back
// the other image.
Image Image::over(const Image& background) const {
    if (!node_) return background;
    if (!background.node_) return *this;
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::over;
    node->extent = node_->extent.united(background.node_->extent);
    node->a = node_;
    node->b = background.node_;
    return Image(node);
}

Image Image::added(const Image& other) const {
    if (!node_) return other;
    if (!other.node_) return *this;
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::add;
    node->extent = node_->extent.united(other.node_->extent);
    node->a = node_;
    node->b = other.node_;
    return Image(node);
}

Image Image::alphaScaled(double factor) const {
    if (!node_) return Image();
    if (factor == 1) return *this;
    // NaN and negative factors become 0; factors above 1 are kept. Scaling by 0.5 twice gives one
    // node with factor 0.25.
    float k = std::isnan(factor) ? 0.0f : float(std::max(factor, 0.0));
    NodePtr child = node_;
    if (node_->kind == NodeKind::alphaScale) {
        k *= node_->factor;
        child = node_->a;
    }
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::alphaScale;
    node->extent = node_->extent;
    node->factor = k;
    node->a = std::move(child);
    return Image(node);
}

Image Image::colorCube(const ColorCube& cube) const {
    if (!node_) return Image();
    const int n = cube.dimension;
    // A dimension below 2, or a table shorter than n³ RGBA values, leaves the image unchanged.
    if (n < 2 || !cube.rgba || cube.rgba->size() < std::size_t(n) * std::size_t(n) * std::size_t(n) * 4) return *this;
    CubeTable table{n, cube.rgba, true};
    const std::vector<float>& lattice = *cube.rgba;
    // Checks every fourth float starting at index 3 (for n = 2: indices 3, 7, ... 31), and clears
    // alphaIsOne at the first alpha that is not exactly 1.
    for (std::size_t i = 3; i < std::size_t(n) * n * n * 4; i += 4)
        if (lattice[i] != 1.0f) {
            table.alphaIsOne = false;
            break;
        }
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::cube;
    node->extent = node_->extent;
    node->cube = std::move(table);
    node->a = node_;
    return Image(node);
}

Image Image::clampedToExtent() const {
    if (!node_) return Image();
    return Image(clampNode(node_));
}

Image Image::gaussianBlurred(double sigmaPixels) const {
    if (!node_) return Image();
    // A non-positive or NaN sigma, or a uniform colour, is returned unchanged.
    if (!(sigmaPixels > 0) || node_->kind == NodeKind::color) return *this;
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::blur;
    // The extent grows by ceil(3 sigma) on every side: sigma 1.2 gives an outset of 4.
    node->extent = node_->extent.outset(std::ceil(3 * sigmaPixels));
    node->sigma = std::min(sigmaPixels, 1e6);
    node->a = node_;
    return Image(node);
}

void Image::render(const PixelTarget& target, double originX, double originY) const {
    using namespace detail;
    // An invalid target is left untouched. With no node, every row is cleared to transparent zero
    // bytes.
    if (!target.data || target.width <= 0 || target.height <= 0 ||
        target.bytesPerRow < std::ptrdiff_t(target.width) * 4)
        return;
    const int width = target.width, height = target.height;
    if (!node_) {
        for (int j = 0; j < height; ++j)
            std::memset(target.data + std::ptrdiff_t(j) * target.bytesPerRow, 0, std::size_t(width) * 4);
        return;
    }
    RenderState state;
    // prepare must finish before the parallel pass, because the bands read state concurrently
    // through a const reference.
    prepare(*node_, Rect::make(originX, originY, width, height), state);
    const Node& root = *node_;
    // Small fixed bands: a thread that is held up (the machine is shared with
    // decoders and the interface) delays only a few rows.
    tbb::parallel_for(
        tbb::blocked_range<int>(0, height, 8),
        [&](const tbb::blocked_range<int>& rows) {
            // Each band takes planes from its thread's scratch memory, and the scope releases them
            // when the band ends.
            ScratchScope scope;
            const Planes planes = scope.scratch().planes(chunkPixels);
            for (int j = rows.begin(); j < rows.end(); ++j) {
                std::uint8_t* row = target.data + std::ptrdiff_t(j) * target.bytesPerRow;
                // Row 0 is the top of the target and points sit at pixel centres: with height 4
                // and originY 0, j = 0 samples y = 3.5.
                const double y = originY + double(height - 1 - j) + 0.5;
                for (int x = 0; x < width; x += chunkPixels) {
                    const int n = std::min(chunkPixels, width - x);
                    Run run;
                    run.x = originX + x + 0.5;
                    run.y = y;
                    evaluate(root, run, n, planes, state);
                    kernels::store(planes, n, row + std::ptrdiff_t(x) * 4, target.format);
                }
            }
        },
        tbb::simple_partitioner());
}

void Image::renderYUV420(const YUV420Target& target, double originX, double originY) const {
    using namespace detail;
    const int width = target.width, height = target.height;
    // An odd size rounds up: height 5 gives 3 row pairs, and width 5 gives 3 chroma columns.
    const int chromaWidth = (width + 1) / 2, pairs = (height + 1) / 2;
    if (!target.luma || !target.cb || !target.cr || width <= 0 || height <= 0 || target.lumaBytesPerRow < width ||
        target.chromaBytesPerRow < chromaWidth)
        return;
    // Luma 16 and chroma 128 are the limited-range codes for black.
    if (!node_) {  // transparent black reads as black
        for (int j = 0; j < height; ++j) std::memset(target.luma + std::ptrdiff_t(j) * target.lumaBytesPerRow, 16, std::size_t(width));
        for (int j = 0; j < pairs; ++j) {
            std::memset(target.cb + std::ptrdiff_t(j) * target.chromaBytesPerRow, 128, std::size_t(chromaWidth));
            std::memset(target.cr + std::ptrdiff_t(j) * target.chromaBytesPerRow, 128, std::size_t(chromaWidth));
        }
        return;
    }
    RenderState state;
    prepare(*node_, Rect::make(originX, originY, width, height), state);
    const Node& root = *node_;
    // Rows in pairs, each pair giving one row of chroma; small fixed bands as in render.
    tbb::parallel_for(
        tbb::blocked_range<int>(0, pairs, 4),
        [&](const tbb::blocked_range<int>& rows) {
            ScratchScope scope;
            const Planes top = scope.scratch().planes(chunkPixels);
            const Planes bottom = scope.scratch().planes(chunkPixels);
            for (int pair = rows.begin(); pair < rows.end(); ++pair) {
                // For the last pair of an odd height, j1 clamps to j0 (for height 5, pair 2 gives
                // j0 = j1 = 4). The bottom row is then neither evaluated nor written, and top is
                // passed as both rows.
                const int j0 = 2 * pair, j1 = std::min(j0 + 1, height - 1);
                std::uint8_t* luma0 = target.luma + std::ptrdiff_t(j0) * target.lumaBytesPerRow;
                std::uint8_t* luma1 = j1 != j0 ? target.luma + std::ptrdiff_t(j1) * target.lumaBytesPerRow : nullptr;
                std::uint8_t* cb = target.cb + std::ptrdiff_t(pair) * target.chromaBytesPerRow;
                std::uint8_t* cr = target.cr + std::ptrdiff_t(pair) * target.chromaBytesPerRow;
                static_assert(chunkPixels % 2 == 0, "chunks of whole 2 × 2 blocks");
                for (int x = 0; x < width; x += chunkPixels) {
                    const int n = std::min(chunkPixels, width - x);
                    Run run;
                    run.x = originX + x + 0.5;
                    run.y = originY + double(height - 1 - j0) + 0.5;
                    evaluate(root, run, n, top, state);
                    if (luma1) {
                        run.y = originY + double(height - 1 - j1) + 0.5;
                        evaluate(root, run, n, bottom, state);
                    }
                    // x is always a multiple of the even chunkPixels, so x / 2 is the exact chroma
                    // column where this chunk starts.
                    kernels::storeYUV420(top, luma1 ? bottom : top, n, luma0 + x, luma1 ? luma1 + x : nullptr,
                                         cb + x / 2, cr + x / 2);
                }
            }
        },
        tbb::simple_partitioner());
}

std::vector<std::uint8_t> Image::readRGBA(int width, int height, double originX, double originY) const {
    if (width <= 0 || height <= 0) return {};
    // Tightly packed RGBA bytes. render writes every byte, and non-positive sizes return an empty
    // vector.
    std::vector<std::uint8_t> bytes(std::size_t(width) * std::size_t(height) * 4);
    render(PixelTarget{bytes.data(), width, height, std::ptrdiff_t(width) * 4, PixelFormat::rgba8}, originX, originY);
    return bytes;
}

}  // namespace orv::image
