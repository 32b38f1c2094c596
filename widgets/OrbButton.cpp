/*
 * Draws a circular glossy button with a drop shadow and a focus ring, and accepts clicks only
 * inside the circle. OrbGeometry::of turns one diameter into the rectangles and font size that
 * paintOrb uses. paintEvent builds that geometry from the smaller side of the widget and centres
 * it. The shadow is a separate painter callback that reads on_, the tint and the enabled state, so
 * every setter or event that changes those also calls shadow_->update().
 */
#include "widgets/OrbButton.h"

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/DropShadow.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace orv {

using namespace tapaint;

OrbGeometry OrbGeometry::of(double size) {
    // NaN, infinite, zero or negative sizes all become 0, which gives empty rectangles.
    const double s = std::isfinite(size) && size > 0 ? size : 0;
    OrbGeometry g;
    g.size = s;
    g.disc = QRectF(0, 0, s, s);
    // For size 40, the gloss is 28.8 x 16.8 with x = (40 - 28.8) / 2 = 5.6 and y = (40 - 16.8) / 2
    // - 7.2 = 4.4. It is centred horizontally and raised toward the top.
    const QSizeF gloss(0.72 * s, 0.42 * s);
    g.gloss = QRectF(QPointF((s - gloss.width()) / 2, (s - gloss.height()) / 2 - 0.18 * s), gloss);
    g.iconFontPt = 0.42 * s;
    return g;
}

OrbButton::OrbButton(const QString& symbol, double size, bool on, std::optional<QColor> tint, const QString& help,
                     std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), size_(OrbGeometry::of(size).size), on_(on), tint_(tint), help_(help) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(plainToolTip(help_));
    setAccessibleName(help_);
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    // Lit, the shadow becomes a soft glow in lightColor(); unlit, it is a tighter dark shadow.
    // Both are drawn at the enabled or disabled opacity.
    shadow_ = DropShadow::attach(this, {9, 9, 9, 10}, [this](QPainter& p, const QRectF& owner) {
        p.setOpacity(enabledOpacity(isEnabled()));
        const QPainterPath circle = [&] {
            QPainterPath path;
            path.addEllipse(owner);
            return path;
        }();
        if (on_) dropShadow(p, QStringLiteral("orb"), circle, withOpacity(lightColor(), 0.6), 5, {0, 1});
        else dropShadow(p, QStringLiteral("orb"), circle, black(0.4), 2, {0, 1});
    });
    ChromeFocus::attach(
        this, FocusKey::press, [](const QRectF& own) { return FocusOutline{AnyInsettableShape(CircleShape{}), own}; },
        TAVOKitHost::accent);
}

void OrbButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void OrbButton::setOn(bool on) {
    // An unchanged state returns early, so neither the button nor its shadow repaints.
    if (on == on_) return;
    on_ = on;
    update();
    shadow_->update();
}

void OrbButton::setTint(std::optional<QColor> tint) {
    tint_ = tint;
    update();
    // The tint feeds lightColor(), which the shadow callback uses when the button is on.
    shadow_->update();
}

void OrbButton::setHelp(const QString& help) {
    help_ = help;
    setToolTip(plainToolTip(help_));
    setAccessibleName(help_);
}

QColor OrbButton::lightColor() const { return tint_ ? *tint_ : TAVOKitHost::theme().accent; }

QSize OrbButton::sizeHint() const { return zoomedSize(this, {size_, size_}); }

bool OrbButton::event(QEvent* e) {
    // The shadow depends on isEnabled(), so an enable change repaints it too, once shadow_ exists.
    if (e->type() == QEvent::EnabledChange && shadow_) shadow_->update();
    return QAbstractButton::event(e);
}

bool OrbButton::hitButton(const QPoint& pos) const {
    const QPointF centre = QRectF(rect()).center();
    // Adding 0.5 measures from the pixel's centre. On a 24 x 24 button, pixel (0, 12) gives a
    // distance of about 11.5, which is within 12 and counts as a hit. Corner pixel (23, 0) gives
    // about 16.3, so it misses.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - centre;
    return std::hypot(d.x(), d.y()) <= std::min(width(), height()) / 2.0;
}

void OrbButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    // Using the smaller side keeps the disc inside a widget that is not square. The translate on
    // the next line centres the disc along the longer side.
    const OrbGeometry g = OrbGeometry::of(std::min(area.width(), area.height()));
    p.translate((area.width() - g.size) / 2, (area.height() - g.size) / 2);

    paintDimmedUnlessEnabled(p, g.disc, isEnabled(), [&](QPainter& s) { paintOrb(s, g); });
}

void OrbButton::paintOrb(QPainter& p, const OrbGeometry& g) const {
    // 1. Disc.
    p.setPen(Qt::NoPen);
    if (on_) {
        const QColor c = lightColor();
        p.setBrush(topToBottom(g.disc, {withOpacity(c, 0.95), withOpacity(c, 0.55)}));
    } else {
        p.setBrush(topToBottom(g.disc, {grey(0.46), grey(0.16)}));
    }
    p.drawEllipse(g.disc);
    // 2. Rim.
    p.setBrush(Qt::NoBrush);
    // The 1-wide pen is stroked on an ellipse inset by 0.5, so the whole rim falls inside the
    // disc.
    p.setPen(QPen(QBrush(topToBottom(g.disc, {white(0.7), black(0.6)})), 1));
    p.drawEllipse(g.disc.adjusted(0.5, 0.5, -0.5, -0.5));
    // 3. Gloss: clear from the ellipse's vertical centre down.
    QLinearGradient gloss(g.gloss.center().x(), g.gloss.top(), g.gloss.center().x(), g.gloss.center().y());
    gloss.setColorAt(0, white(0.35));
    gloss.setColorAt(1, white(0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(g.gloss);
    // 4. Icon.
    ChromeSymbols::draw(p, g.disc, symbol_, Qt::white, g.iconFontPt, true);
}

}  // namespace orv
