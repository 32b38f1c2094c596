#pragma once
// Plugs the AUDIO and COLOR workspaces into the main view's workspace
// registry (shell/Workspaces.h, header only). Main thread, at start-up.

namespace orv {

void registerAudioAndColorWorkspaces();

}  // namespace orv
