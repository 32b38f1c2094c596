/*
 * Keeps the plugged factories in one function-local static table, indexed by the enum value of a
 * workspace or EDIT panel, and returns them by reference.
 */
#include "registry/WorkspaceRegistry.h"

namespace orv::WorkspaceRegistry {
namespace {

struct Table {
    // Five slots each. std::array's [] does not check bounds, so every enum value used here must
    // be below 5.
    std::array<Factory, 5> workspaces;
    std::array<Factory, 5> panels;
    RenderBadgeFactory badge;
};

Table& table() {
    static Table t;
    return t;
}

std::size_t slot(Workspace w) { return static_cast<std::size_t>(w); }
std::size_t slot(EditPanel p) { return static_cast<std::size_t>(p); }

}  // namespace

void plug(Workspace workspace, Factory factory) { table().workspaces[slot(workspace)] = std::move(factory); }
void plugPanel(EditPanel panel, Factory factory) { table().panels[slot(panel)] = std::move(factory); }
// The reference is to the stored function itself. A later plug replaces it in place, so callers
// holding the reference see the new factory.
const Factory& factory(Workspace workspace) { return table().workspaces[slot(workspace)]; }
const Factory& factory(EditPanel panel) { return table().panels[slot(panel)]; }
bool isPlugged(Workspace workspace) { return static_cast<bool>(factory(workspace)); }
bool isPlugged(EditPanel panel) { return static_cast<bool>(factory(panel)); }
void setRenderBadgeFactory(RenderBadgeFactory factory) { table().badge = std::move(factory); }
const RenderBadgeFactory& renderBadgeFactory() { return table().badge; }
// Assigning a value-initialised Table empties every factory and the badge factory.
void clear() { table() = {}; }

}  // namespace orv::WorkspaceRegistry
