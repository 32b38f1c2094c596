/*
 * Paints the kit's raised panel, sunken well and glowing readout, both as widgets and as static
 * functions that other controls call to get the same looks. Each container paints its base in
 * paintEvent (the panel's plate, the well's floor) and its edge in paintOverlay (bezel, rim),
 * which lies over the content. Shadows and glows go through the chromepaint layer cache. They are
 * keyed by size, radius, theme and device scale, never by position, and placed with snapToPixels
 * so cached pixels land one to one. The panel keeps shadowMargins of room around its plate, and
 * the well clips its children with a pixel mask that is rebuilt on resize and on zoom change.
 */
#include "chromekit/ChromePanel.h"

#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orv {

namespace cp = chromepaint;

namespace {

// NaN and both infinities become 0 and negatives become 0, so -3 gives 0 while 4.5 stays 4.5.
double finiteNonNegative(double v) { return std::isfinite(v) ? std::max(v, 0.0) : 0.0; }

// Capping at 10000 before lround keeps the int conversion in range. Callers pass values already
// made non-negative, so 7.5 rounds to 8.
int points(double v) { return static_cast<int>(std::lround(std::min(v, 10000.0))); }

}  // namespace

// ---- ChromePanel ----

ChromePanel::ChromePanel(double radius, double padding, QWidget* content, QWidget* parent)
    : ChromeContainer(shadowMargins() + QMargins(points(finiteNonNegative(padding)), points(finiteNonNegative(padding)),
                                                 points(finiteNonNegative(padding)), points(finiteNonNegative(padding))),
                      parent),
      radius_(finiteNonNegative(radius)),
      padding_(finiteNonNegative(padding)) {
    // Capped like points() caps the integer margins handed to the base constructor, so both
    // describe the same inset apart from rounding.
    const double pad = std::min(padding_, 10000.0);
    // Gives the layout the same margins in fractional points. With padding 7.5 the left margin is
    // 10 + 7.5 = 17.5, where the integer margins above had 10 + 8 = 18.
    followLayoutPoints(this, layout(), 0, QMarginsF(shadowMargins()) + QMarginsF(pad, pad, pad, pad));
    setContent(content);
}

// Uses the same rect less shadowMargins as paintEvent, so the bezel sits exactly on the plate.
void ChromePanel::paintOverlay(QPainter& p) {
    const QRectF r = paintInPoints(p, this);
    paintBezel(p, r.marginsRemoved(QMarginsF(shadowMargins())), radius_, chromeTheme(this));
}

QRectF ChromePanel::plateRectInPoints() const { return rectInPoints(this).marginsRemoved(QMarginsF(shadowMargins())); }

QRect ChromePanel::plateRect() const { return toPixels(this, plateRectInPoints()); }

// Painting order matters: the shadow goes first so the plate covers its inner part, then the plate
// fill, then the sheen on top. The shadow is built at a local origin, so the key holds only the
// plate's size (keyPart of a QRectF is width x height), radius and scale. A panel that moves
// reuses the same picture.
void ChromePanel::paintPlate(QPainter& p, const QRectF& plate, double radius, const ChromeTheme& theme) {
    if (plate.isEmpty()) return;
    const QPainterPath outline = cp::continuousRoundedRect(plate, radius);
    const double scale = cp::deviceScale(p);
    const QRectF local(QPointF(0, 0), plate.size());
    const cp::Sprite shadow = cp::cached(
        cp::key("panel-shadow", plate, radius, scale), [&] {
            // Blur 10 at alpha 115 of 255, about 45 %. The shadow is drawn 5 points down, which is
            // why shadowMargins reserves 10 at the sides and 10 + 5 = 15 at the bottom.
            return cp::shadow(local, 10, QColor(0, 0, 0, 115), scale, [&](QPainter& s) {
                s.fillPath(cp::continuousRoundedRect(local, radius), Qt::black);
            });
        });
    // The 5-point drop is added before snapping, so the snapped corner is the one the sprite is
    // actually drawn at.
    cp::drawSprite(p, shadow, cp::snapToPixels(p, plate.topLeft() + QPointF(0, 5)));
    p.fillPath(outline, theme.panelGradient());
    const double sheen = theme.isLight() ? 0.35 : 0.1;
    // In ObjectMode the stops are fractions of the path's bounding rect, so the sheen fades from
    // the top edge to clear at 35 % of the plate's height for any plate size.
    QLinearGradient gradient(0.5, 0, 0.5, 0.35);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, static_cast<float>(sheen)));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(outline, gradient);
}

