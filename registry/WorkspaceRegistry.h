#pragma once
// Where the views plug into the main window: a factory per workspace and per
// panel of the EDIT layout, and the top bar's export badge. The views fill it
// at start-up; the shell reads it when it makes a workspace. Neither knows
// the other. Main thread only.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>

#include <QWidget>

#include "editor/EditorTypes.h"

namespace orv {

class EditorModel;
class RenderJob;
using RenderJobPtr = std::shared_ptr<RenderJob>;

// The five panels of the EDIT workspace.
enum class EditPanel { mediaBin, sourceViewer, programViewer, inspector, timeline };

namespace WorkspaceRegistry {

// Makes a workspace's (or an EDIT panel's) content for the controller; the
// main view owns it and makes a new one each time the workspace is chosen.
using Factory = std::function<QWidget*(EditorModel& m)>;

// Plugs in a workspace's content (replacing what was plugged before), e.g.
//   WorkspaceRegistry::plug(Workspace::color, [](EditorModel& m) { return new ColorWorkspace(m); });
void plug(Workspace workspace, Factory factory);
// Plugs in one panel of the EDIT layout, e.g.
//   WorkspaceRegistry::plugPanel(EditPanel::timeline, [](EditorModel& m) { return new TimelinePanel(m, false); });
void plugPanel(EditPanel panel, Factory factory);

// The plugged factory; empty when nothing is plugged.
const Factory& factory(Workspace workspace);
const Factory& factory(EditPanel panel);
bool isPlugged(Workspace workspace);
bool isPlugged(EditPanel panel);

// Makes the export badge for a rendering job.
using RenderBadgeFactory = std::function<QWidget*(const RenderJobPtr& job)>;
void setRenderBadgeFactory(RenderBadgeFactory factory);
const RenderBadgeFactory& renderBadgeFactory();

// Forgets every plugged factory (tests).
void clear();

}  // namespace WorkspaceRegistry

}  // namespace orv
