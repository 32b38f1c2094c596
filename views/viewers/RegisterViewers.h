#pragma once
// Puts the Source and Program viewers in their places in the EDIT layout.
// The COLOR, AUDIO and CAPTIONS
// workspaces make their own ProgramViewer (ProgramViewer.h) and the COLOR
// workspace its ScopesPanel (ScopesPanel.h) directly. Call once at start-up,
// on the main thread, before the main view is made.
namespace orv {

void registerViewers();

}  // namespace orv