void ChromePanel::paintBezel(QPainter& p, const QRectF& plate, double radius, const ChromeTheme& theme) {
    if (plate.isEmpty()) return;
    // The inset of 0.75 is half the 1.5 stroke, so strokeInside keeps the whole stroke inside the
    // plate. The radius shrinks by the same amount to keep corners concentric, floored at 0 for
    // radii under 0.75.
    const QPainterPath inset = cp::continuousRoundedRect(plate.adjusted(0.75, 0.75, -0.75, -0.75), std::max(radius - 0.75, 0.0));
    QLinearGradient bezel = theme.bezelGradient();
    // Re-anchoring in logical coordinates makes the theme's bezel gradient run from this plate's
    // top to its bottom, whatever coordinates the theme gave it.
    bezel.setCoordinateMode(QGradient::LogicalMode);
    bezel.setStart(plate.center().x(), plate.top());
    bezel.setFinalStop(plate.center().x(), plate.bottom());
    cp::strokeInside(p, inset, 1.5, bezel);
}

void ChromePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = paintInPoints(p, this);
    paintPlate(p, r.marginsRemoved(QMarginsF(shadowMargins())), radius_, chromeTheme(this));
}


// ---- ChromeWell ----

ChromeWell::ChromeWell(double radius, QWidget* content, QWidget* parent)
    : ChromeContainer(QMargins(), parent), radius_(finiteNonNegative(radius)) {
    // The mask is in pixels: a new factor redraws the outline.
    followChromeZoom(this, [this](double) { updateMask(); });
    // Set after followChromeZoom, so the zoom hookup is in place before the content is sized.
    setContent(content);
}

// The rim spans the whole widget rect, the same rect the floor fills.
void ChromeWell::paintOverlay(QPainter& p) { paintRim(p, paintInPoints(p, this), radius_, chromeTheme(this)); }

void ChromeWell::paintFloor(QPainter& p, const QRectF& rect, double radius, const ChromeTheme& theme) {
    p.fillPath(cp::continuousRoundedRect(rect, radius), theme.lcdBack().color());
}

void ChromeWell::paintRim(QPainter& p, const QRectF& rect, double radius, const ChromeTheme& theme) {
    if (rect.isEmpty()) return;
    // The stroke runs from 90 % black at the top to chromeLight at 0.55 at the bottom: a dark
    // upper lip and a lit lower lip.
    QLinearGradient lips(rect.center().x(), rect.top(), rect.center().x(), rect.bottom());
    lips.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.9F));
    lips.setColorAt(1, theme.chromeLight().color(0.55));
    // This is a 2-wide stroke inset by half its width (1), with the radius reduced to match and
    // floored at 0.
    cp::strokeInside(p, cp::continuousRoundedRect(rect.adjusted(1, 1, -1, -1), std::max(radius - 1, 0.0)), 2, lips);
    // In ObjectMode this is a 7 % white glint that fades out by a quarter of the well's height.
    QLinearGradient glint(0.5, 0, 0.5, 0.25);
    glint.setCoordinateMode(QGradient::ObjectMode);
    glint.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.07F));
    glint.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(cp::continuousRoundedRect(rect, radius), glint);
}

void ChromeWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFloor(p, paintInPoints(p, this), radius_, chromeTheme(this));
}

