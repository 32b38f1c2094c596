/*
 * Draws a colour wheel and turns pointer gestures on it into writes through a ColorWheel binding.
 * WheelControl stacks a title, the disc, a brightness slider and a text readout, all over copies
 * of one binding. A pointer position goes from widget units to points with toPoints, then through
 * WheelGeometry to wheel coordinates. Each edit reads the current value, changes only its own
 * fields and writes the whole value back. If the binding lacks get or set, edits do nothing;
 * without get, painting shows a default ColorWheel.
 */
#include "views/panels/ColorWheel.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QConicalGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "chromekit/ChromeTheme.h"
#include "chromekit/ChromeZoom.h"
#include "views/panels/PanelKit.h"
#include "widgets/PanelTitle.h"
#include "widgets/SliderRow.h"
#include "widgets/ThemedLabel.h"

namespace orv {

using namespace tapaint;

WheelDisc::WheelDisc(Binding<ColorWheel> wheel, QWidget* parent) : QWidget(parent), wheel_(std::move(wheel)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The widget is a fixed square of wheelPt points. geometry() still takes the shorter side, so
    // the circle fits even if the widget is not square.
    setFixedPoints(this, WheelGeometry::wheelPt, WheelGeometry::wheelPt);
}

void WheelDisc::setBinding(Binding<ColorWheel> wheel) {
    wheel_ = std::move(wheel);
    update();
}

WheelGeometry WheelDisc::geometry() const {
    const QRectF r = rectInPoints(this);
    // The radius is half the shorter side: 64 for the default 128 pt square, which equals
    // WheelGeometry's own default radius.
    return WheelGeometry{std::min(r.width(), r.height()) / 2};
}

QSize WheelDisc::sizeHint() const { return zoomedSize(this, {WheelGeometry::wheelPt, WheelGeometry::wheelPt}); }

void WheelDisc::paint(QPainter& p, double side, const ColorWheel& wheel) {
    const double r = side / 2;
    const QRectF circle(0, 0, side, side);
    QPainterPath disc;
    disc.addEllipse(circle);

    // Hue ring: red at three o'clock, counter-clockwise on screen through
    // yellow, green (up), cyan, blue (down) and magenta. The grade turns a
    // position at angle theta (y up) toward hue theta, so the colour under the
    // puck is the colour the picture moves toward. Qt's conical gradient runs
    // counter-clockwise on screen, so its stops are the hues in order.
    QConicalGradient hues(0.5, 0.5, 0);
    hues.setCoordinateMode(QGradient::ObjectMode);
    const QColor ring[] = {QColor(255, 0, 0),   QColor(255, 255, 0), QColor(0, 255, 0), QColor(0, 255, 255),
                           QColor(0, 0, 255),   QColor(255, 0, 255), QColor(255, 0, 0)};
    // There are seven stops at i/6 (0, 1/6 … 1). Red is repeated at 1 so the ring closes without a
    // seam, and each hue is 85% opaque.
    for (int i = 0; i < 7; ++i) hues.setColorAt(i / 6.0, withOpacity(ring[i], 0.85));
    p.fillPath(disc, hues);

    // Grey wash from the centre.
    QRadialGradient wash(circle.center(), r);
    // Mid grey at the centre fades to transparent at the rim, so hues look faint near neutral and
    // full toward the edge.
    wash.setColorAt(0, grey(0.5));
    wash.setColorAt(1, withOpacity(grey(0.5), 0));
    p.fillPath(disc, wash);

    // Rim: 2 pt inside the edge, light above, dark below.
    QLinearGradient rim(r, 0, r, side);
    rim.setColorAt(0, white(0.8));
    rim.setColorAt(1, black(0.6));
    p.setPen(QPen(QBrush(rim), 2));
    p.setBrush(Qt::NoBrush);
    // The 2 pt pen is centred on the path, so insetting by 1 keeps the whole stroke inside the
    // circle.
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));

    // Puck.
    const QPointF centre = WheelGeometry{r}.puckCentre(wheel.x, wheel.y);
    const double puck = WheelGeometry::puckPt;
    const QRectF puckRect(centre.x() - puck / 2, centre.y() - puck / 2, puck, puck);
    QPainterPath puckPath;
    puckPath.addEllipse(puckRect);
    dropShadow(p, QStringLiteral("wheel-puck"), puckPath, black(0.6), 2, {0, 0});
    p.fillPath(puckPath, Qt::white);
    p.setPen(QPen(black(0.33), 1));
    // The half-point inset keeps the 1 pt outline inside the filled puck.
    p.drawEllipse(puckRect.adjusted(0.5, 0.5, -0.5, -0.5));
}

