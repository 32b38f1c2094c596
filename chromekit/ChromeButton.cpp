/*
 * Paints and sizes the kit's two push buttons: a text button with an optional symbol, and a round
 * icon button with an optional on/off lamp. Both paint through ChromeButtonBody::paint. It renders
 * the body into an off-screen sprite, darkens and shrinks it while pressed, casts the shadow from
 * that same sprite, and dims the whole result when disabled; the caller supplies the label as a
 * callback drawn inside the sprite. Sizes are worked out in points, padded by
 * ChromeButton::shadowMargins and zoomed to pixels. hitButton tests only the body, so presses on
 * the shadow margin miss.
 */
#include "chromekit/ChromeButton.h"

#include "chromekit/ChromeAccessible.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orv {

namespace cp = chromepaint;

namespace {
// Gap in points between symbol and text. labelSize and the paint callback both use it, so the
// measured width matches the drawn label.
constexpr double kSymbolSpacing = 5;

// Non-finite sizes become 1 and the rest are clamped to 1 through 4096: 0 gives 1 and 10000 gives
// 4096, which keeps sprite and glyph sizes bounded.
double finiteSize(double v) { return std::isfinite(v) ? std::clamp(v, 1.0, 4096.0) : 1.0; }
}  // namespace

// Prominent buttons sit on the cap gradient, so they take its text color.
QColor ChromeButtonBody::labelColor(const ChromeTheme& theme, const ChromeButtonStyle& style) {
    return (style.prominent ? theme.capText() : theme.text()).color();
}

void ChromeButtonBody::paint(QPainter& p, const QRectF& frame, const ChromeTheme& theme, const ChromeButtonStyle& style,
                             bool pressed, bool enabled, const LabelPainter& label) {
    // An empty frame has nothing to paint, so no layer or shadow is built.
    if (frame.isEmpty()) return;
    // The sprite is rendered at the painter's device scale, so it stays sharp at any zoom.
    const double scale = cp::deviceScale(p);
    const AnyInsettableShape outline = style.outline();
    const QPainterPath shape = outline.path(frame);

    // Body, gloss, label and rim go into one sprite, so pressing can darken and scale them
    // together and the shadow can be traced from the same image.
    cp::Sprite body = cp::layer(frame, scale, [&](QPainter& s) {
        if (style.prominent) {
            s.fillPath(shape, theme.capGradient());
        } else {
            s.fillPath(shape, verticalGradient({{0, theme.panelTop().lighter(0.08).color()},
                                                {1, theme.panelBottom().color()}}));
        }
        s.save();
        s.setOpacity(style.prominent ? 0.8 : 0.45);
        s.fillPath(shape, theme.gloss());
        s.restore();
        // The label gets the frame minus the style's padding, in the color chosen for prominent or
        // plain.
        if (label) label(s, frame.marginsRemoved(style.padding()), labelColor(theme, style));
        const double rim = ChromeButtonStyle::rimWidth;
        // Stroking a path inset by half the rim keeps the rim inside the outline: a 2 point rim,
        // for example, runs along a path 1 point in.
        cp::strokeInside(s, outline.inset(rim / 2).path(frame), rim, theme.bezelGradient());
    });
    // The darkening is done on the finished sprite, before the shadow is traced from it.
    if (pressed) cp::lowerBrightness(body.image, ChromeButtonStyle::pressedBrightness);

    // Stays the identity unless the button is pressed. When pressed, it moves the origin to the
    // centre, scales, and moves back, so the button shrinks in place instead of toward its
    // top-left corner.
    QTransform shrink;
    if (pressed) {
        const QPointF c = frame.center();
        shrink.translate(c.x(), c.y());
        shrink.scale(ChromeButtonStyle::pressedScale, ChromeButtonStyle::pressedScale);
        shrink.translate(-c.x(), -c.y());
    }
    // The shadow is traced from the shrunk body, so it follows the pressed size, and it gets
    // tighter and lighter when pressed (radius 1 and alpha 0.2, against 3 and 0.45).
    const cp::Sprite shadow = cp::shadow(frame, pressed ? 1 : 3, QColor::fromRgbF(0, 0, 0, pressed ? 0.2F : 0.45F), scale,
                                         [&](QPainter& s) {
                                             s.setTransform(shrink, true);
                                             cp::drawSprite(s, body);
                                         });
    // Whole device pixels down, so the shadow's pixels land one to one at any zoom.
    const QPointF shadowOffset(0, std::round((pressed ? 1 : 2) * scale) / scale);
    // The shadow goes first and the body on top. At scale 1.25 and unpressed, the offset is
    // round(2.5) = 3 device pixels, which is 2.4 points.
    const auto composite = [&](QPainter& s) {
        cp::drawSprite(s, shadow, shadowOffset);
        s.save();
        s.setTransform(shrink, true);
        cp::drawSprite(s, body);
        s.restore();
    };
    // An enabled button draws straight onto the target painter.
    if (enabled) {
        composite(p);
        return;
    }
    // Disabled: the whole button, shadow included, at 0.45 as one picture.
    const cp::Sprite whole = cp::layer(shadow.rect.translated(shadowOffset).united(body.rect), scale, composite);
    // Flattening first keeps the shadow from showing through the half-transparent body, which
    // would happen if each were drawn at reduced opacity.
    p.save();
    // This multiplies any opacity the caller already set instead of replacing it.
    p.setOpacity(p.opacity() * ChromeButtonStyle::disabledOpacity);
    cp::drawSprite(p, whole);
    p.restore();
}

