/*
 * Checks the key decisions without widgets or events: a press is only a key code, its typed text
 * and modifiers. decideKey turns a press and a set of gates into an optional command; endsEditing
 * and letsGoOfControl rule on Escape and Return. TimelineZoom's steps and fit are checked at their
 * limits. The last test walks the shortcut registry and confirms each single-key entry decides to
 * the command kind its action names.
 */
#include <gtest/gtest.h>

#include <map>

#include "shell/KeyRules.h"
#include "registry/Shortcuts.h"

namespace orv {
namespace {

using Kind = KeyCommand::Kind;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto alt = Qt::AltModifier;

// Default gates are all false, so nothing blocks the decision unless a test says so.
std::optional<KeyCommand> press(int key, const QString& text, Qt::KeyboardModifiers mods = {}, KeyGates gates = {}) {
    return decideKey(KeyPress{key, text, mods}, gates);
}

// The other fields keep their defaults, so this matches only commands that carry no letter, tool,
// step or flag.
KeyCommand kind(Kind k) { return KeyCommand{k}; }

TEST(KeyRules, EveryGateLetsTheKeyPass) {
    ASSERT_TRUE(press(Qt::Key_J, "j"));
    // Each of the three positional gates, set alone, stops a key that otherwise becomes a command.
    EXPECT_FALSE(press(Qt::Key_J, "j", {}, KeyGates{true, false, false}));
    EXPECT_FALSE(press(Qt::Key_Space, " ", {}, KeyGates{false, true, false}));
    EXPECT_FALSE(press(Qt::Key_Space, " ", {}, KeyGates{false, false, true}));
    // An open menu keeps its arrows and letters; a control showing its focus ring the keys it acts on.
    KeyGates menu;
    menu.menuOpen = true;
    for (const auto& [key, text] : {std::pair{int(Qt::Key_Down), ""}, std::pair{int(Qt::Key_E), "e"}})
        EXPECT_FALSE(press(key, text, {}, menu)) << key;
    KeyGates control;
    control.controlTakesKey = true;
    EXPECT_FALSE(press(Qt::Key_Space, " ", {}, control));
    EXPECT_FALSE(press(Qt::Key_Left, "", {}, control));
    // Ctrl, Meta and Ctrl+Shift produce no command for any key, even keys that decide a command
    // without modifiers.
    for (const auto mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::MetaModifier),
                            Qt::ControlModifier | Qt::ShiftModifier})
        for (const int key : {int(Qt::Key_K), int(Qt::Key_Space), int(Qt::Key_Left), int(Qt::Key_Backspace)})
            EXPECT_FALSE(press(key, "k", mods)) << key;
}

TEST(KeyRules, EscapeAndReturnEndAnEditWhereTheKeysAreTheFields) {
    // Only the first gate is set: a text widget has the keys, and no modal window or sheet is
    // open.
    const KeyGates editing{true, false, false};
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        bool singleLine;
        KeyGates gates;
        bool ends;
    };
    // Escape ends the edit in fields and text editors alike. Return and Enter end it only in a
    // single-line field, with Shift allowed but not Alt or Ctrl. A modal window or sheet keeps
    // both keys for itself.
    for (const Case& c : {
             Case{"Escape in a field", Qt::Key_Escape, {}, true, editing, true},
             Case{"Escape in a text editor", Qt::Key_Escape, {}, false, editing, true},
             Case{"Return in a field", Qt::Key_Return, {}, true, editing, true},
             Case{"Enter in a field", Qt::Key_Enter, Qt::KeypadModifier, true, editing, true},
             Case{"Shift+Return in a field", Qt::Key_Return, shift, true, editing, true},
             Case{"Return in a text editor starts a line", Qt::Key_Return, {}, false, editing, false},
             Case{"Alt+Return", Qt::Key_Return, alt, true, editing, false},
             Case{"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, true, editing, false},
             Case{"a letter", Qt::Key_J, {}, true, editing, false},
             Case{"nothing being edited", Qt::Key_Escape, {}, true, KeyGates{}, false},
             Case{"a modal window's own Escape", Qt::Key_Escape, {}, true, KeyGates{true, true, false}, false},
             Case{"a sheet's own Return", Qt::Key_Return, {}, true, KeyGates{true, false, true}, false},
         }) {
        SCOPED_TRACE(c.what);
        // The text is left empty; the cases vary only the code, the modifiers, the single-line
        // flag and the gates.
        EXPECT_EQ(endsEditing(KeyPress{c.key, QString(), c.mods}, c.singleLine, c.gates), c.ends);
    }
}

