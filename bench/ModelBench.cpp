// Snapshots and the project file at editing scale: a project of 6 tracks x
// 2,000 clips with grades, keyframes, EQ, titles and linked clips.
// - copy + one-clip change + compare (an undo step), against a deep copy that
//   shares nothing as reference;
// - 1000 such snapshots kept alive: resident memory growth (counters);
// - save and load through a temporary folder; the text coding alone against
//   nlohmann's own dump and parse of the same JSON as reference.
// Run: build/<release>/bench/model_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/ProjectFile.h"
#include "model/ProjectJson.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

constexpr int clipsPerTrack = 2000;
constexpr int mediaCount = 200;

// Builds 200 media items, then, for each of the 2,000 positions, three video and three audio clips
// that start together at i * 90 and last 90, so each track is filled back to back with no gaps.
// Position 3, for example, starts at 270 and uses media[3].
Project benchProject() {
    Project project = Project::makeNew();
    project.name = "Benchmark";
    std::vector<MediaItem> media;
    for (int i = 0; i < mediaCount; ++i) {
        MediaItem item;
        item.name = "clip" + std::to_string(i) + ".mov";
        // Groups 50 items per folder: item 120 lands in "Day 2".
        item.path = "/home/editor/Footage/Day " + std::to_string(i / 50) + "/" + item.name;
        item.duration = 120.0 + i / 7.0;
        item.width = 3840;
        item.height = 2160;
        item.nominalFPS = 30000.0 / 1001.0;
        item.hasVideo = item.hasAudio = true;
        // Only every third item (0, 3, 6, …) gets a proxy path.
        if (i % 3 == 0) item.proxyPath = "/home/editor/.local/share/TAVO Orvanel/Proxies/" + item.id.text() + "-proxy.mov";
        media.push_back(std::move(item));
    }
    project.media = SharedList<MediaItem>(media);

    // The loop below indexes video and audio tracks 0 to 2 of the first sequence, so it relies on
    // the new project's first sequence having at least three of each.
    OrvSequence& sequence = project.sequences.front();
    for (int i = 0; i < clipsPerTrack; ++i) {
        const MediaItem& item = media[static_cast<std::size_t>(i % mediaCount)];
        const std::int64_t start = static_cast<std::int64_t>(i) * 90;
        // One link per position, given only to the clips on video track 0 and audio track 0, which
        // ties those two together.
        const Uuid link = Uuid::make();
        for (int t = 0; t < 3; ++t) {
            Clip clip;
            // Every tenth position on video track 2 (i = 0, 10, 20, …) is a title, 200 in all;
            // every other video clip refers to media.
            if (t == 2 && i % 10 == 0) {
                clip.source = ClipSource::title(TitleSpec{TitleStyle::lowerThird, "Speaker " + std::to_string(i),
                                                          "Title / role", "Helvetica Neue", 72, {1, 1, 1, 1},
                                                          {0.05, 0.35, 0.85, 0.85}, true, true, 12});
            } else {
                clip.source = ClipSource::media(item.id);
                clip.sourceLimit = 3600;
            }
            clip.name = item.name;
            clip.start = start;
            clip.duration = 90;
            // Varies the in point between 30 and 46; position 20 gives 33.
            clip.sourceIn = 30 + i % 17;
            if (t == 0) clip.linkID = link;
            clip.transform.scale = 1.0 + (i % 5) * 0.05;
            clip.transform.x = i % 7 - 3.5;
            // A Ken Burns move on every fourth position, a crossfade in on every sixth.
            if (i % 4 == 0) clip.transform.kenBurns = KenBurns{1, 1.2, 0, 0, 40, -20, true};
            clip.grade.edit().exposure = 0.1 * (i % 5);
            clip.grade.edit().saturation = 1.1;
            clip.grade.edit().lift = {0.01, -0.02, 0.0};
            clip.grade.edit().master.points = {{0, 0.02}, {0.25, 0.22}, {0.5, 0.53}, {0.75, 0.78}, {1, 0.98}};
            clip.grade.edit().red.points = {{0, 0}, {0.5, 0.51}, {1, 1}};
            if (i % 8 == 0) clip.grade.edit().lutPath = "/home/editor/LUTs/film.cube";
            if (i % 6 == 0) clip.transitionIn = Transition{TransitionKind::crossfade, 15, {0, 0, 0, 1}, Direction::left};
            sequence.video[static_cast<std::size_t>(t)].clips.push_back(std::move(clip));
        }
        for (int t = 0; t < 3; ++t) {
            Clip clip;
            clip.source = ClipSource::media(item.id);
            clip.name = item.name;
            clip.start = start;
            clip.duration = 90;
            clip.sourceIn = 30 + i % 17;
            clip.sourceLimit = 3600;
            if (t == 0) clip.linkID = link;
            // Gain cycles from -3 down to -6 dB; position 5 gives -4.
            clip.audio.edit().gainDB = -3.0 - (i % 4);
            // The four volume keys fade up over frames 0–10, hold to 80 and fade down by 89, all
            // inside the clip's 90 frames.
            clip.audio.edit().volumeKeys.set(0, -60);
            clip.audio.edit().volumeKeys.set(10, 0);
            clip.audio.edit().volumeKeys.set(80, 0);
            clip.audio.edit().volumeKeys.set(89, -60);
            clip.audio.edit().panKeys.set(0, -0.25);
            clip.audio.edit().eqOn = i % 2 == 0;
            // Band gains rise in steps of 0.75 from -3.75 at band 0, reaching 0 at band 5.
            for (int band = 0; band < equaliserBandCount; ++band) clip.audio.edit().eq[static_cast<std::size_t>(band)] = (band - 5) * 0.75;
            clip.audio.edit().compOn = true;
            clip.audio.edit().fadeIn = 6;
            clip.audio.edit().fadeOut = 6;
            sequence.audio[static_cast<std::size_t>(t)].clips.push_back(std::move(clip));
        }
    }
    // 300 captions, each 90 long and 600 apart: caption 2 runs from 1200 to 1290.
    for (int i = 0; i < 300; ++i)
        sequence.captions.push_back(Caption{Uuid::make(), i * 600, i * 600 + 90, "Caption line " + std::to_string(i)});
    // 50 markers 3000 apart; the last field cycles through 0–5.
    for (int i = 0; i < 50; ++i) sequence.markers.push_back(Marker{Uuid::make(), i * 3000, "Marker", i % 6});
    return project;
}

