/*
 * Builds the widget each workspace shows. WorkspaceRegistry::make prefers a factory registered for
 * the workspace, falls back to EditWorkspace for EDIT, and otherwise shows a StandInPanel.
 * EditWorkspace builds each of its five panels the same way: a registered panel factory first,
 * else a titled StandInPanel. It then lays them out in a row above the timeline. Every length is
 * kept in points; a followChromeZoom callback converts each width, spacing or minimum height to
 * pixels whenever the zoom changes.
 */
#include "shell/Workspaces.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>
#include <cmath>

#include "chromekit/ChromeZoom.h"
#include "editor/EditorModel.h"
#include "widgets/GlassPanel.h"
#include "widgets/PanelTitle.h"
#include "widgets/ThemedLabel.h"

namespace orv {

namespace WorkspaceRegistry {
namespace {

// The enum's value indexes the symbols table, so the table must list the workspaces in the enum's
// order.
std::size_t slot(Workspace w) { return static_cast<std::size_t>(w); }

QWidget* standIn(Workspace w) {
    const QString raw = QString::fromLatin1(text(w).data(), static_cast<qsizetype>(text(w).size()));
    static const char* const symbols[] = {"film", "paintpalette", "slider.horizontal", "captions.bubble", "paperplane"};
    return new StandInPanel(raw, QString::fromLatin1(symbols[slot(w)]));
}

}  // namespace

QWidget* make(Workspace workspace, EditorModel& m) {
    // A registered factory wins even for EDIT, so plugging EDIT replaces the built-in layout.
    if (const Factory& f = factory(workspace)) return f(m);
    if (workspace == Workspace::edit) return new EditWorkspace(m);
    return standIn(workspace);
}

}  // namespace WorkspaceRegistry

namespace {

void fixWidthPt(QWidget* w, double points) {
    // Rounds points times zoom to whole pixels: 290 pt at zoom 1.25 is 362.5, which std::lround
    // makes 363.
    followChromeZoom(w, [w, points](double z) { w->setFixedWidth(static_cast<int>(std::lround(points * z))); });
}

// A plugged panel's view, else a labelled panel titled after it.
QWidget* makePanel(EditPanel panel, EditorModel& m, const char* title, const char* symbol) {
    if (const WorkspaceRegistry::Factory& f = WorkspaceRegistry::factory(panel)) return f(m);
    return new StandInPanel(QString::fromLatin1(title), QString::fromLatin1(symbol));
}

}  // namespace

EditWorkspace::EditWorkspace(EditorModel& m, QWidget* parent) : QWidget(parent) {
    bin_ = makePanel(EditPanel::mediaBin, m, "Media Bin", "tray.full");
    source_ = makePanel(EditPanel::sourceViewer, m, "Source", "play.rectangle");
    program_ = makePanel(EditPanel::programViewer, m, "Program", "play.rectangle.fill");
    inspector_ = makePanel(EditPanel::inspector, m, "Inspector", "dial.medium");
    timeline_ = makePanel(EditPanel::timeline, m, "Timeline", "film.stack");

    auto* column = new QVBoxLayout(this);
    // The outer column's spacing and margins follow the zoom through followLayoutPoints.
    followLayoutPoints(this, column, spacingPt, {});
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The nested row has no widget of its own, so its 10 pt spacing gets a separate zoom callback.
    followChromeZoom(this, [row](double z) { row->setSpacing(static_cast<int>(std::lround(spacingPt * z))); });
    fixWidthPt(bin_, binWidthPt);
    fixWidthPt(inspector_, inspectorWidthPt);
    row->addWidget(bin_);
    // Source and Program each take stretch 1, so they split the width left after the fixed-width
    // bin and inspector equally.
    row->addWidget(source_, 1);
    row->addWidget(program_, 1);
    row->addWidget(inspector_);
    // The row and the timeline both stretch by 1 and split the height equally, until the
    // timeline's minimum height takes over.
    column->addLayout(row, 1);
    followChromeZoom(timeline_, [t = timeline_](double z) {
        t->setMinimumHeight(static_cast<int>(std::lround(timelineMinHeightPt * z)));
    });
    column->addWidget(timeline_, 1);
}

// A titled header, then a centred note between two equal stretches, all inside a glass panel that
// fills the widget with no margin.
StandInPanel::StandInPanel(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent), title_(title) {
    setAccessibleName(title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    followLayoutPoints(content, column, 8, {});
    column->addWidget(new PanelTitle(title, symbol));
    column->addStretch(1);
    auto* note = new ThemedLabel(title + QStringLiteral(" — not part of this build yet"),
                                 {12, QFont::DemiBold, tapaint::TextStyle::Design::rounded, 0}, ThemeRole::dim);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* panel = new GlassPanel(18, 12, content);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace orv
