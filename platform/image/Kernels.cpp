// Row kernels of the image layer. Each works on one run of at most a few
// hundred pixels held in float planes, so that GCC vectorises the simple
// loops; the hot ones get an AVX2 clone chosen at run time.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/image/Eval.h"

namespace orv::image::detail::kernels {

namespace {

// Turns a byte into 0 ... 1 with one multiply: 255 * byteUnit is 1.
constexpr float byteUnit = 1.0f / 255.0f;

// Four floats in one GCC vector, one RGBA entry; the cube lookup mixes red in this width.
typedef float Quad __attribute__((vector_size(16)));
// Eight floats, two adjacent RGBA lattice entries, so one load and one mix cover both ends of a
// red step.
typedef float Octet __attribute__((vector_size(32)));

// Held in 0 ... 1; NaN gives 0. Two plain selects so they compile to max/min.
inline float unit(float v) {
    // A comparison with NaN is false, so the first select turns NaN into 0 and the second keeps it
    // there.
    v = v > 0.0f ? v : 0.0f;
    v = v < 1.0f ? v : 1.0f;
    return v;
}

// Byte offsets of red, green, blue in a pixel; alpha is always byte 3.
struct Order {
    // Offsets 0 ... 3 inside a four-byte pixel, used as shifts of 8 * offset and as indices.
    int r, g, b;
};
// In bgra8 blue is byte 0 and red byte 2; in rgba8 red is byte 0. Green sits at byte 1 in both.
inline Order order(PixelFormat format) { return format == PixelFormat::bgra8 ? Order{2, 1, 0} : Order{0, 1, 2}; }

// The loops below take their memory as separate restrict parameters: GCC
// only vectorises them when it can see that nothing overlaps.
template <int R, int G, int B>
ORV_IMAGE_HOT void loadT(const std::uint8_t* __restrict px, int n, float* __restrict r, float* __restrict g,
                         float* __restrict b, float* __restrict a) {
    // Each pixel is read as one 32-bit word through memcpy, which needs no alignment. On a
    // little-endian machine a shift of 8 * R picks byte R, and alpha is the top byte.
    for (int i = 0; i < n; ++i) {
        std::uint32_t v;
        std::memcpy(&v, px + 4 * i, 4);
        r[i] = float(int((v >> (8 * R)) & 255)) * byteUnit;
        g[i] = float(int((v >> (8 * G)) & 255)) * byteUnit;
        b[i] = float(int((v >> (8 * B)) & 255)) * byteUnit;
        a[i] = float(int(v >> 24)) * byteUnit;
    }
}

// Output pixel i averages the 2 × 2 block at bytes 8 i of both rows. `quarter` folds the division
// by 4 and by 255 into one multiply: bytes 255, 255, 0, 0 sum to 510 and give 0.5.
template <int R, int G, int B>
ORV_IMAGE_HOT void box2T(const std::uint8_t* __restrict row0, const std::uint8_t* __restrict row1, int pairs,
                         float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a) {
    constexpr float quarter = 0.25f * byteUnit;
    for (int i = 0; i < pairs; ++i) {
        const std::uint8_t* p = row0 + 8 * i;
        const std::uint8_t* q = row1 + 8 * i;
        r[i] = float(int(p[R]) + int(p[4 + R]) + int(q[R]) + int(q[4 + R])) * quarter;
        g[i] = float(int(p[G]) + int(p[4 + G]) + int(q[G]) + int(q[4 + G])) * quarter;
        b[i] = float(int(p[B]) + int(p[4 + B]) + int(q[B]) + int(q[4 + B])) * quarter;
        a[i] = float(int(p[3]) + int(p[7]) + int(q[3]) + int(q[7])) * quarter;
    }
}

// 0 ... 1 to 0 ... 255 rounded; NaN gives 0.
inline std::uint32_t toByte(float v) {
    // The +0.5 before truncation rounds to nearest, so 0.5 gives 128. Clamping happens before the
    // int conversion, so out-of-range sums and NaN never reach the cast.
    float x = v * 255.0f + 0.5f;
    x = x > 0.0f ? x : 0.0f;
    x = x < 255.0f ? x : 255.0f;
    return std::uint32_t(int(x));
}

template <int R, int G, int B>
ORV_IMAGE_HOT void storeT(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                          const float* __restrict a, int n, std::uint8_t* __restrict dst) {
    // All four channels are packed into one word and written with a single memcpy, the reverse of
    // loadT.
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v =
            (toByte(r[i]) << (8 * R)) | (toByte(g[i]) << (8 * G)) | (toByte(b[i]) << (8 * B)) | (toByte(a[i]) << 24);
        std::memcpy(dst + 4 * i, &v, 4);
    }
}

// One tap of a level, or nothing when it lies outside.
inline bool tap(const PixelLevel& level, Order o, int x, int y, float t[4]) {
    // Gives raw 0 ... 255 values, not scaled; bilinearT scales the sum by byteUnit once.
    if (x < 0 || y < 0 || x >= level.width || y >= level.height) return false;
    const std::uint8_t* p = level.row(y) + 4 * x;
    t[0] = p[o.r];
    t[1] = p[o.g];
    t[2] = p[o.b];
    t[3] = p[3];
    return true;
}

// General per-pixel bilinear path. Listed runs take each position from xs and ys; the others step
// from (x, y) by (dx, dy). It returns whether every pixel was fully covered by source taps, so
// callers can tell that nothing transparent leaked in.
template <bool Clamp, bool Listed>
bool bilinearT(const PixelLevel& level, Order o, const Run& run, double scale, int n, const Planes& out) {
    const int w = level.width, h = level.height;
    const float maxU = float(w - 1), maxV = float(h - 1);
    bool inside = true;
    for (int i = 0; i < n; ++i) {
        double x, y;
        if constexpr (Listed) {
            x = run.xs[i];
            y = run.ys[i];
        } else {
            x = run.x + i * run.dx;
            y = run.y + i * run.dy;
        }
        // `scale` maps canvas units to level pixels, and the -0.5 moves pixel centres to integers:
        // x = 0.5 at scale 1 gives u = 0, exactly column 0.
        float u = float(x * scale - 0.5), v = float(y * scale - 0.5);
        if constexpr (Clamp) {
            // Clamping holds u and v within the outermost pixel centres, so edge pixels repeat
            // outwards without end.
            u = u > 0 ? (u < maxU ? u : maxU) : 0;
            v = v > 0 ? (v < maxV ? v : maxV) : 0;
        } else if (!(u > -1.0f && u < float(w) && v > -1.0f && v < float(h))) {
            out.r[i] = out.g[i] = out.b[i] = out.a[i] = 0;
            inside = false;
            continue;
        }
        const float fu0 = std::floor(u), fv0 = std::floor(v);
        const int i0 = int(fu0), j0 = int(fv0);
        const float fu = u - fu0, fv = v - fv0;
        const float w00 = (1 - fu) * (1 - fv), w10 = fu * (1 - fv), w01 = (1 - fu) * fv, w11 = fu * fv;
        // Fast case: all four taps lie inside, so no bounds checks and no coverage sum are needed.
        if (i0 >= 0 && j0 >= 0 && i0 + 1 < w && j0 + 1 < h) {
            const std::uint8_t* p0 = level.row(j0) + 4 * i0;
            const std::uint8_t* p1 = level.row(j0 + 1) + 4 * i0;
            out.r[i] = (p0[o.r] * w00 + p0[4 + o.r] * w10 + p1[o.r] * w01 + p1[4 + o.r] * w11) * byteUnit;
            out.g[i] = (p0[o.g] * w00 + p0[4 + o.g] * w10 + p1[o.g] * w01 + p1[4 + o.g] * w11) * byteUnit;
            out.b[i] = (p0[o.b] * w00 + p0[4 + o.b] * w10 + p1[o.b] * w01 + p1[4 + o.b] * w11) * byteUnit;
            out.a[i] = (p0[3] * w00 + p0[7] * w10 + p1[3] * w01 + p1[7] * w11) * byteUnit;
            continue;
        }
        // Border case: taps outside are skipped. With clamping the +1 neighbours are pulled back
        // onto the edge; the clamped position then has a zero fraction, so their weight is 0.
        int xs[2] = {i0, i0 + 1}, ys[2] = {j0, j0 + 1};
        if constexpr (Clamp) {
            xs[1] = std::min(xs[1], w - 1);
            ys[1] = std::min(ys[1], h - 1);
        }
        const float weights[4] = {w00, w10, w01, w11};
        float acc[4] = {0, 0, 0, 0}, t[4];
        float covered = 0;
        for (int k = 0; k < 4; ++k) {
            // Zero-weight taps are skipped so that a position exactly on the last column (fraction
            // 0) does not count as partly outside.
            if (weights[k] == 0) continue;
            if (!tap(level, o, xs[k & 1], ys[k >> 1], t)) continue;
            covered += weights[k];
            for (int c = 0; c < 4; ++c) acc[c] += t[c] * weights[k];
        }
        // The tolerance absorbs float rounding of weights that sum to 1. For example, u = -0.5
        // unclamped gives i0 = -1 and fu = 0.5; column -1 is skipped, covered is 0.5, and the
        // pixel comes out half transparent.
        if (covered < 0.99999f) inside = false;
        out.r[i] = acc[0] * byteUnit;
        out.g[i] = acc[1] * byteUnit;
        out.b[i] = acc[2] * byteUnit;
        out.a[i] = acc[3] * byteUnit;
    }
    return inside;
}

// Row sampling for runs along a row (dy = 0): the two source rows are
// blended vertically once per source column, then each output pixel mixes
// two neighbouring blends. Columns outside the source read zero, or with
// clamped edges the edge column.
template <int R, int G, int B>
ORV_IMAGE_HOT void blendRows8(const std::uint8_t* __restrict row0, const std::uint8_t* __restrict row1, float w0,
                              float w1, int count, float* __restrict r, float* __restrict g, float* __restrict b,
                              float* __restrict a) {
    // The caller has already folded byteUnit into w0 and w1, so these sums come out in 0 ... 1.
    // For example, bytes 200 and 100 at row weights 0.75 and 0.25 give 175 / 255.
    for (int k = 0; k < count; ++k) {
        std::uint32_t x, y;
        std::memcpy(&x, row0 + 4 * k, 4);
        std::memcpy(&y, row1 + 4 * k, 4);
        r[k] = float(int((x >> (8 * R)) & 255)) * w0 + float(int((y >> (8 * R)) & 255)) * w1;
        g[k] = float(int((x >> (8 * G)) & 255)) * w0 + float(int((y >> (8 * G)) & 255)) * w1;
        b[k] = float(int((x >> (8 * B)) & 255)) * w0 + float(int((y >> (8 * B)) & 255)) * w1;
        a[k] = float(int(x >> 24)) * w0 + float(int(y >> 24)) * w1;
    }
}

// Float rows of the blur grid are mixed with plain weights, since they are not bytes.
ORV_IMAGE_HOT void blendRowF(const float* __restrict x, const float* __restrict y, float w0, float w1, int count,
                             float* __restrict o) {
    for (int k = 0; k < count; ++k) o[k] = x[k] * w0 + y[k] * w1;
}

// row0 and row1 each hold four plane pointers (r, g, b, a) to whole grid rows; `first` is the
// source column of output index 0.
void blendRowsF(const float* const* row0, const float* const* row1, float w0, float w1, int first, int count,
                const Planes& v) {
    float* outs[4] = {v.r, v.g, v.b, v.a};
    for (int c = 0; c < 4; ++c) blendRowF(row0[c] + first, row1[c] + first, w0, w1, count, outs[c]);
}

// out[i] for i in [from, to) mixes columns k and k + 1 at the pixel's position.
inline void rampSegment(const Planes& v, int k, double u0, double du, int from, int to, const Planes& out) {
    // Linear interpolation from column k towards k + 1. The slope is computed once per segment, so
    // the inner loop is a plain ramp.
    const float lr = v.r[k], lg = v.g[k], lb = v.b[k], la = v.a[k];
    const float dr = v.r[k + 1] - lr, dg = v.g[k + 1] - lg, db = v.b[k + 1] - lb, da = v.a[k + 1] - la;
    const float column = float(k);
    float* __restrict r = out.r;
    float* __restrict g = out.g;
    float* __restrict b = out.b;
    float* __restrict a = out.a;
    for (int i = from; i < to; ++i) {
        // Each position is computed afresh from u0 + i du rather than accumulated, so rounding
        // error does not build up along a long run.
        const float f = float(u0 + i * du) - column;
        r[i] = lr + dr * f;
        g[i] = lg + dg * f;
        b[i] = lb + db * f;
        a[i] = la + da * f;
    }
}

// Column k[i] and the weight f[i] of column k[i] + 1 for pixel i at u0 + i du.
ORV_IMAGE_HOT void columnsT(double u0, double du, int n, bool clampU, float uLo, float uHi, int last,
                            std::int32_t* __restrict k, float* __restrict f) {
    // The column is held in [0, last - 1], so k + 1 is always a valid index into the blended
    // buffer.
    for (int i = 0; i < n; ++i) {
        float u = float(u0 + i * du);
        if (clampU) u = u > uLo ? (u < uHi ? u : uHi) : uLo;
        int column = int(std::floor(u));
        column = column < 0 ? 0 : (column > last - 1 ? last - 1 : column);
        k[i] = column;
        f[i] = u - float(column);
    }
}

ORV_IMAGE_HOT void lerpColumnsT(const float* __restrict v, const std::int32_t* __restrict k, const float* __restrict f,
                                int n, float* __restrict out) {
    for (int i = 0; i < n; ++i) {
        const float a = v[k[i]], b = v[k[i] + 1];
        out[i] = a + (b - a) * f[i];
    }
}

ORV_IMAGE_HOT void horizontalPass(const Planes& v, int last, double u0, double du, int n, bool clampU, float uLo,
                                  float uHi, const Planes& out) {
    // With du at most 0.5, each source column spans at least two output pixels. Each segment ends
    // at the first pixel whose u reaches k + 1. For example, u0 = 0.25 and du = 0.5: pixels 0 and
    // 1 use columns 0 and 1, then at i = 2 u is 1.25, k = 1, and the segment ends at ceil(1.75 /
    // 0.5) = 4.
    if (!clampU && du > 0 && du <= 0.5) {
        // Enlarging: runs of pixels share one pair of columns; mix each run
        // as a ramp (vectorised) instead of looking the pair up per pixel.
        int i = 0;
        while (i < n) {
            int k = int(std::floor(float(u0 + i * du)));
            k = k < 0 ? 0 : (k > last - 1 ? last - 1 : k);
            int end = int(std::ceil((double(k + 1) - u0) / du));
            // The segment is forced to at least one pixel, so the loop always advances, and it
            // never runs past n.
            end = std::clamp(end, i + 1, n);
            rampSegment(v, k, u0, du, i, end, out);
            i = end;
        }
        return;
    }
    // Each pixel's pair of columns and weight once, then one plane at a time.
    ScratchScope scope;
    float* weights = scope.scratch().floats(std::size_t(n));
    // A float buffer of n entries is reused for the n 32-bit column indices.
    auto* columns = reinterpret_cast<std::int32_t*>(scope.scratch().floats(std::size_t(n)));
    columnsT(u0, du, n, clampU, uLo, uHi, last, columns, weights);
    lerpColumnsT(v.r, columns, weights, n, out.r);
    lerpColumnsT(v.g, columns, weights, n, out.g);
    lerpColumnsT(v.b, columns, weights, n, out.b);
    lerpColumnsT(v.a, columns, weights, n, out.a);
}

// Columns [lo, hi] of the blended row buffer `v` (index 0 = column lo);
// `fillInside` writes the blends of source columns [a, b) at their places.
// Outside the source: zero, or the edge blend when clamping.
template <class FillInside>
void blendColumns(int lo, int hi, int width, bool clampEdges, const Planes& v, FillInside fillInside) {
    // Columns lo ... hi are inclusive, so there are count of them; [a, b) is their part inside the
    // source.
    const int count = hi - lo + 1;
    const int a = std::max(lo, 0), b = std::min(hi + 1, width);
    if (b > a) fillInside(a, b - a, v.offset(a - lo));
    if (!clampEdges) {
        // Both ranges may be empty or reversed, which zero ignores. For example, lo = -2, hi = 5,
        // width 4: source columns 0 ... 3 go to v[2 ... 5], and v[0, 2) and v[6, 8) are zeroed.
        zero(v, 0, std::min(count, a - lo));
        zero(v, std::max(0, b - lo), count);
        return;
    }
    // Clamped: a and b always overlap the source; repeat its edge blends.
    for (int k = 0; k < a - lo; ++k) {
        const int at = a - lo;
        v.r[k] = v.r[at], v.g[k] = v.g[at], v.b[k] = v.b[at], v.a[k] = v.a[at];
    }
    for (int k = b - lo; k < count; ++k) {
        const int at = b - 1 - lo;
        v.r[k] = v.r[at], v.g[k] = v.g[at], v.b[k] = v.b[at], v.a[k] = v.a[at];
    }
}

// Shared geometry of a row run: the column span to blend and the row pair.
struct RowSpan {
    bool empty = false;  // the row lies wholly outside (transparent)
    // The lower and upper source rows of the vertical pair.
    int j0 = 0, j1 = 0;
    float w0 = 0, w1 = 0;  // weights of rows j0 and j1 (0 for rows outside)
    int lo = 0, hi = 0;    // blended columns
    // The first pixel's source column position and its step per pixel, in source column units.
    double u0 = 0, du = 0;
    // With clamped edges, u is held within [uLo, uHi] before the column lookup.
    bool clampU = false;
    float uLo = 0, uHi = 0;
    bool inside = false;  // every tap with weight lies inside the source
};

// Works out once per horizontal run what every pixel of it shares: the row pair and its weights,
// the span of source columns to blend, and whether all taps with weight lie inside.
RowSpan rowSpan(double x, double y, double dx, double scale, int n, int w, int h, bool clampEdges) {
    RowSpan s;
    // One v serves the whole run because dy is 0.
    float v = float(y * scale - 0.5);
    s.u0 = x * scale - 0.5;
    s.du = dx * scale;
    if (clampEdges) {
        v = v > 0 ? (v < float(h - 1) ? v : float(h - 1)) : 0;
    } else if (!(v > -1.0f && v < float(h))) {
        s.empty = true;
        return s;
    }
    const float fv0 = std::floor(v);
    s.j0 = int(fv0);
    s.j1 = s.j0 + 1;
    const float fv = v - fv0;
    s.w0 = (1 - fv);
    s.w1 = fv;
    // On the last row the clamped v gives fraction 0, so j1 is pulled back only to stay a valid
    // row, and its weight is 0.
    if (clampEdges) s.j1 = std::min(s.j1, h - 1);
    // The first and last pixel's positions, ordered by min and max so that a negative dx (a
    // mirrored run) works too.
    const float uA = float(s.u0), uB = float(s.u0 + (n - 1) * s.du);
    float uMin = std::min(uA, uB), uMax = std::max(uA, uB);
    if (clampEdges) {
        s.clampU = true;
        s.uLo = 0;
        s.uHi = float(w - 1);
        uMin = std::clamp(uMin, 0.0f, s.uHi);
        uMax = std::clamp(uMax, 0.0f, s.uHi);
    }
    // Unclamped, the run is wholly inside only when both end positions and v lie within the
    // outermost pixel centres.
    s.inside = clampEdges || (uMin >= 0 && uMax <= float(w - 1) && v >= 0 && v <= float(h - 1));
    // Far outside columns all read zero: keep the buffer to the source plus two.
    const double lo = std::max(double(std::floor(uMin)), -2.0),
                 hi = std::min(double(std::floor(uMax)) + 1, double(w) + 1);
    // lo is capped at w + 1 and hi is kept at least lo + 1, so the buffer always has two columns,
    // as horizontalPass needs a pair. For example, w = 10 and uMin = 1000 gives lo 11 and hi 12,
    // two zero columns.
    s.lo = int(std::min(lo, double(w) + 1));
    s.hi = int(std::max(hi, double(s.lo) + 1));
    return s;
}

}  // namespace