// Declared ahead so that the builder in sharedProject can call it before its definition.
double heapInUseMB();
// Written once, when sharedProject first builds the project, and reported by BM_ThousandSnapshots.
double projectHeapMB = 0;  // heap taken by one project, for scale

const Project& sharedProject() {
    // A function-local static, so the project is built once on first use and shared by every
    // benchmark. The heap is measured around the build only, so temporaries freed during it are
    // not counted, while the finished project is.
    static const Project project = [] {
        const double before = heapInUseMB();
        Project made = benchProject();
        projectHeapMB = heapInUseMB() - before;
        return made;
    }();
    return project;
}

// The same project with nothing shared: every list rebuilt element by element.
Project deepCopy(const Project& project) {
    // The plain copy may share list storage with the source, so each list is then replaced by one
    // rebuilt from its own vector, leaving no storage shared.
    Project copy = project;
    copy.media = SharedList<MediaItem>(project.media.toVector());
    for (auto& sequence : copy.sequences) {
        for (auto* tracks : {&sequence.video, &sequence.audio})
            for (auto& track : *tracks) track.clips = SharedList<Clip>(track.clips.toVector());
        sequence.captions = SharedList<Caption>(sequence.captions.toVector());
    }
    return copy;
}

// Reads one field of /proc/self/status, in kB; atol stops at the trailing " kB". Gives 0 when the
// field or the file is missing.
long residentKB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return 0;
}

