#pragma once
// Plugs the AUDIO and COLOR workspaces into the workspace registry.
// Main thread, at start-up.

namespace orv {

void registerAudioAndColorWorkspaces();

}  // namespace orv