TEST(KeyRules, EscapeLetsGoOfAControlUnlessAMenuASheetOrAFieldHasIt) {
    KeyGates menu, modal, sheet, text, control;
    menu.menuOpen = true;
    modal.modalWindow = true;
    sheet.sheetShown = true;
    text.textFocus = true;
    control.controlTakesKey = true;
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        KeyGates gates;
        bool letsGo;
    };
    // Escape, with or without Shift, lets go even of a control that takes keys such as Space. Alt
    // and Ctrl stop it. An open menu, modal window, sheet or text focus keeps Escape for itself.
    for (const Case& c : {
             Case{"Escape", Qt::Key_Escape, {}, KeyGates{}, true},
             Case{"Shift+Escape", Qt::Key_Escape, shift, KeyGates{}, true},
             Case{"Escape on a control that takes Space", Qt::Key_Escape, {}, control, true},
             Case{"Space", Qt::Key_Space, {}, KeyGates{}, false},
             Case{"Return", Qt::Key_Return, {}, KeyGates{}, false},
             Case{"Alt+Escape", Qt::Key_Escape, alt, KeyGates{}, false},
             Case{"Ctrl+Escape", Qt::Key_Escape, Qt::ControlModifier, KeyGates{}, false},
             Case{"an open menu's Escape", Qt::Key_Escape, {}, menu, false},
             Case{"a modal window's Escape", Qt::Key_Escape, {}, modal, false},
             Case{"a sheet's Escape", Qt::Key_Escape, {}, sheet, false},
             Case{"a text field's Escape (it ends the editing)", Qt::Key_Escape, {}, text, false},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(letsGoOfControl(KeyPress{c.key, QString(), c.mods}, c.gates), c.letsGo);
    }
}

TEST(KeyRules, KeysByKeyCodeIgnoreAltAndReadShift) {
    // The same answers are expected with and without Alt, so Alt never changes a key decided by
    // its code.
    for (const auto mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(alt)}) {
        EXPECT_EQ(press(Qt::Key_Space, " ", mods), kind(Kind::togglePlay));
        EXPECT_EQ(press(Qt::Key_Home, "", mods), kind(Kind::gotoStart));
        EXPECT_EQ(press(Qt::Key_End, "", mods), kind(Kind::gotoEnd));
        for (const int del : {int(Qt::Key_Backspace), int(Qt::Key_Delete)}) {
            EXPECT_EQ(press(del, "", mods)->ripple, false);
            // Shift turns a plain delete into a ripple delete, for both Backspace and Delete.
            EXPECT_EQ(press(del, "", mods | shift)->ripple, true);
            EXPECT_EQ(press(del, "", mods)->kind, Kind::deleteSelection);
        }
        EXPECT_EQ(press(Qt::Key_Left, "", mods)->frames, -1);
        // Shift makes a step ten frames instead of one, in either direction.
        EXPECT_EQ(press(Qt::Key_Left, "", mods | shift)->frames, -10);
        EXPECT_EQ(press(Qt::Key_Right, "", mods)->frames, 1);
        EXPECT_EQ(press(Qt::Key_Right, "", mods | shift)->frames, 10);
        EXPECT_EQ(press(Qt::Key_Down, "", mods)->next, true);
        EXPECT_EQ(press(Qt::Key_Up, "", mods)->next, false);
        EXPECT_EQ(press(Qt::Key_Up, "", mods)->kind, Kind::gotoEdit);
    }
}