// ---- ChromeButton ----

ChromeButton::ChromeButton(const QString& text, ChromeButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    // The accessibility factory is registered before anything can query this button.
    installChromeAccessibility();
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    setFont(chromeFont(style_.fontSize(), QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The focus outline follows the style's shape around the body, recomputed from the widget's
    // own rect minus the shadow margins.
    ChromeFocus::attach(this, FocusKey::press, [this](const QRectF& own) {
        return FocusOutline{style_.outline(), own.marginsRemoved(QMarginsF(shadowMargins()))};
    });
}

// An equal style returns early. A new style can change font size and padding, so both geometry and
// paint are refreshed.
void ChromeButton::setChromeStyle(ChromeButtonStyle style) {
    if (style == style_) return;
    style_ = style;
    setFont(chromeFont(style_.fontSize(), QFont::Bold));
    updateGeometry();
    update();
}

// A symbol adds width, so layout is asked to re-measure.
void ChromeButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    updateGeometry();
    update();
}

// Width is the text advance, plus the glyph and, when there is text, the gap. Text 40 wide with a
// 12 point glyph gives 40 + 12 + 5 = 57; a symbol alone gives 12.
QSizeF ChromeButton::labelSize() const {
    const QFontMetricsF metrics(font());
    double w = metrics.horizontalAdvance(text());
    const double h = metrics.height();
    if (!symbol_.isEmpty()) w += ChromeSymbols::glyphSize(style_.fontSize()) + (text().isEmpty() ? 0 : kSymbolSpacing);
    return {w, h};
}

// Label plus padding is rounded up to whole points per axis, then the shadow margins are added and
// the result is zoomed to pixels.
QSize ChromeButton::sizeHint() const {
    const QSizeF label = labelSize();
    const QMarginsF pad = style_.padding();
    const QMargins shadow = shadowMargins();
    return zoomedSize(this, {std::ceil(label.width() + pad.left() + pad.right()) + shadow.left() + shadow.right(),
                             std::ceil(label.height() + pad.top() + pad.bottom()) + shadow.top() + shadow.bottom()});
}

QRectF ChromeButton::bodyRectInPoints() const { return rectInPoints(this).marginsRemoved(QMarginsF(shadowMargins())); }

QRect ChromeButton::bodyRect() const { return toPixels(this, bodyRectInPoints()); }

// The half-pixel shift tests the pixel's centre, so an edge pixel counts according to which side
// its centre falls on.
bool ChromeButton::hitButton(const QPoint& pos) const {
    return bodyRectInPoints().contains(toPoints(this, QPointF(pos) + QPointF(0.5, 0.5)));
}

void ChromeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QString label = text();
    const QString symbol = symbol_;
    const QFont labelFont = font();
    const double symbolFont = style_.fontSize();
    const QSizeF size = labelSize();
    // The painter is set to point coordinates, and the body is the widget's rect in points minus
    // the shadow margins.
    const QRectF body = paintInPoints(p, this).marginsRemoved(QMarginsF(shadowMargins()));
    ChromeButtonBody::paint(p, body, chromeTheme(this), style_, isDown(), isEnabled(),
                            [&](QPainter& s, const QRectF& area, const QColor& color) {
                                // The label block is centred by its measured width and fills the
                                // padded height. A symbol takes its glyph width on the left, and
                                // the text starts after the gap.
                                QRectF box(area.center().x() - size.width() / 2, area.top(), size.width(), area.height());
                                if (!symbol.isEmpty()) {
                                    const double g = ChromeSymbols::glyphSize(symbolFont);
                                    ChromeSymbols::draw(s, QRectF(box.left(), box.top(), g, box.height()), symbol, color,
                                                        symbolFont, true);
                                    box.setLeft(box.left() + g + kSymbolSpacing);
                                }
                                s.setFont(labelFont);
                                s.setPen(color);
                                s.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
                            });
}

// ---- ChromeIconButton ----