void WheelDisc::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = paintInPoints(p, this);
    const double side = std::min(r.width(), r.height());
    paint(p, side, wheel_.get ? wheel_.get() : ColorWheel{});
}

void WheelDisc::moveTo(QPointF points) {
    // Both functions are needed: the new value keeps luma and any other fields from the current
    // one.
    if (!wheel_.get || !wheel_.set) return;
    // position() pulls points beyond the rim back onto it, so dragging outside the circle pins the
    // puck to its edge.
    const QPointF position = geometry().position(points);
    ColorWheel next = wheel_.get();
    next.x = position.x();
    next.y = position.y();
    wheel_.set(next);
    update();
}

void WheelDisc::mousePressEvent(QMouseEvent* event) {
    const QPointF at = toPoints(this, event->position());
    // Presses in the square's corners, or with other buttons, are ignored so the parent can take
    // them. A drag can only start inside the circle, but its later moves may leave it.
    if (event->button() != Qt::LeftButton || !geometry().contains(at)) {
        event->ignore();
        return;
    }
    dragging_ = true;
    moveTo(at);
}

void WheelDisc::mouseMoveEvent(QMouseEvent* event) {
    // Moves without a press inside the circle change nothing.
    if (dragging_) moveTo(toPoints(this, event->position()));
}

void WheelDisc::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void WheelDisc::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !geometry().contains(toPoints(this, event->position())) || !wheel_.get ||
        !wheel_.set) {
        event->ignore();
        return;
    }
    ColorWheel next = wheel_.get();
    // Only the position returns to the centre; brightness is kept.
    next.x = 0;
    next.y = 0;
    wheel_.set(next);
    update();
}

WheelControl::WheelControl(const QString& title, Binding<ColorWheel> wheel, QWidget* parent)
    : QWidget(parent), wheel_(std::move(wheel)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QBoxLayout* column = pointsLayout(this, Qt::Vertical, 4);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(new PanelTitle(title, QString(), this));
    // The disc holds its own copy of the binding, so setBinding must replace both copies.
    disc_ = new WheelDisc(wheel_, this);
    column->addWidget(disc_, 0, Qt::AlignHCenter);
    // The slider spans -1 to 1 and starts at 0; refresh() below sets it to the bound luma.
    slider_ = new TASlider(SliderScale::make(-1, 1, std::nullopt), 0, this);
    slider_->setToolTip(plainToolTip(sliderHelp));
    setFixedPoints(slider_, WheelGeometry::sliderPt, TASlider::heightPt);
    connect(slider_, &TASlider::moved, this, [this](double luma) {
        if (!wheel_.get || !wheel_.set) return;
        ColorWheel next = wheel_.get();
        next.luma = luma;
        wheel_.set(next);
        // After the write, the readout and the disc are brought up to date from the binding.
        refresh();
    });
    column->addWidget(slider_, 0, Qt::AlignHCenter);
    readout_ = new ThemedLabel(QString(), TextStyle{9, QFont::Normal, TextStyle::Design::monospaced, 0}, ThemeRole::dim,
                               this);
    column->addWidget(readout_, 0, Qt::AlignHCenter);
    refresh();
}

void WheelControl::setBinding(Binding<ColorWheel> wheel) {
    wheel_ = std::move(wheel);
    disc_->setBinding(wheel_);
    refresh();
}

void WheelControl::refresh() {
    const ColorWheel wheel = wheel_.get ? wheel_.get() : ColorWheel{};
    slider_->setValue(wheel.luma);
    readout_->setText(WheelGeometry::readout(wheel));
    disc_->update();
}

}  // namespace orv
