#include "shell/KeyFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>

#include "chromekit/ChromeFocus.h"
#include "editor/EditorModel.h"
#include "shell/TextRouting.h"

namespace orv {

namespace {

bool singleLine(const QWidget* w) { return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w); }

bool inMenuBar(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QMenuBar*>(w)) return true;
    return false;
}

// The menu bar with a title lit by the keyboard (after F10, Alt, or Escape
// out of one of its menus): its arrows and letters move along the titles.
bool menuBarHasKeys(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* bar = qobject_cast<const QMenuBar*>(w)) return bar->activeAction() != nullptr;
    return false;
}

// The text entry being edited, when there is one.
QWidget* editedField() {
    QWidget* focus = QApplication::focusWidget();
    return isTextEntry(focus) ? focus : nullptr;
}

}  // namespace

KeyFilter::KeyFilter(EditorModel& m, QObject* parent) : QObject(parent), m_(m) {}

KeyFilter::~KeyFilter() { remove(); }

void KeyFilter::install() {
    if (installed_ || !qApp) return;
    qApp->installEventFilter(this);
    installed_ = true;
}

void KeyFilter::remove() {
    if (!installed_ || !qApp) return;
    qApp->removeEventFilter(this);
    installed_ = false;
}

KeyGates KeyFilter::currentGates() const {
    KeyGates gates;
    gates.textFocus = isTextEntry(QApplication::focusWidget());
    gates.modalWindow = QApplication::activeModalWidget() != nullptr;
    gates.sheetShown = m_.sheet().has_value();
    // An open menu takes its arrows and letters; so does the bar while it has the keys.
    gates.menuOpen = QApplication::activePopupWidget() != nullptr || menuBarHasKeys(QApplication::focusWidget());
    return gates;
}

bool KeyFilter::handleKey(const QKeyEvent& event) {
    KeyGates gates = currentGates();
    gates.controlTakesKey = ChromeFocus::takesKey(QApplication::focusWidget(), event.key(), event.modifiers());
    const std::optional<KeyCommand> command = decideKey(KeyPress{event.key(), event.text(), event.modifiers()}, gates);
    if (!command) return false;
    perform_(m_, *command);
    return true;
}

void KeyFilter::endEditing(QWidget* field, bool byKey) {
    if (!field->hasFocus()) return;
    // By a key: the focus goes home (the timeline), or to the window itself,
    // whose keys go to the key monitor again. By a press elsewhere: Qt has
    // given the focus to what was pressed, or it goes to the window.
    if (byKey) ChromeFocus::returnHome(field->window());
    else field->clearFocus();
}

bool KeyFilter::letGo(QWidget* receiver, const QKeyEvent& key) const {
    QWidget* focused = QApplication::focusWidget();
    if (!view_ || !focused || receiver != focused || focused->window() != view_->window()) return false;
    // At home, only a ring (Tab went round to it) is let go of.
    if (focused == ChromeFocus::home(focused->window()) && !ChromeFocus::showsRing(focused)) return false;
    if (!letsGoOfControl(KeyPress{key.key(), key.text(), key.modifiers()}, currentGates())) return false;
    ChromeFocus::returnHome(focused->window());
    return true;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the window first and then each widget from the
    // focused one upwards; the widgets' turn decides, once per press.
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (widget == QApplication::focusWidget() && isTextEntry(widget) &&
            endsEditing(KeyPress{key->key(), key->text(), key->modifiers()}, singleLine(widget), currentGates())) {
            // The field has the key first (a line edit's Return is its "return pressed"), then lets go.
            static_cast<QObject*>(widget)->event(key);
            endEditing(widget, true);
            key->accept();
            return true;
        }
        if (letGo(widget, *key)) {
            key->accept();
            return true;
        }
        return handleKey(*key);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // A press anywhere outside the field being edited (a ruler, a viewer, a
        // panel's background) ends the editing. Qt has already moved the focus
        // when the press landed on something that takes it. The menu bar keeps
        // it: its Copy and Paste act on the field.
        QWidget* field = editedField();
        if (field && field->window() == widget->window() && field != widget && !field->isAncestorOf(widget) &&
            !inMenuBar(widget))
            endEditing(field, false);
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // A text field claims Ctrl+Z and the like for itself; when it has
        // nothing to undo (or cannot take the command) the menu's item runs.
        auto* key = static_cast<QKeyEvent*>(event);
        if (widget != QApplication::focusWidget() || !isTextEntry(widget)) return false;
        if (const auto text = textCommandOf(*key); text && !textTakes(widget, *text)) {
            key->ignore();
            return true;
        }
    }
    return false;
}

}  // namespace orv
