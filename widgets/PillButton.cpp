/*
 * Adds a tool-tip and a click action to TAButton's compact capsule style. The tool-tip is rebuilt
 * from help, or from the title when help is empty, each time either one changes.
 */
#include "widgets/PillButton.h"

namespace orv {

PillButton::PillButton(const QString& title, const QString& symbol, bool prominent, const QString& help,
                       std::function<void()> action, QWidget* parent)
    : TAButton(title, symbol, TAChromeButton{prominent, true}, parent), help_(help) {
    refreshToolTip();
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void PillButton::setProminent(bool prominent) { setButtonStyle(TAChromeButton{prominent, true}); }

void PillButton::setHelp(const QString& help) {
    help_ = help;
    refreshToolTip();
}

void PillButton::setTitle(const QString& title) {
    setText(title);
    updateGeometry();
    refreshToolTip();
}

void PillButton::refreshToolTip() {
    // An empty help falls back to the current title, so setTitle refreshes it too.
    setToolTip(tapaint::plainToolTip(help_.isEmpty() ? text() : help_));
}

}  // namespace orv
