/*
 * Turns a key press and its gates into an optional editor command, then runs that command on the
 * controller. decideKey first refuses the key under any gate or with Ctrl or Meta held. It then
 * tries the named keys in byKeyCode before the typed character, so Space, the arrows and Delete
 * never reach the letter table. performKey maps each Kind onto EditorModel calls. endsEditing and
 * letsGoOfControl are separate Escape and Return rules for the key filter, and the zoom helpers
 * keep points per frame within minimum and maximum.
 */
#include "shell/KeyRules.h"

#include <algorithm>

#include "editor/EditorModel.h"

namespace orv {
namespace {

using Kind = KeyCommand::Kind;

KeyCommand command(Kind kind) { return KeyCommand{kind}; }

// Shift changes only the Delete/Backspace ripple and the arrow step size; Alt is not looked at
// here, so Alt+Space still toggles play.
std::optional<KeyCommand> byKeyCode(int key, bool shift) {
    switch (key) {
    case Qt::Key_Space: return command(Kind::togglePlay);
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        KeyCommand c = command(Kind::deleteSelection);
        c.ripple = shift;
        return c;
    }
    case Qt::Key_Home: return command(Kind::gotoStart);
    case Qt::Key_End: return command(Kind::gotoEnd);
    case Qt::Key_Left:
    case Qt::Key_Right: {
        KeyCommand c = command(Kind::step);
        // Shift+Left gives -1 * 10 = -10 frames; Right alone gives +1.
        c.frames = (key == Qt::Key_Left ? -1 : 1) * (shift ? 10 : 1);
        return c;
    }
    case Qt::Key_Down:
    case Qt::Key_Up: {
        KeyCommand c = command(Kind::gotoEdit);
        c.next = key == Qt::Key_Down;
        return c;
    }
    default: return std::nullopt;
    }
}

// The first character typed, lower-cased; a letter key that typed nothing
// (some layouts with Alt held) counts as its letter.
std::optional<QChar> character(const KeyPress& press) {
    QString text = press.text;
    // A letter key with empty text is mapped by its offset from Key_A, so Key_A + 2 gives 'c';
    // other keys with no text yield none.
    if (text.isEmpty() && press.key >= Qt::Key_A && press.key <= Qt::Key_Z)
        text = QChar(u'a' + (press.key - Qt::Key_A));
    text = text.toLower();
    if (text.isEmpty()) return std::nullopt;
    return text.front();
}

KeyCommand toolCommand(Tool tool) {
    KeyCommand c = command(Kind::tool);
    c.tool = tool;
    return c;
}

}  // namespace

std::optional<KeyCommand> decideKey(const KeyPress& press, const KeyGates& gates) {
    if (gates.textFocus || gates.modalWindow || gates.sheetShown || gates.menuOpen || gates.controlTakesKey)
        return std::nullopt;
    // Ctrl or Meta leaves the press to the menus; Alt falls through so that Alt+X can clear the
    // marks.
    if (press.modifiers & (Qt::ControlModifier | Qt::MetaModifier)) return std::nullopt;
    const bool shift = press.modifiers & Qt::ShiftModifier;
    const bool alt = press.modifiers & Qt::AltModifier;

    if (auto c = byKeyCode(press.key, shift)) return c;

    const std::optional<QChar> ch = character(press);
    if (!ch) return std::nullopt;
    // With Alt held only 'x' has a meaning; every other Alt character is left for the menus.
    if (alt) {
        if (*ch == u'x') return command(Kind::clearMarks);
        return std::nullopt;
    }
    switch (ch->unicode()) {
    case u'j':
    case u'k':
    case u'l': {
        KeyCommand c = command(Kind::jkl);
        c.letter = ch->unicode();
        return c;
    }
    case u'i': return command(Kind::markIn);
    case u'o': return command(Kind::markOut);
    case u'x': return command(Kind::markClip);
    case u'a': return toolCommand(Tool::select);
    case u'b': return toolCommand(Tool::blade);
    case u'r': return toolCommand(Tool::ripple);
    case u'n': return toolCommand(Tool::roll);
    case u'y': return toolCommand(Tool::slip);
    case u'u': return toolCommand(Tool::slide);
    case u't': return toolCommand(Tool::trim);
    case u's': return command(Kind::toggleSnapping);
    case u'm': return command(Kind::addMarker);
    case u',': return command(Kind::insertEdit);
    case u'.': return command(Kind::overwriteEdit);
    case u'e': return command(Kind::appendEdit);
    case u'=': return command(Kind::zoomIn);
    case u'-': return command(Kind::zoomOut);
    // The character is lower-cased, so Shift+Z arrives here as 'z' with shift set; plain 'z' does
    // nothing.
    case u'z':
        if (shift) return command(Kind::zoomFit);
        return std::nullopt;
    default: return std::nullopt;
    }
}

