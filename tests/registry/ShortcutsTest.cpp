/*
 * Tests for the shortcut table. Each entry must be reachable by action and by name, names and keys
 * must be unique, and every key must be a single chord. Gesture entries have no keys. No key may
 * be one that Linux desktops take, and an added Shift must appear only where the chord without it
 * is taken. Scopes must fit their modifiers. Tests also cover display texts and the expansion of
 * {name} placeholders in text.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "QtPrinters.h"
#include "registry/Shortcuts.h"

namespace orv {
namespace {

// Decodes the literal as UTF-8, so expected texts with non-ASCII signs such as "−" or "←" compare
// as written.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Keys that common Linux desktops (GNOME, KDE, Xfce, MATE, Cinnamon) take
// before an application sees them.
bool reservedByDesktops(const QKeySequence& key) {
    // Only the first chord is looked at; the table test requires each sequence to hold exactly one
    // chord.
    const QKeyCombination c = key[0];
    // Any chord with Meta counts as taken, whatever its key.
    if (c.keyboardModifiers() & Qt::MetaModifier) return true;
    static const std::set<QString> reserved{
        q("Ctrl+Alt+T"), q("Ctrl+Alt+L"), q("Ctrl+Alt+F"), q("Ctrl+Alt+D"), q("Ctrl+Alt+Del"), q("Ctrl+Alt+Esc"),
        q("Ctrl+Alt+Left"), q("Ctrl+Alt+Right"), q("Ctrl+Alt+Up"), q("Ctrl+Alt+Down"), q("Ctrl+Alt+Shift+R"),
        q("Alt+F1"), q("Alt+F2"), q("Alt+F4"), q("Alt+Tab"), q("Alt+Space"), q("Ctrl+Alt+Backspace"),
    };
    // A key matches only when its PortableText equals one of these strings exactly; for example,
    // Ctrl+Alt+L matches but Ctrl+Alt+Shift+L does not.
    return reserved.count(key.toString(QKeySequence::PortableText)) > 0;
}

TEST(Shortcuts, TableIsIndexedByActionWithUniqueNamesAndKeys) {
    std::set<QString> names, keys;
    for (const Shortcut& s : Shortcuts::all()) {
        SCOPED_TRACE(s.name.toStdString());
        // Compares addresses, so of() and byName() must return the table's own entry rather than
        // an equal one.
        EXPECT_EQ(&Shortcuts::of(s.action), &s);
        EXPECT_EQ(Shortcuts::byName(s.name), &s);
        EXPECT_TRUE(names.insert(s.name).second);
        EXPECT_FALSE(s.display.isEmpty());
        for (const QKeySequence& k : s.keys) {
            // One chord per sequence is what reservedByDesktops and the Shift check rely on when
            // they read only k[0].
            EXPECT_EQ(k.count(), 1);
            EXPECT_TRUE(keys.insert(k.toString(QKeySequence::PortableText)).second) << "used twice";
        }
        // An entry is a gesture exactly when it has no keys; neither may occur without the other.
        EXPECT_EQ(s.scope == KeyScope::gesture, s.keys.isEmpty());
    }
    EXPECT_EQ(Shortcuts::byName(u"noSuchKey"), nullptr);
}

TEST(Shortcuts, NoKeyIsTheDesktopsAndShiftIsAddedOnlyWhereItWouldBe) {
    std::set<QString> changed;
    for (const Shortcut& s : Shortcuts::all()) {
        // Gestures are skipped because keys.first() on their empty list is not allowed.
        if (s.scope == KeyScope::gesture) continue;
        SCOPED_TRACE(s.name.toStdString());
        // The shown text must be the one derived from the first key, so extra keys such as F1 or
        // Delete never change it.
        EXPECT_EQ(s.display, Shortcuts::displayOf(s.keys.first()));
        for (const QKeySequence& k : s.keys) EXPECT_FALSE(reservedByDesktops(k)) << k.toString().toStdString();
        if (s.change.isEmpty()) continue;
        // The chord without the added Shift is one the desktop keeps.
        changed.insert(s.name);
        // Example: lCut is Ctrl+Alt+Shift+L; dropping Shift gives Ctrl+Alt+L, which is in the
        // reserved set, so the check passes.
        const QKeyCombination key = s.keys.first()[0];
        ASSERT_TRUE(key.keyboardModifiers() & Qt::ShiftModifier);
        EXPECT_TRUE(reservedByDesktops(QKeySequence(QKeyCombination(key.keyboardModifiers() & ~Qt::ShiftModifier, key.key()))));
    }
    // Exactly these three entries may carry a change note; adding or removing one makes this fail.
    EXPECT_EQ(changed, (std::set<QString>{q("lCut"), q("freezeFrame"), q("addLowerThird")}));
}

TEST(Shortcuts, ScopesMatchTheirModifiers) {
    for (const Shortcut& s : Shortcuts::all()) {
        SCOPED_TRACE(s.name.toStdString());
        for (const QKeySequence& k : s.keys) {
            const auto mods = k[0].keyboardModifiers();
            if (s.scope == KeyScope::singleKey) {  // the key filter lets Ctrl and Meta pass to the menus
                EXPECT_FALSE(mods & (Qt::ControlModifier | Qt::MetaModifier));
            } else if (k[0].key() != Qt::Key_F1) {
                EXPECT_TRUE(mods & Qt::ControlModifier);
            }
        }
    }
}

TEST(Shortcuts, DisplayTextsReadAsOnLinux) {
    using A = KeyAction;
    const std::pair<A, const char*> cases[] = {
        {A::bladeAll, "Ctrl+K"},           {A::newSequence, "Ctrl+Alt+N"},     {A::redo, "Ctrl+Shift+Z"},
        {A::jCut, "Ctrl+Alt+J"},           {A::lCut, "Ctrl+Alt+Shift+L"},      {A::freezeFrame, "Ctrl+Alt+Shift+F"},
        {A::addLowerThird, "Ctrl+Alt+Shift+T"}, {A::addTitle, "Ctrl+Shift+T"}, {A::workspace5, "Ctrl+5"},
        {A::help, "Ctrl+?"},               {A::zoomIn, "Ctrl++"},              {A::zoomOut, "Ctrl+−"},
        {A::actualSize, "Ctrl+0"},         {A::deleteLeaveGap, "Backspace"},   {A::rippleDelete, "Shift+Backspace"},
        {A::clearMarks, "Alt+X"},          {A::stepBack10, "Shift+←"},         {A::previousEdit, "↑"},
        {A::timelineZoomOut, "−"},         {A::timelineZoomFit, "Shift+Z"},    {A::insertEdit, ","},
        {A::playStop, "Space"},            {A::ignoreLinks, "Alt"},            {A::scrollZoom, "Alt+scroll"},
    };
    // Display texts use Unicode minus and arrows, not ASCII, so zoomOut must read "Ctrl+−".
    for (const auto& [action, text] : cases) EXPECT_EQ(Shortcuts::display(action), q(text));

    // Help also opens with F1; both delete keys of a PC keyboard delete.
    EXPECT_EQ(Shortcuts::of(A::help).keys, (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Question),
                                                                 QKeySequence(Qt::Key_F1)}));
    EXPECT_TRUE(Shortcuts::of(A::deleteLeaveGap).keys.contains(QKeySequence(Qt::Key_Delete)));
    EXPECT_TRUE(Shortcuts::of(A::rippleDelete).keys.contains(QKeySequence(Qt::SHIFT | Qt::Key_Delete)));
    EXPECT_EQ(Shortcuts::key(A::toolRoll), QKeySequence(Qt::Key_N));
}

TEST(Shortcuts, ExpandReplacesNamesByTheirDisplayText) {
    // Each {name} becomes that entry's display text, and all text around it is kept as is.
    EXPECT_EQ(Shortcuts::expand(u"• {bladeAll} — blade; {lCut} / {toolRoll}"), q("• Ctrl+K — blade; Ctrl+Alt+Shift+L / N"));
    EXPECT_EQ(Shortcuts::expand(u"no keys here"), q("no keys here"));
    // A brace with no closing brace is left as literal text rather than treated as a name.
    EXPECT_EQ(Shortcuts::expand(u"an unclosed { stays"), q("an unclosed { stays"));
    // An unknown name inside braces throws instead of staying in the text.
    EXPECT_THROW(Shortcuts::expand(u"{noSuchKey}"), std::invalid_argument);
}

}  // namespace
}  // namespace orv
