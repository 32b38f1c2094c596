/*
 * Decides whether a Qt text widget should handle an editing command, and runs the command there
 * when it should. textCommandOf maps a key press to one of the six commands through the Shortcuts
 * registry. textTakes checks the widget kind, read-only state and undo availability, and
 * routeToText calls the widget's own slot. A false return tells the caller that text did not take
 * the command.
 */
#include "shell/TextRouting.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "registry/Shortcuts.h"

namespace orv {
namespace {

// A spin box edits through its child QLineEdit, so both resolve to one object; other widgets, or a
// spin box without that child, give null.
QLineEdit* lineEditOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->findChild<QLineEdit*>();
    return nullptr;
}

// A widget that is none of the known editors counts as read-only, so it takes no cut, paste, undo
// or redo.
bool readOnly(QWidget* w) {
    if (auto* e = lineEditOf(w)) return e->isReadOnly();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return t->isReadOnly();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->isReadOnly();
    return true;
}

// Line edits keep their undo stack themselves; the two text editors keep theirs on their document.
bool undoable(QWidget* w, bool redo) {
    if (auto* e = lineEditOf(w)) return redo ? e->isRedoAvailable() : e->isUndoAvailable();
    if (auto* t = qobject_cast<QTextEdit*>(w))
        return redo ? t->document()->isRedoAvailable() : t->document()->isUndoAvailable();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return redo ? p->document()->isRedoAvailable() : p->document()->isUndoAvailable();
    return false;
}

// Fits any widget with the six slots of QLineEdit, QTextEdit and QPlainTextEdit.
template <class W>
void apply(W* w, TextCommand c) {
    switch (c) {
    case TextCommand::undo: w->undo(); break;
    case TextCommand::redo: w->redo(); break;
    case TextCommand::cut: w->cut(); break;
    case TextCommand::copy: w->copy(); break;
    case TextCommand::paste: w->paste(); break;
    case TextCommand::selectAll: w->selectAll(); break;
    }
}

}  // namespace

bool isTextEntry(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

bool textTakes(const QWidget* widget, TextCommand command) {
    if (!isTextEntry(widget)) return false;
    // The helpers take a non-const pointer; the checks below only read the widget.
    auto* w = const_cast<QWidget*>(widget);
    switch (command) {
    case TextCommand::copy:
    case TextCommand::selectAll: return true;
    case TextCommand::cut:
    case TextCommand::paste: return !readOnly(w);
    case TextCommand::undo: return !readOnly(w) && undoable(w, false);
    case TextCommand::redo: return !readOnly(w) && undoable(w, true);
    }
    return false;
}

bool routeToText(QWidget* widget, TextCommand command) {
    if (!textTakes(widget, command)) return false;
    // A spin box without a child line edit can pass textTakes for Copy or Select All, yet reaches
    // the else branch and returns false.
    if (auto* e = lineEditOf(widget)) apply(e, command);
    else if (auto* t = qobject_cast<QTextEdit*>(widget)) apply(t, command);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widget)) apply(p, command);
    else return false;
    return true;
}

std::optional<TextCommand> textCommandOf(const QKeyEvent& event) {
    // A single chord from the pressed key and modifiers, compared with each key registered for an
    // action.
    const QKeySequence pressed(event.keyCombination());
    const auto is = [&](KeyAction action) { return Shortcuts::of(action).keys.contains(pressed); };
    // Checked in this order, so a key shared by two actions maps to the earlier one.
    if (is(KeyAction::undo)) return TextCommand::undo;
    if (is(KeyAction::redo)) return TextCommand::redo;
    if (is(KeyAction::cut)) return TextCommand::cut;
    if (is(KeyAction::copy)) return TextCommand::copy;
    if (is(KeyAction::paste)) return TextCommand::paste;
    if (is(KeyAction::selectAll)) return TextCommand::selectAll;
    return std::nullopt;
}

}  // namespace orv
