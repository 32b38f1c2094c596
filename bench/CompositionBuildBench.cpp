// Speed of CompositionBuilder::build on long timelines: two video tracks of
// N clips each (every second clip with a 15-frame crossfade), once with colour
// clips (entries and segmentation alone, the reference) and once with media
// clips over one synthetic movie (plus placement into composition tracks).
// N = 500 and 2000 show how the build grows with the clip count.
// BM_LargeProject: the editor's large projects, 3 picture tracks of linked
// 100-frame clips over the movie (every sixth with a crossfade), as the
// editor benchmark makes them: 3 x 2,000 picture clips of the 6 x 2,000-clip
// project, 3 x 16,667 of a 100,000-clip project with as many sound clips,
// and 3 x 33,334 when all 100,000 are picture clips (sound off: stems are a cache
// of their own).
// BM_SelfNesting: a sequence holding 5, 6 or 7 clips that nest the sequence
// itself, which the nesting budget bounds (time, and the heap the finished
// build holds).
// Run: build/<name>-release/bench/composition_build_bench --benchmark_repetitions=5
//      --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/SmallMedia.h"
#include "engine/CompositionBuilder.h"
#include "model/AppFolders.h"
#include "platform/media/MediaWriter.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

struct Fixture {
    fs::path folder = fs::temp_directory_path() / ("orv-build-bench-" + std::to_string(::getpid()));
    MediaItem movie;

    Fixture() {
        fs::create_directories(folder);
        AppFolders::baseOverride() = folder / "Support";
        movie = benchsupport::blankMovie(folder);
        (void)CompositionBuilder::baseMovie();  // written once, outside the timings
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    Project project(std::int64_t clips, bool media) const {
        Project p;
        p.media.push_back(movie);
        OrvSequence seq;
        for (int track = 0; track < 2; ++track) {
            for (std::int64_t i = 0; i < clips; ++i) {
                Clip clip;
                clip.source = media ? ClipSource::media(movie.id) : ClipSource::color(RGBA{1, 0, 0, 1});
                clip.start = i * 60 + track * 30;
                clip.duration = 60;
                clip.sourceIn = (i * 7) % 200;
                if (i % 2 == 1) clip.transitionIn = Transition{TransitionKind::crossfade, 15, {}, Direction::left};
                seq.video[static_cast<std::size_t>(track)].clips.push_back(clip);
            }
        }
        p.sequences = {seq};
        p.activeSequenceID = seq.id;
        return p;
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void BM_Build(benchmark::State& state) {
    const bool media = state.range(1) != 0;
    const Project project = fixture().project(state.range(0), media);
    BuildOptions options;
    options.audio = false;
    for (auto _ : state) {
        CompositionBuild build = CompositionBuilder::build(project, project.active(), options);
        benchmark::DoNotOptimize(build.videoComposition->instructions.size());
    }
    state.SetLabel(media ? "media" : "colour (reference)");
}
BENCHMARK(BM_Build)->ArgsProduct({{500, 2000}, {0, 1}})->Unit(benchmark::kMillisecond);

Project largeProject(std::int64_t clipsPerTrack) {
    const MediaItem& movie = fixture().movie;
    Project p;
    p.media.push_back(movie);
    OrvSequence seq = OrvSequence::make("Large", 1920, 1080, FrameRate{30, 1});  // three picture tracks
    for (std::size_t track = 0; track < 3; ++track) {
        std::vector<Clip> clips;
        clips.reserve(static_cast<std::size_t>(clipsPerTrack));
        for (std::int64_t i = 0; i < clipsPerTrack; ++i) {
            Clip clip;
            clip.source = ClipSource::media(movie.id);
            clip.name = "Shot " + std::to_string(i);
            clip.start = i * 100;
            clip.duration = 100;
            clip.sourceIn = 24 + i % 50;
            clip.transform.scale = 1.1;
            if (i % 6 == 0)
                clip.transitionIn = Transition{TransitionKind::crossfade, 15, {0, 0, 0, 1}, Direction::left};
            clips.push_back(std::move(clip));
        }
        seq.video[track].clips = SharedList<Clip>(std::move(clips));
    }
    p.sequences = {seq};
    p.activeSequenceID = seq.id;
    return p;
}

void BM_LargeProject(benchmark::State& state) {
    const Project project = largeProject(state.range(0));
    BuildOptions options;
    options.audio = false;
    for (auto _ : state) {
        CompositionBuild build = CompositionBuilder::build(project, project.active(), options);
        benchmark::DoNotOptimize(build.videoComposition->instructions.size());
    }
    state.counters["clips"] = static_cast<double>(3 * state.range(0));
}
BENCHMARK(BM_LargeProject)
    ->ArgName("clips_per_track")
    ->Arg(2000)
    ->Arg(16667)
    ->Arg(33334)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Heap in use on this thread's arena and in mapped blocks, in megabytes.
double heapMB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

std::int64_t nestedLayers(const std::vector<RenderEntry>& entries, bool inside) {
    std::int64_t count = 0;
    for (const RenderEntry& entry : entries) {
        const auto* layer = entry.as<RenderEntry::Layer>();
        if (!layer) continue;
        count += inside ? 1 : 0;
        if (const auto* group = layer->item->kind.as<LayerKind::Group>()) count += nestedLayers(group->entries, true);
    }
    return count;
}

void BM_SelfNesting(benchmark::State& state) {
    Project project;
    OrvSequence seq;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        Clip self;
        self.source = ClipSource::nested(seq.id);
        self.start = i * 30;
        self.duration = 30;
        seq.video[0].clips.push_back(self);
    }
    project.sequences = {seq};
    project.activeSequenceID = seq.id;
    BuildOptions options;
    options.audio = false;
    double grown = 0;
    std::int64_t layers = 0;
    for (auto _ : state) {
        const double before = heapMB();
        CompositionBuild build = CompositionBuilder::build(project, project.active(), options);
        grown = std::max(grown, heapMB() - before);
        layers = nestedLayers(build.plan->entries, false);
        benchmark::DoNotOptimize(build.videoComposition->instructions.size());
    }
    state.counters["heap_MB"] = grown;
    state.counters["nested_layers"] = static_cast<double>(layers);
}
BENCHMARK(BM_SelfNesting)->ArgName("copies")->DenseRange(5, 7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
