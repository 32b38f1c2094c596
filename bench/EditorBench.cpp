// The editor controller's edit wrapper at editing scale: 6 tracks x 2,000
// linked clips. Each benchmark runs one kind of timeline edit through
// EditorModel::editSeq, history bookkeeping (1000-step cap, oldest dropped)
// and equality test included; every iteration makes a real change.
// References in the same program: the bare copy + compare; the same edit on a
// bare copy without the controller (as bench/EditBench.cpp does); and the same
// edits on an evolving bare project that keeps 1000 versions (what any
// whole-snapshot undo costs, without the controller).
// Also: undo + redo with a full history, and the heap a full history of each
// kind of edit keeps alive (counter heap_growth_MB, scaled to 1000 steps).
// Controller actions (ActionEdit/..., ActionMemory/...): the menu commands
// themselves, selection, clipboard and playhead work included.
// Run: build/release/bench/editor_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorModel.h"
#include "editor/WorkQueue.h"

using namespace orv;

namespace {

constexpr int tracksPerKind = 3;
constexpr int clipsPerTrack = 2000;
constexpr std::int64_t clipLength = 100;
constexpr std::int64_t totalFrames = clipsPerTrack * clipLength;

// Clips carry their settings' defaults (grades and sound settings untouched).
Clip benchClip(const Uuid& media, std::int64_t start, std::int64_t index, const Uuid& link) {
    Clip c;
    c.source = ClipSource::media(media);
    c.name = "Shot " + std::to_string(index);
    c.start = start;
    c.duration = clipLength;
    c.sourceIn = 24 + index % 50;
    c.sourceLimit = 5000;
    c.linkID = link;
    c.transform.scale = 1.1;
    if (index % 6 == 0) c.transitionIn = Transition{TransitionKind::crossfade, 15, {0, 0, 0, 1}, Direction::left};
    return c;
}

Project makeProject() {
    Project project = Project::makeNew();
    OrvSequence& s = project.active();
    const Uuid media = Uuid::make();
    for (int k = 0; k < tracksPerKind; ++k) {
        std::vector<Clip> pictures, sounds;
        for (int i = 0; i < clipsPerTrack; ++i) {
            const Uuid link = Uuid::make();
            pictures.push_back(benchClip(media, i * clipLength, i, link));
            sounds.push_back(benchClip(media, i * clipLength, i, link));
        }
        s.video[static_cast<std::size_t>(k)].clips = SharedList<Clip>(std::move(pictures));
        s.audio[static_cast<std::size_t>(k)].clips = SharedList<Clip>(std::move(sounds));
    }
    for (int i = 0; i < 300; ++i)
        s.captions.push_back(Caption{Uuid::make(), i * 600, i * 600 + 90, "Caption line " + std::to_string(i)});
    for (int i = 0; i < 50; ++i) s.markers.push_back(Marker{Uuid::make(), i * 3000, "Marker", i % 6});
    return project;
}

const Project& original() {
    static const Project project = makeProject();
    return project;
}

// Timers that never fire and a build queue that never builds: the benchmark
// measures the edit wrapper, not the playback build it asks for.
class IdleScheduler final : public EditorScheduler {
public:
    Date now() const override { return Date::now(); }
    EditorTimer singleShot(double, std::function<void()>) override { return std::make_unique<ScheduledWork>(); }
    EditorTimer repeating(double, std::function<void()>) override { return std::make_unique<ScheduledWork>(); }
    void after(double, std::function<void()>) override {}
    void post(std::function<void()>) override {}
};

class IdleQueue final : public WorkQueue {
public:
    void async(std::function<void()>) override {}
};

std::unique_ptr<EditorModel> makeModel() {
    EditorServices services;
    services.scheduler = std::make_shared<IdleScheduler>();
    services.buildQueue = std::make_shared<IdleQueue>();
    services.playerOptions.silent = true;
    return std::make_unique<EditorModel>(original(), std::move(services));
}

const Uuid& clipOn(const OrvSequence& s, std::int64_t index) {
    return s.video[0].clips[static_cast<std::size_t>(index % static_cast<std::int64_t>(s.video[0].clips.size()))].id;
}

// Edit number i of each kind, always a change: cuts at new frames, trims and
// moves in pairs that shorten then restore, inserts at new places.
struct EditKind {
    const char* name;
    std::function<void(OrvSequence&, std::int64_t)> apply;
};

const std::vector<EditKind>& kinds() {
    static const Clip inserted = benchClip(Uuid::make(), 0, 0, Uuid::make());
    static const std::vector<EditKind> list = {
        {"Blade",
         [](OrvSequence& s, std::int64_t i) {
             std::int64_t frame = (i * 7919 + 37) % totalFrames;
             if (frame % clipLength == 0) ++frame;
             s.blade(frame, s.unlockedRefs());
         }},
        {"Trim",
         [](OrvSequence& s, std::int64_t i) {
             s.trim(clipOn(s, (i / 2) * 37), TrimEdge::tail, i % 2 == 0 ? -3 : 3, true);
         }},
        {"Ripple Trim",
         [](OrvSequence& s, std::int64_t i) {
             s.rippleTrim(clipOn(s, clipsPerTrack / 2 + (i / 2) % 100), TrimEdge::tail, i % 2 == 0 ? -5 : 5, true);
         }},
        {"Move Clips",
         [](OrvSequence& s, std::int64_t i) {
             const std::int64_t index = clipsPerTrack / 2 + (i / 2) % 200;
             const Uuid id = clipOn(s, index);
             s.move({id}, i % 2 == 0 ? -30 : 30, i % 2 == 0 ? 1 : -1, true);
         }},
        {"Insert",
         [](OrvSequence& s, std::int64_t i) {
             s.insert({{TrackRef{TrackKind::video, 0}, inserted}}, (i * 7919 + 37) % totalFrames);
         }},
    };
    return list;
}

// Runs edits through a controller, numbering each kind's edits on its own so
// that every edit of a kind changes the project.
struct Editor {
    std::unique_ptr<EditorModel> model = makeModel();
    std::vector<std::int64_t> counts = std::vector<std::int64_t>(kinds().size(), 0);

