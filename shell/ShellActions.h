#pragma once
// The editor controller's actions that the shell calls (menus, keys, sheets,
// the application delegate), in one place. Each forwards to the EditorModel
// action of the same name with the same arguments.
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/AutosaveRecord.h"
#include "model/Project.h"

namespace orv {

class EditorModel;

namespace shellactions {

// File
void newProject(EditorModel& m);
void openPanel(EditorModel& m);
void importPanel(EditorModel& m);
void relinkPanel(EditorModel& m);
void archivePanel(EditorModel& m);
bool save(EditorModel& m, bool as);
void exportSRT(EditorModel& m);
bool confirmDiscard(EditorModel& m);
bool shouldQuit(EditorModel& m);
void open(EditorModel& m, const std::filesystem::path& file);
void importFiles(EditorModel& m, std::vector<std::filesystem::path> files);
void recover(EditorModel& m, const std::filesystem::path& record, const AutosaveRecord& content);
void startAutosave(EditorModel& m, double seconds);

// Edit
void copySelection(EditorModel& m);
void paste(EditorModel& m);
void selectAll(EditorModel& m);
void deleteSelection(EditorModel& m, bool ripple);
void pasteAttributes(EditorModel& m);

// Clip
void bladeAtPlayhead(EditorModel& m, bool allTracks);
void insertEdit(EditorModel& m);
void overwriteEdit(EditorModel& m);
void appendEdit(EditorModel& m);
void addTransition(EditorModel& m, TransitionKind kind);
void splitEdit(EditorModel& m, bool jCut, int frames);
void linkSelection(EditorModel& m);
void unlinkSelection(EditorModel& m);
void nestSelection(EditorModel& m);
void closeGapAtPlayhead(EditorModel& m);
void freezeFrameAtPlayhead(EditorModel& m);
// A speed preset: the rate with freeze off and the ramp removed.
void setSpeedRate(EditorModel& m, const Uuid& clip, double rate);
// The reverse toggle: only the reverse flag.
void setSpeedReverse(EditorModel& m, const Uuid& clip, bool reverse);
void addTitle(EditorModel& m, TitleStyle style);
void addColorClip(EditorModel& m);
void addTrack(EditorModel& m, TrackKind kind);
void newSequence(EditorModel& m, const std::string& name, std::int64_t width, std::int64_t height, FrameRate rate);
// The clip the clip commands act on.
std::optional<Clip> focusClip(const EditorModel& m);

// Mark
void markInPoint(EditorModel& m);
void markOutPoint(EditorModel& m);
void clearMarks(EditorModel& m);
void addMarker(EditorModel& m);
void removeMarker(EditorModel& m, std::int64_t near);
void detectBeats(EditorModel& m);
void bladeAtMarkers(EditorModel& m);
void gotoEdit(EditorModel& m, bool next);

// Playback
void makeProxy(EditorModel& m, const Uuid& media);
void toggleVoiceOver(EditorModel& m);

// The names above whose controller action this build does not have yet.
std::vector<std::string> unwired();

}  // namespace shellactions
}  // namespace orv
