// Evaluation of a recipe along runs of points. Point operations (colour,
// cube, alpha, crop, blends) are applied after sampling, so each source is
// resampled once, straight through the composed transforms of its path.
#include "platform/image/Eval.h"

#include <algorithm>
#include <cmath>

namespace orv::image::detail {

// Each thread has its own scratch, so buffers are reused without locking.
Scratch& Scratch::local() {
    thread_local Scratch scratch;
    return scratch;
}

// Bump allocation from a list of blocks. The request is rounded up to 16 floats; for example, 20
// becomes 32. A fresh block is sized at least blockFloats. An empty block that is too small is
// resized in place; otherwise the next block is used, so pointers already handed out keep their
// storage.
float* Scratch::floats(std::size_t count) {
    count = (count + 15) & ~std::size_t(15);  // keep 64-byte steps
    while (true) {
        if (block_ == blocks_.size()) blocks_.emplace_back(std::max(blockFloats, count));
        std::vector<float>& block = blocks_[block_];
        if (block.size() - used_ >= count) {
            float* p = block.data() + used_;
            used_ += count;
            return p;
        }
        if (block.size() < count && used_ == 0) {
            block.assign(count, 0.0f);
            continue;
        }
        ++block_;
        used_ = 0;
    }
}

Planes Scratch::planes(int n) {
    // The 48 extra floats, together with the rounding in floats(), cover four planes each padded
    // to a multiple of 16. For example, n = 17 gives a stride of 32 and a request of 116, rounded
    // to 128 = 4 × 32.
    float* p = floats(std::size_t(n) * 4 + 48);
    const std::size_t stride = (std::size_t(n) + 15) & ~std::size_t(15);
    return Planes{p, p + stride, p + 2 * stride, p + 3 * stride};
}

namespace {

// Indices i in [0, n) whose points lie in [minX, maxX) x [minY, maxY), for a
// run along a line (the set is one interval).
std::pair<int, int> insideRange(const Run& run, int n, const Rect& r) {
    // Solved per axis as an interval of the parameter i. For example, x = 0, dx = 1 against minX
    // 2.5 and maxX 7 gives t in [2.5, 7), so indices 3 to 6.
    if (r.isEmpty()) return {0, 0};
    auto inside = [&](int i) {
        const double x = run.x + i * run.dx, y = run.y + i * run.dy;
        return x >= r.minX && x < r.maxX && y >= r.minY && y < r.maxY;
    };
    double lo = 0, hi = n;
    auto limit = [&](double p0, double dp, double mn, double mx) {
        if (dp == 0) {
            // A constant coordinate outside the band empties the result through hi = −1.
            if (!(p0 >= mn && p0 < mx)) hi = -1;
            return;
        }
        double t1 = (mn - p0) / dp, t2 = (mx - p0) / dp;
        // A negative step reaches the upper bound first, so the bounds swap.
        if (dp < 0) std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
    };
    limit(run.x, run.dx, r.minX, r.maxX);
    limit(run.y, run.dy, r.minY, r.maxY);
    if (!(hi > lo)) return {0, 0};
    // Both ends take the ceiling because the interval is i ≥ lo and i < hi.
    int i0 = int(std::clamp(std::ceil(lo), 0.0, double(n)));
    int i1 = int(std::clamp(std::ceil(hi), 0.0, double(n)));
    // Settle rounding at the two ends.
    while (i0 < i1 && !inside(i0)) ++i0;
    while (i1 > i0 && !inside(i1 - 1)) --i1;
    // Once some index is inside, the ends are widened with the same per-point test, so the result
    // matches checking each point exactly.
    if (i0 < i1) {
        while (i0 > 0 && inside(i0 - 1)) --i0;
        while (i1 < n && inside(i1)) ++i1;
    }
    return {i0, i1};
}

// Three paths: 2×2 box averaging at exact halving, direct copy at unit steps, and bilinear
// sampling of a prebuilt level otherwise.
Cover evalBitmap(const Bitmap& bitmap, const Run& run, int n, const Planes& out, bool clampEdges) {
    const int want = levelFor(run.footprint);
    // Exact 2:1 reduction landing on texel centres of level 1: average 2x2 blocks directly.
    if (want == 1 && !clampEdges && !run.listed() && std::abs(run.dx - 2) < 1e-9 && std::abs(run.dy) < 1e-9 &&
        nearInteger((run.x - 1) * 0.5) && nearInteger((run.y - 1) * 0.5)) {
        const PixelLevel& base = bitmap.base;
        // Level-1 texel k covers base columns 2k and 2k+1, with its centre at 2k+1. So x = 2k+1
        // and y = 2m+1 name level-1 texels directly.
        const int m = int(std::lround((run.y - 1) * 0.5));
        const int k0 = int(std::lround((run.x - 1) * 0.5));
        const int halfW = (base.width + 1) / 2, halfH = (base.height + 1) / 2;
        if (m < 0 || m >= halfH) {
            kernels::zero(out, 0, n);
            return Cover::clear;
        }
        // These are the indices whose texel column falls in [0, halfW). For example, k0 = −3, n =
        // 10 and halfW = 5 give indices 3 to 7.
        const int i0 = std::clamp(-k0, 0, n), i1 = std::clamp(halfW - k0, 0, n);
        kernels::zero(out, 0, i0);
        kernels::zero(out, i1, n);
        if (i1 > i0) kernels::box2(base, bitmap.format, k0 + i0, m, i1 - i0, out.offset(i0));
        // The run is opaque only if the bitmap is opaque and neither end was zeroed.
        return bitmap.opaque && i0 == 0 && i1 == n ? Cover::opaque : Cover::mixed;
    }
    // The level is capped at the levels already built; none are built here. `unit` is that level's
    // scale, so 0.5 at level 1.
    const int level = std::min(want, bitmap.levelsBuilt() - 1);
    const PixelLevel& pixels = bitmap.level(level);
    const double unit = 1.0 / double(1 << level);
    // Unit steps on texel centres: straight copy.
    if (!clampEdges && !run.listed() && run.dx == 1 && run.dy == 0 && level == 0 && nearInteger(run.x - 0.5) &&
        nearInteger(run.y - 0.5)) {
        const int y = int(std::lround(run.y - 0.5));
        const long x0 = std::lround(run.x - 0.5);
        if (y < 0 || y >= pixels.height) {
            kernels::zero(out, 0, n);
            return Cover::clear;
        }
        const int i0 = int(std::clamp(-x0, 0L, long(n))), i1 = int(std::clamp(long(pixels.width) - x0, 0L, long(n)));
        kernels::zero(out, 0, i0);
        kernels::zero(out, i1, n);
        if (i1 > i0) kernels::load(pixels, bitmap.format, int(x0 + i0), y, i1 - i0, out.offset(i0));
        if (i1 <= i0) return Cover::clear;
        return bitmap.opaque && i0 == 0 && i1 == n ? Cover::opaque : Cover::mixed;
    }
    const bool inside = kernels::bilinear(pixels, bitmap.format, run, unit, n, clampEdges, out);
    // Clamped edges repeat border texels, so an opaque bitmap stays opaque even where the run
    // leaves it.
    return bitmap.opaque && (inside || clampEdges) ? Cover::opaque : Cover::mixed;
}

Cover evalInner(const Node& node, const Run& run, int n, const Planes& out, const RenderState& state);

}  // namespace

Cover evaluate(const Node& node, const Run& run, int n, const Planes& out, const RenderState& state) {
    // Empty runs write nothing.
    if (n <= 0) return Cover::clear;
    if (node.extent.isEmpty()) {
        kernels::zero(out, 0, n);
        return Cover::clear;
    }
    // Skip the parts of a run that cannot reach the node's picture (with a
    // margin for the reach of the resampling filters).
    if (!run.listed() && !node.extent.isInfinite() && node.kind != NodeKind::crop) {
        // For example, a footprint of 3 gives a margin of 8. Crop nodes are excluded because they
        // restrict to their own rectangle.
        const double margin = 2 + 2 * std::max(1.0, run.footprint);
        const auto [i0, i1] = insideRange(run, n, node.extent.outset(margin));
        if (i0 > 0 || i1 < n) {
            kernels::zero(out, 0, i0);
            kernels::zero(out, std::max(i0, i1), n);
            if (i1 <= i0) return Cover::clear;
            const Cover c = evalInner(node, run.advanced(i0), i1 - i0, out.offset(i0), state);
            // Any zeroed part makes the run mixed, unless the inner part was clear as well.
            return c == Cover::clear ? Cover::clear : Cover::mixed;
        }
    }
    return evalInner(node, run, n, out, state);
}

namespace {

Cover evalInner(const Node& node, const Run& run, int n, const Planes& out, const RenderState& state) {
    switch (node.kind) {
        case NodeKind::color: {
            kernels::fill(out, n, node.color);
            // Only fully transparent black counts as clear; a zero-alpha colour with nonzero
            // channels still contributes.
            if (node.color[3] <= 0 && node.color[0] == 0 && node.color[1] == 0 && node.color[2] == 0)
                return Cover::clear;
            return Cover::atLeast(node.color[3]);
        }
        case NodeKind::bitmap:
            return evalBitmap(*node.bitmap, run, n, out, false);
        case NodeKind::transform: {
            const Affine& m = node.inverse;
            Run mapped;
            // `inverse` maps output points into the child's space, and the footprint grows by its
            // norm so the child picks a coarser level when shrinking.
            mapped.footprint = run.footprint * node.inverseNorm;
            // The scope holds the mapped coordinate buffers until the child has been evaluated.
            ScratchScope scope;
            if (run.listed()) {
                float* xs = scope.scratch().floats(std::size_t(n));
                float* ys = scope.scratch().floats(std::size_t(n));
                for (int i = 0; i < n; ++i) {
                    const double x = run.xs[i], y = run.ys[i];
                    xs[i] = float(m.mapX(x, y));
                    ys[i] = float(m.mapY(x, y));
                }
                mapped.xs = xs;
                mapped.ys = ys;
                return evaluate(*node.a, mapped, n, out, state);
            }
            // An affine map keeps a line a line, so only the start and step are mapped: the new
            // step is the linear part applied to (dx, dy).
            mapped.x = m.mapX(run.x, run.y);
            mapped.y = m.mapY(run.x, run.y);
            mapped.dx = m.a * run.dx + m.c * run.dy;
            mapped.dy = m.b * run.dx + m.d * run.dy;
            return evaluate(*node.a, mapped, n, out, state);
        }
        case NodeKind::crop: {
            const Rect& r = node.rect;
            if (run.listed()) {
                const Cover c = evaluate(*node.a, run, n, out, state);
                if (c == Cover::clear) return c;
                bool all = true;
                for (int i = 0; i < n; ++i) {
                    const float x = run.xs[i], y = run.ys[i];
                    if (!(x >= r.minX && x < r.maxX && y >= r.minY && y < r.maxY)) {
                        out.r[i] = out.g[i] = out.b[i] = out.a[i] = 0;
                        all = false;
                    }
                }
                return all ? c : Cover::mixed;
            }
            // On a line run, only the inside interval is evaluated, and the rest is zeroed.
            const auto [i0, i1] = insideRange(run, n, r);
            kernels::zero(out, 0, i0);
            kernels::zero(out, std::max(i0, i1), n);
            if (i1 <= i0) return Cover::clear;
            const Cover c = evaluate(*node.a, run.advanced(i0), i1 - i0, out.offset(i0), state);
            if (c == Cover::clear) return c;
            return i0 == 0 && i1 == n ? c : Cover::mixed;
        }
        case NodeKind::over: {
            // A top picture that cannot reach this run: only the background counts.
            if (!run.listed() && !node.a->extent.isInfinite()) {
                // This is the same margin as in evaluate(). With the top clear, the background is
                // written straight into `out`.
                const auto [i0, i1] = insideRange(run, n, node.a->extent.outset(2 + 2 * std::max(1.0, run.footprint)));
                if (i1 <= i0) return evaluate(*node.b, run, n, out, state);
            }
            const Cover top = evaluate(*node.a, run, n, out, state);
            // An opaque top hides the background, so the background is never evaluated.
            if (top == Cover::opaque) return top;
            // Over a constant colour that covers the whole run (the black canvas):
            // blend with the constant instead of filling a plane with it.
            const Node* under = node.b.get();
            // A constant colour cropped to a rectangle that covers the whole run acts as the bare
            // colour.
            if (under->kind == NodeKind::crop && !run.listed() && under->a->kind == NodeKind::color) {
                const auto [i0, i1] = insideRange(run, n, under->rect);
                if (i0 == 0 && i1 == n) under = under->a.get();
            }
            if (under->kind == NodeKind::color) {
                if (top == Cover::clear) {
                    kernels::fill(out, n, under->color);
                } else {
                    kernels::overConstant(out, n, under->color);
                }
                // Coverage floors combine as 1 − (1 − a)(1 − b). For example, a top of 0.3 over a
                // colour alpha of 0.5 gives 0.65.
                return Cover::atLeast(1 - (1 - top.floor) * (1 - under->color[3]));
            }
            ScratchScope scope;
            const Planes below = scope.scratch().planes(n);
            const Cover bottom = evaluate(*node.b, run, n, below, state);
            // `out` already holds the top, so a clear bottom needs no blend.
            if (bottom == Cover::clear) return top;
            if (top == Cover::clear) {
                kernels::copy(out, below, n);
                return bottom;
            }
            kernels::over(out, below, n);
            return Cover::atLeast(1 - (1 - top.floor) * (1 - bottom.floor));
        }
        case NodeKind::add: {
            const Cover first = evaluate(*node.a, run, n, out, state);
            ScratchScope scope;
            const Planes other = scope.scratch().planes(n);
            const Cover second = evaluate(*node.b, run, n, other, state);
            if (second == Cover::clear) return first;
            if (first == Cover::clear) {
                kernels::copy(out, other, n);
                return second;
            }
            kernels::add(out, other, n);
            // Added pictures sum their coverage floors.
            return Cover::atLeast(first.floor + second.floor);
        }
        case NodeKind::alphaScale: {
            // A non-positive factor skips evaluating the child altogether.
            if (node.factor <= 0) {
                kernels::zero(out, 0, n);
                return Cover::clear;
            }
            const Cover c = evaluate(*node.a, run, n, out, state);
            if (c == Cover::clear) return c;
            kernels::scale(out, n, node.factor);
            // The floor scales with the factor; for example, 0.8 × 0.5 gives 0.4.
            return Cover::atLeast(c.floor * node.factor);
        }
        case NodeKind::cube: {
            const Cover c = evaluate(*node.a, run, n, out, state);
            if (c == Cover::clear) return c;
            kernels::cube(out, n, node.cube);
            // Coverage survives only when the cube leaves alpha at one.
            return node.cube.alphaIsOne ? c : Cover::mixed;
        }
        case NodeKind::clamp: {
            const Node& child = *node.a;
            // A bitmap child clamps inside its sampler; other children are sampled at clamped
            // points.
            if (child.kind == NodeKind::bitmap) return evalBitmap(*child.bitmap, run, n, out, true);
            // Points outside the child's rectangle read its nearest inside point;
            // the inset keeps the filter's reach inside the picture.
            const Rect& e = child.extent;
            // The inset is half the footprint, at least 0.5. For example, with extent 0–100 and
            // footprint 1, x = −20 reads at 0.5.
            const double inset = 0.5 * std::max(1.0, run.footprint);
            const double x0 = e.minX + inset, x1 = e.maxX - inset, y0 = e.minY + inset, y1 = e.maxY - inset;
            auto clampTo = [](double v, double lo, double hi) {
                // A picture narrower than twice the inset collapses to its midpoint.
                if (lo > hi) return (lo + hi) * 0.5;
                return v > lo ? (v < hi ? v : hi) : lo;
            };
            ScratchScope scope;
            float* xs = scope.scratch().floats(std::size_t(n));
            float* ys = scope.scratch().floats(std::size_t(n));
            for (int i = 0; i < n; ++i) {
                const double x = run.listed() ? run.xs[i] : run.x + i * run.dx;
                const double y = run.listed() ? run.ys[i] : run.y + i * run.dy;
                xs[i] = float(clampTo(x, x0, x1));
                ys[i] = float(clampTo(y, y0, y1));
            }
            // The clamped run is always listed, so the child loses the line-only fast paths.
            Run clamped;
            clamped.xs = xs;
            clamped.ys = ys;
            clamped.footprint = run.footprint;
            return evaluate(child, clamped, n, out, state);
        }
        case NodeKind::blur: {
            // Blur results are looked up by node address in the render state. A missing or
            // zero-width entry gives a clear run.
            const auto found = state.blurs.find(&node);
            if (found == state.blurs.end() || found->second.width == 0) {
                kernels::zero(out, 0, n);
                return Cover::clear;
            }
            kernels::bilinearGrid(found->second, run, n, out);
            return Cover::mixed;
        }
    }
    // Any kind that the switch does not return for yields a clear run.
    kernels::zero(out, 0, n);
    return Cover::clear;
}

}  // namespace

}  // namespace orv::image::detail
