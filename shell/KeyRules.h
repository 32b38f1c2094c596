#pragma once
// The main view's single-key shortcuts as a plain decision: which editor
// command a key press means, if any, after the gates (a text field being
// edited, a modal window, a sheet shown, a menu open, a control with
// keyboard focus that acts on the key itself, Ctrl or Meta held). The key
// filter gathers the facts, asks decideKey and runs the answer with
// performKey. The keys agree with the key table (Shortcuts.h).
// Values; performKey on the main thread.
#include <cstdint>
#include <optional>

#include <QString>
#include <Qt>

#include "editor/EditorTypes.h"

namespace orv {

class EditorModel;

struct KeyPress {
    int key = 0;                        // Qt::Key
    QString text;                       // the characters typed (Shift applied, as Qt reports them)
    Qt::KeyboardModifiers modifiers;
};

// What else is going on when the key is pressed.
struct KeyGates {
    bool textFocus = false;    // the focused widget is a text field or text editor
    bool modalWindow = false;  // a modal window (a dialog, a sheet) is open
    bool sheetShown = false;   // the controller names a sheet
    bool menuOpen = false;     // a menu or pop-up is open, or the menu bar has the keys
    bool controlTakesKey = false;  // the control showing its focus ring acts on this key (a button's Space)
};

struct KeyCommand {
    enum class Kind {
        togglePlay, deleteSelection, gotoStart, gotoEnd, step, gotoEdit, jkl,
        markIn, markOut, markClip, clearMarks, tool, toggleSnapping, addMarker,
        insertEdit, overwriteEdit, appendEdit, zoomIn, zoomOut, zoomFit,
    };
    Kind kind = Kind::togglePlay;
    bool ripple = false;       // deleteSelection
    std::int64_t frames = 0;   // step
    bool next = false;         // gotoEdit
    char32_t letter = 0;       // jkl: U'j', U'k' or U'l'
    Tool tool = Tool::select;  // tool
    friend bool operator==(const KeyCommand&, const KeyCommand&) = default;
};

// None: the key is not the editor's; let it travel on to the menus and the
// focused control.
std::optional<KeyCommand> decideKey(const KeyPress& press, const KeyGates& gates);

// Runs the command on the controller.
void performKey(EditorModel& m, const KeyCommand& command);

// Whether a key press ends the editing of the focused text field, so that
// the keys that follow reach the editor again: Escape in any field, Return
// or Enter in a single-line one (after the field has had it: Return keeps
// what the field does with it). Never while a modal window or a sheet owns
// the keys (its own Escape and Return close it), nor with Ctrl, Alt or Meta held.
bool endsEditing(const KeyPress& press, bool singleLineField, const KeyGates& gates);

// Whether a key press makes the focused control (not a text field: see
// endsEditing) let go of the focus, which goes back to the timeline so that
// Space plays again: Escape without Ctrl, Alt or Meta, while no menu, modal
// window or sheet is open (their Escape closes them).
bool letsGoOfControl(const KeyPress& press, const KeyGates& gates);

// The timeline zoom keys, in points per frame.
namespace TimelineZoom {
inline constexpr double maximum = 40;
inline constexpr double minimum = 0.05;
double zoomedIn(double pixelsPerFrame);   // x 1.4, at most 40
double zoomedOut(double pixelsPerFrame);  // / 1.4, at least 0.05
// The whole sequence 1300 points long; shorter than 30 frames counts as 30.
double fit(std::int64_t durationFrames);
}  // namespace TimelineZoom

// Marks the focus clip with the program marks (In at its start, Out after
// its last frame); nothing without a focus clip. The "x" key and the Mark
// menu's "Mark Clip".
void markClip(EditorModel& m);

}  // namespace orv
