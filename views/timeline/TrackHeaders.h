#pragma once
// TrackHeaders: the 132-point column left of the rows: per row a target badge
// with the track's name and the hide or mute, solo and lock buttons, and a
// menu that adds a video or sound track or removes an empty one.
// A thin widget over TrackHeaderRules: it paints the layouts, acts on a click
// released over the control it was pressed on, and shows each control's help.
// Each control is also a Tab stop (TrackHeaderStop), ringed and clicked by
// Space and Return, in the headers' order.
// Lengths in points. Main thread only.
#include <QAbstractButton>
#include <QWidget>

#include <memory>
#include <optional>

#include "views/timeline/TrackHeaderRules.h"

class QMenu;

namespace orv {

class EditorModel;
class TimelineState;

// One header control as the keyboard reaches it: a button over the control
// that paints nothing (the column paints it) and lets the mouse through to
// the column. Owned by the TrackHeaders.
class TrackHeaderStop : public QAbstractButton {
    Q_OBJECT
public:
    explicit TrackHeaderStop(QWidget* parent);
    TrackRef track() const { return track_; }
    HeaderControl control() const { return control_; }
    void setControl(TrackRef track, HeaderControl control, const QString& help);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TrackRef track_;
    HeaderControl control_ = HeaderControl::target;
};

class TrackHeaders : public QWidget {
    Q_OBJECT
public:
    TrackHeaders(EditorModel& m, TimelineState& st, QWidget* parent = nullptr);
    std::vector<HeaderLayout> layouts() const;
    // The menu of the header at `point` (points); null outside every header.
    std::unique_ptr<QMenu> makeContextMenu(QPointF point);
    QSize sizeHint() const override;
    // The Tab stops, top row first, each row's badge then its buttons.
    const std::vector<TrackHeaderStop*>& stops() const { return stops_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::optional<std::pair<TrackRef, HeaderControl>> controlAt(QPointF pixels) const;
    EditorModel& m_;
    TimelineState& st_;
    // Puts a stop over each control of the current layouts.
    void placeStops();
    std::optional<std::pair<TrackRef, HeaderControl>> pressed_;
    std::vector<TrackHeaderStop*> stops_;
};

}  // namespace orv
