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

std::array<Factory, 5>& factories() {
    static std::array<Factory, 5> table;
    return table;
}

std::size_t slot(Workspace w) { return static_cast<std::size_t>(w); }

QWidget* standIn(Workspace w) {
    const QString raw = QString::fromLatin1(text(w).data(), static_cast<qsizetype>(text(w).size()));
    static const char* const symbols[] = {"film", "paintpalette", "slider.horizontal", "captions.bubble", "paperplane"};
    return new StandInPanel(raw, QString::fromLatin1(symbols[slot(w)]));
}

}  // namespace

void plug(Workspace workspace, Factory factory) { factories()[slot(workspace)] = std::move(factory); }

bool isPlugged(Workspace workspace) { return static_cast<bool>(factories()[slot(workspace)]); }

QWidget* make(Workspace workspace, EditorModel& m) {
    if (const Factory& f = factories()[slot(workspace)]) return f(m);
    if (workspace == Workspace::edit) return new EditWorkspace(m);
    return standIn(workspace);
}

void clear() { factories() = {}; }

}  // namespace WorkspaceRegistry

namespace {

void fixWidthPt(QWidget* w, double points) {
    followChromeZoom(w, [w, points](double z) { w->setFixedWidth(static_cast<int>(std::lround(points * z))); });
}

}  // namespace

// The views of the EDIT workspace. Each line that makes a StandInPanel is the
// place of a view still being written; swap it for the view when it lands:
//   media bin: new MediaBin(m)              viewers: new SourceViewer(m), new ProgramViewer(m, true)
//   inspector: new Inspector(m)             timeline: new TimelinePanel(m, false)
EditWorkspace::EditWorkspace(EditorModel& m, QWidget* parent) : QWidget(parent) {
    (void)m;
    bin_ = new StandInPanel(QStringLiteral("Media Bin"), QStringLiteral("tray.full"));
    source_ = new StandInPanel(QStringLiteral("Source"), QStringLiteral("play.rectangle"));
    program_ = new StandInPanel(QStringLiteral("Program"), QStringLiteral("play.rectangle.fill"));
    inspector_ = new StandInPanel(QStringLiteral("Inspector"), QStringLiteral("dial.medium"));
    timeline_ = new StandInPanel(QStringLiteral("Timeline"), QStringLiteral("film.stack"));

    auto* column = new QVBoxLayout(this);
    followLayoutPoints(this, column, spacingPt, {});
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    followChromeZoom(this, [row](double z) { row->setSpacing(static_cast<int>(std::lround(spacingPt * z))); });
    fixWidthPt(bin_, binWidthPt);
    fixWidthPt(inspector_, inspectorWidthPt);
    row->addWidget(bin_);
    row->addWidget(source_, 1);
    row->addWidget(program_, 1);
    row->addWidget(inspector_);
    column->addLayout(row, 1);
    followChromeZoom(timeline_, [t = timeline_](double z) {
        t->setMinimumHeight(static_cast<int>(std::lround(timelineMinHeightPt * z)));
    });
    column->addWidget(timeline_, 1);
}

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