// Writes one constant colour to the first n pixels of each plane.
void fill(const Planes& out, int n, const float rgba[4]) {
    std::fill(out.r, out.r + n, rgba[0]);
    std::fill(out.g, out.g + n, rgba[1]);
    std::fill(out.b, out.b + n, rgba[2]);
    std::fill(out.a, out.a + n, rgba[3]);
}

// The range is [from, to); an empty or reversed range does nothing, which blendColumns relies on.
void zero(const Planes& out, int from, int to) {
    if (to <= from) return;
    const std::size_t bytes = std::size_t(to - from) * sizeof(float);
    std::memset(out.r + from, 0, bytes);
    std::memset(out.g + from, 0, bytes);
    std::memset(out.b + from, 0, bytes);
    std::memset(out.a + from, 0, bytes);
}

// Uses memcpy, so `out` and `in` must not overlap.
void copy(const Planes& out, const Planes& in, int n) {
    const std::size_t bytes = std::size_t(n) * sizeof(float);
    std::memcpy(out.r, in.r, bytes);
    std::memcpy(out.g, in.g, bytes);
    std::memcpy(out.b, in.b, bytes);
    std::memcpy(out.a, in.a, bytes);
}

namespace {

// Premultiplied source-over: each channel gains the background times 1 - source alpha. Half-alpha
// white (0.5, a 0.5) over opaque black gives 0.5, a 1, stored as 128.
ORV_IMAGE_HOT void overT(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a,
                         const float* __restrict br, const float* __restrict bgg, const float* __restrict bb,
                         const float* __restrict ba, int n) {
    for (int i = 0; i < n; ++i) {
        const float k = 1.0f - a[i];
        r[i] += br[i] * k;
        g[i] += bgg[i] * k;
        b[i] += bb[i] * k;
        a[i] += ba[i] * k;
    }
}

// The same source-over blend with a single background colour instead of background planes.
ORV_IMAGE_HOT void overConstantT(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a,
                                 float cr, float cg, float cb, float ca, int n) {
    for (int i = 0; i < n; ++i) {
        const float k = 1.0f - a[i];
        r[i] += cr * k;
        g[i] += cg * k;
        b[i] += cb * k;
        a[i] += ca * k;
    }
}

// No clamping here: sums may exceed 1, and toByte clamps them when they are stored.
ORV_IMAGE_HOT void addT(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a,
                        const float* __restrict orr, const float* __restrict og, const float* __restrict ob,
                        const float* __restrict oa, int n) {
    for (int i = 0; i < n; ++i) {
        r[i] += orr[i];
        g[i] += og[i];
        b[i] += ob[i];
        a[i] += oa[i];
    }
}

// Scales alpha and colour alike, so premultiplied values stay consistent.
ORV_IMAGE_HOT void scaleT(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a, float k,
                          int n) {
    for (int i = 0; i < n; ++i) {
        r[i] *= k;
        g[i] *= k;
        b[i] *= k;
        a[i] *= k;
    }
}

}  // namespace

