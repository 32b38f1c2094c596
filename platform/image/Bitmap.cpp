// Reduced levels of a bitmap for prefiltered shrinking.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>

#include "platform/image/Eval.h"
#include "platform/image/Node.h"

namespace orv::image {

namespace {

typedef std::uint32_t Pixel32 __attribute__((aligned(1), may_alias));

// Rounded 2x2 averages of all four bytes of each pixel, two bytes per
// 16-bit lane so the loop vectorises; an odd last column is repeated.
ORV_IMAGE_HOT void halveRow(const std::uint8_t* row0, const std::uint8_t* row1, int fromWidth, std::uint8_t* out) {
    const Pixel32* __restrict a = reinterpret_cast<const Pixel32*>(row0);
    const Pixel32* __restrict b = reinterpret_cast<const Pixel32*>(row1);
    Pixel32* __restrict o = reinterpret_cast<Pixel32*>(out);
    constexpr std::uint32_t mask = 0x00FF00FF, half = 0x00020002;
    const int pairs = fromWidth / 2;
    for (int x = 0; x < pairs; ++x) {
        const std::uint32_t p = a[2 * x], q = a[2 * x + 1], r = b[2 * x], s = b[2 * x + 1];
        const std::uint32_t even = (p & mask) + (q & mask) + (r & mask) + (s & mask) + half;
        const std::uint32_t odd = ((p >> 8) & mask) + ((q >> 8) & mask) + ((r >> 8) & mask) + ((s >> 8) & mask) + half;
        o[x] = ((even >> 2) & mask) | (((odd >> 2) & mask) << 8);
    }
    if (fromWidth % 2) {
        const std::uint32_t p = a[fromWidth - 1], r = b[fromWidth - 1];
        const std::uint32_t even = 2 * (p & mask) + 2 * (r & mask) + half;
        const std::uint32_t odd = 2 * ((p >> 8) & mask) + 2 * ((r >> 8) & mask) + half;
        o[pairs] = ((even >> 2) & mask) | (((odd >> 2) & mask) << 8);
    }
}

}  // namespace

int Bitmap::levelCount() const {
    int count = 1, w = base.width, h = base.height;
    while ((w > 1 || h > 1) && count < maxLevels) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        ++count;
    }
    return count;
}

void Bitmap::buildLevels(int k) const {
    k = std::min(k, levelCount() - 1);
    if (k < levelsBuilt()) return;
    std::lock_guard lock(mutex_);
    for (int l = levelsBuilt(); l <= k; ++l) {
        const PixelLevel& from = l == 1 ? base : levels_[l - 1];
        const int w = (from.width + 1) / 2, h = (from.height + 1) / 2;
        storage_[l] = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(w) * std::size_t(h) * 4);
        std::uint8_t* data = storage_[l].get();
        // Nested in whatever parallel work called us: isolate so this thread
        // only runs our own rows while it waits.
        tbb::this_task_arena::isolate([&] {
            tbb::parallel_for(tbb::blocked_range<int>(0, h, 16), [&](const tbb::blocked_range<int>& rows) {
                for (int y = rows.begin(); y < rows.end(); ++y)
                    halveRow(from.row(2 * y), from.row(std::min(2 * y + 1, from.height - 1)), from.width,
                             data + std::size_t(y) * std::size_t(w) * 4);
            });
        });
        levels_[l] = PixelLevel{data, std::ptrdiff_t(w) * 4, w, h};
        built_.store(l + 1, std::memory_order_release);
    }
}

}  // namespace orv::image