void performKey(EditorModel& m, const KeyCommand& c) {
    switch (c.kind) {
    case Kind::togglePlay: m.togglePlay(); break;
    case Kind::deleteSelection: m.deleteSelection(c.ripple); break;
    case Kind::gotoStart: m.setPlayhead(0); break;
    case Kind::gotoEnd: m.setPlayhead(m.seq().duration()); break;
    case Kind::step: m.step(c.frames); break;
    case Kind::gotoEdit: m.gotoEdit(c.next); break;
    case Kind::jkl: m.jkl(c.letter); break;
    case Kind::markIn: m.markInPoint(); break;
    case Kind::markOut: m.markOutPoint(); break;
    case Kind::markClip: markClip(m); break;
    case Kind::clearMarks: m.clearMarks(); break;
    case Kind::tool: m.setTool(c.tool); break;
    case Kind::toggleSnapping:
        // Snapping is read back after it is set, so the status names the value the model kept.
        m.setSnapping(!m.snapping());
        m.setStatus(m.snapping() ? "Snapping on" : "Snapping off");
        break;
    case Kind::addMarker: m.addMarker(); break;
    case Kind::insertEdit: m.insertEdit(); break;
    case Kind::overwriteEdit: m.overwriteEdit(); break;
    case Kind::appendEdit: m.appendEdit(); break;
    case Kind::zoomIn: m.setPixelsPerFrame(TimelineZoom::zoomedIn(m.pixelsPerFrame())); break;
    case Kind::zoomOut: m.setPixelsPerFrame(TimelineZoom::zoomedOut(m.pixelsPerFrame())); break;
    case Kind::zoomFit: m.setPixelsPerFrame(TimelineZoom::fit(m.seq().duration())); break;
    }
}

bool endsEditing(const KeyPress& press, bool singleLine, const KeyGates& gates) {
    // Here textFocus must be true, the reverse of decideKey's gate; an open menu does not stop the
    // editing from ending.
    if (!gates.textFocus || gates.modalWindow || gates.sheetShown) return false;
    if (press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (press.key == Qt::Key_Escape) return true;
    // Multi-line editors keep Return for themselves, so only Escape ends their editing.
    return singleLine && (press.key == Qt::Key_Return || press.key == Qt::Key_Enter);
}

bool letsGoOfControl(const KeyPress& press, const KeyGates& gates) {
    // controlTakesKey is not a gate here, so Escape lets go even of a control that acts on keys.
    if (gates.textFocus || gates.modalWindow || gates.sheetShown || gates.menuOpen) return false;
    if (press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return press.key == Qt::Key_Escape;
}

namespace TimelineZoom {

// Going in from 30 gives 30 * 1.4 = 42, clamped to 40; going out from 0.06 gives about 0.043,
// clamped to 0.05.
double zoomedIn(double ppf) { return std::min(ppf * 1.4, maximum); }
double zoomedOut(double ppf) { return std::max(ppf / 1.4, minimum); }
double fit(std::int64_t duration) {
    // A 10-frame sequence counts as 30, so 1300 / 30 is about 43.3, clamped to 40; 2600 frames
    // give 0.5; zero or negative durations count as 30.
    const double frames = static_cast<double>(std::max<std::int64_t>(duration, 30));
    return std::max(std::min(1300.0 / frames, maximum), minimum);
}

}  // namespace TimelineZoom

void markClip(EditorModel& m) {
    // Out lands one past the last frame: start 100 and duration 50 give In 100 and Out 150.
    const std::optional<Clip> clip = m.focusClip();
    if (!clip) return;
    m.setMarkIn(clip->start);
    m.setMarkOut(clip->start + clip->duration);
}

}  // namespace orv
