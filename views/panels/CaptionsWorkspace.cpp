/*
 * Builds the CAPTIONS workspace once in its constructor: a vertical stack whose top row holds the
 * viewer and the caption list, with the timeline below at a fixed height. Spacing is given in
 * points through the layout helpers.
 */
#include "views/panels/CaptionsWorkspace.h"

#include <QBoxLayout>

#include "chromekit/ChromeZoom.h"
#include "views/panels/CaptionList.h"
#include "views/timeline/TimelinePanel.h"
#include "views/viewers/ProgramViewer.h"

namespace orv {

CaptionsWorkspace::CaptionsWorkspace(EditorModel& m, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    followLayoutPoints(this, stack, spacingPt, {});
    auto* top = new QHBoxLayout;
    followLayoutPoints(this, top, spacingPt, {});
    viewer_ = new ProgramViewer(m, true, this);
    list_ = new CaptionList(m, this);
    // Stretch 1 gives the viewer all spare width; the list at stretch 0 keeps its own width.
    top->addWidget(viewer_, 1);
    top->addWidget(list_, 0);
    stack->addLayout(top, 1);
    timeline_ = new TimelinePanel(m, true, this);
    setFixedPoints(timeline_, -1, timelineHeightPt);
    stack->addWidget(timeline_);
}

}  // namespace orv
