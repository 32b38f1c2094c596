#pragma once
// Plugs the full timeline panel into the EDIT layout. Called once at
// start-up, before the main window is made.
// The COLOR and CAPTIONS workspaces make their own compact panels:
// `new TimelinePanel(m, true)`. Main thread only.

namespace orv {

void registerTimeline();

}  // namespace orv
