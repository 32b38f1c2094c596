#pragma once
// RulerView: the 26-point timecode strip above the clip area (ticks that
// adapt to the zoom, In/Out band, markers, playhead); a press or drag moves
// the playhead (snapping to clip edges and markers when snapping is on); its
// menu adds or removes a marker at the playhead.
// TimelineScrollBar: the 8-point bar under the rows; its thumb shows the
// visible part of the sequence (plus 300 frames), and a press or drag sets
// the panel's scroll.
// Thin widgets over RulerModel. Lengths in points. Main thread only.
#include <QWidget>

#include <memory>

#include "views/timeline/RulerModel.h"

class QMenu;

namespace orv {

class EditorModel;
class TimelineState;

class RulerView : public QWidget {
    Q_OBJECT
public:
    RulerView(EditorModel& m, TimelineState& st, QWidget* parent = nullptr);
    std::unique_ptr<QMenu> makeContextMenu();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void scrub(QPointF pixels);
    EditorModel& m_;
    TimelineState& st_;
    bool scrubbing_ = false;
};

class TimelineScrollBar : public QWidget {
    Q_OBJECT
public:
    TimelineScrollBar(EditorModel& m, TimelineState& st, QWidget* parent = nullptr);
    // The thumb for the bar's current width and the panel's state.
    scrollbar::Thumb currentThumb() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dragTo(QPointF pixels);
    EditorModel& m_;
    TimelineState& st_;
    std::optional<scrollbar::Thumb> drawn_;  // as last drawn; the drag uses it
    bool dragging_ = false;
};

}  // namespace orv
