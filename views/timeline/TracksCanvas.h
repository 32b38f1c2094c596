#pragma once
// TracksCanvas: the clip area of a timeline panel, right of the track
// headers. A thin widget: it draws with paintCanvas, hands every press of the
// left button to a CanvasDrag, turns wheel and pinch events into the panel's
// zoom and horizontal scroll (a plain vertical wheel goes on to the rows'
// scroll view), accepts drops of local files and media items, and opens the
// clip menu on a secondary click.
// Lengths in points (the interface zoom is applied when painting and when
// reading the pointer). Main thread only.
#include <QWidget>

#include <memory>
#include <optional>

#include "views/timeline/CanvasDrag.h"

class QMenu;

namespace orv {

class CanvasMedia;
class CanvasSprites;
class EditorModel;
class TimelineState;

class TracksCanvas : public QWidget {
    Q_OBJECT
public:
    // `media` outlives the canvas (TimelineMediaCache::shared() in the application).
    TracksCanvas(EditorModel& m, TimelineState& st, CanvasMedia& media, QWidget* parent = nullptr);
    ~TracksCanvas() override;

    TLGeometry timelineGeometry() const;
    const CanvasDrag& drag() const { return drag_; }
    bool dropHighlight() const { return dropHighlight_; }
    // Where the last paint drew the playhead (points); none before the first.
    std::optional<double> paintedPlayheadX() const { return paintedPlayheadX_; }
    // The menu a secondary click opens.
    std::unique_ptr<QMenu> makeContextMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void press(QMouseEvent* event, int clickCount);
    void setDropHighlight(bool on);

    EditorModel& m_;
    TimelineState& st_;
    CanvasMedia& media_;
    CanvasDrag drag_;
    QPointF pressPoint_;
    int clickCount_ = 0;
    bool pressing_ = false;
    bool dropHighlight_ = false;
    std::optional<double> paintedPlayheadX_;
    std::unique_ptr<CanvasSprites> sprites_;
};

}  // namespace orv
