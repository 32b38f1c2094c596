/*
 * Shared drawing helpers built on the chrome kit's painting functions: fonts from a TextStyle,
 * gradients, capsule or rounded shapes, inner borders, cached shadows and disabled dimming. The
 * shadow and dimming helpers render into kit sprites and lay them down with drawSprite.
 */
#include "widgets/TAPaint.h"

#include "chromekit/ChromeButtonStyle.h"
#include "chromekit/ChromeEnvironment.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace orv::tapaint {

namespace cp = chromepaint;

namespace {

QFont standardFont(double sizePt, QFont::Weight weight) {
    // The family is looked up once and reused for every call.
    static const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    // One point of ours is one device-independent pixel; Qt's points are 1/72 inch at 96 dpi.
    const double size = std::isfinite(sizePt) && sizePt > 0 ? std::min(sizePt, 1000.0) : 1.0;
    font.setPointSizeF(size * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

}  // namespace

QFont TextStyle::font() const { return fontAt(1.0); }

QFont TextStyle::fontAt(double zoom) const {
    const double size = sizePt * zoom;
    QFont f;
    switch (design) {
    case Design::standard: f = standardFont(size, weight); break;
    case Design::rounded: f = chromeFont(size, weight); break;
    case Design::monospaced: f = chromeMonoFont(size, weight); break;
    }
    // Tracking scales with the zoom just as the size does, so the spacing keeps its share of the
    // glyphs.
    if (trackingPt != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, trackingPt * zoom);
    return f;
}

QSizeF textSize(const QString& text, const TextStyle& style) {
    const QFontMetricsF metrics(style.font());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QLinearGradient topToBottom(const QRectF& rect, std::initializer_list<QColor> stops) {
    QLinearGradient g(rect.center().x(), rect.top(), rect.center().x(), rect.bottom());
    const auto n = static_cast<double>(stops.size());
    int i = 0;
    // Stops spread from 0 to 1: three colours land at 0, 0.5 and 1, and a single colour sits at 0.
    for (const QColor& c : stops) g.setColorAt(n > 1 ? i++ / (n - 1) : 0.0, c);
    return g;
}

QPainterPath shape(const QRectF& rect, std::optional<double> radius) {
    return radius ? cp::continuousRoundedRect(rect, *radius) : cp::capsule(rect);
}

void innerBorder(QPainter& p, const QRectF& rect, std::optional<double> radius, double width, const QBrush& brush) {
    const double h = width / 2;
    const QRectF inset = rect.adjusted(h, h, -h, -h);
    // A border wider than the rectangle leaves nothing to stroke.
    if (inset.isEmpty()) return;
    std::optional<double> r;
    // The radius shrinks by the same half width, never below zero, so the inset corners stay
    // concentric.
    if (radius) r = std::max(*radius - h, 0.0);
    cp::strokeInside(p, shape(inset, r), width, brush);
}

void dropShadow(QPainter& p, const QString& key, const QPainterPath& outline, const QColor& color, double blur,
                QPointF offset) {
    const QRectF bounds = outline.boundingRect();
    if (bounds.isEmpty()) return;
    const double scale = cp::deviceScale(p);
    // Kept at the outline's own origin, so moving a widget reuses it.
    const QPainterPath local = outline.translated(-bounds.topLeft());
    // The cache key combines the caller's key with the bounds, blur, device scale and colour.
    const cp::Sprite sprite = cp::cached(cp::key("ta-shadow", key, bounds, blur, scale, color.name(QColor::HexArgb)), [&] {
        return cp::shadow(local.boundingRect(), blur, color, scale, [&](QPainter& s) { s.fillPath(local, Qt::black); });
    });
    cp::drawSprite(p, sprite, bounds.topLeft() + offset);
}

void paintDimmedUnlessEnabled(QPainter& p, const QRectF& bounds, bool enabled,
                              const std::function<void(QPainter&)>& draw) {
    if (enabled) {
        draw(p);
        return;
    }
    // The drawing goes into one layer first, so overlapping parts dim together instead of showing
    // through each other.
    const cp::Sprite whole = cp::layer(bounds, cp::deviceScale(p), draw);
    p.save();
    p.setOpacity(p.opacity() * enabledOpacity(false));
    cp::drawSprite(p, whole);
    p.restore();
}

double enabledOpacity(bool enabled) { return enabled ? 1.0 : ChromeButtonStyle::disabledOpacity; }

}  // namespace orv::tapaint
