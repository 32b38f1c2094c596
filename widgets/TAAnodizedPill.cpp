/*
 * Draws a fixed-size label capsule that clicks pass through. sizeHint measures the text in the
 * shared text style and adds the padding. paintEvent fills the capsule with a fading gradient of
 * the colour, draws its rim and centres the white text. setText measures the text again; setColor
 * only repaints.
 */
#include "widgets/TAAnodizedPill.h"

#include "chromekit/ChromeZoom.h"

#include <QPainter>

namespace orv {

using namespace tapaint;

TAAnodizedPill::TAAnodizedPill(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    // Mouse events go to whatever lies beneath, so the pill never takes a click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

TextStyle TAAnodizedPill::textStyle() { return {10, QFont::ExtraBold, TextStyle::Design::rounded, 0.6}; }

void TAAnodizedPill::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    // The text's width decides the size hint, so the layout must ask for it again.
    updateGeometry();
    update();
}

void TAAnodizedPill::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize TAAnodizedPill::sizeHint() const {
    return zoomedSize(this, textSize(text_, textStyle()) + QSizeF(2 * paddingX, 2 * paddingY));
}

void TAAnodizedPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    p.fillPath(shape(area, std::nullopt), topToBottom(area, {withOpacity(color_, 0.95), withOpacity(color_, 0.55)}));
    innerBorder(p, area, std::nullopt, 0.8, white(0.35));
    p.setFont(textStyle().font());
    p.setPen(Qt::white);
    p.drawText(area.adjusted(paddingX, paddingY, -paddingX, -paddingY),
               Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text_);
}

}  // namespace orv