// The result replaces the foreground in `io`.
void over(const Planes& io, const Planes& bg, int n) { overT(io.r, io.g, io.b, io.a, bg.r, bg.g, bg.b, bg.a, n); }

void overConstant(const Planes& io, int n, const float rgba[4]) {
    overConstantT(io.r, io.g, io.b, io.a, rgba[0], rgba[1], rgba[2], rgba[3], n);
}

void add(const Planes& io, const Planes& other, int n) {
    addT(io.r, io.g, io.b, io.a, other.r, other.g, other.b, other.a, n);
}

void scale(const Planes& io, int n, float k) { scaleT(io.r, io.g, io.b, io.a, k, n); }

namespace {

// Where each pixel falls in the lattice: the offset of its cell's first entry
// and the fractions along red, green and blue. Vectorises (no lookups).
ORV_IMAGE_HOT void cubeCells(const Planes& io, int n, int dim, int* __restrict cell, float* __restrict fr,
                             float* __restrict fg, float* __restrict fb) {
    // The lattice is 4 floats per entry, with red varying fastest, then green (rowStep), then blue
    // (sliceStep). The cell start is held at dim - 2 so that entry + 1 exists: with dim 17, a
    // value of 1 gives 16, clamped to 15, with fraction 1.
    const float top = float(dim - 1);
    const int last = dim - 2, rowStep = 4 * dim, sliceStep = 4 * dim * dim;
    const float* __restrict r = io.r;
    const float* __restrict g = io.g;
    const float* __restrict b = io.b;
    const float* __restrict a = io.a;
    for (int i = 0; i < n; ++i) {
        const float alpha = a[i];
        // Transparent pixels stay 0 whatever the cell: the lookup is scaled by their alpha.
        const float inv = 1.0f / (alpha > 1e-30f ? alpha : 1.0f);
        const float pr = unit(r[i] * inv) * top, pg = unit(g[i] * inv) * top, pb = unit(b[i] * inv) * top;
        // Truncation equals floor here because each value is at least 0 after unit.
        int ir = int(pr), ig = int(pg), ib = int(pb);
        ir = ir < last ? ir : last;
        ig = ig < last ? ig : last;
        ib = ib < last ? ib : last;
        fr[i] = pr - float(ir);
        fg[i] = pg - float(ig);
        fb[i] = pb - float(ib);
        cell[i] = 4 * ir + rowStep * ig + sliceStep * ib;
    }
}

// Trilinear lookups at the cells: entries (r, r + 1) sit side by side, so
// one eight-float load holds both and green and blue are mixed for the pair.
ORV_IMAGE_HOT void cubeLookups(const Planes& io, int n, const CubeTable& table, const int* __restrict cell,
                               const float* __restrict fr, const float* __restrict fg, const float* __restrict fb) {
    // Mixes green, then blue, on both red ends at once in eight-float vectors, then red between
    // the low and high halves. Multiplying by alpha premultiplies the result again.
    const float* lattice = table.rgba->data();
    const int rowStep = 4 * table.dimension, sliceStep = 4 * table.dimension * table.dimension;
    const bool keepAlpha = table.alphaIsOne;
    for (int i = 0; i < n; ++i) {
        const float alpha = io.a[i];
        const float* p = lattice + cell[i];
        Octet c00, c10, c01, c11;
        std::memcpy(&c00, p, sizeof c00);
        std::memcpy(&c10, p + rowStep, sizeof c10);
        std::memcpy(&c01, p + sliceStep, sizeof c01);
        std::memcpy(&c11, p + sliceStep + rowStep, sizeof c11);
        const Octet c0 = c00 + (c10 - c00) * fg[i], c1 = c01 + (c11 - c01) * fg[i];
        const Octet pair = c0 + (c1 - c0) * fb[i];
        const Quad low = {pair[0], pair[1], pair[2], pair[3]}, high = {pair[4], pair[5], pair[6], pair[7]};
        const Quad c = (low + (high - low) * fr[i]) * alpha;
        io.r[i] = c[0];
        io.g[i] = c[1];
        io.b[i] = c[2];
        // When the table reports an alpha of one, the input alpha passes through unchanged.
        io.a[i] = keepAlpha ? alpha : c[3];
    }
}

}  // namespace

