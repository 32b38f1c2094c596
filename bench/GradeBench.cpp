// Cube bake of a full grade (exposure, white balance, wheels, curves, table),
// parallel and on one thread, with the neutral bake as a floor; and the
// `.cube` parse of a common (65^3) and the largest (256^3) table.
// Run: build/<release>/bench/grade_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>

#include <string>

#include "engine/ColorGrade.h"
#include "engine/LUT.h"
#include "engine/LUTLibrary.h"

namespace {

// Writes the table with red varying fastest, then green, then blue, each value index/(n-1) printed
// with six decimals; for n = 3 the lines run 0.000000, 0.500000, 1.000000 per channel, 27 lines in
// all, so 256 gives about 16.8 million lines.
std::string identityCubeText(int n) {
    std::string text = "TITLE \"identity\"\nLUT_3D_SIZE " + std::to_string(n) + "\n";
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                text += std::to_string(r / double(n - 1)) + " " + std::to_string(g / double(n - 1)) + " " +
                        std::to_string(b / double(n - 1)) + "\n";
    return text;
}

// Moves every control off its neutral value, so the bake has work to do at every stage of the
// grade.
orv::ColorGrade fullGrade() {
    orv::ColorGrade grade;
    grade.exposure = 0.4;
    grade.contrast = 0.2;
    grade.saturation = 1.3;
    grade.temperature = -0.3;
    grade.tint = 0.2;
    grade.lift = {0.1, -0.2, 0.05};
    grade.gamma = {-0.3, 0.1, -0.1};
    grade.gain = {0.2, 0.2, 0.1};
    grade.master.points = {{0, 0.05}, {0.25, 0.2}, {0.5, 0.55}, {0.75, 0.8}, {1, 0.95}};
    grade.red.points = {{0, 0}, {0.5, 0.52}, {1, 1}};
    grade.green.points = {{0, 0}, {0.5, 0.48}, {1, 1}};
    grade.blue.points = {{0, 0.02}, {0.6, 0.6}, {1, 1}};
    grade.lutPath = "/bench/identity-33.cube";
    grade.lutAmount = 0.8;
    // A function-local static runs the insert once per process, however many benchmarks call
    // fullGrade; the table is put straight into the shared library under a path that is not read
    // from disk.
    static const bool stored = [] {
        orv::LUTLibrary::shared().insert("/bench/identity-33.cube", orv::LUT::parse(identityCubeText(33)));
        return true;
    }();
    (void)stored;
    return grade;
}

void BM_BakeNeutral(benchmark::State& state) {
    // A default grade is the neutral one: its bake time is the floor for the full grade.
    const orv::ColorGrade grade;
    for (auto _ : state) benchmark::DoNotOptimize(orv::cubeData(grade));
}
BENCHMARK(BM_BakeNeutral)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BakeFullGrade(benchmark::State& state) {
    const orv::ColorGrade grade = fullGrade();
    for (auto _ : state) benchmark::DoNotOptimize(orv::cubeData(grade));
}
BENCHMARK(BM_BakeFullGrade)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bake on one thread: the reference for the parallel speed-up.
void BM_BakeFullGradeSerial(benchmark::State& state) {
    const orv::ColorGrade grade = fullGrade();
    // A one-slot arena: work started inside execute can use only this thread, so any TBB
    // parallelism within cubeData runs serially.
    tbb::task_arena serial(1);
    for (auto _ : state) serial.execute([&] { benchmark::DoNotOptimize(orv::cubeData(grade)); });
}
BENCHMARK(BM_BakeFullGradeSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseCube(benchmark::State& state) {
    const std::string text = identityCubeText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(orv::LUT::parse(text));
    // Reports throughput as text bytes parsed over all iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// Each Arg reaches the body as state.range(0), the table size.
BENCHMARK(BM_ParseCube)->Arg(65)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
