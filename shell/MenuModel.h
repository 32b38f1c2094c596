#pragma once
// A menu as plain data: what it lists, in order, and what each item does.
// The menu bar turns it into QActions; tests read it without a display.
#include <optional>

#include <QList>
#include <QString>
#include <QUrl>

#include "registry/Shortcuts.h"

namespace orv {

struct MenuEntry {
    enum class Kind {
        action,   // a button; what it calls is named by the menu that lists it
        divider,
        link,     // opens `url` in the user's web browser
    };
    Kind kind = Kind::action;
    QString title;
    std::optional<KeyAction> shortcut;  // from the key table
    std::optional<QString> topicId;     // Help menu: the topic to open; none: the first
    QUrl url;                           // links only

    static MenuEntry divider() { return MenuEntry{Kind::divider, {}, {}, {}, {}}; }
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

}  // namespace orv