void ChromeWell::resizeEvent(QResizeEvent* event) {
    // The base class handles the resize first; the mask is then rebuilt for the new size.
    ChromeContainer::resizeEvent(event);
    updateMask();
}

void ChromeWell::updateMask() {
    // At zero size there is no outline to cut, so the previous mask is kept.
    if (size().isEmpty()) return;
    // The mask cuts the content (and every child) off at the rounded outline.
    const QPainterPath outline = cp::continuousRoundedRect(rect(), radius_ * chromeZoom(this));
    // The curve is flattened and rounded to integer pixel points, so the mask edge is hard-stepped
    // while the painted outline is antialiased.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

// ---- ChromeLCD ----

ChromeLCD::ChromeLCD(const QString& text, double size, bool mono, QWidget* parent)
    : QWidget(parent), text_(text), size_(size), mono_(mono) {
    // Mouse input passes through to whatever lies beneath the readout.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChromeLCD::setText(const QString& text) {
    // Identical text costs no relayout or repaint.
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    // sizeHint depends on the text's width, so layouts must ask again.
    updateGeometry();
    update();
}

QFont ChromeLCD::font(double size, bool mono) {
    return mono ? chromeMonoFont(size, QFont::DemiBold) : chromeFont(size, QFont::DemiBold);
}

QSize ChromeLCD::sizeHint() const {
    const QFontMetricsF metrics(font(size_, mono_));
    // Width is the rounded-up text advance plus a glow margin on each side, before zoom. For
    // example, an advance of 40.3 gives 41 + 12 = 53 points.
    return zoomedSize(this, {std::ceil(metrics.horizontalAdvance(text_)) + 2 * glowMargin,
                             std::ceil(metrics.height()) + 2 * glowMargin});
}

// Only the glow margins are required in width, so a layout may squeeze the readout and paintText
// elides the rest.
QSize ChromeLCD::minimumSizeHint() const { return QSize(zoomedLength(this, 2 * glowMargin), sizeHint().height()); }

void ChromeLCD::paintText(QPainter& p, const QRectF& rect, const QString& text, double size, bool mono,
                          const ChromeTheme& theme, Qt::Alignment alignment) {
    if (rect.isEmpty() || text.isEmpty()) return;
    const QFont f = font(size, mono);
    const QFontMetricsF metrics(f);
    // The text is elided before keying, so the key names the string actually drawn.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
    const double scale = cp::deviceScale(p);
    const QRectF local(QPointF(0, 0), rect.size());
    // The key lists everything the picture depends on except position. The sprite is drawn at a
    // local origin and placed afterwards.
    const QString key =
        cp::key("lcd", shown, theme.cacheKey(), size, mono, rect, scale, static_cast<int>(alignment));
    const cp::Sprite sprite = cp::cached(key, [&] {
        const auto drawText = [&](QPainter& s, const QColor& color) {
            s.setFont(f);
            s.setPen(color);
            s.drawText(local, static_cast<int>(alignment) | Qt::TextSingleLine, shown);
        };
        // The glow is the blurred alpha of the text drawn in black, tinted with the theme glow at
        // 0.85. Its rect is the text rect grown by the blur's reach.
        const cp::Sprite glow =
            cp::shadow(local, 5, theme.glow().color(0.85), scale, [&](QPainter& s) { drawText(s, Qt::black); });
        // The layer covers the glow's larger rect, so the crisp text drawn at the same local
        // coordinates sits exactly over its glow.
        return cp::layer(glow.rect, scale, [&](QPainter& s) {
            cp::drawSprite(s, glow);
            drawText(s, theme.lcdText().color());
        });
    });
    cp::drawSprite(p, sprite, cp::snapToPixels(p, rect.topLeft()));
}

void ChromeLCD::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The text area is inset by glowMargin on every side, leaving room inside the widget for the
    // glow to spill.
    const QRectF area = paintInPoints(p, this).adjusted(glowMargin, glowMargin, -glowMargin, -glowMargin);
    paintText(p, area, text_, size_, mono_, chromeTheme(this), Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace orv
