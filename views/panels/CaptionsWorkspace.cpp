#include "views/panels/CaptionsWorkspace.h"

#include <QBoxLayout>

#include "chromekit/ChromeZoom.h"
#include "views/panels/CaptionList.h"
#include "views/panels/ViewPlaceholder.h"

namespace orv {

CaptionsWorkspace::CaptionsWorkspace(EditorModel& m, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    followLayoutPoints(this, stack, spacingPt, {});
    auto* top = new QHBoxLayout;
    followLayoutPoints(this, top, spacingPt, {});
    viewer_ = new ViewPlaceholder(QStringLiteral("Program viewer"), this);
    list_ = new CaptionList(m, this);
    top->addWidget(viewer_, 1);
    top->addWidget(list_, 0);
    stack->addLayout(top, 1);
    timeline_ = new ViewPlaceholder(QStringLiteral("Timeline (compact)"), this);
    setFixedPoints(timeline_, -1, timelineHeightPt);
    stack->addWidget(timeline_);
}

}  // namespace orv
