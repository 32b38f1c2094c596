// Timeline edits on a large sequence, as the editor runs them: a fresh copy of
// the project, one edit on its active sequence, then the equality test the
// editor uses to decide whether anything changed. "CopyCompare" is the
// reference: the same copy and comparison without an edit.
#include <benchmark/benchmark.h>

#include "model/Project.h"

using namespace orv;

namespace {

constexpr int tracksPerKind = 3;
constexpr int clipsPerTrack = 2000;
constexpr std::int64_t clipLength = 100;
// Start of clip 1000 on each track (2000 / 2 × 100 = 100000 frames), so the edits below at middle
// + 37 land 37 frames inside that clip rather than on a cut.
constexpr std::int64_t middle = clipsPerTrack / 2 * clipLength;

// Fills grade curves, volume and pan keys and EQ with non-default values, so that copying and
// comparing a clip works on populated settings and not just on defaults.
Clip realisticClip(const Uuid& media, std::int64_t start, std::int64_t index, const Uuid& link) {
    Clip c;
    c.source = ClipSource::media(media);
    c.name = "Shot " + std::to_string(index);
    c.start = start;
    c.duration = clipLength;
    c.sourceIn = 24 + index % 50;
    c.sourceLimit = 5000;
    c.linkID = link;
    c.transform.scale = 1.1;
    c.grade.edit().exposure = 0.2;
    c.grade.edit().master.points = {{0, 0.02}, {0.25, 0.22}, {0.5, 0.52}, {0.75, 0.8}, {1, 0.98}};
    c.grade.edit().red.points = {{0, 0}, {0.5, 0.55}, {1, 1}};
    c.audio.edit().volumeKeys.set(0, -6);
    c.audio.edit().volumeKeys.set(40, 0);
    c.audio.edit().volumeKeys.set(90, -3);
    c.audio.edit().panKeys.set(10, -0.2);
    c.audio.edit().eqOn = true;
    c.audio.edit().eq = {2, 1.5, 0, -1, -2, 0, 1, 2, 3, 1};
    c.audio.edit().fadeIn = 6;
    return c;
}

// Lays clips back to back from frame 0 on three video and three audio tracks; clip i of video
// track k and clip i of audio track k share one linkID, made fresh for each pair.
Project makeProject() {
    Project project = Project::makeNew();
    OrvSequence& s = project.active();
    const Uuid media = Uuid::make();
    for (int k = 0; k < tracksPerKind; ++k) {
        std::vector<Clip> pictures, sounds;
        for (int i = 0; i < clipsPerTrack; ++i) {
            const Uuid link = Uuid::make();
            pictures.push_back(realisticClip(media, i * clipLength, i, link));
            sounds.push_back(realisticClip(media, i * clipLength, i, link));
        }
        s.video[k].clips = SharedList<Clip>(std::move(pictures));
        s.audio[k].clips = SharedList<Clip>(std::move(sounds));
    }
    return project;
}

const Project& original() {
    // Built once, on first use, and shared by every benchmark, so building the 12,000 clips is
    // never part of a timed loop.
    static const Project project = makeProject();
    return project;
}

template <class Edit>
void runEdit(benchmark::State& state, Edit edit, bool changes = true) {
    const Project& base = original();
    bool unchanged = false;
    for (auto _ : state) {
        Project copy = base;
        edit(copy.active());
        unchanged = copy == base;
        benchmark::DoNotOptimize(unchanged);
    }
    // Only the last iteration's result is checked: an edit run (changes true) fails if its copy
    // still equals the base, and CopyCompare (changes false) fails if its untouched copy differs.
    if (unchanged == changes) state.SkipWithError("the edit did not do what it should");
}

const Uuid& middleClipID() {
    // Clip 1000 of video track 0, the one starting at middle; its id is taken from the original,
    // so it names the same clip in every fresh copy.
    static const Uuid id = original().active().video[0].clips[clipsPerTrack / 2].id;
    return id;
}

void CopyCompare(benchmark::State& state) {
    runEdit(state, [](OrvSequence&) {}, false);
}

void BladeAll(benchmark::State& state) {
    // Cuts every unlocked track at frame 100037, 37 frames into clip 1000.
    runEdit(state, [](OrvSequence& s) { benchmark::DoNotOptimize(s.blade(middle + 37, s.unlockedRefs())); });
}

void RippleTrim(benchmark::State& state) {
    runEdit(state, [](OrvSequence& s) {
        benchmark::DoNotOptimize(s.rippleTrim(middleClipID(), TrimEdge::tail, -20, true));
    });
}

void Insert(benchmark::State& state) {
    // Static, so this clip and its two Uuids are made once, outside the timed loop.
    static const Clip inserted = realisticClip(Uuid::make(), 0, 0, Uuid::make());
    runEdit(state, [](OrvSequence& s) { s.insert({{TrackRef{TrackKind::video, 0}, inserted}}, middle + 37); });
}

void Move(benchmark::State& state) {
    runEdit(state, [](OrvSequence& s) { benchmark::DoNotOptimize(s.move({middleClipID()}, -30, 1, true)); });
}

void Overwrite(benchmark::State& state) {
    static const Clip placed = realisticClip(Uuid::make(), 0, 0, Uuid::make());
    runEdit(state, [](OrvSequence& s) { s.overwrite({{TrackRef{TrackKind::video, 0}, placed}}, middle + 37); });
}

void Extract(benchmark::State& state) {
    // Takes out frames 100037 to 100137: the last 63 frames of clip 1000 and the first 37 of clip
    // 1001.
    runEdit(state, [](OrvSequence& s) { s.extract(middle + 37, middle + 137); });
}

void RippleDelete(benchmark::State& state) {
    runEdit(state, [](OrvSequence& s) { s.rippleDelete({middleClipID()}, true); });
}

void Roll(benchmark::State& state) {
    runEdit(state, [](OrvSequence& s) { benchmark::DoNotOptimize(s.roll(middleClipID(), 10, true)); });
}

void Slide(benchmark::State& state) {
    runEdit(state, [](OrvSequence& s) { benchmark::DoNotOptimize(s.slide(middleClipID(), 10, true)); });
}

void PasteAttributes(benchmark::State& state) {
    static const Clip source = [] {
        Clip c = realisticClip(Uuid::make(), 0, 0, Uuid::make());
        // Saturation and gain are set only here, never by realisticClip, so pasting the grade and
        // audio attributes changes the target clip and the check after the loop can pass.
        c.grade.edit().saturation = 1.4;
        c.audio.edit().gainDB = -3;
        return c;
    }();
    runEdit(state, [](OrvSequence& s) {
        s.pasteAttributes(source, {middleClipID()}, AttributeSet::grade | AttributeSet::audio | AttributeSet::transform);
    });
}

}  // namespace

// Each benchmark runs 15 times and reports only the aggregates over those runs, in microseconds.
BENCHMARK(CopyCompare)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BladeAll)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(RippleTrim)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(Insert)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(Move)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(Overwrite)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(Extract)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(RippleDelete)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(Roll)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(Slide)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(PasteAttributes)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
