// Before the parallel pass of a render: find which reduced bitmap levels the
// shrinking transforms will read and which area every blur must cover, then
// build those levels and the blur grids, each in parallel.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/image/Eval.h"

namespace orv::image::detail {

namespace {

// Blurs run on a grid `step` output pixels apart, chosen so that the
// remaining kernel spans a few texels: cheap for large sigmas, exact for small.
double blurStep(double sigma) {
    double step = 1;
    while (sigma / (2 * step) >= 3) step *= 2;
    return step;
}

struct Planner {
    RenderState& state;
    std::unordered_map<const Bitmap*, int> levels;
    std::vector<const Node*> blurs;
    std::unordered_map<const Node*, Rect> blurAreas;

    // `toNode` maps output pixel coordinates to the node's, when that is affine.
    void visit(const Node& node, Rect area, double footprint, std::optional<Affine> toNode) {
        if (!node.extent.isInfinite()) area = area.intersected(node.extent.outset(2 + 2 * std::max(1.0, footprint)));
        if (area.isEmpty()) return;
        switch (node.kind) {
            case NodeKind::color:
                return;
            case NodeKind::bitmap: {
                int level = levelFor(footprint);
                if (level == 1 && toNode && std::abs(toNode->a - 2) < 1e-9 && std::abs(toNode->d - 2) < 1e-9 &&
                    std::abs(toNode->b) < 1e-9 && std::abs(toNode->c) < 1e-9 &&
                    nearInteger((toNode->mapX(0.5, 0.5) - 1) * 0.5) && nearInteger((toNode->mapY(0.5, 0.5) - 1) * 0.5))
                    level = 0;  // read as exact 2x2 averages of the full level
                int& wanted = levels[node.bitmap.get()];
                wanted = std::max(wanted, level);
                return;
            }
            case NodeKind::transform: {
                std::optional<Affine> next;
                if (toNode) next = toNode->then(node.inverse);
                visit(*node.a, node.inverse.mapRect(area).outset(1), footprint * node.inverseNorm, next);
                return;
            }
            case NodeKind::crop:
                visit(*node.a, area.intersected(node.rect), footprint, toNode);
                return;
            case NodeKind::over:
            case NodeKind::add:
                visit(*node.a, area, footprint, toNode);
                visit(*node.b, area, footprint, toNode);
                return;
            case NodeKind::alphaScale:
                if (node.factor > 0) visit(*node.a, area, footprint, toNode);
                return;
            case NodeKind::cube:
                visit(*node.a, area, footprint, toNode);
                return;
            case NodeKind::clamp: {
                const Rect& e = node.a->extent;
                auto clampTo = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
                const double m = 2 + std::max(1.0, footprint);
                const Rect inside =
                    Rect::fromEdges(clampTo(area.minX, e.minX, e.maxX) - m, clampTo(area.minY, e.minY, e.maxY) - m,
                                    clampTo(area.maxX, e.minX, e.maxX) + m, clampTo(area.maxY, e.minY, e.maxY) + m);
                visit(*node.a, inside, footprint, node.a->kind == NodeKind::bitmap ? toNode : std::nullopt);
                return;
            }
            case NodeKind::blur: {
                auto [it, added] = blurAreas.try_emplace(&node, area);
                if (added)
                    blurs.push_back(&node);
                else
                    it->second = it->second.united(area);
                return;
            }
        }
    }
};

ORV_IMAGE_HOT void accumulate(float* __restrict out, const float* __restrict in, float weight, int n) {
    for (int x = 0; x < n; ++x) out[x] += in[x] * weight;
}

void materialiseBlur(const Node& node, BlurGrid& grid, const RenderState& state) {
    const int w = grid.width, h = grid.height;
    const std::size_t count = std::size_t(w) * std::size_t(h);
    grid.r.assign(count, 0);
    grid.g.assign(count, 0);
    grid.b.assign(count, 0);
    grid.a.assign(count, 0);
    const double step = grid.step;
    // The source at the grid's points, prefiltered to the grid's spacing.
    tbb::parallel_for(tbb::blocked_range<int>(0, h, 4), [&](const tbb::blocked_range<int>& rows) {
        ScratchScope scope;
        const Planes planes = scope.scratch().planes(chunkPixels);
        for (int j = rows.begin(); j < rows.end(); ++j) {
            for (int x = 0; x < w; x += chunkPixels) {
                const int n = std::min(chunkPixels, w - x);
                Run run;
                run.x = grid.x0 + (x + 0.5) * step;
                run.y = grid.y0 + (j + 0.5) * step;
                run.dx = step;
                run.dy = 0;
                run.footprint = step;
                evaluate(*node.a, run, n, planes, state);
                const std::size_t at = std::size_t(j) * std::size_t(w) + std::size_t(x);
                std::copy(planes.r, planes.r + n, grid.r.data() + at);
                std::copy(planes.g, planes.g + n, grid.g.data() + at);
                std::copy(planes.b, planes.b + n, grid.b.data() + at);
                std::copy(planes.a, planes.a + n, grid.a.data() + at);
            }
        }
    });
    // The prefilter (a box of one step) and the bilinear read-back (a tent of
    // one step) already spread the picture by about a quarter step squared.
    const double sigmaGrid = node.sigma / step;
    const double sigma = step > 1 ? std::sqrt(std::max(sigmaGrid * sigmaGrid - 0.25, 0.25)) : sigmaGrid;
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> weights(std::size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += weights[std::size_t(k + radius)] = float(std::exp(-0.5 * k * k / (sigma * sigma)));
    for (float& wgt : weights) wgt = float(wgt / total);

    std::vector<float>* planes[4] = {&grid.r, &grid.g, &grid.b, &grid.a};
    std::vector<float> temp(count);
    for (std::vector<float>* plane : planes) {
        const float* src = plane->data();
        // Across each row, transparent beyond the grid: the row is padded
        // with zeros so every tap is a whole-row multiply-add.
        tbb::parallel_for(tbb::blocked_range<int>(0, h, 8), [&](const tbb::blocked_range<int>& rows) {
            std::vector<float> padded(std::size_t(w + 2 * radius), 0.0f);
            for (int j = rows.begin(); j < rows.end(); ++j) {
                const float* in = src + std::size_t(j) * std::size_t(w);
                std::copy(in, in + w, padded.begin() + radius);
                float* out = temp.data() + std::size_t(j) * std::size_t(w);
                std::fill(out, out + w, 0.0f);
                for (int k = 0; k <= 2 * radius; ++k) accumulate(out, padded.data() + k, weights[std::size_t(k)], w);
            }
        });
        // Down each column, a row at a time so the inner loop runs along memory.
        float* dst = plane->data();
        tbb::parallel_for(tbb::blocked_range<int>(0, h, 8), [&](const tbb::blocked_range<int>& rows) {
            for (int j = rows.begin(); j < rows.end(); ++j) {
                float* out = dst + std::size_t(j) * std::size_t(w);
                std::fill(out, out + w, 0.0f);
                const int k0 = std::max(-radius, -j), k1 = std::min(radius, h - 1 - j);
                for (int k = k0; k <= k1; ++k)
                    accumulate(out, temp.data() + std::size_t(j + k) * std::size_t(w), weights[std::size_t(k + radius)],
                               w);
            }
        });
    }
}

}  // namespace

void prepare(const Node& root, const Rect& bounds, RenderState& state) {
    Planner planner{state, {}, {}, {}};
    planner.visit(root, bounds, 1, Affine::translation(bounds.minX, bounds.minY));
    // Each blur's grid covers what its readers asked for plus the kernel's
    // reach; visiting its source may find further blurs.
    for (std::size_t i = 0; i < planner.blurs.size(); ++i) {
        const Node& node = *planner.blurs[i];
        const double step = blurStep(node.sigma);
        Rect area = planner.blurAreas[&node].outset(3 * node.sigma + 2 * step);
        if (!node.extent.isInfinite()) area = area.intersected(node.extent);
        BlurGrid& grid = state.blurs[&node];
        if (area.isEmpty()) continue;
        grid.step = step;
        grid.x0 = std::floor(area.minX / step) * step;
        grid.y0 = std::floor(area.minY / step) * step;
        grid.width = int(std::ceil((area.maxX - grid.x0) / step));
        grid.height = int(std::ceil((area.maxY - grid.y0) / step));
        const Rect covered = Rect::make(grid.x0, grid.y0, grid.width * step, grid.height * step);
        planner.visit(*node.a, covered, step, Affine{step, 0, 0, step, grid.x0, grid.y0});
    }
    for (const auto& [bitmap, level] : planner.levels)
        if (level > 0) bitmap->buildLevels(level);
    // Inner blurs first: they were found after the blurs that read them.
    for (std::size_t i = planner.blurs.size(); i-- > 0;) {
        const Node& node = *planner.blurs[i];
        BlurGrid& grid = state.blurs[&node];
        if (grid.width > 0 && grid.height > 0) materialiseBlur(node, grid, state);
    }
}

}  // namespace orv::image::detail
