#pragma once
// TimelineState: one timeline panel's own view state. Each panel has its own
// horizontal scroll position; the zoom is the controller's and shared.
// Only `scroll` announces its changes (and so redraws the panel's views);
// `hovering` and `width` change silently.
// Main thread only.
#include <QObject>

#include "views/timeline/TimelineGeometry.h"

namespace orv {

class EditorModel;

class TimelineState : public QObject {
    Q_OBJECT
public:
    explicit TimelineState(QObject* parent = nullptr) : QObject(parent) {}

    // The frame (fractional) at the left edge of the visible track area.
    double scroll() const { return scroll_; }
    void setScroll(double frame) {
        if (frame == scroll_) return;
        scroll_ = frame;
        Q_EMIT scrollChanged();
    }

    // The pointer is over the clip area.
    bool hovering = false;
    // The visible width of the track area in points.
    double width = timeline::startWidth;

Q_SIGNALS:
    void scrollChanged();

private:
    double scroll_ = 0;
};

// The geometry every view of a panel draws with: the controller's active
// sequence and zoom with the panel's scroll.
TLGeometry panelGeometry(const EditorModel& m, const TimelineState& st);

}  // namespace orv
