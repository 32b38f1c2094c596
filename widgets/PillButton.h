#pragma once
// PillButton: a compact capsule text button (TAChromeButton, compact) with an
// optional symbol before the title, for the command buttons of the panels.
// The tool-tip is `help`, or the title when help is empty; a click runs
// `action`. Main thread only.
#include "widgets/TAChromeButton.h"

#include <functional>

namespace orv {

class PillButton : public TAButton {
    Q_OBJECT
public:
    // `symbol`: empty for none.
    PillButton(const QString& title, const QString& symbol, bool prominent, const QString& help,
               std::function<void()> action, QWidget* parent = nullptr);

    bool prominent() const { return buttonStyle().prominent; }
    void setProminent(bool prominent);
    QString help() const { return help_; }
    void setHelp(const QString& help);
    void setTitle(const QString& title);

private:
    void refreshToolTip();
    QString help_;
};

}  // namespace orv
