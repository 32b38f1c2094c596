#pragma once
// Plugs the media bin and the Inspector into the EDIT layout. Call once at
// start-up, before the main view is made.
// Main thread.
namespace orv {

void registerEditPanels();

}  // namespace orv