ChromeIconButton::ChromeIconButton(const QString& symbol, double size, bool prominent, std::optional<bool> isOn,
                                   const QString& help, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), size_(finiteSize(size)), prominent_(prominent), isOn_(isOn), help_(help) {
    installChromeAccessibility();
    setFocusPolicy(Qt::TabFocus);
    setToolTip(help_);
    // The help text is both tooltip and accessible name, and the accessible interface reads it
    // back as the name.
    setAccessibleName(help_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The focus ring is a circle on the body; the rect passed in is ignored.
    ChromeFocus::attach(this, FocusKey::press,
                        [this](const QRectF&) { return FocusOutline{AnyInsettableShape(CircleShape{}), bodyRectInPoints()}; });
}

void ChromeIconButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

// nullopt means no on/off state: no lamp and no accessible value. Optionals compare nullopt and
// false as different, so switching between them repaints.
void ChromeIconButton::setOn(std::optional<bool> isOn) {
    if (isOn == isOn_) return;
    isOn_ = isOn;
    update();
}

// Help is not painted, so there is no repaint here.
void ChromeIconButton::setHelp(const QString& help) {
    help_ = help;
    setToolTip(help_);
    setAccessibleName(help_);
}

QString ChromeIconButton::accessibleValue() const {
    if (!isOn_) return {};
    return *isOn_ ? QStringLiteral("on") : QStringLiteral("off");
}

// The body sits at the shadow margin's corner with its side rounded to whole points, so a size of
// 25.6 gives a 26 point circle; sizeHint uses the same rounding.
QRectF ChromeIconButton::bodyRectInPoints() const {
    const QMargins m = ChromeButton::shadowMargins();
    const double side = std::round(size_);
    return {static_cast<double>(m.left()), static_cast<double>(m.top()), side, side};
}

QRect ChromeIconButton::bodyRect() const { return toPixels(this, bodyRectInPoints()); }

QSize ChromeIconButton::sizeHint() const {
    const QMargins m = ChromeButton::shadowMargins();
    const double side = std::round(size_);
    return zoomedSize(this, {side + m.left() + m.right(), side + m.top() + m.bottom()});
}

bool ChromeIconButton::hitButton(const QPoint& pos) const {
    return bodyRectInPoints().contains(toPoints(this, QPointF(pos) + QPointF(0.5, 0.5)));
}

// All state arrives as parameters, so the label can be painted without a widget.
void ChromeIconButton::paintLabel(QPainter& p, const QRectF& frame, const QString& symbol, double size, bool prominent,
                                  std::optional<bool> isOn, const ChromeTheme& theme) {
    const bool on = isOn.value_or(false);
    const QColor accent = theme.accent().color();
    const QColor iconColor = prominent ? theme.capText().color() : (on ? accent : theme.text().color());
    // The glyph is 0.38 of the button size: a size of 26 gives a glyph font of about 9.9.
    const double fontSize = 0.38 * size;
    const QPointF c = frame.center();
    const double g = ChromeSymbols::glyphSize(fontSize);
    const QRectF iconRect(c.x() - g / 2, c.y() - g / 2, g, g);
    // While on, a black copy of the glyph casts an accent-colored glow under the real glyph.
    if (on)
        cp::paintShadow(p, iconRect, 4, theme.accent().color(0.9), {}, [&](QPainter& s) {
            ChromeSymbols::draw(s, iconRect, symbol, Qt::black, fontSize, true);
        });
    ChromeSymbols::draw(p, iconRect, symbol, iconColor, fontSize, true);
    // Without an on/off state there is no lamp.
    if (!isOn) return;
    // The lamp is a 5 point dot centred 0.34 × size below the centre: 8.84 points down for a size
    // of 26.
    const QRectF led(c.x() - 2.5, c.y() + 0.34 * size - 2.5, 5, 5);
    if (on)
        cp::paintShadow(p, led, 3, accent, {}, [&](QPainter& s) {
            s.setPen(Qt::NoPen);
            s.setBrush(Qt::black);
            s.drawEllipse(led);
        });
    p.setPen(Qt::NoPen);
    // When off, the lamp is a dark translucent dot.
    p.setBrush(on ? accent : QColor::fromRgbF(0, 0, 0, 0.45F));
    p.drawEllipse(led);
}

void ChromeIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChromeTheme theme = chromeTheme(this);
    const ChromeButtonStyle style(ChromeButtonStyle::Shape::round, prominent_, false);
    // This sets the painter to point coordinates; the frame comes from bodyRectInPoints rather
    // than the rect this call returns.
    paintInPoints(p, this);
    const QRectF frame = bodyRectInPoints();
    // The callback ignores the padded area and color it is given, and centres the label on the
    // whole body.
    ChromeButtonBody::paint(p, frame, theme, style, isDown(), isEnabled(), [&](QPainter& s, const QRectF&, const QColor&) {
        paintLabel(s, frame, symbol_, size_, prominent_, isOn_, theme);
    });
}

}  // namespace orv
