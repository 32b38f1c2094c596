#pragma once
// The editor's own menus as plain data: File and Edit items, the "Clip",
// "Mark", "Playback" and "Workspace" menus, each item with its exact title,
// its shortcut from the key table and the controller call it makes. The menu
// bar turns them into actions and reads them again whenever the controller
// changes (Undo and Redo titles, the proxy toggles); tests read and run them
// without a display. No item is ever disabled: an item with nothing to act
// on does nothing or reports through the controller.
// Main thread only.
#include <functional>
#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "editor/EditorTypes.h"
#include "model/Project.h"
#include "registry/Shortcuts.h"
#include "shell/TextRouting.h"

namespace orv {

class EditorModel;
struct History;

struct CommandItem {
    enum class Kind { button, toggle, divider, submenu };
    Kind kind = Kind::button;
    QString title;
    std::optional<KeyAction> shortcut;
    bool checked = false;                   // toggles: the controller flag now
    std::optional<TextCommand> textFirst;   // given to a text field being edited first
    std::function<void()> run;              // buttons; toggles flip their flag
    QList<CommandItem> items;               // submenus

    static CommandItem divider() { return CommandItem{Kind::divider, {}, {}, false, {}, {}, {}}; }
};

struct CommandMenu {
    QString title;
    QList<CommandItem> items;
};

// What the menus need from the window rather than the controller.
struct ShellHooks {
    std::function<void()> quit;  // File ▸ Quit: the same road as the window's close button
};

namespace OrvCommands {

// File, Edit, Clip, Mark, Playback, Workspace, in menu-bar order. The
// controller must outlive the items' actions.
QList<CommandMenu> menus(EditorModel& m, const ShellHooks& hooks);

// Clip ▸ Enable / Disable Clip: one undo step "Enable / Disable" for each
// selected clip of the active sequence that it flips.
void enableDisableClips(EditorModel& m);

// Clip ▸ Speed: the rates offered and their titles ("25%" ... "400%").
inline constexpr double speedRates[] = {0.25, 0.5, 1.0, 2.0, 4.0};
QString rateTitle(double rate);
// A rate item and the Reverse item on the focus clip; nothing without one.
void chooseRate(EditorModel& m, double rate);
void toggleReverse(EditorModel& m);

// Playback ▸ Make Proxies for All Large Media: the video items wider or
// taller than 1920 pixels without a proxy, in the media list's order.
std::vector<Uuid> largeMediaWithoutProxy(const Project& project);
void makeProxiesForLargeMedia(EditorModel& m);

// Workspace menu titles: the raw value with only its first letter in upper case.
QString workspaceTitle(Workspace workspace);

}  // namespace OrvCommands
}  // namespace orv