TEST(KeyRules, CharactersAreReadLowerCased) {
    struct Case {
        int key;
        const char* text;
        Qt::KeyboardModifiers mods;
        std::optional<KeyCommand> expected;
    };
    KeyCommand shuttle = kind(Kind::jkl);
    shuttle.letter = U'l';
    KeyCommand blade = kind(Kind::tool);
    blade.tool = Tool::blade;
    const Case cases[] = {
        {Qt::Key_L, "l", {}, shuttle},
        {Qt::Key_I, "I", shift, kind(Kind::markIn)},  // Shift-I marks In
        {Qt::Key_B, "B", shift, blade},
        {Qt::Key_X, "x", {}, kind(Kind::markClip)},
        {Qt::Key_X, "x", alt, kind(Kind::clearMarks)},
        {Qt::Key_X, "", alt, kind(Kind::clearMarks)},  // a layout that types nothing with Alt
        {Qt::Key_M, "m", alt, std::nullopt},           // with Alt only "x" counts
        {Qt::Key_Z, "z", {}, std::nullopt},
        {Qt::Key_Z, "Z", shift, kind(Kind::zoomFit)},
        {Qt::Key_Equal, "=", {}, kind(Kind::zoomIn)},
        {Qt::Key_Plus, "+", shift, std::nullopt},  // Shift with "=" types "+"
        {Qt::Key_Minus, "-", {}, kind(Kind::zoomOut)},
        {Qt::Key_Comma, ",", {}, kind(Kind::insertEdit)},
        {Qt::Key_Period, ".", {}, kind(Kind::overwriteEdit)},
        {Qt::Key_E, "e", {}, kind(Kind::appendEdit)},
        {Qt::Key_S, "s", {}, kind(Kind::toggleSnapping)},
        {Qt::Key_Q, "q", {}, std::nullopt},
        {Qt::Key_F5, "", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(press(c.key, QString::fromLatin1(c.text), c.mods), c.expected) << c.text << " key " << c.key;
}

TEST(KeyRules, TimelineZoomStopsAtItsLimits) {
    double ppf = 3.0;
    // From 3.0, twenty steps in would far exceed 40, so the value stops at that cap.
    for (int i = 0; i < 20; ++i) ppf = TimelineZoom::zoomedIn(ppf);
    EXPECT_EQ(ppf, 40);
    for (int i = 0; i < 40; ++i) ppf = TimelineZoom::zoomedOut(ppf);
    // Forty steps out from 40 settle on the 0.05 floor.
    EXPECT_EQ(ppf, 0.05);
    // Each key clamps only on the side it moves towards.
    EXPECT_DOUBLE_EQ(TimelineZoom::zoomedIn(0.01), 0.014);
    EXPECT_DOUBLE_EQ(TimelineZoom::zoomedOut(100), 100 / 1.4);

    // Read against the 1300 points that gave 13 for 100 frames in the filter test: 1300 / 2600 =
    // 0.5. Both 1300 / 29 ≈ 44.8 and a length of 0 end at 40. 1300 / 52000 = 0.025 is raised to
    // 0.05.
    EXPECT_EQ(TimelineZoom::fit(0), 40);
    EXPECT_EQ(TimelineZoom::fit(29), 40);
    EXPECT_EQ(TimelineZoom::fit(2600), 0.5);
    EXPECT_EQ(TimelineZoom::fit(52000), 0.05);
}

// Every single key of the key table means the command its entry names.
TEST(KeyRules, TheKeyTableAndTheDecisionsAgree) {
    using A = KeyAction;
    // The expected command kind for each action; several actions share a kind and differ only in
    // the command's fields.
    const std::map<A, Kind> kinds{
        {A::playStop, Kind::togglePlay}, {A::deleteLeaveGap, Kind::deleteSelection},
        {A::rippleDelete, Kind::deleteSelection}, {A::gotoStart, Kind::gotoStart}, {A::gotoEnd, Kind::gotoEnd},
        {A::stepBack, Kind::step}, {A::stepForward, Kind::step}, {A::stepBack10, Kind::step},
        {A::stepForward10, Kind::step}, {A::previousEdit, Kind::gotoEdit}, {A::nextEdit, Kind::gotoEdit},
        {A::shuttleBack, Kind::jkl}, {A::shuttleStop, Kind::jkl}, {A::shuttleForward, Kind::jkl},
        {A::markIn, Kind::markIn}, {A::markOut, Kind::markOut}, {A::markClip, Kind::markClip},
        {A::clearMarks, Kind::clearMarks}, {A::toolSelect, Kind::tool}, {A::toolBlade, Kind::tool},
        {A::toolRipple, Kind::tool}, {A::toolRoll, Kind::tool}, {A::toolSlip, Kind::tool}, {A::toolSlide, Kind::tool},
        {A::toolTrim, Kind::tool}, {A::toggleSnapping, Kind::toggleSnapping}, {A::addMarker, Kind::addMarker},
        {A::insertEdit, Kind::insertEdit}, {A::overwriteEdit, Kind::overwriteEdit}, {A::appendEdit, Kind::appendEdit},
        {A::timelineZoomIn, Kind::zoomIn}, {A::timelineZoomOut, Kind::zoomOut}, {A::timelineZoomFit, Kind::zoomFit},
    };
    // Counts single-key entries. Each must be found in the map, and the final count must equal the
    // map's size.
    int seen = 0;
    for (const Shortcut& s : Shortcuts::all()) {
        if (s.scope != KeyScope::singleKey) continue;
        ++seen;
        SCOPED_TRACE(s.name.toStdString());
        ASSERT_TRUE(kinds.count(s.action));
        for (const QKeySequence& k : s.keys) {
            // Only the first combination of each sequence is decided, as single-key entries hold
            // one key.
            const QKeyCombination c = k[0];
            QString text;
            // Rebuild the text the key would type: a lower-case letter, upper-cased under Shift,
            // so Shift+Z gives "Z".
            if (c.key() >= Qt::Key_A && c.key() <= Qt::Key_Z) {
                text = QChar(u'a' + (c.key() - Qt::Key_A));
                if (c.keyboardModifiers() & Qt::ShiftModifier) text = text.toUpper();
            } else if (c.key() >= Qt::Key_Space && c.key() <= Qt::Key_AsciiTilde) {
                text = QChar(c.key());
            }
            const auto decided = press(c.key(), text, c.keyboardModifiers());
            ASSERT_TRUE(decided) << k.toString().toStdString();
            EXPECT_EQ(decided->kind, kinds.at(s.action)) << k.toString().toStdString();
        }
    }
    EXPECT_EQ(seen, static_cast<int>(kinds.size()));
}

}  // namespace
}  // namespace orv
