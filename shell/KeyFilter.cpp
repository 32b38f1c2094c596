#include "shell/KeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "editor/EditorModel.h"
#include "shell/TextRouting.h"

namespace orv {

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
    return gates;
}

bool KeyFilter::handleKey(const QKeyEvent& event) {
    const std::optional<KeyCommand> command =
        decideKey(KeyPress{event.key(), event.text(), event.modifiers()}, currentGates());
    if (!command) return false;
    perform_(m_, *command);
    return true;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the window first and then each widget from the
    // focused one upwards; the widgets' turn decides, once per press.
    if (!watched->isWidgetType()) return false;
    if (event->type() == QEvent::KeyPress) return handleKey(*static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::ShortcutOverride) {
        // A text field claims Ctrl+Z and the like for itself; when it has
        // nothing to undo (or cannot take the command) the menu's item runs.
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != QApplication::focusWidget() || !isTextEntry(widget)) return false;
        if (const auto text = textCommandOf(*key); text && !textTakes(widget, *text)) {
            key->ignore();
            return true;
        }
    }
    return false;
}

}  // namespace orv
