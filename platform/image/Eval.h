#pragma once
// Internal: evaluation of a recipe along runs of points, and the per-render
// state (built blur grids) that a render prepares before its parallel pass.
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/image/Node.h"

// Hot loops get an AVX2 (x86-64-v3) clone chosen at run time; the rest of
// the binary keeps the baseline instruction set.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define ORV_IMAGE_HOT __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define ORV_IMAGE_HOT
#endif

namespace orv::image::detail {

// Points evaluated per call: small enough for the scratch planes to stay in cache.
inline constexpr int chunkPixels = 512;

inline bool nearInteger(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// The reduced level read for a footprint: floor(log2(footprint)), so its
// texels are between one and two output pixels wide.
inline int levelFor(double footprint) {
    if (!(footprint >= 2)) return 0;
    int level = 0;
    while (level + 1 < Bitmap::maxLevels && footprint >= double(2 << level) * (1 - 1e-9)) ++level;
    return level;
}

// Four planes of premultiplied float channels, one value per point.
struct Planes {
    float* r = nullptr;
    float* g = nullptr;
    float* b = nullptr;
    float* a = nullptr;
    Planes offset(int i) const { return Planes{r + i, g + i, b + i, a + i}; }
};

// Where to evaluate: n points, either along a line (point i = (x + i dx,
// y + i dy)) or listed in xs/ys. `footprint` is the distance in the node's
// units between neighbouring output pixels (largest axis): above 1 the
// sources are shrunk and must be prefiltered.
struct Run {
    double x = 0, y = 0, dx = 1, dy = 0;
    const float* xs = nullptr;
    const float* ys = nullptr;
    double footprint = 1;
    bool listed() const { return xs != nullptr; }
    Run advanced(int i) const {
        Run r = *this;
        if (xs) {
            r.xs = xs + i;
            r.ys = ys + i;
        } else {
            r.x = x + i * dx;
            r.y = y + i * dy;
        }
        return r;
    }
};

// What a call produced: all transparent, or a lower bound of its alphas
// (1 = opaque, which lets the layers below be skipped). Compared by kind:
// clear, opaque or mixed.
struct Cover {
    float floor = 0;
    bool isClear = false;

    static const Cover clear, mixed, opaque;
    static Cover atLeast(float alpha) { return Cover{alpha > 1 ? 1.0f : (alpha > 0 ? alpha : 0.0f), false}; }
    int kind() const { return isClear ? 0 : (floor >= 1 - 1e-6f ? 2 : 1); }
    friend bool operator==(const Cover& a, const Cover& b) { return a.kind() == b.kind(); }
};
inline constexpr Cover Cover::clear{0, true};
inline constexpr Cover Cover::mixed{0, false};
inline constexpr Cover Cover::opaque{1, false};

// A blurred picture held at a reduced grid: texel (i, j) has its centre at
// (x0 + (i + 0.5) step, y0 + (j + 0.5) step); rows from the bottom.
struct BlurGrid {
    double x0 = 0, y0 = 0, step = 1;
    int width = 0, height = 0;
    std::vector<float> r, g, b, a;
};

struct RenderState {
    std::unordered_map<const Node*, BlurGrid> blurs;
};

// Values of `node` at the run's points into `out` (n values per plane).
Cover evaluate(const Node& node, const Run& run, int n, const Planes& out, const RenderState& state);

// Builds what a render of `bounds` needs before its parallel pass: the
// reduced levels of shrunk bitmaps and the grids of blurs.
void prepare(const Node& root, const Rect& bounds, RenderState& state);

// Scratch memory of the calling thread, released in stack order.
class Scratch {
public:
    static Scratch& local();
    float* floats(std::size_t count);
    Planes planes(int n);
    struct Mark {
        std::size_t block = 0, used = 0;
    };
    Mark mark() const { return Mark{block_, used_}; }
    void release(Mark m) {
        block_ = m.block;
        used_ = m.used;
    }

private:
    static constexpr std::size_t blockFloats = 1 << 16;
    std::vector<std::vector<float>> blocks_;
    std::size_t block_ = 0, used_ = 0;
};

class ScratchScope {
public:
    ScratchScope() : scratch_(Scratch::local()), mark_(scratch_.mark()) {}
    ~ScratchScope() { scratch_.release(mark_); }
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;
    Scratch& scratch() { return scratch_; }

private:
    Scratch& scratch_;
    Scratch::Mark mark_;
};

// Row kernels (Kernels.cpp), vectorised where the loops allow.
namespace kernels {
void fill(const Planes& out, int n, const float rgba[4]);
void zero(const Planes& out, int from, int to);
void copy(const Planes& out, const Planes& in, int n);
void over(const Planes& inout, const Planes& background, int n);     // inout = inout over background
void overConstant(const Planes& inout, int n, const float rgba[4]);  // inout over a premultiplied constant
void add(const Planes& inout, const Planes& other, int n);
void scale(const Planes& inout, int n, float k);
void cube(const Planes& inout, int n, const CubeTable& table);
// Texels of a level, x0 ... x0+n-1 of row y (all inside), straight conversion.
void load(const PixelLevel& level, PixelFormat format, int x0, int y, int n, const Planes& out);
// 2x2 box averages of level-0 texels: output i averages columns 2(k0+i), 2(k0+i)+1 of rows 2m, 2m+1.
void box2(const PixelLevel& level, PixelFormat format, int k0, int m, int n, const Planes& out);
// Bilinear samples at the run's points scaled by `unit` (level texels per node unit);
// transparent beyond the level unless `clampEdges`. Returns true when every tap lay inside.
bool bilinear(const PixelLevel& level, PixelFormat format, const Run& run, double unit, int n, bool clampEdges,
              const Planes& out);
// Bilinear samples of float planes (a blur grid), transparent beyond it.
void bilinearGrid(const BlurGrid& grid, const Run& run, int n, const Planes& out);
// 8-bit output with rounding and clamping to 0 ... 1.
void store(const Planes& in, int n, std::uint8_t* dst, PixelFormat format);
// BT.709 limited-range 4:2:0 output of two rows of n pixels (`bottom` may be
// `top` itself for an odd last row, then `lumaBottom` is null): the codes of
// the 8-bit values `store` writes; n odd repeats the last column for chroma.
void storeYUV420(const Planes& top, const Planes& bottom, int n, std::uint8_t* lumaTop, std::uint8_t* lumaBottom,
                 std::uint8_t* cb, std::uint8_t* cr);
}  // namespace kernels

}  // namespace orv::image::detail
