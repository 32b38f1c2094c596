/*
 * Paints a tone curve and its handles inside an inset area, and feeds pointer gestures to
 * CurveDrag, writing each resulting point list through the binding. The press position is kept
 * until release, so every move is measured from the same start. Release, double-click and a new
 * binding all end the drag, so a stale index cannot edit the wrong point.
 */
#include "views/panels/CurveEditor.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "chromekit/ChromeZoom.h"
#include "widgets/TAPaint.h"

namespace orv {

using namespace tapaint;

CurveEditor::CurveEditor(Binding<ToneCurve> curve, QColor tint, QWidget* parent)
    : QWidget(parent), curve_(std::move(curve)), tint_(tint) {}

void CurveEditor::setBinding(Binding<ToneCurve> curve) {
    curve_ = std::move(curve);
    drag_.end();
    pressedAt_.reset();
    update();
}

void CurveEditor::setTint(QColor tint) {
    tint_ = tint;
    update();
}

// The default area of 190 x 140 points plus the bleed on each side gives 200 x 150 points, which
// is then zoomed.
QSize CurveEditor::sizeHint() const { return zoomedSize(this, sizeFor({190, 140})); }

QSizeF CurveEditor::area() const {
    const QSizeF whole = rectInPoints(this).size();
    // A widget smaller than two bleeds would give a negative size, so it is clamped to zero;
    // CurveDrag then writes nothing.
    return {std::max(0.0, whole.width() - 2 * bleedPt), std::max(0.0, whole.height() - 2 * bleedPt)};
}

// Subtracting the bleed makes (0, 0) the area's top-left corner, matching the painter's
// translation.
QPointF CurveEditor::inArea(QPointF widgetPos) const { return toPoints(this, widgetPos) - QPointF(bleedPt, bleedPt); }

ToneCurve CurveEditor::curve() const { return curve_.get ? curve_.get() : ToneCurve{}; }

void CurveEditor::write(std::vector<CurvePoint> points) {
    // A binding without set drops the write, and no repaint is asked for.
    if (!curve_.set) return;
    curve_.set(ToneCurve{std::move(points)});
    update();
}

std::optional<int> CurveEditor::handleAt(QPointF points) const {
    const ToneCurve c = curve();
    const double radius = CurveEditing::handlePt / 2;
    // The hit test uses the round handle of radius 4.5 points, not CurveDrag's larger pick box.
    for (int i = static_cast<int>(c.points.size()) - 1; i >= 0; --i) {
        const QPointF centre = CurveEditing::place(c.points[static_cast<std::size_t>(i)], area());
        const QPointF d = points - centre;
        if (d.x() * d.x() + d.y() * d.y() <= radius * radius) return i;
    }
    return std::nullopt;
}

void CurveEditor::removePoint(int index) {
    // The index is the one captured when the menu opened; the removal reads the current point list
    // when it runs.
    if (auto rest = CurveEditing::removePoint(curve().points, index)) write(std::move(*rest));
}

QMenu* CurveEditor::handleMenu(int index, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* remove = menu->addAction(QStringLiteral("Remove Point"));
    connect(remove, &QAction::triggered, this, [this, index] { removePoint(index); });
    return menu;
}

void CurveEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInPoints(p, this);
    // This translation puts painting in the same coordinates that inArea() returns.
    p.translate(bleedPt, bleedPt);
    const QRectF r(QPointF(0, 0), area());
    const double w = r.width();
    const double h = r.height();

    p.fillPath(shape(r, cornerPt), black(0.6));

    p.setPen(QPen(white(0.1), 1));
    // Three lines each way split the area into quarters.
    for (int i = 1; i <= 3; ++i) {
        p.drawLine(QPointF(w * i / 4, 0), QPointF(w * i / 4, h));
        p.drawLine(QPointF(0, h * i / 4), QPointF(w, h * i / 4));
    }

    const ToneCurve c = curve();
    const std::vector<QPointF> line = CurveEditing::line(c, r.size());
    p.setPen(QPen(tint_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line.data(), static_cast<int>(line.size()));

    const double d = CurveEditing::handlePt;
    for (const CurvePoint& point : c.points) {
        const QPointF centre = CurveEditing::place(point, r.size());
        const QRectF handle(centre.x() - d / 2, centre.y() - d / 2, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(handle);
        p.setPen(QPen(tint_, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(handle.adjusted(1, 1, -1, -1));
    }
}

void CurveEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressedAt_ = inArea(event->position());
    drag_.end();
    // Ending any earlier drag first makes the press pick or add a point afresh. Because the press
    // counts as the first move, a click without moving already adds a point.
    if (auto points = drag_.move(curve().points, *pressedAt_, *pressedAt_, area())) write(std::move(*points));
}

void CurveEditor::mouseMoveEvent(QMouseEvent* event) {
    // Moves without a left-button press are ignored.
    if (!pressedAt_) return;
    if (auto points = drag_.move(curve().points, *pressedAt_, inArea(event->position()), area()))
        write(std::move(*points));
}

void CurveEditor::mouseReleaseEvent(QMouseEvent*) {
    pressedAt_.reset();
    drag_.end();
}

void CurveEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Qt delivers the second press of a double-click to this handler instead of mousePressEvent,
    // so no new drag starts; the old state is cleared anyway.
    pressedAt_.reset();
    drag_.end();
    write(CurveEditing::neutral().points);
}

void CurveEditor::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<int> index = handleAt(inArea(event->pos()));
    // A right-click off every handle shows no menu.
    if (!index) return;
    QMenu* menu = handleMenu(*index, this);
    // exec() blocks until the menu closes, so the menu can be deleted right after.
    menu->exec(event->globalPos());
    delete menu;
}

}  // namespace orv
