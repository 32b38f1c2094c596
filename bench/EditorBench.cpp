// The editor controller's edits at editing scale: 6 tracks x 2,000 linked
// clips. What each benchmark compares and measures is printed at start (see
// `description` below); the build a rebuild request asks for is not run.
// Run: taskset -c 0,1 build/release/bench/editor_bench --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// Timers that fire when the benchmark lets the debounce elapse: after each
// edit, everything pending runs, as the main loop would run it once the user
// pauses for EditorModel::editRebuildDelay. So each edit's figure holds the
// rebuild request too: the snapshot it copies and its hand-over to the build
// queue.
class DebounceScheduler final : public EditorScheduler {
public:
    Date now() const override { return Date::now(); }
    EditorTimer singleShot(double, std::function<void()> work) override {
        auto alive = std::make_shared<bool>(true);
        pending_.push_back({std::move(work), alive});
        return std::make_unique<Handle>(std::move(alive));
    }
    // Meters and autosave: not part of an edit.
    EditorTimer repeating(double, std::function<void()>) override { return std::make_unique<ScheduledWork>(); }
    void after(double, std::function<void()> work) override { pending_.push_back({std::move(work), nullptr}); }
    void post(std::function<void()> work) override { pending_.push_back({std::move(work), nullptr}); }

    // Runs the work that is due (and what it schedules in turn); cancelled
    // timers are skipped.
    void elapse() {
        while (!pending_.empty()) {
            auto due = std::exchange(pending_, {});
            for (Pending& p : due)
                if (!p.alive || *p.alive) p.work();
        }
    }

private:
    struct Pending {
        std::function<void()> work;
        std::shared_ptr<bool> alive;  // null: cannot be cancelled
    };
    class Handle final : public ScheduledWork {
    public:
        explicit Handle(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
        ~Handle() override { *alive_ = false; }

    private:
        std::shared_ptr<bool> alive_;
    };
    std::vector<Pending> pending_;
};

// The build queue: takes each build request and drops it unbuilt (the build
// itself is measured by composition_build_bench), so the request's snapshot
// is released as after a build.
class RequestQueue final : public WorkQueue {
public:
    void async(std::function<void()>) override { ++requests; }
    std::int64_t requests = 0;
};

// What a timeline repaint reads of the model after each change: the clips of
// every track that reach into a window a screen wide around the middle of the
// timeline, where the edits below are made (the reads, not the painting).
constexpr std::int64_t windowFrames = 1800;

std::int64_t readVisibleWindow(const Project& project) {
    const OrvSequence& s = project.active();
    const std::int64_t from = totalFrames / 2 - windowFrames / 2;
    std::int64_t read = 0;
    for (TrackRef ref : s.allRefs()) {
        const auto& clips = s.track(ref)->clips;
        auto it = std::lower_bound(clips.begin(), clips.end(), from,
                                   [](const Clip& c, std::int64_t frame) { return c.end() <= frame; });
        for (; it != clips.end() && it->start < from + windowFrames; ++it)
            read += it->duration + static_cast<std::int64_t>(it->name.size());
    }
    return read;
}

struct Controller {
    std::shared_ptr<DebounceScheduler> scheduler = std::make_shared<DebounceScheduler>();
    std::shared_ptr<RequestQueue> builds = std::make_shared<RequestQueue>();
    std::unique_ptr<EditorModel> model;
    std::int64_t windowReads = 0;

    Controller() {
        EditorServices services;
        services.scheduler = scheduler;
        services.buildQueue = builds;
        services.playerOptions.silent = true;
        model = std::make_unique<EditorModel>(original(), std::move(services));
        QObject::connect(model.get(), &EditorModel::projectChanged, [this] { windowReads += readVisibleWindow(model->project()); });
        scheduler->elapse();
    }
    // After an action: the debounce elapses, the rebuild request goes out.
    void settle() { scheduler->elapse(); }
};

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
    Controller controller;
    std::vector<std::int64_t> counts = std::vector<std::int64_t>(kinds().size(), 0);
    EditorModel& model() { return *controller.model; }

    void edit(std::size_t kind) {
        const EditKind& e = kinds()[kind];
        const std::int64_t n = counts[kind]++;
        model().editSeq(e.name, false, true, [&](OrvSequence& s) { e.apply(s, n); });
        controller.settle();
    }
};

