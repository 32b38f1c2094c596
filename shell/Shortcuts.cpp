/*
 * Holds one fixed table of keyboard shortcuts, indexed by KeyAction. Each entry carries the Linux
 * key sequences, the text to show, the Mac-style glyph form and an optional note on a clash with
 * the desktop. all() builds the table once with makeTable, whose order check is what lets of()
 * index directly by enum value. displayOf renders a sequence using arrow and minus glyphs.
 * directMapping turns a Mac glyph form into the same kind of display text. expand replaces {name}
 * placeholders in help text with each shortcut's display string.
 */
#include "shell/Shortcuts.h"

#include <stdexcept>

namespace orv {
namespace {

constexpr auto ctrl = Qt::ControlModifier;
constexpr auto alt = Qt::AltModifier;
constexpr auto shift = Qt::ShiftModifier;

// Wraps one key combination into a single-step sequence; the second overload is for keys pressed
// without modifiers.
QKeySequence k(Qt::KeyboardModifiers mods, Qt::Key key) { return QKeySequence(QKeyCombination(mods, key)); }
QKeySequence k(Qt::Key key) { return QKeySequence(QKeyCombination(key)); }

// Builds a menu-scope entry. keys must hold at least one sequence, because the display text is
// taken from its first entry. The change note defaults to empty.
Shortcut menu(KeyAction a, const char* name, QList<QKeySequence> keys, const char* macForm, const char* change = "") {
    Shortcut s;
    s.action = a;
    s.name = QString::fromLatin1(name);
    s.scope = KeyScope::menu;
    s.keys = std::move(keys);
    // Runs while the static table in all() is still being built, so displayOf must never call
    // all(), byName or of().
    s.display = Shortcuts::displayOf(s.keys.first());
    s.macForm = QString::fromUtf8(macForm);
    s.change = QString::fromUtf8(change);
    return s;
}

// Same as menu but with single-key scope; these entries never carry a change note.
Shortcut single(KeyAction a, const char* name, QList<QKeySequence> keys, const char* macForm) {
    Shortcut s = menu(a, name, std::move(keys), macForm);
    s.scope = KeyScope::singleKey;
    return s;
}

// Describes a held modifier during a mouse action rather than a key press. It has no keys, so
// key() returns an empty sequence, and its display text is given literally rather than derived.
Shortcut gesture(KeyAction a, const char* name, Qt::KeyboardModifiers held, const char* display, const char* macForm) {
    Shortcut s;
    s.action = a;
    s.name = QString::fromLatin1(name);
    s.scope = KeyScope::gesture;
    s.held = held;
    s.display = QString::fromUtf8(display);
    s.macForm = QString::fromUtf8(macForm);
    return s;
}

// Shared change note, attached to the lCut entry.
const char* const byDesktop = "Ctrl+Alt+L locks the screen on Xfce, MATE, Cinnamon and KDE";

QList<Shortcut> makeTable() {
    using A = KeyAction;
    // Entries must appear in exactly the order of the KeyAction enumerators; the loop after the
    // list enforces this.
    QList<Shortcut> t{
        menu(A::newProject, "newProject", {k(ctrl, Qt::Key_N)}, "⌘N"),
        menu(A::newSequence, "newSequence", {k(ctrl | alt, Qt::Key_N)}, "⌥⌘N"),
        menu(A::openProject, "openProject", {k(ctrl, Qt::Key_O)}, "⌘O"),
        menu(A::importMedia, "importMedia", {k(ctrl, Qt::Key_I)}, "⌘I"),
        menu(A::saveProject, "saveProject", {k(ctrl, Qt::Key_S)}, "⌘S"),
        menu(A::saveProjectAs, "saveProjectAs", {k(ctrl | shift, Qt::Key_S)}, "⇧⌘S"),
        menu(A::exportDeliver, "exportDeliver", {k(ctrl, Qt::Key_E)}, "⌘E"),
        // File ▸ Quit: where Linux applications keep it (the Mac has it in the application menu).
        menu(A::quit, "quit", {k(ctrl, Qt::Key_Q)}, "⌘Q"),

        menu(A::undo, "undo", {k(ctrl, Qt::Key_Z)}, "⌘Z"),
        menu(A::redo, "redo", {k(ctrl | shift, Qt::Key_Z)}, "⇧⌘Z"),
        menu(A::cut, "cut", {k(ctrl, Qt::Key_X)}, "⌘X"),
        menu(A::copy, "copy", {k(ctrl, Qt::Key_C)}, "⌘C"),
        menu(A::paste, "paste", {k(ctrl, Qt::Key_V)}, "⌘V"),
        menu(A::pasteAttributes, "pasteAttributes", {k(ctrl | shift, Qt::Key_V)}, "⇧⌘V"),
        menu(A::selectAll, "selectAll", {k(ctrl, Qt::Key_A)}, "⌘A"),

        menu(A::bladeAll, "bladeAll", {k(ctrl, Qt::Key_K)}, "⌘K"),
        menu(A::addCrossfade, "addCrossfade", {k(ctrl, Qt::Key_T)}, "⌘T"),
        menu(A::jCut, "jCut", {k(ctrl | alt, Qt::Key_J)}, "⌥⌘J"),
        menu(A::lCut, "lCut", {k(ctrl | alt | shift, Qt::Key_L)}, "⌥⌘L", byDesktop),
        menu(A::link, "link", {k(ctrl, Qt::Key_L)}, "⌘L"),
        menu(A::unlink, "unlink", {k(ctrl | shift, Qt::Key_L)}, "⇧⌘L"),
        menu(A::nest, "nest", {k(ctrl | alt, Qt::Key_G)}, "⌥⌘G"),
        menu(A::enableDisable, "enableDisable", {k(ctrl | shift, Qt::Key_D)}, "⇧⌘D"),
        menu(A::freezeFrame, "freezeFrame", {k(ctrl | alt | shift, Qt::Key_F)}, "⌥⌘F",
             "Ctrl+Alt+F opens the file manager on Xfce"),
        menu(A::addLowerThird, "addLowerThird", {k(ctrl | alt | shift, Qt::Key_T)}, "⌃⌘T",
             "Meta (the Super key) belongs to the desktop, and Ctrl+Alt+T opens a terminal"),
        menu(A::addTitle, "addTitle", {k(ctrl | shift, Qt::Key_T)}, "⇧⌘T"),

        menu(A::recordVoiceOver, "recordVoiceOver", {k(ctrl | alt, Qt::Key_R)}, "⌥⌘R"),
        menu(A::workspace1, "workspace1", {k(ctrl, Qt::Key_1)}, "⌘1"),
        menu(A::workspace2, "workspace2", {k(ctrl, Qt::Key_2)}, "⌘2"),
        menu(A::workspace3, "workspace3", {k(ctrl, Qt::Key_3)}, "⌘3"),
        menu(A::workspace4, "workspace4", {k(ctrl, Qt::Key_4)}, "⌘4"),
        menu(A::workspace5, "workspace5", {k(ctrl, Qt::Key_5)}, "⌘5"),

        // The platform's standard ZoomIn and ZoomOut keys on Linux.
        menu(A::zoomIn, "zoomIn", {k(ctrl, Qt::Key_Plus)}, "⌘+"),
        menu(A::zoomOut, "zoomOut", {k(ctrl, Qt::Key_Minus)}, "⌘−"),
        menu(A::actualSize, "actualSize", {k(ctrl, Qt::Key_0)}, "⌘0"),
        // F1 is where Linux users look for Help.
        menu(A::help, "help", {k(ctrl, Qt::Key_Question), k(Qt::Key_F1)}, "⌘?"),

        // The Mac "delete" key is Backspace here; Forward Delete is Delete.
        single(A::playStop, "playStop", {k(Qt::Key_Space)}, "Space"),
        single(A::deleteLeaveGap, "deleteLeaveGap", {k(Qt::Key_Backspace), k(Qt::Key_Delete)}, "⌫"),
        single(A::rippleDelete, "rippleDelete", {k(shift, Qt::Key_Backspace), k(shift, Qt::Key_Delete)}, "⇧⌫"),
        single(A::gotoStart, "gotoStart", {k(Qt::Key_Home)}, "Home"),
        single(A::gotoEnd, "gotoEnd", {k(Qt::Key_End)}, "End"),
        single(A::stepBack, "stepBack", {k(Qt::Key_Left)}, "←"),
        single(A::stepForward, "stepForward", {k(Qt::Key_Right)}, "→"),
        single(A::stepBack10, "stepBack10", {k(shift, Qt::Key_Left)}, "⇧←"),
        single(A::stepForward10, "stepForward10", {k(shift, Qt::Key_Right)}, "⇧→"),
        single(A::previousEdit, "previousEdit", {k(Qt::Key_Up)}, "↑"),
        single(A::nextEdit, "nextEdit", {k(Qt::Key_Down)}, "↓"),
        single(A::shuttleBack, "shuttleBack", {k(Qt::Key_J)}, "J"),
        single(A::shuttleStop, "shuttleStop", {k(Qt::Key_K)}, "K"),
        single(A::shuttleForward, "shuttleForward", {k(Qt::Key_L)}, "L"),
        single(A::markIn, "markIn", {k(Qt::Key_I)}, "I"),
        single(A::markOut, "markOut", {k(Qt::Key_O)}, "O"),
        single(A::markClip, "markClip", {k(Qt::Key_X)}, "X"),
        single(A::clearMarks, "clearMarks", {k(alt, Qt::Key_X)}, "⌥X"),
        single(A::toolSelect, "toolSelect", {k(Qt::Key_A)}, "A"),
        single(A::toolBlade, "toolBlade", {k(Qt::Key_B)}, "B"),
        single(A::toolRipple, "toolRipple", {k(Qt::Key_R)}, "R"),
        single(A::toolRoll, "toolRoll", {k(Qt::Key_N)}, "N"),
        single(A::toolSlip, "toolSlip", {k(Qt::Key_Y)}, "Y"),
        single(A::toolSlide, "toolSlide", {k(Qt::Key_U)}, "U"),
        single(A::toolTrim, "toolTrim", {k(Qt::Key_T)}, "T"),
        single(A::toggleSnapping, "toggleSnapping", {k(Qt::Key_S)}, "S"),
        single(A::addMarker, "addMarker", {k(Qt::Key_M)}, "M"),
        single(A::insertEdit, "insertEdit", {k(Qt::Key_Comma)}, ","),
        single(A::overwriteEdit, "overwriteEdit", {k(Qt::Key_Period)}, "."),
        single(A::appendEdit, "appendEdit", {k(Qt::Key_E)}, "E"),
        single(A::timelineZoomIn, "timelineZoomIn", {k(Qt::Key_Equal)}, "="),
        single(A::timelineZoomOut, "timelineZoomOut", {k(Qt::Key_Minus)}, "−"),
        single(A::timelineZoomFit, "timelineZoomFit", {k(shift, Qt::Key_Z)}, "⇧Z"),

        gesture(A::addToSelection, "addToSelection", shift | ctrl, "Shift or Ctrl", "⇧ or ⌘"),
        gesture(A::ignoreLinks, "ignoreLinks", alt, "Alt", "⌥"),
        gesture(A::fineDrag, "fineDrag", shift, "Shift", "⇧"),
        gesture(A::scrollSideways, "scrollSideways", shift, "Shift+scroll", "⇧-scroll"),
        gesture(A::scrollZoom, "scrollZoom", alt, "Alt+scroll", "⌥-scroll"),
    };
    // Compares each entry's action with its position. A moved, missing or extra entry throws
    // logic_error the first time all() runs, instead of letting of() return the wrong shortcut.
    for (int i = 0; i < t.size(); ++i)
        if (static_cast<int>(t[i].action) != i) throw std::logic_error("shortcut table out of KeyAction order");
    return t;
}

// Maps the key part of a Mac glyph form to a Qt key. Glyphs that PortableText parsing does not
// read are matched first. Anything else is parsed, for example "Space" gives Key_Space and "K"
// gives Key_K. Text that does not parse gives Key_unknown.
Qt::Key keyOfGlyph(QStringView rest) {
    if (rest == u"⌫") return Qt::Key_Backspace;
    if (rest == u"←") return Qt::Key_Left;
    if (rest == u"→") return Qt::Key_Right;
    if (rest == u"↑") return Qt::Key_Up;
    if (rest == u"↓") return Qt::Key_Down;
    // The same minus glyph that displayOf produces for Key_Minus, so a table form such as "⌘−"
    // maps back to Key_Minus.
    if (rest == u"−") return Qt::Key_Minus;
    const QKeySequence parsed = QKeySequence::fromString(rest.toString(), QKeySequence::PortableText);
    // Only the first combination's key is used; any modifiers were already consumed by the caller.
    return parsed.isEmpty() ? Qt::Key_unknown : parsed[0].key();
}

}  // namespace

namespace Shortcuts {

// A function-local static, so the table is built once, on the first call. If makeTable throws, the
// initialisation is not complete, and the next call tries again.
const QList<Shortcut>& all() {
    static const QList<Shortcut> table = makeTable();
    return table;
}

// Indexes by enum value without a bounds check, relying on the order check in makeTable.
const Shortcut& of(KeyAction action) { return all()[static_cast<int>(action)]; }

// Linear scan returning the first entry whose name matches, or nullptr when none does; expand
// relies on that nullptr.
const Shortcut* byName(QStringView name) {
    for (const Shortcut& s : all())
        if (s.name == name) return &s;
    return nullptr;
}

// Gesture entries have no keys and give an empty sequence; for the others, only the first of
// several keys is returned.
QKeySequence key(KeyAction action) {
    const Shortcut& s = of(action);
    return s.keys.isEmpty() ? QKeySequence() : s.keys.first();
}

QString display(KeyAction action) { return of(action).display; }

// Only the first combination of the sequence decides the glyph. Arrows and minus get glyphs behind
// a modifier prefix; every other key falls back to the PortableText form of the whole sequence. An
// empty sequence gives an empty string.
QString displayOf(const QKeySequence& key) {
    if (key.isEmpty()) return {};
    const QKeyCombination combo = key[0];
    QString text;
    switch (combo.key()) {
    case Qt::Key_Left: text = QStringLiteral("←"); break;
    case Qt::Key_Right: text = QStringLiteral("→"); break;
    case Qt::Key_Up: text = QStringLiteral("↑"); break;
    case Qt::Key_Down: text = QStringLiteral("↓"); break;
    case Qt::Key_Minus: text = QStringLiteral("−"); break;
    default: return key.toString(QKeySequence::PortableText);
    }
    // Modifier prefix in Qt's own order and spelling.
    const QString modifiers = QKeySequence(QKeyCombination(combo.keyboardModifiers(), Qt::Key_A))
                                  .toString(QKeySequence::PortableText)
                                  .chopped(1);
    return modifiers + text;
}

// Reads leading modifier glyphs until the first character that is not one, then maps the rest to a
// key. The Mac command glyph becomes Ctrl. For example, "⇧⌘S" gives Shift and Ctrl with key S,
// displayed as "Ctrl+Shift+S".
QString directMapping(QStringView macForm) {
    Qt::KeyboardModifiers mods;
    qsizetype i = 0;
    for (; i < macForm.size(); ++i) {
        const QChar c = macForm[i];
        if (c == u'⌘') mods |= Qt::ControlModifier;
        else if (c == u'⌥') mods |= Qt::AltModifier;
        else if (c == u'⌃') mods |= Qt::MetaModifier;
        else if (c == u'⇧') mods |= Qt::ShiftModifier;
        else break;
    }
    const Qt::Key key = keyOfGlyph(macForm.mid(i));
    // An unrecognised or empty key part yields an empty string rather than a bare modifier prefix.
    if (key == Qt::Key_unknown) return {};
    return displayOf(QKeySequence(QKeyCombination(mods, key)));
}

// Replaces each {name} with that shortcut's display text. For example, "Press {playStop}" becomes
// "Press Space". An unknown name throws invalid_argument. A '{' with no later '}' ends the scan,
// and the rest is copied unchanged, braces included.
QString expand(QStringView text) {
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'{', from);
        if (open < 0) break;
        const qsizetype close = text.indexOf(u'}', open);
        if (close < 0) break;
        const QStringView name = text.mid(open + 1, close - open - 1);
        const Shortcut* s = byName(name);
        if (!s) throw std::invalid_argument("unknown key name in text: " + name.toString().toStdString());
        // The text before the brace is appended only after the name has been found, so nothing is
        // added for a name that throws.
        out += text.mid(from, open - from);
        out += s->display;
        from = close + 1;
    }
    out += text.mid(from);
    return out;
}

}  // namespace Shortcuts
}  // namespace orv
