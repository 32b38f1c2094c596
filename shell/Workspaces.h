#pragma once
// The workspaces the main view shows: a registry in which each workspace's
// content is plugged by one call, the EDIT layout, and the labelled stand-in
// shown for a workspace or panel whose view is not part of the build yet.
// Main thread only.
#include <array>
#include <cstddef>
#include <functional>

#include <QWidget>

#include "editor/EditorTypes.h"

namespace orv {

class EditorModel;

// The five panels of the EDIT workspace, each a stand-in until its view is plugged.
enum class EditPanel { mediaBin, sourceViewer, programViewer, inspector, timeline };

namespace WorkspaceRegistry {

// Makes a workspace's (or an EDIT panel's) content for the controller; the
// main view owns it and makes a new one each time the workspace is chosen.
using Factory = std::function<QWidget*(EditorModel& m)>;

// The plugged factories. Inline, so a view folder can plug itself in from a
// registration function without linking the shell.
inline std::array<Factory, 5>& workspaceFactories() {
    static std::array<Factory, 5> table;
    return table;
}
inline std::array<Factory, 5>& panelFactories() {
    static std::array<Factory, 5> table;
    return table;
}

// Plugs in a workspace's content (replacing what was plugged before), e.g.
//   WorkspaceRegistry::plug(Workspace::color, [](EditorModel& m) { return new ColorWorkspace(m); });
inline void plug(Workspace workspace, Factory factory) {
    workspaceFactories()[static_cast<std::size_t>(workspace)] = std::move(factory);
}
inline bool isPlugged(Workspace workspace) {
    return static_cast<bool>(workspaceFactories()[static_cast<std::size_t>(workspace)]);
}
// Plugs in one panel of the EDIT layout, e.g.
//   WorkspaceRegistry::plugPanel(EditPanel::timeline, [](EditorModel& m) { return new TimelinePanel(m, false); });
inline void plugPanel(EditPanel panel, Factory factory) {
    panelFactories()[static_cast<std::size_t>(panel)] = std::move(factory);
}
inline bool isPlugged(EditPanel panel) {
    return static_cast<bool>(panelFactories()[static_cast<std::size_t>(panel)]);
}
// Forgets every plugged factory (tests).
inline void clear() {
    workspaceFactories() = {};
    panelFactories() = {};
}

// The plugged content; else the EDIT layout for EDIT and a stand-in for the others.
QWidget* make(Workspace workspace, EditorModel& m);

}  // namespace WorkspaceRegistry

// The EDIT workspace: media bin (290 pt), Source and Program viewers sharing
// the rest, Inspector (330 pt); below them the full timeline, at least 300 pt
// high; 10 pt between all of them.
class EditWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit EditWorkspace(EditorModel& m, QWidget* parent = nullptr);

    QWidget* mediaBin() const { return bin_; }
    QWidget* sourceViewer() const { return source_; }
    QWidget* programViewer() const { return program_; }
    QWidget* inspector() const { return inspector_; }
    QWidget* timeline() const { return timeline_; }

    static constexpr double binWidthPt = 290;
    static constexpr double inspectorWidthPt = 330;
    static constexpr double timelineMinHeightPt = 300;
    static constexpr double spacingPt = 10;

private:
    QWidget* bin_ = nullptr;
    QWidget* source_ = nullptr;
    QWidget* program_ = nullptr;
    QWidget* inspector_ = nullptr;
    QWidget* timeline_ = nullptr;
};

// A glass panel titled `title` that says which view will stand in its place.
class StandInPanel : public QWidget {
    Q_OBJECT
public:
    StandInPanel(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};

}  // namespace orv
