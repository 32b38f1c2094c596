#pragma once
// The editor's manual: its 22 Help topics, in the order of the Help window's
// list and of the Help menu. Every key a body names comes from the key
// table (Shortcuts.h), so the Help always agrees with the menus.
#include <QList>

#include "shell/HelpTopic.h"

namespace orv::OrvHelp {

// Built on first use; immutable afterwards.
const QList<TAVOHelpTopic>& topics();

}  // namespace orv::OrvHelp
