#pragma once
// The workspaces the main view shows: each workspace's plugged content
// (registry/WorkspaceRegistry.h), the EDIT layout, and the labelled panel
// shown for a workspace or panel that has no view plugged in.
// Main thread only.
#include <QWidget>

#include "editor/EditorTypes.h"
#include "registry/WorkspaceRegistry.h"

namespace orv {

class EditorModel;

namespace WorkspaceRegistry {

// The plugged content; else the EDIT layout for EDIT and a labelled panel for the others.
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

// A glass panel titled `title` that names the view missing in its place.
class StandInPanel : public QWidget {
    Q_OBJECT
public:
    StandInPanel(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};

}  // namespace orv
