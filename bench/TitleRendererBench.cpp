// Cost of rasterising titles and captions against serving them from the cache.
#include "engine/TitleRenderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <string>

namespace {

using namespace orv;

// Shared by the raster and cached benchmarks, so every lower-third measurement draws the same
// title.
TitleSpec lowerThird() {
    TitleSpec spec;
    spec.style = TitleStyle::lowerThird;
    spec.text = "Jane Roe";
    spec.subtitle = "Director of Photography";
    return spec;
}

void rasterLowerThird(benchmark::State& state) {
    const TitleSpec spec = lowerThird();
    // The argument is the picture height and the width follows at 16:9 in integer arithmetic: 1080
    // gives 1920 and 2160 gives 3840.
    const int height = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(TitleRenderer::still(spec, height * 16 / 9, height));
}
BENCHMARK(rasterLowerThird)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

void rasterCaption(benchmark::State& state) {
    CaptionStyle style;
    // Argument 1 measures the caption drawn with its box and 0 without it; ArgName labels the two
    // runs by box.
    style.box = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TitleRenderer::captionBitmap("A caption of ordinary length, as speech gives it", style, 1920, 1080));
}
BENCHMARK(rasterCaption)->Arg(1)->Arg(0)->ArgName("box")->Unit(benchmark::kMillisecond);

void rasterCredits(benchmark::State& state) {
    TitleSpec spec;
    spec.style = TitleStyle::credits;
    spec.subtitle = "The End";
    // Ten blocks, each a role line, two name lines and a blank line, make 40 lines of credits laid
    // out at width 1920.
    for (int block = 0; block < 10; ++block) spec.text += "Role " + std::to_string(block) + "\nFirst Person\nSecond Person\n\n";
    for (auto _ : state) benchmark::DoNotOptimize(TitleRenderer::credits(spec, 1920));
}
BENCHMARK(rasterCredits)->Unit(benchmark::kMillisecond);

// A cache hit with a fade: what every frame after the first costs (the recipe only).
void cachedTitleWithFade(benchmark::State& state) {
    const TitleSpec spec = lowerThird();
    // This untimed call fills the cache, so every timed call is a hit; the frame then cycles
    // through 0 to 59 of the 60.
    TitleRenderer::image(spec, 1920, 1080, 0, 60);
    std::int64_t frame = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TitleRenderer::image(spec, 1920, 1080, frame++ % 60, 60));
}
BENCHMARK(cachedTitleWithFade)->Unit(benchmark::kMicrosecond);

// The same, drawn into a 1080p buffer by the image layer.
void cachedTitleWithFadeRendered(benchmark::State& state) {
    const TitleSpec spec = lowerThird();
    std::vector<std::uint8_t> pixels(1920 * 1080 * 4);
    // Rows are 1920 × 4 = 7680 bytes apart, four bytes per BGRA pixel, matching the buffer's size.
    const image::PixelTarget target{pixels.data(), 1920, 1080, 1920 * 4, image::PixelFormat::bgra8};
    std::int64_t frame = 0;
    for (auto _ : state) TitleRenderer::image(spec, 1920, 1080, frame++ % 60, 60).render(target);
}
BENCHMARK(cachedTitleWithFadeRendered)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The application object is made before the benchmark library reads the arguments and lives
    // until every benchmark has run.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument neither consumes ends the program with status 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
