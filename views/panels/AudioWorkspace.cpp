/*
 * Builds the audio workspace's widget tree in its constructor: a top row holding the mixer and a
 * right column of Program viewer over clip sound panel, with the timeline below. Layout gaps and
 * the viewer and timeline heights are given in points, and the mixer's maximum width is recomputed
 * whenever the chrome zoom changes. The child widget pointers are kept for the accessors declared
 * in the header.
 */
#include "views/panels/AudioWorkspace.h"

#include <QBoxLayout>

#include "chromekit/ChromeZoom.h"
#include "views/panels/ClipSoundPanel.h"
#include "views/panels/MixerPanel.h"
#include "views/panels/PanelKit.h"
#include "views/timeline/TimelinePanel.h"
#include "views/viewers/ProgramViewer.h"

namespace orv {

AudioWorkspace::AudioWorkspace(EditorModel& m, QWidget* parent) : QWidget(parent) {
    followApplicationChromeTheme(this);
    QBoxLayout* column = pointsLayout(this, Qt::Vertical, 10);

    auto* top = new QWidget(this);
    QBoxLayout* row = pointsLayout(top, Qt::Horizontal, 10);
    mixer_ = new MixerPanel(m, top);
    // The limit is kept in points and multiplied by the current zoom on each change; the lambda
    // captures the pointer, not this.
    followChromeZoom(mixer_, [mixer = mixer_](double zoom) {
        mixer->setMaximumWidth(static_cast<int>(MixerPanel::maximumWidthPt * zoom));
    });
    mixer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The mixer and the right column both take stretch 1, so they split the row's spare width
    // evenly.
    row->addWidget(mixer_, 1);

    auto* right = new QWidget(top);
    QBoxLayout* rightColumn = pointsLayout(right, Qt::Vertical, 10);
    viewer_ = new ProgramViewer(m, true, right);
    setFixedPoints(viewer_, -1, viewerHeightPt);
    rightColumn->addWidget(viewer_);
    clipSound_ = new ClipAudioPanel(m, right);
    // Stretch 1 gives the clip sound panel whatever height the fixed-height viewer leaves.
    rightColumn->addWidget(clipSound_, 1);
    row->addWidget(right, 1);
    // The top row takes stretch 1 while the timeline is fixed-height, so all extra height goes to
    // the top row.
    column->addWidget(top, 1);

    timeline_ = new TimelinePanel(m, false, this);
    setFixedPoints(timeline_, -1, timelineHeightPt);
    column->addWidget(timeline_);
}

}  // namespace orv