// Bytes of heap in use (glibc), for memory that freed pages from earlier runs would hide from RSS.
double heapInUseMB() {
    // Bytes in ordinary allocations plus bytes in mmap'd blocks, which together are the live heap,
    // whatever pages the process still holds.
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// A full undo history: 1000 snapshots, each one clip different from the last.
// Resident-set growth is taken from the first run only (later runs reuse the
// pages the first one freed); heap growth counts live bytes every run.
void BM_ThousandSnapshots(benchmark::State& state) {
    const Project& project = sharedProject();
    // Statics last across repetitions, and -1 marks "not yet measured", so only the first run sets
    // them.
    static double firstRSSGrowthMB = -1, firstPeakGrowthMB = -1;
    double heapMB = 0;
    for (auto _ : state) {
        const long before = residentKB("VmRSS");
        const long peakBefore = residentKB("VmHWM");
        const double heapBefore = heapInUseMB();
        std::vector<Project> history;
        // Reserving up front keeps the vector from reallocating and copying projects partway
        // through, which would add time and short-lived memory.
        history.reserve(1000);
        Project current = project;
        for (int step = 0; step < 1000; ++step) {
            // The snapshot is taken before the change. Step 5, for example, then edits video track
            // 2 (5 % 3), clip 35 (5 * 7 % 2000).
            history.push_back(current);
            current.sequences[0].video[static_cast<std::size_t>(step % 3)]
                .clips.mut(static_cast<std::size_t>(step * 7) % clipsPerTrack)
                .grade.edit().exposure += 0.01;
        }
        // Taken while history is still alive, before it is destroyed at the end of the iteration.
        heapMB = heapInUseMB() - heapBefore;
        if (firstRSSGrowthMB < 0) {
            firstRSSGrowthMB = static_cast<double>(residentKB("VmRSS") - before) / 1024.0;
            firstPeakGrowthMB = static_cast<double>(residentKB("VmHWM") - peakBefore) / 1024.0;
        }
        benchmark::DoNotOptimize(history.data());
    }
    state.counters["first_rss_growth_MB"] = firstRSSGrowthMB;
    state.counters["first_peak_rss_growth_MB"] = firstPeakGrowthMB;
    state.counters["heap_growth_MB"] = heapMB;
    state.counters["project_heap_MB"] = projectHeapMB;
}
// One iteration per repetition, so each run builds exactly one 1000-step history.
BENCHMARK(BM_ThousandSnapshots)->Unit(benchmark::kMillisecond)->Iterations(1);

// One undo step: copy the project, change one clip, see whether it changed.
void BM_SnapshotCopyChangeCompare(benchmark::State& state) {
    const Project& project = sharedProject();
    std::size_t index = 0;
    for (auto _ : state) {
        Project copy = project;
        // The index walks audio track 1's clips and wraps at 2000, so the clip changed differs on
        // every iteration.
        copy.sequences[0].audio[1].clips.mut(index++ % clipsPerTrack).audio.edit().gainDB += 1;
        // Compares the whole copy against the shared project; the result is kept alive so the
        // comparison is not optimised away.
        const bool changed = !(copy == project);
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_SnapshotCopyChangeCompare)->Unit(benchmark::kMicrosecond);

// Reference: the same step when nothing is shared.
void BM_ReferenceDeepCopyChangeCompare(benchmark::State& state) {
    const Project& project = sharedProject();
    std::size_t index = 0;
    for (auto _ : state) {
        Project copy = deepCopy(project);
        copy.sequences[0].audio[1].clips.mut(index++ % clipsPerTrack).audio.edit().gainDB += 1;
        const bool changed = !(copy == project);
        benchmark::DoNotOptimize(changed);
    }
}
// Milliseconds here, against microseconds for the shared copy, because the deep copy rebuilds
// every list.
BENCHMARK(BM_ReferenceDeepCopyChangeCompare)->Unit(benchmark::kMillisecond);

struct BenchFolder {
    fs::path path;
    BenchFolder() {
        // mkdtemp replaces the XXXXXX in place and creates the folder, so the pattern must be
        // writable string data.
        std::string pattern = (fs::temp_directory_path() / "orv-model-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~BenchFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing if removal fails.
        fs::remove_all(path, ignored);
    }
};

void BM_SaveAndLoad(benchmark::State& state) {
    const Project& project = sharedProject();
    BenchFolder folder;
    // Each iteration overwrites the same file.
    const fs::path file = folder.path / "Bench.orvanel";
    for (auto _ : state) {
        ProjectFile::save(project, file);
        benchmark::DoNotOptimize(ProjectFile::load(file));
    }
    // The size of the file written by the last save.
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SaveAndLoad)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const Project& project = sharedProject();
    BenchFolder folder;
    const fs::path file = folder.path / "Bench.orvanel";
    for (auto _ : state) ProjectFile::save(project, file);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    BenchFolder folder;
    const fs::path file = folder.path / "Bench.orvanel";
    // Saved once, outside the timed loop, so only loading is timed.
    ProjectFile::save(sharedProject(), file);
    for (auto _ : state) benchmark::DoNotOptimize(ProjectFile::load(file));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Reference: nlohmann alone, pretty dump and parse of the same JSON, in memory.
void BM_ReferenceJsonDumpParse(benchmark::State& state) {
    // The project's own text encoding is parsed into a nlohmann value once, untimed; the loop then
    // times only the indented dump and the reparse.
    const nlohmann::json value = nlohmann::json::parse(json::encodeText(sharedProject(), false));
    for (auto _ : state) {
        const std::string text = value.dump(2);
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}
BENCHMARK(BM_ReferenceJsonDumpParse)->Unit(benchmark::kMillisecond);

// The text coding alone, in memory (save and load without the file system).
void BM_TextCoding(benchmark::State& state) {
    const Project& project = sharedProject();
    for (auto _ : state) {
        // Encodes to text and decodes it back without touching the file system.
        const std::string text = json::encodeText(project, true);
        benchmark::DoNotOptimize(json::decodeText<Project>(text));
    }
}
BENCHMARK(BM_TextCoding)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which reads the --benchmark_* options given in the run line.
BENCHMARK_MAIN();