// Two passes over scratch buffers: cell finding is plain arithmetic that vectorises, and the
// gathers are kept in the second loop.
void cube(const Planes& io, int n, const CubeTable& table) {
    ScratchScope scope;
    float* fr = scope.scratch().floats(std::size_t(n));
    float* fg = scope.scratch().floats(std::size_t(n));
    float* fb = scope.scratch().floats(std::size_t(n));
    // The cell offsets reuse a float-sized scratch buffer as 32-bit ints.
    int* cell = reinterpret_cast<int*>(scope.scratch().floats(std::size_t(n)));
    cubeCells(io, n, table.dimension, cell, fr, fg, fb);
    cubeLookups(io, n, table, cell, fr, fg, fb);
}

// Reads n pixels from column x0 of row y; the caller keeps that range inside the level.
void load(const PixelLevel& level, PixelFormat format, int x0, int y, int n, const Planes& out) {
    const std::uint8_t* px = level.row(y) + 4 * x0;
    if (format == PixelFormat::bgra8)
        loadT<2, 1, 0>(px, n, out.r, out.g, out.b, out.a);
    else
        loadT<0, 1, 2>(px, n, out.r, out.g, out.b, out.a);
}

// Output column k0 + i of row m averages source columns 2(k0 + i) and 2(k0 + i) + 1 of rows 2m and
// 2m + 1. For example, height 5 and m = 2 give r0 = r1 = 4, so the last row counts twice.
void box2(const PixelLevel& level, PixelFormat format, int k0, int m, int n, const Planes& out) {
    // Whole pairs in the middle, the odd last column (repeated) and rows at the edge separately.
    const int r0 = 2 * m, r1 = std::min(2 * m + 1, level.height - 1);
    const std::uint8_t* row0 = level.row(r0);
    const std::uint8_t* row1 = level.row(r1);
    // Whole pairs available from k0. For example, width 7, k0 = 0 and n = 4 give 3 pairs, and
    // pixel 3 averages column 6 with itself.
    const int pairs = std::max(0, std::min(n, level.width / 2 - k0));
    if (pairs > 0) {
        if (format == PixelFormat::bgra8)
            box2T<2, 1, 0>(row0 + 8 * k0, row1 + 8 * k0, pairs, out.r, out.g, out.b, out.a);
        else
            box2T<0, 1, 2>(row0 + 8 * k0, row1 + 8 * k0, pairs, out.r, out.g, out.b, out.a);
    }
    const Order o = order(format);
    for (int i = pairs; i < n; ++i) {
        const int c0 = 2 * (k0 + i), c1 = std::min(c0 + 1, level.width - 1);
        const std::uint8_t* taps[4] = {row0 + 4 * c0, row0 + 4 * c1, row1 + 4 * c0, row1 + 4 * c1};
        float s[4] = {0, 0, 0, 0};
        for (const std::uint8_t* t : taps) {
            s[0] += t[o.r];
            s[1] += t[o.g];
            s[2] += t[o.b];
            s[3] += t[3];
        }
        out.r[i] = s[0] * 0.25f * byteUnit;
        out.g[i] = s[1] * 0.25f * byteUnit;
        out.b[i] = s[2] * 0.25f * byteUnit;
        out.a[i] = s[3] * 0.25f * byteUnit;
    }
}

