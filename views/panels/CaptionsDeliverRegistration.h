#pragma once
// Plugs the CAPTIONS and DELIVER workspaces into the workspace registry and
// gives the top bar the export badge. Main thread, before the main window is
// made.
namespace orv {
void registerCaptionsAndDeliver();
}  // namespace orv
