#pragma once
// TrackHeaders: the 132-point column left of the rows: per row a target badge
// with the track's name and the hide or mute, solo and lock buttons, and a
// menu that adds a video or sound track or removes an empty one.
// A thin widget over TrackHeaderRules: it paints the layouts, acts on a click
// released over the control it was pressed on, and shows each control's help.
// Lengths in points. Main thread only.
#include <QWidget>

#include <memory>
#include <optional>

#include "views/timeline/TrackHeaderRules.h"

class QMenu;

namespace orv {

class EditorModel;
class TimelineState;

class TrackHeaders : public QWidget {
    Q_OBJECT
public:
    TrackHeaders(EditorModel& m, TimelineState& st, QWidget* parent = nullptr);
    std::vector<HeaderLayout> layouts() const;
    // The menu of the header at `point` (points); null outside every header.
    std::unique_ptr<QMenu> makeContextMenu(QPointF point);
    QSize sizeHint() const override;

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
    std::optional<std::pair<TrackRef, HeaderControl>> pressed_;
};

}  // namespace orv
