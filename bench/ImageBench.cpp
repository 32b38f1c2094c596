// Frame recipes of the renderer's common shapes rendered into a 1920 x 1080
// (or 1080 x 1920) BGRA buffer, or the encoder's 4:2:0 (as an H.264 export
// draws), on one thread and on every CPU the affinity
// mask allows (`taskset -c 0,1 image_bench` measures two CPUs: every pool
// follows the mask). Run with --benchmark_repetitions=N to get medians;
// BM_CopyFrame is the reference (one 1080p frame copied) for ratios within
// the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Reframe.h"
#include "engine/RenderContext.h"
#include "engine/Transitions.h"
#include "platform/image/Image.h"
#include "platform/media/PixelBuffer.h"
#include "platform/media/Threads.h"

using namespace orv;
using image::Affine;
using image::Image;
using image::Rect;

namespace {

struct Frame {
    int width, height;
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
};

// A busy opaque BGRA picture (gradients and a fine pattern) so that sampling does real work.
Frame makeFrame(int w, int h, int seed) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &(*bytes)[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t((x * 255 / w + seed) & 255);
            p[1] = std::uint8_t((y * 255 / h) ^ ((x >> 2) & 15));
            p[2] = std::uint8_t(((x + y) * 3 + seed * 7) & 255);
            p[3] = 255;
        }
    return Frame{w, h, bytes};
}

Image source(const Frame& f) {
    return Image::wrapPixels(f.bytes, f.bytes->data(), f.width, f.height, std::ptrdiff_t(f.width) * 4,
                             image::PixelFormat::bgra8, true);
}

// A 33-point grade: a mild S-curve and a warm shift, alpha 1.
image::ColorCube gradeCube() {
    const int n = 33;
    auto data = std::make_shared<std::vector<float>>(std::size_t(n) * n * n * 4);
    auto curve = [](float v) { return v * v * (3 - 2 * v) * 0.3f + v * 0.7f; };
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                float* e = &(*data)[(std::size_t(b) * n * n + std::size_t(g) * n + r) * 4];
                e[0] = std::min(1.0f, curve(float(r) / (n - 1)) * 1.05f);
                e[1] = curve(float(g) / (n - 1));
                e[2] = curve(float(b) / (n - 1)) * 0.95f;
                e[3] = 1;
            }
    return image::ColorCube{n, data};
}

// What the frame renderer builds for one full-frame layer: graded, fitted to
// the canvas (skipped when the identity), cropped, over the black canvas.
Image layerFrame(const Image& src, const image::ColorCube& cube, double canvasW, double canvasH) {
    const Rect canvas = Rect::make(0, 0, canvasW, canvasH);
    Image layer = src.colorCube(cube);
    const Rect e = layer.extent();
    const double k = std::min(canvasW / e.width(), canvasH / e.height());
    const Affine m = Affine::translation(-e.midX(), -e.midY())
                         .then(Affine::scale(k, k))
                         .then(Affine::translation(canvasW * 0.5, canvasH * 0.5));
    if (!m.isIdentity()) layer = layer.transformed(m, true);
    layer = layer.cropped(canvas);
    return layer.over(FrameRenderer::solidColor(RGBA{0, 0, 0, 1}).cropped(canvas)).cropped(canvas);
}

// The recipe is rebuilt for every frame, as the renderer does: sources are
// new pictures each time, so nothing derived from them is reused.
template <class MakeRecipe>
void renderLoop(benchmark::State& state, MakeRecipe makeRecipe, int w, int h) {
    const media::ThreadLimit limit(int(state.range(0)));
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    const image::PixelTarget target{out.data(), w, h, std::ptrdiff_t(w) * 4, image::PixelFormat::bgra8};
    // One untimed frame first: sources made, output pages touched, pool started.
    makeRecipe().render(target);
    for (auto _ : state) {
        const Image picture = makeRecipe();
        FrameRenderer::context().render(picture, target, 0, 0, FrameRenderer::videoColorSpace());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = limit.threads();
}

// The same, drawn straight into the encoder's 4:2:0.
template <class MakeRecipe>
void renderLoopYUV420(benchmark::State& state, MakeRecipe makeRecipe, int w, int h) {
    const media::ThreadLimit limit(int(state.range(0)));
    const media::PixelBuffer out = media::PixelBuffer::make(w, h, media::PixelFormat::yuv420);
    FrameRenderer::context().render(makeRecipe(), out, FrameRenderer::videoColorSpace());
    for (auto _ : state) {
        const Image picture = makeRecipe();
        FrameRenderer::context().render(picture, out, FrameRenderer::videoColorSpace());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = limit.threads();
}

const Frame& uhd() {
    static const Frame f = makeFrame(3840, 2160, 1);
    return f;
}
const Frame& hdA() {
    static const Frame f = makeFrame(1920, 1080, 2);
    return f;
}
const Frame& hdB() {
    static const Frame f = makeFrame(1920, 1080, 3);
    return f;
}

void BM_CopyFrame(benchmark::State& state) {
    std::vector<std::uint8_t> out(hdA().bytes->size());
    for (auto _ : state) {
        std::memcpy(out.data(), hdA().bytes->data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_Graded4KTo1080p(benchmark::State& state) {
    const image::ColorCube cube = gradeCube();
    renderLoop(
        state, [&] { return layerFrame(source(uhd()), cube, 1920, 1080); }, 1920, 1080);
}

void BM_Graded4KTo1080pInto420(benchmark::State& state) {
    const image::ColorCube cube = gradeCube();
    renderLoopYUV420(
        state, [&] { return layerFrame(source(uhd()), cube, 1920, 1080); }, 1920, 1080);
}

void BM_Graded1080pIdentity(benchmark::State& state) {
    const image::ColorCube cube = gradeCube();
    renderLoop(
        state, [&] { return layerFrame(source(hdA()), cube, 1920, 1080); }, 1920, 1080);
}

void BM_Crossfade1080p(benchmark::State& state) {
    const Rect canvas = Rect::make(0, 0, 1920, 1080);
    renderLoop(
        state,
        [&] {
            const Image mixed = FrameRenderer::transition(
                Transition{TransitionKind::crossfade, 30, RGBA{0, 0, 0, 1}, Direction::left},
                source(hdA()).cropped(canvas), source(hdB()).cropped(canvas), 0.4, Size{1920, 1080});
            return mixed.over(FrameRenderer::solidColor(RGBA{0, 0, 0, 1}).cropped(canvas)).cropped(canvas);
        },
        1920, 1080);
}

void BM_FitBlur1080pToPortrait(benchmark::State& state) {
    const Rect canvas = Rect::make(0, 0, 1920, 1080);
    renderLoop(
        state,
        [&] {
            const Image frame =
                source(hdA()).over(FrameRenderer::solidColor(RGBA{0, 0, 0, 1}).cropped(canvas)).cropped(canvas);
            return FrameRenderer::reframe(frame, Size{1920, 1080}, Size{1080, 1920}, Reframe::fitBlur);
        },
        1080, 1920);
}

void threads(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(0)->ArgName("threads(0=all allowed)")->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Graded4KTo1080p)->Apply(threads);
BENCHMARK(BM_Graded4KTo1080pInto420)->Apply(threads);
BENCHMARK(BM_Graded1080pIdentity)->Apply(threads);
BENCHMARK(BM_Crossfade1080p)->Apply(threads);
BENCHMARK(BM_FitBlur1080pToPortrait)->Apply(threads);

BENCHMARK_MAIN();
