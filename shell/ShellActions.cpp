/*
 * Forwards each shell action to the EditorModel member of the same name, deciding at compile time
 * whether that member exists. ORV_HAS defines one flag per action from a requires-expression. The
 * helpers run, runOr and get then use if constexpr to pick one of three things: the real call, a
 * fallback action, or a fallback value. A branch that is not taken is never instantiated, so a
 * missing member costs nothing. unwired() lists the names whose flag is false. The wrappers keep
 * no state of their own; each call acts only on the model it is given.
 */
#include "shell/ShellActions.h"

#include <utility>

#include "editor/EditorModel.h"

// INTERIM, while the controller's action areas are written alongside: each
// call compiles to the controller's action as soon as the controller has it
// (detected below), and does nothing (or gives the stated fallback) before.
// Once every area has landed these become plain calls.
namespace orv::shellactions {
namespace {

// Defines the variable template has_<name><M>, which is true only when expr compiles against the
// listed parameters. Those parameters exist only for the check; no object is made and nothing
// runs. A member with a different signature, or whose result does not convert as the expression
// demands, makes the flag false and silently turns the wrapper into its fallback.
#define ORV_HAS(name, params, expr) \
    template <class M>              \
    constexpr bool has_##name = requires params { expr; }

ORV_HAS(newProject, (M & m), m.newProject());
ORV_HAS(openPanel, (M & m), m.openPanel());
ORV_HAS(importPanel, (M & m), m.importPanel());
ORV_HAS(relinkPanel, (M & m), m.relinkPanel());
ORV_HAS(archivePanel, (M & m), m.archivePanel());
// The static_cast<bool> makes the check also require a result convertible to bool, which is what
// the save wrapper returns. The true argument is only a sample that proves a bool parameter is
// accepted.
ORV_HAS(save, (M & m), static_cast<bool>(m.save(true)));
ORV_HAS(exportSRT, (M & m), m.exportSRT());
ORV_HAS(confirmDiscard, (M & m), static_cast<bool>(m.confirmDiscard()));
ORV_HAS(shouldQuit, (M & m), static_cast<bool>(m.shouldQuit()));
ORV_HAS(open, (M & m, const std::filesystem::path& p), m.open(p));
// The vector is taken by value so that std::move in the probe compiles as it does in the wrapper.
// A model whose importFiles rejects nullptr as its second argument leaves this flag false.
ORV_HAS(importFiles, (M & m, std::vector<std::filesystem::path> f), m.importFiles(std::move(f), nullptr));
ORV_HAS(recover, (M & m, const std::filesystem::path& p, const AutosaveRecord& r), m.recover(p, r));
// The 30.0 only checks that a double is accepted; startAutosave passes the caller's interval.
ORV_HAS(startAutosave, (M & m), m.startAutosave(30.0));
ORV_HAS(copySelection, (M & m), m.copySelection());
ORV_HAS(paste, (M & m), m.paste());
ORV_HAS(selectAll, (M & m), m.selectAll());
ORV_HAS(deleteSelection, (M & m), m.deleteSelection(true));
ORV_HAS(pasteAttributes, (M & m), m.pasteAttributes());
ORV_HAS(bladeAtPlayhead, (M & m), m.bladeAtPlayhead(true));
ORV_HAS(insertEdit, (M & m), m.insertEdit());
ORV_HAS(overwriteEdit, (M & m), m.overwriteEdit());
ORV_HAS(appendEdit, (M & m), m.appendEdit());
ORV_HAS(addTransition, (M & m), m.addTransition(TransitionKind::crossfade));
// The sample arguments (true, 15) check the same bool-then-int shape that splitEdit forwards.
ORV_HAS(splitEdit, (M & m), m.splitEdit(true, 15));
ORV_HAS(linkSelection, (M & m), m.linkSelection());
ORV_HAS(unlinkSelection, (M & m), m.unlinkSelection());
ORV_HAS(nestSelection, (M & m), m.nestSelection());
ORV_HAS(closeGapAtPlayhead, (M & m), m.closeGapAtPlayhead());
ORV_HAS(freezeFrameAtPlayhead, (M & m), m.freezeFrameAtPlayhead());
// Probes the exact argument types used by both setSpeedRate and setSpeedReverse. If this check
// fails, both wrappers do nothing, and unwired reports the pair under the single name "setSpeed".
ORV_HAS(setSpeed, (M & m, const Uuid& id),
        m.setSpeed(id, std::optional<double>(1.0), std::optional<bool>(), std::optional<bool>(false),
                   std::optional<std::optional<double>>(std::optional<double>())));
ORV_HAS(addTitle, (M & m), m.addTitle(TitleStyle::centered));
ORV_HAS(addColorClip, (M & m), m.addColorClip());
ORV_HAS(addTrack, (M & m), m.addTrack(TrackKind::video));
// The width value w is passed twice, for width and height, because both parameters are
// std::int64_t.
ORV_HAS(newSequence, (M & m, const std::string& n, std::int64_t w, FrameRate r), m.newSequence(n, w, w, r));
// Probed on a const model because the focusClip wrapper takes const EditorModel&. A focusClip that
// can only be called on a non-const model leaves this false.
ORV_HAS(focusClip, (const M& m), std::optional<Clip>(m.focusClip()));
ORV_HAS(markInPoint, (M & m), m.markInPoint());
ORV_HAS(markOutPoint, (M & m), m.markOutPoint());
ORV_HAS(clearMarks, (M & m), m.clearMarks());
ORV_HAS(addMarker, (M & m), m.addMarker());
ORV_HAS(removeMarker, (M & m, std::int64_t f), m.removeMarker(f));
ORV_HAS(detectBeats, (M & m), m.detectBeats());
ORV_HAS(bladeAtMarkers, (M & m), m.bladeAtMarkers());
ORV_HAS(gotoEdit, (M & m), m.gotoEdit(true));
ORV_HAS(makeProxy, (M & m, const Uuid& id), m.makeProxy(id));
ORV_HAS(toggleVoiceOver, (M & m), m.toggleVoiceOver());

#undef ORV_HAS

// Calls action only when wired. Every lambda passed in takes auto&, so its body depends on the
// template parameter and is not checked when the branch is discarded. A lambda taking EditorModel&
// would fail to compile while the member is missing.
template <bool wired, class Model, class F>
void run(Model& model, F&& action) {
    if constexpr (wired) action(model);
}

// The action, or what the controller's edit wrapper does in its place.
template <bool wired, class Model, class F, class G>
void runOr(Model& model, F&& action, G&& instead) {
    // The fallback lambdas take EditorModel& directly, since they use only members that exist now,
    // such as selection and editSeq.
    if constexpr (wired) action(model);
    else instead(model);
}

// R is deduced from fallback, so the action's result must convert to that type. When unwired, the
// fallback is returned without touching the model.
template <bool wired, class R, class Model, class F>
R get(Model& model, R fallback, F&& action) {
    if constexpr (wired) return action(model);
    else return fallback;
}

using M = EditorModel;

}  // namespace

// Each void wrapper below is a single run call; when unwired, the call does nothing and the menu
// or key press has no effect.
void newProject(EditorModel& m) { run<has_newProject<M>>(m, [](auto& x) { x.newProject(); }); }
void openPanel(EditorModel& m) { run<has_openPanel<M>>(m, [](auto& x) { x.openPanel(); }); }
void importPanel(EditorModel& m) { run<has_importPanel<M>>(m, [](auto& x) { x.importPanel(); }); }
void relinkPanel(EditorModel& m) { run<has_relinkPanel<M>>(m, [](auto& x) { x.relinkPanel(); }); }
void archivePanel(EditorModel& m) { run<has_archivePanel<M>>(m, [](auto& x) { x.archivePanel(); }); }
bool save(EditorModel& m, bool as) {
    // The fallback false reports that nothing was saved, whichever mode as asks for.
    return get<has_save<M>>(m, false, [as](auto& x) { return static_cast<bool>(x.save(as)); });
}
void exportSRT(EditorModel& m) { run<has_exportSRT<M>>(m, [](auto& x) { x.exportSRT(); }); }
// Until the file actions exist nothing can be saved, so nothing is asked.
bool confirmDiscard(EditorModel& m) {
    return get<has_confirmDiscard<M>>(m, true, [](auto& x) { return static_cast<bool>(x.confirmDiscard()); });
}
bool shouldQuit(EditorModel& m) {
    // The fallback true lets quitting go ahead without any question.
    return get<has_shouldQuit<M>>(m, true, [](auto& x) { return static_cast<bool>(x.shouldQuit()); });
}
void open(EditorModel& m, const std::filesystem::path& file) {
    run<has_open<M>>(m, [&](auto& x) { x.open(file); });
}
void importFiles(EditorModel& m, std::vector<std::filesystem::path> files) {
    // The lambda captures files by reference, but it runs synchronously inside run, so the moved
    // vector is still alive when the model takes it.
    run<has_importFiles<M>>(m, [&](auto& x) { x.importFiles(std::move(files), nullptr); });
}
void recover(EditorModel& m, const std::filesystem::path& record, const AutosaveRecord& content) {
    run<has_recover<M>>(m, [&](auto& x) { x.recover(record, content); });
}
void startAutosave(EditorModel& m, double seconds) {
    run<has_startAutosave<M>>(m, [seconds](auto& x) { x.startAutosave(seconds); });
}

void copySelection(EditorModel& m) { run<has_copySelection<M>>(m, [](auto& x) { x.copySelection(); }); }
void paste(EditorModel& m) { run<has_paste<M>>(m, [](auto& x) { x.paste(); }); }
void selectAll(EditorModel& m) { run<has_selectAll<M>>(m, [](auto& x) { x.selectAll(); }); }
void deleteSelection(EditorModel& m, bool ripple) {
    run<has_deleteSelection<M>>(m, [ripple](auto& x) { x.deleteSelection(ripple); });
}
void pasteAttributes(EditorModel& m) { run<has_pasteAttributes<M>>(m, [](auto& x) { x.pasteAttributes(); }); }

void bladeAtPlayhead(EditorModel& m, bool allTracks) {
    run<has_bladeAtPlayhead<M>>(m, [allTracks](auto& x) { x.bladeAtPlayhead(allTracks); });
}
void insertEdit(EditorModel& m) { run<has_insertEdit<M>>(m, [](auto& x) { x.insertEdit(); }); }
void overwriteEdit(EditorModel& m) { run<has_overwriteEdit<M>>(m, [](auto& x) { x.overwriteEdit(); }); }
void appendEdit(EditorModel& m) { run<has_appendEdit<M>>(m, [](auto& x) { x.appendEdit(); }); }
void addTransition(EditorModel& m, TransitionKind kind) {
    run<has_addTransition<M>>(m, [kind](auto& x) { x.addTransition(kind); });
}
void splitEdit(EditorModel& m, bool jCut, int frames) {
    run<has_splitEdit<M>>(m, [=](auto& x) { x.splitEdit(jCut, frames); });
}
// "Link" and "Unlink": one edit of the active sequence over the selected ids.
void linkSelection(EditorModel& m) {
    // Unwired fallback: reads the current selection into a local ClipIDs and runs one editSeq
    // named "Link" that links those ids in the sequence. The local is captured by reference and
    // stays alive until editSeq returns. The two bool arguments are passed through exactly as
    // editSeq expects them.
    runOr<has_linkSelection<M>>(m, [](auto& x) { x.linkSelection(); }, [](EditorModel& x) {
        const ClipIDs ids = x.selection();
        x.editSeq("Link", false, true, [&ids](OrvSequence& s) { s.link(ids); });
    });
}
void unlinkSelection(EditorModel& m) {
    // The same shape as linkSelection, with the edit named "Unlink" and calling unlink on the ids.
    runOr<has_unlinkSelection<M>>(m, [](auto& x) { x.unlinkSelection(); }, [](EditorModel& x) {
        const ClipIDs ids = x.selection();
        x.editSeq("Unlink", false, true, [&ids](OrvSequence& s) { s.unlink(ids); });
    });
}
void nestSelection(EditorModel& m) { run<has_nestSelection<M>>(m, [](auto& x) { x.nestSelection(); }); }
void closeGapAtPlayhead(EditorModel& m) {
    run<has_closeGapAtPlayhead<M>>(m, [](auto& x) { x.closeGapAtPlayhead(); });
}
void freezeFrameAtPlayhead(EditorModel& m) {
    run<has_freezeFrameAtPlayhead<M>>(m, [](auto& x) { x.freezeFrameAtPlayhead(); });
}
// Sends an engaged rate, an empty reverse, a false freeze, and an outer optional holding an empty
// inner optional. Compared with setSpeedReverse, which sends an empty outer optional, this
// distinguishes clearing the last field from leaving it as it is.
void setSpeedRate(EditorModel& m, const Uuid& clip, double rate) {
    run<has_setSpeed<M>>(m, [&](auto& x) {
        x.setSpeed(clip, std::optional<double>(rate), std::optional<bool>(), std::optional<bool>(false),
                   std::optional<std::optional<double>>(std::optional<double>()));
    });
}
void setSpeedReverse(EditorModel& m, const Uuid& clip, bool reverse) {
    run<has_setSpeed<M>>(m, [&](auto& x) {
        // Only reverse is engaged; every other field is an empty optional, including the outer one
        // of the nested pair.
        x.setSpeed(clip, std::optional<double>(), std::optional<bool>(reverse), std::optional<bool>(),
                   std::optional<std::optional<double>>());
    });
}
void addTitle(EditorModel& m, TitleStyle style) { run<has_addTitle<M>>(m, [style](auto& x) { x.addTitle(style); }); }
void addColorClip(EditorModel& m) { run<has_addColorClip<M>>(m, [](auto& x) { x.addColorClip(); }); }
void addTrack(EditorModel& m, TrackKind kind) { run<has_addTrack<M>>(m, [kind](auto& x) { x.addTrack(kind); }); }
void newSequence(EditorModel& m, const std::string& name, std::int64_t width, std::int64_t height, FrameRate rate) {
    run<has_newSequence<M>>(m, [&](auto& x) { x.newSequence(name, width, height, rate); });
}
// Returns an empty optional when the model has no focusClip, so callers must already handle the
// case where no clip is in focus.
std::optional<Clip> focusClip(const EditorModel& m) {
    return get<has_focusClip<M>>(m, std::optional<Clip>(), [](const auto& x) { return std::optional<Clip>(x.focusClip()); });
}

void markInPoint(EditorModel& m) { run<has_markInPoint<M>>(m, [](auto& x) { x.markInPoint(); }); }
void markOutPoint(EditorModel& m) { run<has_markOutPoint<M>>(m, [](auto& x) { x.markOutPoint(); }); }
void clearMarks(EditorModel& m) { run<has_clearMarks<M>>(m, [](auto& x) { x.clearMarks(); }); }
void addMarker(EditorModel& m) { run<has_addMarker<M>>(m, [](auto& x) { x.addMarker(); }); }
void removeMarker(EditorModel& m, std::int64_t near) {
    run<has_removeMarker<M>>(m, [near](auto& x) { x.removeMarker(near); });
}
void detectBeats(EditorModel& m) { run<has_detectBeats<M>>(m, [](auto& x) { x.detectBeats(); }); }
void bladeAtMarkers(EditorModel& m) { run<has_bladeAtMarkers<M>>(m, [](auto& x) { x.bladeAtMarkers(); }); }
void gotoEdit(EditorModel& m, bool next) { run<has_gotoEdit<M>>(m, [next](auto& x) { x.gotoEdit(next); }); }

void makeProxy(EditorModel& m, const Uuid& media) { run<has_makeProxy<M>>(m, [&](auto& x) { x.makeProxy(media); }); }
void toggleVoiceOver(EditorModel& m) { run<has_toggleVoiceOver<M>>(m, [](auto& x) { x.toggleVoiceOver(); }); }

// Builds the list in a fixed order, with one entry per probed name. linkSelection and
// unlinkSelection are not listed because runOr gives them a working fallback, and the two speed
// wrappers share the one "setSpeed" entry.
std::vector<std::string> unwired() {
    std::vector<std::string> out;
    // Captures out by reference and appends a name only when its flag is false, so a fully wired
    // build returns an empty vector.
    const auto note = [&](bool wired, const char* name) {
        if (!wired) out.emplace_back(name);
    };
    note(has_newProject<M>, "newProject");
    note(has_openPanel<M>, "openPanel");
    note(has_importPanel<M>, "importPanel");
    note(has_relinkPanel<M>, "relinkPanel");
    note(has_archivePanel<M>, "archivePanel");
    note(has_save<M>, "save");
    note(has_exportSRT<M>, "exportSRT");
    note(has_confirmDiscard<M>, "confirmDiscard");
    note(has_shouldQuit<M>, "shouldQuit");
    note(has_open<M>, "open");
    note(has_importFiles<M>, "importFiles");
    note(has_recover<M>, "recover");
    note(has_startAutosave<M>, "startAutosave");
    note(has_copySelection<M>, "copySelection");
    note(has_paste<M>, "paste");
    note(has_selectAll<M>, "selectAll");
    note(has_deleteSelection<M>, "deleteSelection");
    note(has_pasteAttributes<M>, "pasteAttributes");
    note(has_bladeAtPlayhead<M>, "bladeAtPlayhead");
    note(has_insertEdit<M>, "insertEdit");
    note(has_overwriteEdit<M>, "overwriteEdit");
    note(has_appendEdit<M>, "appendEdit");
    note(has_addTransition<M>, "addTransition");
    note(has_splitEdit<M>, "splitEdit");
    note(has_nestSelection<M>, "nestSelection");
    note(has_closeGapAtPlayhead<M>, "closeGapAtPlayhead");
    note(has_freezeFrameAtPlayhead<M>, "freezeFrameAtPlayhead");
    note(has_setSpeed<M>, "setSpeed");
    note(has_addTitle<M>, "addTitle");
    note(has_addColorClip<M>, "addColorClip");
    note(has_addTrack<M>, "addTrack");
    note(has_newSequence<M>, "newSequence");
    note(has_focusClip<M>, "focusClip");
    note(has_markInPoint<M>, "markInPoint");
    note(has_markOutPoint<M>, "markOutPoint");
    note(has_clearMarks<M>, "clearMarks");
    note(has_addMarker<M>, "addMarker");
    note(has_removeMarker<M>, "removeMarker");
    note(has_detectBeats<M>, "detectBeats");
    note(has_bladeAtMarkers<M>, "bladeAtMarkers");
    note(has_gotoEdit<M>, "gotoEdit");
    note(has_makeProxy<M>, "makeProxy");
    note(has_toggleVoiceOver<M>, "toggleVoiceOver");
    return out;
}

}  // namespace orv::shellactions
