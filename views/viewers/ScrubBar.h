#pragma once
// ScrubBar: the thin bar under both viewers. It shows where a position lies
// within a length, the In/Out band and the marker ticks, and reports the
// frame under the pointer on the press and on every movement while pressed,
// also beyond either end (the receiver clamps). It knows nothing of the
// editor: the viewer sets its state and listens to `scrubbed`.
//
// The bar is 8 pt high and as wide as the widget less `sideRoom` at each
// end; the widget stands `sideRoom` beyond each end and `topRoom` above and
// below the bar, so the knob (14 pt high) and its glow show over the ends.
// Only the bar's own rectangle takes presses. Geometry in ScrubGeometry.
// Colours from TAVOKitHost::theme() at each paint. Main thread only.
#include <QWidget>

#include <cstdint>

#include "views/viewers/Viewers.h"

namespace orv {

class ScrubBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double sideRoom = 4;  // the viewers' padding beside the bar
    static constexpr double topRoom = 6;

    explicit ScrubBar(QWidget* parent = nullptr);

    const ScrubState& state() const { return state_; }
    // Repaints when the state differs.
    void setState(ScrubState state);

    // The bar's rectangle in the widget's points, and its geometry.
    QRectF barRect() const;
    ScrubGeometry geometry() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The frame under the pointer (not clamped).
    void scrubbed(qint64 frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void report(QPointF pixels);
    ScrubState state_;
    bool dragging_ = false;
};

}  // namespace orv
