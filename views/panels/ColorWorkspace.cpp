/*
 * Builds the COLOR workspace as one column on a single model: a row of viewer and scopes, then the
 * colour controls, then the timeline. It switches its scope refresher on while shown and off while
 * hidden.
 */
#include "views/panels/ColorWorkspace.h"

#include <QBoxLayout>

#include "chromekit/ChromeZoom.h"
#include "views/panels/ColorControls.h"
#include "views/panels/ColorScopeRefresh.h"
#include "views/panels/PanelKit.h"
#include "views/timeline/TimelinePanel.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/ScopesPanel.h"

namespace orv {

ColorWorkspace::ColorWorkspace(EditorModel& m, QWidget* parent) : QWidget(parent) {
    followApplicationChromeTheme(this);
    refresh_ = new ColorScopeRefresh(m, this);
    // Until the first showEvent, model changes schedule no measurements.
    refresh_->setActive(false);  // until shown
    QBoxLayout* column = pointsLayout(this, Qt::Vertical, 10);

    auto* top = new QWidget(this);
    QBoxLayout* row = pointsLayout(top, Qt::Horizontal, 10);
    viewer_ = new ProgramViewer(m, true, top);
    // The viewer's minimum width follows the chrome zoom; for example, zoom 1.5 gives 840.
    followChromeZoom(viewer_, [viewer = viewer_](double zoom) {
        viewer->setMinimumWidth(static_cast<int>(viewerMinimumWidthPt * zoom));
    });
    // Stretch 1 gives the viewer all width left over beside the fixed-width scopes.
    row->addWidget(viewer_, 1);
    scopes_ = new ScopesPanel(m, top);
    setFixedPoints(scopes_, scopesWidthPt, -1);
    row->addWidget(scopes_);
    column->addWidget(top, 1);

    controls_ = new ColorControls(m, this);
    setFixedPoints(controls_, -1, ColorControls::heightPt);
    column->addWidget(controls_);

    timeline_ = new TimelinePanel(m, true, this);
    setFixedPoints(timeline_, -1, timelineHeightPt);
    column->addWidget(timeline_);
}

void ColorWorkspace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Activation comes first so that changes from now on schedule too; appeared() then measures
    // without delay.
    refresh_->setActive(true);
    refresh_->appeared();
}

void ColorWorkspace::hideEvent(QHideEvent* event) {
    refresh_->setActive(false);
    QWidget::hideEvent(event);
}

}  // namespace orv