// One edit per iteration, as the user waits for it: the edit, history
// bookkeeping (1000-step cap, oldest dropped), the equality test, publication
// (signals, the window a timeline reads) and the debounced rebuild request,
// on a controller that has made 1000 edits of this kind before.
void ControllerEdit(benchmark::State& state, std::size_t kind) {
    Editor editor;
    for (int i = 0; i < 1000; ++i) editor.edit(kind);
    const std::size_t before = editor.model().history().undo.size();
    const std::int64_t requests = editor.controller.builds->requests;
    for (auto _ : state) editor.edit(kind);
    if (before != History::maxSteps) state.SkipWithError("the edits did not all change the project");
    state.counters["rebuild_requests"] =
        static_cast<double>(editor.controller.builds->requests - requests) / static_cast<double>(state.iterations());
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

// Reference: the same edits on an evolving bare project that keeps its last
// 1000 versions, without the controller.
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

// Undo then redo with a full history of mixed edits, each followed by its
// publication and rebuild request; the time is per pair, the counters give
// each half (mean microseconds).
void UndoRedo(benchmark::State& state) {
    Editor editor;
    for (std::size_t i = 0; i < 1000; ++i) editor.edit(i % kinds().size());
    using Clock = std::chrono::steady_clock;
    Clock::duration undoTime{}, redoTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        editor.model().undo();
        editor.controller.settle();
        const auto t1 = Clock::now();
        editor.model().redo();
        editor.controller.settle();
        undoTime += t1 - t0;
        redoTime += Clock::now() - t1;
    }
    const auto perStep = [&](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["undo_us"] = perStep(undoTime);
    state.counters["redo_us"] = perStep(redoTime);
    state.counters["history"] = static_cast<double>(editor.model().history().undo.size());
}

double heapInUseMB() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The heap a controller holds after 1000 edits of one kind (or of all kinds
// in turn: kind = the list's size) beyond the loaded project: measured after
// the 1000th step, with its history full. peak_MB: the most it held beyond
// the loaded project at any step.
void HistoryMemory(benchmark::State& state, std::size_t kind) {
    double growth = 0, peak = 0, loaded = 0;
    int recorded = 0;
    for (auto _ : state) {
        {
            // The project's own heap (the controller shares the benchmark's original).
            const double empty = heapInUseMB();
            const Project project = makeProject();
            loaded = heapInUseMB() - empty;
        }
        Editor editor;
        const double before = heapInUseMB();
        for (int step = 0; step < 1000; ++step) {
            editor.edit(kind < kinds().size() ? kind : static_cast<std::size_t>(step) % kinds().size());
            peak = std::max(peak, heapInUseMB() - before);
        }
        growth = heapInUseMB() - before;
        recorded = static_cast<int>(editor.model().history().undo.size());
        // In turn, an edit may find its clip moved by another kind and change nothing.
        if (kind < kinds().size() && recorded != 1000) state.SkipWithError("an edit did not change the project");
    }
    state.counters["loaded_project_MB"] = loaded;
    state.counters["heap_growth_MB"] = growth;
    state.counters["peak_MB"] = peak;
    state.counters["steps"] = recorded;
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
    Controller controller;
    std::int64_t count = 0;
    explicit ActionRunner(const ActionKind& kind) {
        kind.setUp(*controller.model);
        controller.settle();
    }
    void run(const ActionKind& action) {
        action.run(*controller.model, count++);
        controller.settle();
    }
};

// One action per iteration (with its publication and rebuild request) on a
// controller that has run it 1000 times before.
void ActionEdit(benchmark::State& state, std::size_t kind) {
    const ActionKind& action = actions()[kind];
    ActionRunner runner(action);
    for (int i = 0; i < 1000; ++i) runner.run(action);
    for (auto _ : state) runner.run(action);
    state.counters["history"] = static_cast<double>(runner.controller.model->history().undo.size());
}

// The heap a controller holds after 1000 runs of the action (its history full).
void ActionMemory(benchmark::State& state, std::size_t kind) {
    const ActionKind& action = actions()[kind];
    double growth = 0;
    std::size_t steps = 0;
    for (auto _ : state) {
        ActionRunner runner(action);
        const double before = heapInUseMB();
        for (int i = 0; i < 1000; ++i) runner.run(action);
        growth = heapInUseMB() - before;
        steps = runner.controller.model->history().undo.size();
    }
    state.counters["heap_growth_MB"] = growth;
    state.counters["steps"] = static_cast<double>(steps);
}

void registerAll() {
    const auto aggregates = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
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

const char* const description = R"(editor_bench: timeline edits through the editor controller at editing scale,
6 tracks x 2,000 linked clips (12,000 clips), 300 captions, 50 markers.
  ControllerEdit/<kind>  what the user waits for per edit: the edit, history bookkeeping (1000-step cap),
                         the equality test, publication (signals; the reads of a screen-wide timeline window)
                         and the debounced rebuild request (its snapshot and hand-over to the build queue;
                         the build itself is not run: see composition_build_bench); history full beforehand.
  BareEdit/<kind>        reference: the same edit on a bare copy of the project, and the comparison.
  BareEditWithHistory    reference: the same edits on an evolving bare project keeping 1000 versions.
  CopyCompare            reference: one project copy and one comparison.
  UndoRedo               undo then redo, each with publication and rebuild request, full mixed history;
                         counters undo_us and redo_us give each half.
  HistoryMemory/<kind>   heap held beyond the loaded project after 1000 edits (measured, not scaled),
                         and its peak during them; one controller at a time.
  ActionEdit/ActionMemory  menu actions (selection, clipboard, playhead work included), likewise.
At exit: the process's peak resident size.
)";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);  // the controller's players need one
    std::fputs(description, stdout);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("process peak resident size: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