    void edit(std::size_t kind) {
        const EditKind& e = kinds()[kind];
        const std::int64_t n = counts[kind]++;
        model->editSeq(e.name, false, true, [&](OrvSequence& s) { e.apply(s, n); });
    }
};

// One editSeq per iteration on a controller that has made 1000 edits of this
// kind before (so the history is full and drops a step every time).
void ControllerEdit(benchmark::State& state, std::size_t kind) {
    Editor editor;
    for (int i = 0; i < 1000; ++i) editor.edit(kind);
    const std::size_t before = editor.model->history().undo.size();
    for (auto _ : state) editor.edit(kind);
    if (before != History::maxSteps) state.SkipWithError("the edits did not all change the project");
}

// Reference: the same edit on a bare copy of the original project, then the comparison.
void BareEdit(benchmark::State& state, std::size_t kind) {
    const EditKind& edit = kinds()[kind];
    const Project& base = original();
    std::int64_t i = 0;
    bool changed = true;
    for (auto _ : state) {
        Project copy = base;
        edit.apply(copy.active(), i++ & ~std::int64_t{1});  // the shortening half of each pair
        changed = changed && !(copy == base);
        benchmark::DoNotOptimize(changed);
    }
    if (!changed) state.SkipWithError("an edit did not change the project");
}

// Reference: what whole-snapshot undo costs without the controller: the same
// edits on an evolving bare project that keeps its last 1000 versions.
void BareEditWithHistory(benchmark::State& state, std::size_t kind) {
    const EditKind& edit = kinds()[kind];
    Project current = original();
    std::deque<Project> history;
    std::int64_t i = 0;
    auto step = [&] {
        Project next = current;
        edit.apply(next.active(), i++);
        if (next == current) return false;
        history.push_back(std::exchange(current, std::move(next)));
        if (history.size() > History::maxSteps) history.pop_front();
        return true;
    };
    bool changed = true;
    for (int warm = 0; warm < 1000; ++warm) changed = step() && changed;
    for (auto _ : state) changed = step() && changed;
    if (!changed) state.SkipWithError("an edit did not change the project");
}

// Reference: the copy and the comparison alone.
void CopyCompare(benchmark::State& state) {
    const Project& base = original();
    for (auto _ : state) {
        Project copy = base;
        bool same = copy == base;
        benchmark::DoNotOptimize(same);
    }
}

// Undo then redo with a full history of mixed edits; reported per pair.
void UndoRedo(benchmark::State& state) {
    Editor editor;
    for (std::size_t i = 0; i < 1000; ++i) editor.edit(i % kinds().size());
    for (auto _ : state) {
        editor.model->undo();
        editor.model->redo();
    }
    state.counters["history"] = static_cast<double>(editor.model->history().undo.size());
}

double heapInUseMB() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The heap a controller holds for a full history of 1000 edits of one kind
// (or of all kinds in turn: kind = the list's size), beyond its own project.
// Kinds that copy thousands of clips per step stop at about 1.5 GB and the
// figure is scaled to 1000 steps (steps_measured says how many ran).
void HistoryMemory(benchmark::State& state, std::size_t kind) {
    constexpr double stopAtMB = 1500;
    double growth = 0;
    int steps = 0;
    for (auto _ : state) {
        Editor editor;
        const double before = heapInUseMB();
        for (steps = 0; steps < 1000 && heapInUseMB() - before < stopAtMB; ++steps)
            editor.edit(kind < kinds().size() ? kind : static_cast<std::size_t>(steps) % kinds().size());
        growth = heapInUseMB() - before;
        // In turn, an edit may find its clip moved by another kind and change nothing.
        const auto recorded = static_cast<int>(editor.model->history().undo.size());
        if (kind < kinds().size() && recorded != steps) state.SkipWithError("an edit did not change the project");
        steps = recorded;
    }
    state.counters["heap_growth_MB"] = growth / steps * 1000;
    state.counters["steps_measured"] = steps;
}

// Controller actions, each call a real change of the project.
struct ActionKind {
    const char* name;
    std::function<void(EditorModel&)> setUp;
    std::function<void(EditorModel&, std::int64_t)> run;
};

const std::vector<ActionKind>& actions() {
    static const std::vector<ActionKind> list = {
        {"Copy + Paste Attributes (200 clips)",
         [](EditorModel& m) {
             // Two sources on V2 with their own grade, transform and sound settings.
             for (std::size_t k = 0; k < 2; ++k)
                 m.updateClip(m.project().active().video[1].clips[k].id, "Grade", false, true, [k](Clip& c) {
                     c.grade.edit().saturation = 0.5 + 0.25 * static_cast<double>(k);
                     c.transform.x = 10 * static_cast<double>(k + 1);
                     c.audio.edit().gainDB = -3 * static_cast<double>(k + 1);
                 });
         },
         [](EditorModel& m, std::int64_t i) {
             const OrvSequence& s = m.project().active();
             m.setSelection({s.video[1].clips[static_cast<std::size_t>(i % 2)].id});
             m.copySelection();
             ClipSelection targets;
             for (std::size_t k = 1000; k < 1200; ++k) targets.insert(s.video[0].clips[k].id);
             m.setSelection(std::move(targets));
             m.pasteAttributes();
         }},
        {"Change Speed",
         [](EditorModel&) {},
         [](EditorModel& m, std::int64_t i) {
             m.setSpeed(m.project().active().video[0].clips[clipsPerTrack / 2].id, i % 2 == 0 ? 2.0 : 1.0);
         }},
        {"Add Transition",
         [](EditorModel&) {},
         [](EditorModel& m, std::int64_t i) {
             m.setPlayheadValue(((i * 37) % (clipsPerTrack - 1) + 1) * clipLength);
             m.addTransition(i % 2 == 0 ? TransitionKind::wipe : TransitionKind::push);
         }},
        {"Paste (6 clips)",
         [](EditorModel& m) {
             ClipSelection column;
             for (TrackRef ref : m.project().active().allRefs()) column.insert(m.project().active().track(ref)->clips[10].id);
             m.setSelection(std::move(column));
             m.copySelection();
         },
         [](EditorModel& m, std::int64_t i) {
             m.setPlayheadValue(((i * 7919) % (totalFrames - 2 * clipLength)) + 13);
             m.paste();
         }},
    };
    return list;
}

struct ActionRunner {
    std::unique_ptr<EditorModel> model = makeModel();
    std::int64_t count = 0;
    explicit ActionRunner(const ActionKind& kind) { kind.setUp(*model); }
};

// One action per iteration on a controller that has run it 1000 times before.
void ActionEdit(benchmark::State& state, std::size_t kind) {
    const ActionKind& action = actions()[kind];
    ActionRunner runner(action);
    for (int i = 0; i < 1000; ++i) action.run(*runner.model, runner.count++);
    for (auto _ : state) action.run(*runner.model, runner.count++);
    state.counters["history"] = static_cast<double>(runner.model->history().undo.size());
}

// The heap a controller holds after 1000 runs of the action (its history full).
void ActionMemory(benchmark::State& state, std::size_t kind) {
    const ActionKind& action = actions()[kind];
    double growth = 0;
    std::size_t steps = 0;
    for (auto _ : state) {
        ActionRunner runner(action);
        const double before = heapInUseMB();
        for (int i = 0; i < 1000; ++i) action.run(*runner.model, runner.count++);
        growth = heapInUseMB() - before;
        steps = runner.model->history().undo.size();
    }
    state.counters["heap_growth_MB"] = growth;
    state.counters["steps"] = static_cast<double>(steps);
}

void registerAll() {
    const auto aggregates = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
    };
    aggregates(benchmark::RegisterBenchmark("CopyCompare", CopyCompare));
    for (std::size_t k = 0; k < kinds().size(); ++k) {
        const std::string name = kinds()[k].name;
        aggregates(benchmark::RegisterBenchmark(("ControllerEdit/" + name).c_str(), ControllerEdit, k));
        aggregates(benchmark::RegisterBenchmark(("BareEdit/" + name).c_str(), BareEdit, k));
        aggregates(benchmark::RegisterBenchmark(("BareEditWithHistory/" + name).c_str(), BareEditWithHistory, k));
    }
    aggregates(benchmark::RegisterBenchmark("UndoRedo", UndoRedo));
    for (std::size_t k = 0; k <= kinds().size(); ++k) {
        const std::string name = k < kinds().size() ? kinds()[k].name : "Mixed";
        benchmark::RegisterBenchmark(("HistoryMemory/" + name).c_str(), HistoryMemory, k)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    for (std::size_t k = 0; k < actions().size(); ++k) {
        const std::string name = actions()[k].name;
        aggregates(benchmark::RegisterBenchmark(("ActionEdit/" + name).c_str(), ActionEdit, k));
        benchmark::RegisterBenchmark(("ActionMemory/" + name).c_str(), ActionMemory, k)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);  // the controller's players need one
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
