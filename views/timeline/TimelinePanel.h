#pragma once
// TimelinePanel: the timeline of every workspace. A glass panel holding the
// toolbar (left out when `compact`), the sequence switcher and the ruler,
// the track headers and the clip canvas in a vertical scroll view, and the
// scroll bar. It owns the panel's TimelineState (its own horizontal scroll;
// the zoom is the controller's), keeps every part drawn after each change the
// controller publishes, and follows the playhead while the program plays.
//
// The scroll view of the rows is the home of the window's keyboard focus
// (ChromeFocus::setHome): Escape and a control that goes away hand it back
// there, where the editor's keys act.
//
// The EDIT and AUDIO workspaces show it whole, COLOR and CAPTIONS compact.
// Lengths in points. Main thread only; the controller outlives the panel.
#include <QWidget>

#include "views/timeline/TimelineGeometry.h"


class QScrollArea;

namespace orv {

class CanvasMedia;
class EditorModel;
class RulerView;
class SequenceCrumb;
class TimelineScrollBar;
class TimelineState;
class TimelineToolbar;
class TrackHeaders;
class TracksCanvas;

class TimelinePanel : public QWidget {
    Q_OBJECT
public:
    // `media`: where the canvas reads pictures and peaks (null: TimelineMediaCache::shared()).
    TimelinePanel(EditorModel& m, bool compact, QWidget* parent = nullptr, CanvasMedia* media = nullptr);
    ~TimelinePanel() override;

    bool compact() const { return compact_; }
    TimelineState& state() { return *st_; }
    // The geometry every part draws with now.
    TLGeometry timelineGeometry() const;

    // The parts (the toolbar is null when compact).
    TimelineToolbar* toolbar() const { return toolbar_; }
    SequenceCrumb* crumb() const { return crumb_; }
    RulerView* ruler() const { return ruler_; }
    TrackHeaders* headers() const { return headers_; }
    TracksCanvas* canvas() const { return canvas_; }
    TimelineScrollBar* scrollBar() const { return scrollBar_; }
    QScrollArea* rowsView() const { return rowsView_; }

    QSize sizeHint() const override;

private:
    void followPlayhead();
    void redrawPlayhead();
    void updateRowsHeight();
    void redrawTimeline();

    EditorModel& m_;
    bool compact_;
    TimelineState* st_ = nullptr;
    TimelineToolbar* toolbar_ = nullptr;
    SequenceCrumb* crumb_ = nullptr;
    RulerView* ruler_ = nullptr;
    TrackHeaders* headers_ = nullptr;
    TracksCanvas* canvas_ = nullptr;
    TimelineScrollBar* scrollBar_ = nullptr;
    QScrollArea* rowsView_ = nullptr;
    QWidget* rows_ = nullptr;
};

}  // namespace orv
