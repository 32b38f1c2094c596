#pragma once
// The controller actions the media bin and its tiles call, in one place:
// import (panel and dropped files), opening an item in the Source viewer,
// proxies, revealing a file, relinking and removing media. The controller
// reports every failure itself (an unreadable file, media in use).
// Main thread (the controller's).
#include <filesystem>

#include "model/Project.h"

namespace orv {

class EditorModel;

namespace MediaBinActions {

void importPanel(EditorModel& m);
// One dropped file: one import of its own.
void importFile(EditorModel& m, const std::filesystem::path& file);
void openInSource(EditorModel& m, const Uuid& mediaID);
void makeProxy(EditorModel& m, const Uuid& mediaID);
// Shows the item's file selected in the file manager (through the host).
void reveal(EditorModel& m, const MediaItem& item);
// Looks for every missing file of the project.
void relink(EditorModel& m);
void remove(EditorModel& m, const Uuid& mediaID);

}  // namespace MediaBinActions

}  // namespace orv
