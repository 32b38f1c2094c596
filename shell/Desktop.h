#pragma once
// The maker's website opened from the kit's windows (Help, About, menus):
// through the editor controller's host when there is one, so that tests never
// open a browser, else straight through the desktop.
// Main thread only.
namespace orv::Desktop {

void openMakerWebsite();

}  // namespace orv::Desktop
