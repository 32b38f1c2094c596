/*
 * Paints a rotary value control and turns pointer drags on it into values. The layout comes from
 * ChromeKnobGeometry, fed with the caption and readout sizes measured in their fonts. paintKnob
 * draws the track, value arc, cap and pointer in that order, reusing cached sprites keyed by size,
 * device scale and theme. A press inside the circle stores pressAt_. The first move past 1 point
 * stores dragStart_, and later moves set the value through geometry().dragValue. Release clears
 * both. The focus ring follows the knob's circle and takes the arrow keys.
 */
#include "chromekit/ChromeKnob.h"

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromePanel.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orv {

namespace cp = chromepaint;

namespace {

// The part of the inscribed circle between trim fractions, the trim starting
// at three o'clock and running clockwise, turned 135 degrees clockwise.
QPainterPath arcPath(const QRectF& square, ChromeKnobGeometry::Trim trim) {
    QPainterPath path;
    if (trim.empty()) return path;
    // Worked example: from 0 gives 135 degrees clockwise from three o'clock, the lower left. A
    // trim with to - from = 0.75 sweeps 270 degrees and ends at 405, which is 45 degrees, the
    // lower right.
    const double start = 135.0 + 360.0 * trim.from;  // clockwise from three o'clock
    const double sweep = 360.0 * (trim.to - trim.from);
    // arcTo draws a line from the current point to the arc's start, so the path first moves there
    // without drawing.
    path.arcMoveTo(square, -start);  // Qt's angles run counter-clockwise
    path.arcTo(square, -start, -sweep);
    return path;
}

QPen roundPen(const QColor& color, double width) { return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

}  // namespace

ChromeKnob::ChromeKnob(double value, ChromeRange range, double defaultValue, double size, const QString& label,
                       bool bipolar, ChromeFormat format, QWidget* parent)
    : ChromeValueControl(value, range, defaultValue, label, std::move(format), parent),
      size_(std::isfinite(size) ? std::clamp(size, 4.0, 1024.0) : 50.0),
      bipolar_(bipolar) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(ChromeKnobGeometry::toolTip(label));
    // The ring follows the knob's circle.
    ChromeFocus::attach(this, FocusKey::arrows,
                        [this](const QRectF&) { return FocusOutline{AnyInsettableShape(CircleShape{}), layout().knob}; });
}

QFont ChromeKnob::captionFont() {
    QFont font = chromeFont(9, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QFont ChromeKnob::readoutFont() { return ChromeLCD::font(10.5, true); }

ChromeKnobGeometry::Layout ChromeKnob::layout() const {
    const QFontMetricsF captionMetrics(captionFont());
    const QFontMetricsF readoutMetrics(readoutFont());
    const QSizeF captionSize(captionMetrics.horizontalAdvance(caption()), captionMetrics.height());
    const QSizeF readoutSize(readoutMetrics.horizontalAdvance(formattedValue()), readoutMetrics.height());
    // Passes the widget's present width in points. sizeHint calls layout without it.
    return ChromeKnobGeometry::layout(size_, captionSize, readoutSize, rectInPoints(this).width());
}

QSize ChromeKnob::sizeHint() const {
    const QFontMetricsF captionMetrics(captionFont());
    const QFontMetricsF readoutMetrics(readoutFont());
    const QSizeF captionSize(captionMetrics.horizontalAdvance(caption()), captionMetrics.height());
    // Room for a readout of about eight characters, so the width holds still while the value changes.
    const double readoutWidth = std::max(readoutMetrics.horizontalAdvance(formattedValue()),
                                         readoutMetrics.horizontalAdvance(QStringLiteral("-00.00 x")));
    const auto l = ChromeKnobGeometry::layout(size_, captionSize, QSizeF(readoutWidth, readoutMetrics.height()));
    // Each side is rounded up before zooming, so the hint never cuts a fractional point.
    return zoomedSize(this, {std::ceil(l.size.width()), std::ceil(l.size.height())});
}

void ChromeKnob::valueDidChange() {
    setToolTip(ChromeKnobGeometry::toolTip(label()));
    const QSize hint = sizeHint();
    // hint_ remembers the last hint. Layout is asked to redo geometry only when a value changes
    // the room needed, not on every step.
    if (hint != hint_) {  // a longer readout or caption needs more room
        hint_ = hint;
        updateGeometry();
    }
    update();
}

void ChromeKnob::paintKnob(QPainter& p, const QRectF& squareIn, const ChromeKnobGeometry& geometry, double value,
                           const ChromeTheme& theme) {
    const double s = squareIn.width();
    // Written as !(s > 0) so that a NaN width is also rejected.
    if (!(s > 0)) return;
    // The origin is snapped to device pixels so that sprites cached at the local origin land on
    // whole pixels.
    const QPointF origin = cp::snapToPixels(p, squareIn.topLeft());
    const QRectF square(origin, QSizeF(s, s));
    const QRectF local(0, 0, s, s);
    const double scale = cp::deviceScale(p);
    const QColor accent = theme.accent().color();

    // 1. Scale track.
    cp::drawSprite(p, cp::cached(cp::key("knob-track", s, scale), [&] {
                       // The layer is padded 3 points on every side, more than the 4-point pen's
                       // half width, so the round caps are not cut.
                       return cp::layer(local.adjusted(-3, -3, 3, 3), scale, [&](QPainter& l) {
                           l.strokePath(arcPath(local, ChromeKnobGeometry::trackTrim()),
                                        roundPen(QColor::fromRgbF(0, 0, 0, 0.55F), 4));
                       });
                   }),
                   origin);

    // 2. Value arc with its glow; the glow is kept per arc, so a knob at rest
    // repaints without blurring.
    const ChromeKnobGeometry::Trim trim = geometry.arcTrim(value);
    if (!trim.empty()) {
        const QPainterPath localArc = arcPath(local, trim);
        // The key holds trim.from and trim.to, so each distinct arc gets its own glow sprite.
        // Changing the value builds a new one; repainting at the same value reuses it.
        const cp::Sprite glow = cp::cached(cp::key("knob-arc", theme.cacheKey(), s, scale, trim.from, trim.to), [&] {
            return cp::shadow(localArc.boundingRect().adjusted(-2, -2, 2, 2), 4, theme.accent().color(0.9), scale,
                              [&](QPainter& l) { l.strokePath(localArc, roundPen(Qt::black, 4)); });
        });
        cp::drawSprite(p, glow, origin);
        // The arc itself is stroked directly in the widget's coordinates; only its glow comes from
        // the cache.
        p.strokePath(arcPath(square, trim), roundPen(accent, 4));
    }

    // 3-5. Cap with its shadow, inner cap and gloss: one picture per theme and size.
    cp::drawSprite(p, cp::cached(cp::key("knob-cap", theme.cacheKey(), s, scale), [&] {
                       const QRectF cap = ChromeKnobGeometry::capRect(s);
                       const cp::Sprite shadow = cp::shadow(cap, 3, QColor::fromRgbF(0, 0, 0, 0.6F), scale, [&](QPainter& l) {
                           l.setPen(Qt::NoPen);
                           l.setBrush(Qt::black);
                           l.drawEllipse(cap);
                       });
                       // The layer reaches 8 points below the square because the cap's shadow is
                       // drawn 2 points lower and blurred by 3.
                       return cp::layer(local.adjusted(-4, -4, 4, 8), scale, [&](QPainter& l) {
                           cp::drawSprite(l, shadow, QPointF(0, 2));
                           l.setPen(Qt::NoPen);
                           l.setBrush(theme.spunMetal());
                           l.drawEllipse(cap);
                           l.setBrush(theme.capGradient());
                           l.drawEllipse(ChromeKnobGeometry::innerCapRect(s));
                           l.setBrush(theme.gloss());
                           l.drawEllipse(ChromeKnobGeometry::glossRect(s));
                       });
                   }),
                   origin);

    // 6. Pointer and its glow, turned about the centre. The turned outline is
    // drawn as a path, not as a turned picture: crisp, and no resampling.
    QTransform turn;
    turn.translate(square.center().x(), square.center().y());
    turn.rotate(geometry.pointerDegrees(value));
    // The pointer rectangle is in the square's local coordinates. Moving the square's centre to
    // the origin lets the rotation turn it about the knob's centre.
    turn.translate(-s / 2, -s / 2);
    const QPainterPath pointer = turn.map(cp::capsule(ChromeKnobGeometry::pointerRect(s)));
    cp::paintShadow(p, pointer.boundingRect(), 2, accent, {}, [&](QPainter& l) { l.fillPath(pointer, Qt::black); });
    p.fillPath(pointer, accent);
}

void ChromeKnob::paint(QPainter& p, const ChromeKnobGeometry::Layout& layout, const ChromeKnobGeometry& geometry,
                       double value, const QString& caption, const QString& readout, const ChromeTheme& theme) {
    paintKnob(p, layout.knob, geometry, value, theme);
    p.save();
    p.setFont(captionFont());
    p.setPen(theme.dimText().color());
    p.drawText(layout.caption.adjusted(-1, 0, 1, 0), Qt::AlignCenter | Qt::TextSingleLine, caption);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.lcdBack().color());
    p.drawPath(cp::capsule(layout.readout));
    p.restore();
    // The readout text is inset 6 points from each end of the capsule and 1 point from the top and
    // bottom.
    ChromeLCD::paintText(p, layout.readout.adjusted(6, 1, -6, -1), readout, 10.5, true, theme);
}

void ChromeKnob::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter works in points from here, matching the points used by layout().
    paintInPoints(p, this);
    paint(p, layout(), geometry(), value(), caption(), formattedValue(), chromeTheme(this));
}

void ChromeKnob::mousePressEvent(QMouseEvent* event) {
    const QRectF knob = layout().knob;
    const QPointF at = toPoints(this, event->position());
    const QPointF d = at - knob.center();
    // The knob is hit-tested as its circle.
    if (event->button() != Qt::LeftButton || std::hypot(d.x(), d.y()) > knob.width() / 2) {
        event->ignore();
        return;
    }
    pressAt_ = at;
    // A new press forgets any earlier drag, so the next drag starts from the value the knob has
    // then.
    dragStart_.reset();
    event->accept();
}

void ChromeKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return;
    const QPointF t = toPoints(this, event->position()) - *pressAt_;
    if (!dragStart_) {
        // Worked example: a move of (0.6, 0.6) is about 0.85 points and is treated as no drag.
        if (std::hypot(t.x(), t.y()) < 1.0) return;  // a drag begins after 1 point
        // The starting value is caught once. Later moves pass the whole offset from the press
        // point to dragValue, not the change since the last move.
        dragStart_ = value();
    }
    const bool fine = event->modifiers().testFlag(Qt::ShiftModifier);
    set(geometry().dragValue(*dragStart_, t.x(), t.y(), fine));
}

void ChromeKnob::mouseReleaseEvent(QMouseEvent*) {
    // Cleared on release of any button, so a move afterwards changes nothing until the next press
    // inside the circle.
    pressAt_.reset();
    dragStart_.reset();
}

}  // namespace orv
