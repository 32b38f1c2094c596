/*
 * Builds, on first use, the editor's single key table and answers lookups on it. Three builders
 * make the entries: menu for Ctrl chords, single for bare keys of the main view, and gesture for
 * modifiers held while using the pointer. makeTable lists the entries in KeyAction order and
 * checks that order, so of() can index the table by enum value. displayOf renders keys for menus
 * and Help, and expand puts those renderings into Help texts in place of "{name}" tokens.
 */
#include "registry/Shortcuts.h"

#include <stdexcept>

namespace orv {
namespace {

// Short aliases for the modifier flags keep each table row on one line.
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto alt = Qt::AltModifier;
constexpr auto shift = Qt::ShiftModifier;

// Builds a sequence of one chord, for example k(ctrl, Qt::Key_N) for Ctrl+N.
QKeySequence k(Qt::KeyboardModifiers mods, Qt::Key key) { return QKeySequence(QKeyCombination(mods, key)); }
QKeySequence k(Qt::Key key) { return QKeySequence(QKeyCombination(key)); }

// keys must hold at least one sequence, because the display text comes from the first one. With
// the default change of "" the entry records no reason.
Shortcut menu(KeyAction a, const char* name, QList<QKeySequence> keys, const char* change = "") {
    Shortcut s;
    s.action = a;
    s.name = QString::fromLatin1(name);
    s.scope = KeyScope::menu;
    s.keys = std::move(keys);
    s.display = Shortcuts::displayOf(s.keys.first());
    s.change = QString::fromUtf8(change);
    return s;
}

// Builds the entry as a menu entry so that keys and display are made the same way, then changes
// only the scope. change stays empty.
Shortcut single(KeyAction a, const char* name, QList<QKeySequence> keys) {
    Shortcut s = menu(a, name, std::move(keys));
    s.scope = KeyScope::singleKey;
    return s;
}

// A held modifier is not a key sequence, so keys stays empty and the display text is given
// literally. key() then returns an empty sequence for these entries.
Shortcut gesture(KeyAction a, const char* name, Qt::KeyboardModifiers held, const char* display) {
    Shortcut s;
    s.action = a;
    s.name = QString::fromLatin1(name);
    s.scope = KeyScope::gesture;
    s.held = held;
    s.display = QString::fromUtf8(display);
    return s;
}

// One reason text, shared by the entry whose chord adds Shift to get clear of the desktop's
// screen-lock chord.
const char* const byDesktop = "Ctrl+Alt+L locks the screen on Xfce, MATE, Cinnamon and KDE";

// The rows must follow the enumerators of KeyAction exactly. For example, newProject is 0 and
// comes first, and lCut is 18 and is the nineteenth row.
QList<Shortcut> makeTable() {
    using A = KeyAction;
    QList<Shortcut> t{
        menu(A::newProject, "newProject", {k(ctrl, Qt::Key_N)}),
        menu(A::newSequence, "newSequence", {k(ctrl | alt, Qt::Key_N)}),
        menu(A::openProject, "openProject", {k(ctrl, Qt::Key_O)}),
        menu(A::importMedia, "importMedia", {k(ctrl, Qt::Key_I)}),
        menu(A::saveProject, "saveProject", {k(ctrl, Qt::Key_S)}),
        menu(A::saveProjectAs, "saveProjectAs", {k(ctrl | shift, Qt::Key_S)}),
        menu(A::exportDeliver, "exportDeliver", {k(ctrl, Qt::Key_E)}),
        // Quit sits in the File menu, where desktop applications keep it.
        menu(A::quit, "quit", {k(ctrl, Qt::Key_Q)}),

        menu(A::undo, "undo", {k(ctrl, Qt::Key_Z)}),
        menu(A::redo, "redo", {k(ctrl | shift, Qt::Key_Z)}),
        menu(A::cut, "cut", {k(ctrl, Qt::Key_X)}),
        menu(A::copy, "copy", {k(ctrl, Qt::Key_C)}),
        menu(A::paste, "paste", {k(ctrl, Qt::Key_V)}),
        menu(A::pasteAttributes, "pasteAttributes", {k(ctrl | shift, Qt::Key_V)}),
        menu(A::selectAll, "selectAll", {k(ctrl, Qt::Key_A)}),

        menu(A::bladeAll, "bladeAll", {k(ctrl, Qt::Key_K)}),
        menu(A::addCrossfade, "addCrossfade", {k(ctrl, Qt::Key_T)}),
        menu(A::jCut, "jCut", {k(ctrl | alt, Qt::Key_J)}),
        menu(A::lCut, "lCut", {k(ctrl | alt | shift, Qt::Key_L)}, byDesktop),
        menu(A::link, "link", {k(ctrl, Qt::Key_L)}),
        menu(A::unlink, "unlink", {k(ctrl | shift, Qt::Key_L)}),
        menu(A::nest, "nest", {k(ctrl | alt, Qt::Key_G)}),
        menu(A::enableDisable, "enableDisable", {k(ctrl | shift, Qt::Key_D)}),
        menu(A::freezeFrame, "freezeFrame", {k(ctrl | alt | shift, Qt::Key_F)},
             "Ctrl+Alt+F opens the file manager on Xfce"),
        menu(A::addLowerThird, "addLowerThird", {k(ctrl | alt | shift, Qt::Key_T)},
             "Ctrl+Alt+T opens a terminal on most desktops"),
        menu(A::addTitle, "addTitle", {k(ctrl | shift, Qt::Key_T)}),

        menu(A::recordVoiceOver, "recordVoiceOver", {k(ctrl | alt, Qt::Key_R)}),
        menu(A::workspace1, "workspace1", {k(ctrl, Qt::Key_1)}),
        menu(A::workspace2, "workspace2", {k(ctrl, Qt::Key_2)}),
        menu(A::workspace3, "workspace3", {k(ctrl, Qt::Key_3)}),
        menu(A::workspace4, "workspace4", {k(ctrl, Qt::Key_4)}),
        menu(A::workspace5, "workspace5", {k(ctrl, Qt::Key_5)}),

        // Qt's ZoomIn and ZoomOut keys.
        menu(A::zoomIn, "zoomIn", {k(ctrl, Qt::Key_Plus)}),
        menu(A::zoomOut, "zoomOut", {k(ctrl, Qt::Key_Minus)}),
        menu(A::actualSize, "actualSize", {k(ctrl, Qt::Key_0)}),
        // F1 is where Linux users look for Help.
        menu(A::help, "help", {k(ctrl, Qt::Key_Question), k(Qt::Key_F1)}),

        // Both delete keys of a PC keyboard delete.
        single(A::playStop, "playStop", {k(Qt::Key_Space)}),
        single(A::deleteLeaveGap, "deleteLeaveGap", {k(Qt::Key_Backspace), k(Qt::Key_Delete)}),
        single(A::rippleDelete, "rippleDelete", {k(shift, Qt::Key_Backspace), k(shift, Qt::Key_Delete)}),
        single(A::gotoStart, "gotoStart", {k(Qt::Key_Home)}),
        single(A::gotoEnd, "gotoEnd", {k(Qt::Key_End)}),
        single(A::stepBack, "stepBack", {k(Qt::Key_Left)}),
        single(A::stepForward, "stepForward", {k(Qt::Key_Right)}),
        single(A::stepBack10, "stepBack10", {k(shift, Qt::Key_Left)}),
        single(A::stepForward10, "stepForward10", {k(shift, Qt::Key_Right)}),
        single(A::previousEdit, "previousEdit", {k(Qt::Key_Up)}),
        single(A::nextEdit, "nextEdit", {k(Qt::Key_Down)}),
        single(A::shuttleBack, "shuttleBack", {k(Qt::Key_J)}),
        single(A::shuttleStop, "shuttleStop", {k(Qt::Key_K)}),
        single(A::shuttleForward, "shuttleForward", {k(Qt::Key_L)}),
        single(A::markIn, "markIn", {k(Qt::Key_I)}),
        single(A::markOut, "markOut", {k(Qt::Key_O)}),
        single(A::markClip, "markClip", {k(Qt::Key_X)}),
        single(A::clearMarks, "clearMarks", {k(alt, Qt::Key_X)}),
        single(A::toolSelect, "toolSelect", {k(Qt::Key_A)}),
        single(A::toolBlade, "toolBlade", {k(Qt::Key_B)}),
        single(A::toolRipple, "toolRipple", {k(Qt::Key_R)}),
        single(A::toolRoll, "toolRoll", {k(Qt::Key_N)}),
        single(A::toolSlip, "toolSlip", {k(Qt::Key_Y)}),
        single(A::toolSlide, "toolSlide", {k(Qt::Key_U)}),
        single(A::toolTrim, "toolTrim", {k(Qt::Key_T)}),
        single(A::toggleSnapping, "toggleSnapping", {k(Qt::Key_S)}),
        single(A::addMarker, "addMarker", {k(Qt::Key_M)}),
        single(A::insertEdit, "insertEdit", {k(Qt::Key_Comma)}),
        single(A::overwriteEdit, "overwriteEdit", {k(Qt::Key_Period)}),
        single(A::appendEdit, "appendEdit", {k(Qt::Key_E)}),
        single(A::timelineZoomIn, "timelineZoomIn", {k(Qt::Key_Equal)}),
        single(A::timelineZoomOut, "timelineZoomOut", {k(Qt::Key_Minus)}),
        single(A::timelineZoomFit, "timelineZoomFit", {k(shift, Qt::Key_Z)}),

        gesture(A::addToSelection, "addToSelection", shift | ctrl, "Shift or Ctrl"),
        gesture(A::ignoreLinks, "ignoreLinks", alt, "Alt"),
        gesture(A::fineDrag, "fineDrag", shift, "Shift"),
        gesture(A::scrollSideways, "scrollSideways", shift, "Shift+scroll"),
        gesture(A::scrollZoom, "scrollZoom", alt, "Alt+scroll"),
    };
    // If a row is inserted or moved out of order, this throws std::logic_error the first time
    // all() is called, instead of letting of() return another action's entry later.
    for (int i = 0; i < t.size(); ++i)
        if (static_cast<int>(t[i].action) != i) throw std::logic_error("shortcut table out of KeyAction order");
    return t;
}

}  // namespace

namespace Shortcuts {

// A function-local static is built once, and C++ makes its initialisation thread-safe. If
// makeTable throws, the initialisation is retried on the next call.
const QList<Shortcut>& all() {
    static const QList<Shortcut> table = makeTable();
    return table;
}

// Indexes by enum value, which works only because makeTable has checked that row i holds action i.
const Shortcut& of(KeyAction action) { return all()[static_cast<int>(action)]; }

// A linear, case-sensitive match on name. The pointer it returns points into the static table and
// stays valid until the program exits. Returns nullptr for an unknown name.
const Shortcut* byName(QStringView name) {
    for (const Shortcut& s : all())
        if (s.name == name) return &s;
    return nullptr;
}

// For entries with several keys, such as help, returns the first. For gestures it returns an empty
// sequence.
QKeySequence key(KeyAction action) {
    const Shortcut& s = of(action);
    return s.keys.isEmpty() ? QKeySequence() : s.keys.first();
}

QString display(KeyAction action) { return of(action).display; }

// Only the first chord gets symbols. For example, Shift+Left becomes "Shift+←".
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
    // Any other key falls back to Qt's text for the whole sequence, for example "Ctrl+N".
    default: return key.toString(QKeySequence::PortableText);
    }
    // Modifier prefix in Qt's own order and spelling.
    const QString modifiers = QKeySequence(QKeyCombination(combo.keyboardModifiers(), Qt::Key_A))
                                  .toString(QKeySequence::PortableText)
                                  .chopped(1);
    // The helper sequence reads "Shift+A" for Shift and "A" for no modifiers. Chopping the final
    // "A" leaves "Shift+" or "", and the key's symbol is then appended to that.
    return modifiers + text;
}

// For example, "Press {bladeAll}" becomes "Press Ctrl+K". Text outside the tokens is copied
// unchanged.
QString expand(QStringView text) {
    QString out;
    // Reserves the input length as an estimate of the output size. Display texts may make the
    // result longer or shorter.
    out.reserve(text.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'{', from);
        if (open < 0) break;
        // The closing brace is searched for from the opening one. So "{a{b}" yields the name
        // "a{b", which is unknown and throws.
        const qsizetype close = text.indexOf(u'}', open);
        // An opening brace that is never closed is copied, with the text after it, as plain text.
        if (close < 0) break;
        const QStringView name = text.mid(open + 1, close - open - 1);
        const Shortcut* s = byName(name);
        // Throws before anything is appended, so no partial result escapes.
        if (!s) throw std::invalid_argument("unknown key name in text: " + name.toString().toStdString());
        out += text.mid(from, open - from);
        out += s->display;
        from = close + 1;
    }
    // Appends whatever follows the last token, or the whole text when there is no token.
    out += text.mid(from);
    return out;
}

}  // namespace Shortcuts
}  // namespace orv