bool bilinear(const PixelLevel& level, PixelFormat format, const Run& run, double scale, int n, bool clampEdges,
              const Planes& out) {
    const Order o = order(format);
    // The row path needs an unlisted horizontal run with at most four source pixels per output
    // pixel. This keeps the blended buffer near four columns per pixel; larger steps would blend
    // columns that no pixel reads.
    if (!run.listed() && run.dy == 0 && std::abs(run.dx * scale) <= 4) {
        const int w = level.width, h = level.height;
        const RowSpan span = rowSpan(run.x, run.y, run.dx, scale, n, w, h, clampEdges);
        if (span.empty) {
            zero(out, 0, n);
            return false;
        }
        const bool has0 = span.j0 >= 0 && span.j0 < h, has1 = span.j1 >= 0 && span.j1 < h;
        // Both row pointers always point at a real row; a row outside the source carries weight 0.
        // At least one of j0 and j1 is inside whenever the span is not empty.
        const std::uint8_t* row0 = has0 ? level.row(span.j0) : level.row(span.j1);
        const std::uint8_t* row1 = has1 ? level.row(span.j1) : row0;
        // byteUnit is folded into the row weights here, so blendRows8 writes 0 ... 1 directly.
        const float w0 = has0 ? span.w0 * byteUnit : 0, w1 = has1 ? span.w1 * byteUnit : 0;
        ScratchScope scope;
        const int count = span.hi - span.lo + 1;
        const Planes blended = scope.scratch().planes(count);
        blendColumns(span.lo, span.hi, w, clampEdges, blended, [&](int first, int len, const Planes& v) {
            if (format == PixelFormat::bgra8)
                blendRows8<2, 1, 0>(row0 + 4 * first, row1 + 4 * first, w0, w1, len, v.r, v.g, v.b, v.a);
            else
                blendRows8<0, 1, 2>(row0 + 4 * first, row1 + 4 * first, w0, w1, len, v.r, v.g, v.b, v.a);
        });
        // Positions and clamp bounds are shifted by lo so that they index the blended buffer,
        // whose index 0 is column lo.
        horizontalPass(blended, count - 1, span.u0 - span.lo, span.du, n, span.clampU, span.uLo - float(span.lo),
                       span.uHi - float(span.lo), out);
        return span.inside;
    }
    // Other runs (listed, sloped, or steps above four) go pixel by pixel.
    if (run.listed())
        return clampEdges ? bilinearT<true, true>(level, o, run, scale, n, out)
                          : bilinearT<false, true>(level, o, run, scale, n, out);
    return clampEdges ? bilinearT<true, false>(level, o, run, scale, n, out)
                      : bilinearT<false, false>(level, o, run, scale, n, out);
}

