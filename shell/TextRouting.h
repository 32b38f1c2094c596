#pragma once
// The six text-editing commands that a text field being edited takes before
// the timeline does (Undo, Redo, Cut, Copy, Paste, Select All), and the test
// for "a text field is being edited" that the key filter uses too.
// Main thread only.
#include <optional>

#include <QKeySequence>

class QKeyEvent;
class QWidget;

namespace orv {

enum class TextCommand { undo, redo, cut, copy, paste, selectAll };

// A line edit, text editor, plain text editor or spin box (whose text is edited),
// also a read-only one.
bool isTextEntry(const QWidget* widget);

// Whether `widget` accepts the command now: a text entry that is not read-only
// takes all six, except Undo and Redo when it has nothing to undo or redo; a
// read-only one takes Copy and Select All only.
bool textTakes(const QWidget* widget, TextCommand command);

// Runs the command on `widget` when it takes it; true when it did.
bool routeToText(QWidget* widget, TextCommand command);

// The text command a key press is the standard key of (Ctrl+Z, Ctrl+Shift+Z, Ctrl+X, ...), if any.
std::optional<TextCommand> textCommandOf(const QKeyEvent& event);

}  // namespace orv
