/*
 * TAChromeButton is a value that describes the capsule look: text style, padding, fill and shadow.
 * TAButton holds one and asks it for sizes and painting. The size hints measure the symbol and
 * title and grow them by the style's padding. paintEvent draws the body and label through
 * paintDimmedUnlessEnabled, reading the theme at that moment. The shadow is a DropShadow widget
 * attached at construction, so press, release and enabling changes must repaint it as well.
 */
#include "widgets/TAChromeButton.h"

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/DropShadow.h"
#include "widgets/TAVOKitHost.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orv {

using namespace tapaint;

tapaint::TextStyle TAChromeButton::textStyle() const {
    return {compact ? 11.0 : 12.5, QFont::Bold, TextStyle::Design::rounded, 0};
}

QMarginsF TAChromeButton::padding() const { return compact ? QMarginsF(12, 5, 12, 5) : QMarginsF(16, 8, 16, 8); }

QColor TAChromeButton::labelColor(const TAKitTheme& theme) const { return prominent ? QColor(Qt::white) : theme.text; }

void TAChromeButton::paintBody(QPainter& p, const QRectF& frame, const TAKitTheme& theme) const {
    const QPainterPath capsule = shape(frame, std::nullopt);
    if (prominent) p.fillPath(capsule, topToBottom(frame, {withOpacity(theme.accent, 0.95), withOpacity(theme.accent, 0.6)}));
    else p.fillPath(capsule, topToBottom(frame, {grey(0.42), grey(0.16)}));
    // The same rim, light at the top and dark at the bottom, goes over both the prominent fill and
    // the plain one.
    innerBorder(p, frame, std::nullopt, 1, topToBottom(frame, {white(0.55), black(0.5)}));
}

void TAChromeButton::paintShadow(QPainter& p, const QRectF& frame) {
    dropShadow(p, QStringLiteral("capsule"), shape(frame, std::nullopt), black(0.4), 3, {0, 2});
}

TAButton::TAButton(const QString& title, const QString& symbol, TAChromeButton style, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), style_(style) {
    setText(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // The shadow is painted in its own widget, not with the button's painter, so it applies the
    // pressed and disabled opacities itself.
    shadow_ = DropShadow::attach(this, {6, 6, 6, 8}, [this](QPainter& p, const QRectF& owner) {
        p.setOpacity((isDown() ? TAChromeButton::pressedOpacity : 1.0) * enabledOpacity(isEnabled()));
        TAChromeButton::paintShadow(p, owner);
    });
    // Pressing changes the shadow's opacity, so its widget is told to repaint along with the
    // button.
    connect(this, &QAbstractButton::pressed, shadow_, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, shadow_, qOverload<>(&QWidget::update));
    ChromeFocus::attach(
        this, FocusKey::press, [](const QRectF& own) { return FocusOutline{AnyInsettableShape(CapsuleShape{}), own}; },
        TAVOKitHost::accent);
}

void TAButton::setSymbol(const QString& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    updateGeometry();
    update();
}

void TAButton::setButtonStyle(TAChromeButton style) {
    if (style == style_) return;
    style_ = style;
    updateGeometry();
    update();
}

QSizeF TAButton::labelSize(const QString& title) const {
    QSizeF size = textSize(title, style_.textStyle());
    if (!symbol_.isEmpty()) {
        const double glyph = ChromeSymbols::glyphSize(symbolFontPt);
        // The spacing only separates a symbol from a title: a symbol with no title adds just the
        // glyph's width.
        size.setWidth(size.width() + glyph + (title.isEmpty() ? 0 : symbolSpacingPt));
        size.setHeight(std::max(size.height(), glyph));
    }
    return size;
}

QSize TAButton::sizeHint() const { return zoomedSize(this, style_.sizeFor(labelSize(text()))); }

QSize TAButton::minimumSizeHint() const {
    // The narrowest label is the symbol with an ellipsis; a button with no title shrinks to its
    // symbol alone.
    const QString shortest = text().isEmpty() ? QString() : QStringLiteral("…");
    return zoomedSize(this, style_.sizeFor(labelSize(shortest)));
}

bool TAButton::hitButton(const QPoint& pos) const {
    // The test uses the pixel's centre, so a press in a corner outside the rounded path does not
    // click.
    return shape(QRectF(rect()), std::nullopt).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

bool TAButton::event(QEvent* e) {
    // The shadow is drawn outside the button's paint, so it must repaint to pick up the dimmed
    // opacity.
    if (e->type() == QEvent::EnabledChange && shadow_) shadow_->update();
    return QAbstractButton::event(e);
}

void TAButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    // This is set before the dimmed drawing, so a button that is both disabled and pressed
    // multiplies the two opacities.
    if (isDown()) p.setOpacity(TAChromeButton::pressedOpacity);
    paintDimmedUnlessEnabled(p, frame, isEnabled(), [&](QPainter& s) {
        style_.paintBody(s, frame, theme);
        paintLabel(s, frame, style_.labelColor(theme));
    });
}

void TAButton::paintLabel(QPainter& p, const QRectF& frame, const QColor& color) const {
    const QRectF label = frame.marginsRemoved(style_.padding());
    const QFont font = style_.textStyle().font();
    const QFontMetricsF metrics(font);
    double x = label.left();
    const QSizeF natural = labelSize(text());
    // The natural width, symbol included, is centred. With no spare room the label starts at the
    // left padding and the title elides.
    if (natural.width() < label.width()) x += (label.width() - natural.width()) / 2;  // centred in spare room
    if (!symbol_.isEmpty()) {
        const double glyph = ChromeSymbols::glyphSize(symbolFontPt);
        ChromeSymbols::draw(p, QRectF(x, label.center().y() - glyph / 2, glyph, glyph), symbol_, color, symbolFontPt, true);
        x += glyph + (text().isEmpty() ? 0 : symbolSpacingPt);
    }
    if (!text().isEmpty()) {
        const double room = label.right() - x;
        // Rounding of the widget's whole pixels may take a hair off: only a real shortage elides.
        const QString shown = metrics.horizontalAdvance(text()) <= room + 0.5
                                  ? text()
                                  : metrics.elidedText(text(), Qt::ElideRight, room);
        p.setFont(font);
        p.setPen(color);
        // The extra point keeps the last glyph from being cut when the text was let through by the
        // half-point allowance.
        p.drawText(QRectF(x, label.top(), std::max(room, 0.0) + 1, label.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

}  // namespace orv
