/*
 * Paints the round emblem inside any square, through the static paint(). The widget only sizes
 * itself, adds a circular drop shadow and calls that same function. BadgeGeometry::of derives
 * every part of the drawing from one size. paint() then draws six layers in order: bezel, face,
 * bar, holes, the rotated slash with its glow, and gloss. Each later layer covers the earlier
 * ones.
 */
#include "widgets/OrvanelBadge.h"

#include "chromekit/ChromeTheme.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/DropShadow.h"
#include "widgets/TAPaint.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace orv {

using namespace tapaint;
namespace cp = chromepaint;

namespace {

// Returns a rectangle of the given size whose centre is at `centre`.
QRectF centred(QSizeF size, QPointF centre) {
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

QPainterPath circle(const QRectF& r) {
    QPainterPath path;
    path.addEllipse(r);
    return path;
}

}  // namespace

BadgeGeometry BadgeGeometry::of(double size) {
    // A non-finite or non-positive size becomes 0, and paint() then draws nothing.
    const double s = std::isfinite(size) && size > 0 ? size : 0;
    BadgeGeometry g;
    g.size = s;
    const QPointF c(s / 2, s / 2);
    // For size 100, the face spans 8 to 92. Its radius of 42 matches faceGradientEnd.
    g.face = QRectF(0, 0, s, s).adjusted(0.08 * s, 0.08 * s, -0.08 * s, -0.08 * s);
    g.faceGradientEnd = 0.42 * s;
    g.bar = centred({0.62 * s, 0.26 * s}, c);
    g.barRadius = 0.05 * s;
    const double holeW = 0.07 * s;
    const double gap = 0.05 * s;
    // For size 100, holes are 7 wide with gaps of 5, so the row is 43 wide. Their centres fall at
    // x = 32, 44, 56 and 68, and at y = 50 - 9 = 41.
    const double rowW = 4 * holeW + 3 * gap;
    for (int i = 0; i < 4; ++i)
        g.holes[static_cast<std::size_t>(i)] =
            centred({holeW, 0.05 * s}, {c.x() - rowW / 2 + holeW / 2 + i * (holeW + gap), c.y() - 0.09 * s});
    g.slash = centred({0.09 * s, 0.72 * s}, c);
    g.slashGlowBlur = 0.06 * s;
    g.gloss = centred({0.7 * s, 0.4 * s}, {c.x(), c.y() - 0.2 * s});
    return g;
}

OrvanelBadge::OrvanelBadge(double size, QWidget* parent)
    : QWidget(parent), size_(BadgeGeometry::of(size).size) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The shadow follows the widget's circle, not its square.
    shadow_ = DropShadow::attach(this, {6, 6, 6, 8}, [](QPainter& p, const QRectF& owner) {
        dropShadow(p, QStringLiteral("badge"), circle(owner), black(0.5), 3, {0, 2});
    });
}

QSize OrvanelBadge::sizeHint() const { return zoomedSize(this, {size_, size_}); }

void OrvanelBadge::paint(QPainter& p, const QRectF& square) {
    const BadgeGeometry g = BadgeGeometry::of(std::min(square.width(), square.height()));
    // The negated test also stops a NaN size as well as zero.
    if (!(g.size > 0)) return;
    // paint() is static and takes the caller's painter, so save and restore leave that painter as
    // it was.
    p.save();
    // A rectangle that is not square gets the badge centred along its longer side.
    p.translate(square.center() - QPointF(g.size / 2, g.size / 2));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF whole(0, 0, g.size, g.size);

    // 1. Bezel.
    p.setBrush(clockwiseAngularGradient({grey(0.95), grey(0.45), grey(0.90), grey(0.35), grey(0.95)}, 0));
    p.drawEllipse(whole);
    // 2. Face.
    QRadialGradient face(whole.center(), g.faceGradientEnd);
    face.setColorAt(1.0 / g.faceGradientEnd, QColor::fromRgbF(0.05F, 0.10F, 0.25F));
    face.setColorAt(1, QColor::fromRgbF(0.01F, 0.02F, 0.08F));
    p.setBrush(face);
    p.drawEllipse(g.face);
    // 3. Bar, 4. holes.
    p.fillPath(cp::continuousRoundedRect(g.bar, g.barRadius), white(0.18));
    for (const QRectF& hole : g.holes) p.fillPath(cp::continuousRoundedRect(hole, 1), white(0.55));
    // 5. Slash with its glow, turned about its centre.
    {
        // Turning about the badge centre keeps the slash centred while it tilts by slashDegrees.
        p.save();
        p.translate(whole.center());
        p.rotate(g.slashDegrees);
        p.translate(-whole.center());
        const QPainterPath slash = cp::capsule(g.slash);
        // A zero offset makes the shadow a glow all around the slash rather than a cast shadow.
        dropShadow(p, QStringLiteral("badge-slash"), slash, QColor::fromRgbF(0, 0.9F, 1, 0.9F), g.slashGlowBlur, {});
        QLinearGradient fill(g.slash.bottomLeft(), g.slash.topRight());
        fill.setColorAt(0, QColor::fromRgbF(0, 0.9F, 1));
        fill.setColorAt(1, QColor::fromRgbF(1, 0.2F, 0.75F));
        p.fillPath(slash, fill);
        p.restore();
    }
    // 6. Gloss: clear from the ellipse's vertical centre down.
    QLinearGradient gloss(g.gloss.center().x(), g.gloss.top(), g.gloss.center().x(), g.gloss.center().y());
    gloss.setColorAt(0, white(0.45));
    gloss.setColorAt(1, white(0));
    p.setBrush(gloss);
    p.drawEllipse(g.gloss);
    p.restore();
}

void OrvanelBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The widget paints through the same static function that other code can call on its own
    // painter.
    paint(p, paintInPoints(p, this));
}

}  // namespace orv
