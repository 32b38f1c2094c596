/*
 * TASlider is a painted horizontal slider whose values pass through a SliderScale for snapping,
 * fractions and steps. setValue() only shows a value, while moveTo() shows it and emits moved, and
 * only the user's mouse drags and arrow, Home and End keys reach moveTo(). SliderRow lays out a
 * label, the slider, a read-out and an optional reset button. It writes the slider's moved values
 * and the reset value through the binding, then calls refresh(). refresh() reads the binding back
 * into the slider and read-out with setValue(), so the refresh emits nothing and no loop forms.
 */
#include "widgets/SliderRow.h"

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace orv {

using namespace tapaint;

// ---- TASlider ----

TASlider::TASlider(SliderScale scale, double value, QWidget* parent)
    : QWidget(parent), scale_(scale), value_(scale.snap(value)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // The ring follows the handle, which the keys move.
    ChromeFocus::attach(
        this, FocusKey::arrows | FocusKey::homeEnd,
        [this](const QRectF& own) { return FocusOutline{AnyInsettableShape(CircleShape{}), knobRect(own)}; },
        TAVOKitHost::accent);
}

QRectF TASlider::knobRect(const QRectF& area) const {
    // The knob centre travels over the width less one knob. At width 120 and fraction 0.25, x = 6
    // + 0.25 × 108 = 33, so the knob spans 27 to 39.
    const double x = area.left() + knobPt / 2 + scale_.fraction(value_) * std::max(area.width() - knobPt, 0.0);
    return {x - knobPt / 2, area.center().y() - knobPt / 2, knobPt, knobPt};
}

void TASlider::setValue(double value) {
    const double v = scale_.snap(value);
    // Snapping first means two raw values that snap to the same step cause no repaint.
    if (v == value_) return;
    value_ = v;
    update();
    // The focus ring is drawn around the knob, so it has to move with it.
    ChromeFocus::outlineChanged(this);
}

double TASlider::valueAtX(double xPt, double widthPt) const {
    const double travel = widthPt - knobPt;
    // When the widget is no wider than the knob (or the width is NaN) there is no travel, and the
    // lower bound is returned.
    if (!(travel > 0)) return scale_.lower;
    // At width 120, travel is 108. A point at x = 60 gives (60 - 6) / 108 = 0.5, which the scale
    // turns into a value.
    return scale_.valueAt((xPt - knobPt / 2) / travel);
}

QSize TASlider::sizeHint() const { return zoomedSize(this, {120, heightPt}); }
// The minimum width is two knobs, which leaves some travel.
QSize TASlider::minimumSizeHint() const { return zoomedSize(this, {knobPt * 2, heightPt}); }

void TASlider::moveTo(double value) {
    const double v = scale_.snap(value);
    if (v == value_) return;
    value_ = v;
    update();
    ChromeFocus::outlineChanged(this);
    // moved is emitted with the snapped value, and only after the shown value has actually
    // changed.
    Q_EMIT moved(v);
}

void TASlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = true;
    // A press jumps the knob to the pointer, then starts a drag.
    moveTo(valueAtX(toPoints(this, event->position()).x(), width() / chromeZoom(this)));
}

void TASlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) moveTo(valueAtX(toPoints(this, event->position()).x(), width() / chromeZoom(this)));
}

// Releasing any button ends the drag.
void TASlider::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void TASlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: moveTo(scale_.stepped(value_, -1)); break;
    case Qt::Key_Right:
    case Qt::Key_Up: moveTo(scale_.stepped(value_, +1)); break;
    case Qt::Key_Home: moveTo(scale_.lower); break;
    case Qt::Key_End: moveTo(scale_.upper); break;
    // Other keys go to the base class and return without being accepted here.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TASlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    const double cy = area.center().y();
    // The track runs from the first knob centre to the last, plus half its height at each end so
    // the rounded ends extend past them. At width 120 it spans 4 to 116.
    const QRectF track(area.left() + knobPt / 2 - trackPt / 2, cy - trackPt / 2, area.width() - knobPt + trackPt, trackPt);
    p.fillPath(shape(track, std::nullopt), black(0.45));
    innerBorder(p, track, std::nullopt, 0.5, white(0.12));
    const QRectF knob = knobRect(area);
    // The accent fill runs from the track's left end to the knob centre.
    const QRectF filled(track.left(), track.top(), knob.center().x() - track.left(), trackPt);
    if (filled.width() > 0) p.fillPath(shape(filled, std::nullopt), theme.accent);
    QPainterPath knobPath;
    knobPath.addEllipse(knob);
    dropShadow(p, QStringLiteral("slider-knob"), knobPath, black(0.45), 1.5, {0, 0.5});
    p.setPen(Qt::NoPen);
    p.setBrush(topToBottom(knob, {grey(0.96), grey(0.74)}));
    p.drawEllipse(knob);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(black(0.3), 0.5));
    p.drawEllipse(knob.adjusted(0.25, 0.25, -0.25, -0.25));
}

// ---- SliderRow ----

SliderRow::SliderRow(const QString& title, Binding<double> value, double lower, double upper,
                     std::optional<double> step, std::function<QString(double)> format, std::optional<double> reset,
                     QWidget* parent)
    : QWidget(parent), title_(title), value_(std::move(value)), format_(std::move(format)), reset_(reset) {
    auto* row = new QHBoxLayout(this);
    followLayoutPoints(this, row, spacingPt, {});

    label_ = new ThemedLabel(title_, TextStyle{11, QFont::DemiBold, TextStyle::Design::rounded, 0}, ThemeRole::dim, this);
    // Label and read-out have fixed widths, so the sliders in a stack of rows line up. Longer text
    // wraps instead of widening the column.
    label_->setFixedWidthPt(labelWidthPt);
    label_->setWrapping(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);

    // Without a getter, the slider starts at the lower bound.
    const double current = value_.get ? value_.get() : lower;
    slider_ = new TASlider(SliderScale::make(lower, upper, step), current, this);
    slider_->setAccessibleName(title_);
    row->addWidget(slider_, 1, Qt::AlignVCenter);
    connect(slider_, &TASlider::moved, this, [this](double v) {
        if (value_.set) value_.set(v);
        // Reading the binding back shows the value it actually kept. If the binding clamps or
        // ignores the write, the slider moves to that value.
        refresh();
    });

    readout_ = new ThemedLabel(QString(), TextStyle{11, QFont::Normal, TextStyle::Design::monospaced, 0}, ThemeRole::text, this);
    readout_->setFixedWidthPt(readoutWidthPt);
    readout_->setWrapping(true);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(readout_, 0, Qt::AlignVCenter);

    if (reset_) {
        resetButton_ = new SymbolButton(QStringLiteral("arrow.counterclockwise"), 9, true, ThemeRole::dim,
                                        QStringLiteral("Reset ") + title_, this);
        row->addWidget(resetButton_, 0, Qt::AlignVCenter);
        // The reset value is written even when it equals the current one; the caller decides what
        // that means.
        connect(resetButton_, &QAbstractButton::clicked, this, [this] {
            // Written even when the value already equals it: the caller decides.
            if (value_.set) value_.set(*reset_);
            refresh();
        });
    }
    // The initial refresh fills the read-out, which the constructor creates empty.
    refresh();
}

void SliderRow::refresh() {
    // With no getter, the row shows the scale's lower bound.
    const double v = value_.get ? value_.get() : slider_->scale().lower;
    slider_->setValue(v);
    // Without a formatter, the value is shown with QString::number's default formatting.
    readout_->setText(format_ ? format_(v) : QString::number(v));
}

}  // namespace orv
