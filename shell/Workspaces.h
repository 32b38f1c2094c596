#pragma once
// The workspaces the main view shows: a registry in which each workspace's
// content is plugged by one call, the EDIT layout, and the labelled stand-in
// shown for a workspace or panel whose view is not part of the build yet.
// Main thread only.
#include <functional>

#include <QWidget>

#include "editor/EditorTypes.h"

namespace orv {

class EditorModel;

namespace WorkspaceRegistry {

// Makes a workspace's content for the controller; the main view owns it and
// makes a new one each time the workspace is chosen.
using Factory = std::function<QWidget*(EditorModel& m)>;

// Plugs in a workspace's content (replacing what was plugged before), e.g.
//   WorkspaceRegistry::plug(Workspace::color, [](EditorModel& m) { return new ColorWorkspace(m); });
void plug(Workspace workspace, Factory factory);
bool isPlugged(Workspace workspace);
// The plugged content; else the EDIT layout for EDIT and a stand-in for the others.
QWidget* make(Workspace workspace, EditorModel& m);
// Forgets every plugged factory (tests).
void clear();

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
