#pragma once
// Internal: the nodes of an image recipe and the pixel sources they read.
// Nodes are immutable once made; a Bitmap's reduced levels are built once,
// under its own mutex, before any render reads them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/image/ColorCube.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

namespace orv::image {

// 8-bit premultiplied pixels, rows addressed from the bottom (y up).
struct PixelLevel {
    const std::uint8_t* bottomRow = nullptr;  // row 0 (lowest)
    std::ptrdiff_t rowStep = 0;               // bytes from one row to the one above (may be negative)
    int width = 0;
    int height = 0;
    const std::uint8_t* row(int y) const { return bottomRow + rowStep * y; }
};

struct Bitmap {
    static constexpr int maxLevels = 16;

    std::shared_ptr<const void> owner;
    PixelLevel base;
    PixelFormat format = PixelFormat::bgra8;
    bool opaque = false;

    // Level k halves level k-1 by 2x2 box averages (odd edges repeat).
    // Levels 1 ... builtLevels-1 are valid; read only what was built.
    const PixelLevel& level(int k) const { return k <= 0 ? base : levels_[k]; }
    int levelsBuilt() const { return built_.load(std::memory_order_acquire); }
    int levelCount() const;  // levels down to 1x1
    // Builds levels up to `k` (inclusive) if missing; thread-safe.
    void buildLevels(int k) const;

private:
    mutable std::mutex mutex_;
    mutable std::atomic<int> built_{1};
    mutable PixelLevel levels_[maxLevels];
    mutable std::unique_ptr<std::uint8_t[]> storage_[maxLevels];
};

enum class NodeKind { color, bitmap, transform, crop, over, add, alphaScale, cube, clamp, blur };

// Lattice prepared for lookups: RGBA floats, red fastest.
struct CubeTable {
    int dimension = 0;
    std::shared_ptr<const std::vector<float>> rgba;
    bool alphaIsOne = true;  // every lattice alpha is 1: lookups keep the input alpha
};

struct Node {
    NodeKind kind = NodeKind::color;
    Rect extent;
    std::shared_ptr<const Node> a, b;  // children: a is the source / foreground, b the background
    float color[4] = {0, 0, 0, 0};     // color: premultiplied RGBA
    std::shared_ptr<const Bitmap> bitmap;
    Affine transform;        // transform: child to parent
    Affine inverse;          // transform: parent to child
    double inverseNorm = 1;  // transform: child units per parent unit (largest axis)
    Rect rect;               // crop
    float factor = 1;        // alphaScale
    CubeTable cube;          // cube
    double sigma = 0;        // blur
};

using NodePtr = std::shared_ptr<const Node>;

}  // namespace orv::image