// The same bilinear sampling over a float grid whose cells are `step` canvas units apart from
// origin (x0, y0). It never clamps: everything beyond the grid is transparent, and no coverage is
// reported.
void bilinearGrid(const BlurGrid& grid, const Run& run, int n, const Planes& out) {
    const int w = grid.width, h = grid.height;
    // Converts canvas units into grid cells.
    const double inv = 1.0 / grid.step;
    if (!run.listed() && run.dy == 0 && std::abs(run.dx * inv) <= 4) {
        const RowSpan span = rowSpan(run.x - grid.x0, run.y - grid.y0, run.dx, inv, n, w, h, false);
        if (span.empty) {
            zero(out, 0, n);
            return;
        }
        const bool has0 = span.j0 >= 0 && span.j0 < h, has1 = span.j1 >= 0 && span.j1 < h;
        auto rowOf = [&](int j) {
            const std::size_t at = std::size_t(j) * std::size_t(w);
            return std::array<const float*, 4>{grid.r.data() + at, grid.g.data() + at, grid.b.data() + at,
                                               grid.a.data() + at};
        };
        const auto row0 = rowOf(has0 ? span.j0 : span.j1);
        const auto row1 = has1 ? rowOf(span.j1) : row0;
        // Grid values are already floats, so the weights need no byte scale.
        const float w0 = has0 ? span.w0 : 0, w1 = has1 ? span.w1 : 0;
        ScratchScope scope;
        const int count = span.hi - span.lo + 1;
        const Planes blended = scope.scratch().planes(count);
        blendColumns(span.lo, span.hi, w, false, blended, [&](int first, int len, const Planes& v) {
            blendRowsF(row0.data(), row1.data(), w0, w1, first, len, v);
        });
        horizontalPass(blended, count - 1, span.u0 - span.lo, span.du, n, false, 0, 0, out);
        return;
    }
    // Per-pixel fallback: taps outside the grid or with zero weight add nothing, and pixels wholly
    // outside stay zero.
    for (int i = 0; i < n; ++i) {
        const double x = run.listed() ? run.xs[i] : run.x + i * run.dx;
        const double y = run.listed() ? run.ys[i] : run.y + i * run.dy;
        const float u = float((x - grid.x0) * inv - 0.5), v = float((y - grid.y0) * inv - 0.5);
        float acc[4] = {0, 0, 0, 0};
        if (u > -1.0f && u < float(w) && v > -1.0f && v < float(h)) {
            const float fu0 = std::floor(u), fv0 = std::floor(v);
            const int i0 = int(fu0), j0 = int(fv0);
            const float fu = u - fu0, fv = v - fv0;
            const float weights[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
            for (int k = 0; k < 4; ++k) {
                const int xi = i0 + (k & 1), yi = j0 + (k >> 1);
                if (xi < 0 || yi < 0 || xi >= w || yi >= h || weights[k] == 0) continue;
                const std::size_t at = std::size_t(yi) * std::size_t(w) + std::size_t(xi);
                acc[0] += grid.r[at] * weights[k];
                acc[1] += grid.g[at] * weights[k];
                acc[2] += grid.b[at] * weights[k];
                acc[3] += grid.a[at] * weights[k];
            }
        }
        out.r[i] = acc[0];
        out.g[i] = acc[1];
        out.b[i] = acc[2];
        out.a[i] = acc[3];
    }
}

void store(const Planes& in, int n, std::uint8_t* dst, PixelFormat format) {
    if (format == PixelFormat::bgra8)
        storeT<2, 1, 0>(in.r, in.g, in.b, in.a, n, dst);
    else
        storeT<0, 1, 2>(in.r, in.g, in.b, in.a, n, dst);
}

namespace {

// BT.709, limited range, in 16-bit fixed point from 8-bit R'G'B': luma
// scaled by 219/255, chroma by 224/255 (the chroma rows take sums of four
// pixels and divide by 4 along with the fixed point).
inline std::uint8_t lumaCode(int red, int green, int blue) {
    // The luma coefficients sum to 56284, which is 219/255 of 65536; 16 << 16 adds the black
    // offset and 32768 rounds. White 255 gives 235 and black gives 16.
    return std::uint8_t((11966 * red + 40254 * green + 4064 * blue + (16 << 16) + 32768) >> 16);
}
inline std::uint8_t cbCode(int sumRed, int sumGreen, int sumBlue) {
    // Takes sums of four pixels, so shifting by 18 divides by 65536 and by 4 together. The
    // coefficients sum to zero, so any grey gives 128.
    return std::uint8_t((-6596 * sumRed - 22189 * sumGreen + 28785 * sumBlue + (128 << 18) + (1 << 17)) >> 18);
}
inline std::uint8_t crCode(int sumRed, int sumGreen, int sumBlue) {
    // Same form as cbCode; these coefficients also sum to zero, so grey gives 128.
    return std::uint8_t((28785 * sumRed - 26145 * sumGreen - 2640 * sumBlue + (128 << 18) + (1 << 17)) >> 18);
}

// 8-bit values of n floats, as `store` rounds them.
ORV_IMAGE_HOT void bytesT(const float* __restrict v, int n, std::int32_t* __restrict out) {
    // Rounds exactly as store does, so the YUV codes match the bytes render would write.
    for (int i = 0; i < n; ++i) out[i] = std::int32_t(toByte(v[i]));
}

ORV_IMAGE_HOT void lumaRowT(const std::int32_t* __restrict r, const std::int32_t* __restrict g,
                            const std::int32_t* __restrict b, int n, std::uint8_t* __restrict luma) {
    for (int i = 0; i < n; ++i) luma[i] = lumaCode(r[i], g[i], b[i]);
}

// In place: a[i] + b[i] for i < n (the two rows of a block summed).
ORV_IMAGE_HOT void sumRowsT(std::int32_t* __restrict a, const std::int32_t* __restrict b, int n) {
    for (int i = 0; i < n; ++i) a[i] += b[i];
}

// Chroma of `pairs` blocks from the column sums of red, green and blue.
ORV_IMAGE_HOT void chromaRowT(const std::int32_t* __restrict r, const std::int32_t* __restrict g,
                              const std::int32_t* __restrict b, int pairs, std::uint8_t* __restrict cb,
                              std::uint8_t* __restrict cr) {
    // The inputs already hold two-row sums, so adding two columns gives the four-pixel sum each
    // chroma code takes.
    for (int i = 0; i < pairs; ++i) {
        const int red = r[2 * i] + r[2 * i + 1], green = g[2 * i] + g[2 * i + 1], blue = b[2 * i] + b[2 * i + 1];
        cb[i] = cbCode(red, green, blue);
        cr[i] = crCode(red, green, blue);
    }
}

}  // namespace

// Codes one pair of output rows. lumaBottom is null for an odd last row, where `bottom` is the top
// row again. cb and cr receive (n + 1) / 2 entries.
void storeYUV420(const Planes& top, const Planes& bottom, int n, std::uint8_t* lumaTop, std::uint8_t* lumaBottom,
                 std::uint8_t* cb, std::uint8_t* cr) {
    // Through 8-bit values in 32-bit lanes, each step a plain loop over memory in order.
    ScratchScope scope;
    // Six 32-bit arrays of n entries each share one scratch block of 6 n floats.
    auto* q = reinterpret_cast<std::int32_t*>(scope.scratch().floats(std::size_t(n) * 6));
    std::int32_t *r0 = q, *g0 = q + n, *b0 = q + 2 * n, *r1 = q + 3 * n, *g1 = q + 4 * n, *b1 = q + 5 * n;
    bytesT(top.r, n, r0);
    bytesT(top.g, n, g0);
    bytesT(top.b, n, b0);
    bytesT(bottom.r, n, r1);  // the top row again for an odd last row: it counts twice
    bytesT(bottom.g, n, g1);
    bytesT(bottom.b, n, b1);
    lumaRowT(r0, g0, b0, n, lumaTop);
    if (lumaBottom) lumaRowT(r1, g1, b1, n, lumaBottom);
    // After this, r0, g0 and b0 hold the top plus bottom values of each column.
    sumRowsT(r0, r1, n);
    sumRowsT(g0, g1, n);
    sumRowsT(b0, b1, n);
    const int pairs = n / 2;
    chromaRowT(r0, g0, b0, pairs, cb, cr);
    if (n % 2) {  // the odd last column counts twice
        const int last = n - 1;
        // Doubling the last column's two-row sum gives the four-pixel sum the chroma codes expect.
        // For example, with n = 5 there are 2 pairs, and entry 2 comes from column 4.
        cb[pairs] = cbCode(2 * r0[last], 2 * g0[last], 2 * b0[last]);
        cr[pairs] = crCode(2 * r0[last], 2 * g0[last], 2 * b0[last]);
    }
}

}  // namespace orv::image::detail::kernels
