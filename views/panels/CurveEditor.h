#pragma once
// CurveEditor: edits one tone curve through its binding in the area it is
// given: a dark rounded field with a quarter grid, the curve's line and one
// handle per point. A press picks the point under it or adds one there, and
// the drag moves that point (CurveDrag); a double-click restores the neutral
// curve; the context menu of a handle offers "Remove Point". Every write
// hands over the whole point list. The owner calls update() (or setBinding)
// after the bound curve changed elsewhere. The handles of points on the edge
// reach over it, so the widget keeps a margin of `bleedPt` around the area;
// every position below is in the area's own points. Main thread only.
#include <QColor>
#include <QWidget>

#include <optional>

#include "views/panels/CurveEditing.h"
#include "widgets/Binding.h"

class QMenu;

namespace orv {

class CurveEditor : public QWidget {
    Q_OBJECT
public:
    CurveEditor(Binding<ToneCurve> curve, QColor tint, QWidget* parent = nullptr);

    static constexpr double cornerPt = 8;
    // Room for half a handle on every side of the area.
    static constexpr double bleedPt = 5;
    // The widget's size in points for an area of `area`.
    static QSizeF sizeFor(QSizeF area) { return {area.width() + 2 * bleedPt, area.height() + 2 * bleedPt}; }

    void setBinding(Binding<ToneCurve> curve);
    void setTint(QColor tint);
    QColor tint() const { return tint_; }
    const CurveDrag& drag() const { return drag_; }

    // The handle under a point of the area (the last drawn on top wins), or none.
    std::optional<int> handleAt(QPointF points) const;
    // "Remove Point" of the handle `index` (nothing with two points or fewer).
    void removePoint(int index);
    // The context menu of the handle `index` (the caller runs and deletes it).
    QMenu* handleMenu(int index, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QSizeF area() const;
    // A widget position in the area's points.
    QPointF inArea(QPointF widgetPos) const;
    ToneCurve curve() const;
    void write(std::vector<CurvePoint> points);

    Binding<ToneCurve> curve_;
    QColor tint_;
    CurveDrag drag_;
    std::optional<QPointF> pressedAt_;  // points
};

}  // namespace orv
