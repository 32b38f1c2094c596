#pragma once
// The one table of every key of the editor: menu shortcuts, the single keys
// of the main view and the modifiers held during pointer gestures. Menus,
// the key filter and the Help texts all read it, so they cannot disagree.
//
// Menu commands hold Ctrl, alternatives add Alt or Shift. No entry takes a
// key that common Linux desktops keep for themselves (Ctrl+Alt+T,
// Ctrl+Alt+L, Ctrl+Alt+F, Ctrl+Alt+arrows, anything with Meta): where the
// pattern would, the entry adds Shift and records why in `change`.
//
// Immutable after first use; safe to read from any thread.
#include <optional>

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringView>

namespace orv {

enum class KeyAction {
    // File menu
    newProject, newSequence, openProject, importMedia, saveProject, saveProjectAs, exportDeliver, quit,
    // Edit menu
    undo, redo, cut, copy, paste, pasteAttributes, selectAll,
    // Clip menu
    bladeAll, addCrossfade, jCut, lCut, link, unlink, nest, enableDisable, freezeFrame,
    addLowerThird, addTitle,
    // Playback and Workspace menus
    recordVoiceOver, workspace1, workspace2, workspace3, workspace4, workspace5,
    // View and Help menus
    zoomIn, zoomOut, actualSize, help,
    // Single keys of the main view
    playStop, deleteLeaveGap, rippleDelete, gotoStart, gotoEnd,
    stepBack, stepForward, stepBack10, stepForward10, previousEdit, nextEdit,
    shuttleBack, shuttleStop, shuttleForward, markIn, markOut, markClip, clearMarks,
    toolSelect, toolBlade, toolRipple, toolRoll, toolSlip, toolSlide, toolTrim,
    toggleSnapping, addMarker, insertEdit, overwriteEdit, appendEdit,
    timelineZoomIn, timelineZoomOut, timelineZoomFit,
    // Modifiers held during a pointer gesture
    addToSelection, ignoreLinks, fineDrag, scrollSideways, scrollZoom,
};

enum class KeyScope {
    menu,       // a menu item's shortcut (Ctrl held)
    singleKey,  // handled by the main view's key filter (no Ctrl or Meta)
    gesture,    // a modifier held while clicking, dragging or scrolling
};

struct Shortcut {
    KeyAction action = KeyAction::newProject;
    QString name;                // token in Help texts: "{bladeAll}"
    KeyScope scope = KeyScope::menu;
    QList<QKeySequence> keys;    // first is the one shown; empty for gestures
    Qt::KeyboardModifiers held;  // gestures only
    QString display;             // as menus, tool-tips and Help show it
    QString change;              // why Shift was added (the desktop keeps the chord without it); usually empty
};

namespace Shortcuts {

// Every entry, in KeyAction order.
const QList<Shortcut>& all();

const Shortcut& of(KeyAction action);
const Shortcut* byName(QStringView name);

QKeySequence key(KeyAction action);
QString display(KeyAction action);

// How a key sequence reads in menus and Help: Qt's portable text, with
// arrows as ←→↑↓ and the minus key as "−" (U+2212).
QString displayOf(const QKeySequence& key);

// Replaces every "{name}" in text by that entry's display text. An unknown
// name is a programming error: it throws std::invalid_argument.
QString expand(QStringView text);

}  // namespace Shortcuts

}  // namespace orv
