// The editor controller's history: steps, coalescing, undo, redo and depth.
#include <chrono>

#include "editor/EditorModel.h"
#include "tools/selftest/OrvSelfTest.h"

namespace orv::OrvSelfTest {

namespace {

// Runs EditorModel's undo history end to end without a UI. HeldScheduler and HeldQueue replace the
// controller's timers, posted work and background queues so nothing scheduled ever runs, leaving
// only synchronous edits. undoRedo makes a blade, a ripple trim and two same-label exposure
// updates, snapshots the project between them, then undoes and redoes step by step and compares
// against the snapshots. It ends by pushing 300 marker edits and undoing all of them to check deep
// history.
constexpr TrackRef V1{TrackKind::video, 0};
constexpr TrackRef A1{TrackKind::audio, 0};

// The self-test occupies the main thread, so nothing the controller schedules
// (playback builds, meters) ever runs: timers are kept and dropped with the
// controller, and posted work is dropped. Edits and undo happen synchronously
// and are all the group reads; the clock is the real one, as coalescing needs.
class HeldScheduler final : public EditorScheduler {
    // Held owns the closure, so it lives exactly as long as the returned timer handle.
    struct Held final : ScheduledWork {
        std::function<void()> work;
    };

public:
    Date now() const override { return Date::now(); }
    EditorTimer singleShot(double, std::function<void()> work) override { return hold(std::move(work)); }
    EditorTimer repeating(double, std::function<void()> tick) override { return hold(std::move(tick)); }
    // Delayed and posted work is discarded outright, not even held.
    void after(double, std::function<void()>) override {}
    void post(std::function<void()>) override {}

private:
    // The unique_ptr becomes the EditorTimer, so dropping the timer drops the closure without
    // calling it.
    static EditorTimer hold(std::function<void()> work) {
        auto held = std::make_unique<Held>();
        held->work = std::move(work);
        return held;
    }
};

// Background jobs are never started either.
class HeldQueue final : public WorkQueue {
public:
    void async(std::function<void()>) override {}
};

}  // namespace

void undoRedo(CTest& t, const std::filesystem::path&) {
    CTest::header("Undo and redo");
    const bool sab = sabotage();

    EditorServices services;
    services.host = std::make_shared<HeadlessHost>();
    services.scheduler = std::make_shared<HeldScheduler>();
    services.playerOptions.silent = true;
    services.buildQueue = std::make_shared<HeldQueue>();
    services.jobQueue = std::make_shared<HeldQueue>();
    EditorModel m(project(base(), "U"), services);
    // Snapshots taken by value, so later edits can't change them.
    const Project p0 = m.project();
    const Uuid b = id(m.seq(), "B");

    m.editSeq("Blade", false, true, [](OrvSequence& s) { s.blade(150, {V1, A1}); });
    const Project p1 = m.project();
    m.editSeq("Ripple", false, true, [&](OrvSequence& s) { s.rippleTrim(b, TrimEdge::tail, -10, true); });
    // Two updates with the same label in a row are expected to coalesce into one undo step, so the
    // history below holds three steps: blade, ripple, exposure.
    m.updateClip(b, "Exposure", true, true, [](Clip& c) { c.grade.edit().exposure = 0.3; });
    m.updateClip(b, "Exposure", true, true, [](Clip& c) { c.grade.edit().exposure = 0.6; });
    const Project p3 = m.project();

    t.run("3 undo steps (a slider drag counts once)", [&] { return m.history().undo.size() == (sab ? 4u : 3u); });
    m.undo();
    t.run("undo removes the whole slider drag", [&] {
        const std::optional<Clip> clip = m.project().active().clip(b);
        // After one undo the exposure must be back to 0, not 0.3, proving both updates went as one
        // step.
        return clip && clip->grade->exposure == 0.0;
    });
    m.undo();
    t.run("undo the ripple trim", [&] { return m.project() == p1; });
    m.undo();
    t.run("undo the blade: back to the start", [&] { return m.project() == p0; });
    m.undo();
    // Undoing on an empty history must leave the project as it is.
    t.run("undo with nothing left changes nothing", [&] { return m.project() == p0; });
    for (int i = 0; i < 3; ++i) m.redo();
    t.run("redo three times returns to the last state", [&] { return m.project() == p3; });
    // Lifting removes clip B, which the deep-undo check below relies on.
    m.editSeq("Lift", false, true, [&](OrvSequence& s) { s.lift({b}, true); });
    t.run("a new edit clears redo", [&] { return m.history().redo.empty(); });
    for (int i = 0; i < 300; ++i)
        m.editSeq("Marker " + std::to_string(i), false, true, [i](OrvSequence& s) {
            Marker marker;
            marker.id = Uuid::make();
            marker.frame = i;
            marker.name = std::to_string(i);
            marker.color = 0;
            s.markers.push_back(marker);
        });
    // The history now holds blade, ripple, exposure, lift and 300 markers; 300 undos remove only
    // the markers, so B stays lifted and must be absent.
    for (int i = 0; i < 300; ++i) m.undo();
    t.run("300 undos in a row (deep undo)", [&] {
        const OrvSequence& s = m.project().active();
        return s.markers.empty() && !s.clip(b).has_value();
    });
}

}  // namespace orv::OrvSelfTest
