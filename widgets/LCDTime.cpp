/*
 * Draws a read-only, one-line timecode readout that sizes itself to its text. Its size comes from
 * measure(), which is the text's size in the monospaced semibold style plus the fixed padding on
 * each side, scaled by the chrome zoom. Painting draws four layers in order: the dark capsule, a
 * cached accent glow made from the text's shape, the crisp accent text, and a top-to-bottom
 * border. setText() asks for new layout only when the measured size changes, and it always
 * repaints.
 */
#include "widgets/LCDTime.h"

#include "chromekit/ChromeZoom.h"
#include "widgets/TAVOKitHost.h"

#include <QPainter>

namespace orv {

using namespace tapaint;
namespace cp = chromepaint;

LCDTime::LCDTime(const QString& text, double sizePt, QWidget* parent) : QWidget(parent), text_(text), size_(sizePt) {
    // The readout takes no mouse input, so clicks reach whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void LCDTime::setText(const QString& text) {
    if (text == text_) return;
    // Both sizes are measured before text_ is replaced, so only a change in width or height
    // triggers relayout. For example, a timecode ticking from one digit to another gives equal
    // sizes in the monospaced style, so it only repaints.
    const bool resize = measure(text, size_) != measure(text_, size_);
    text_ = text;
    setAccessibleName(text_);
    if (resize) updateGeometry();
    update();
}

TextStyle LCDTime::textStyle(double sizePt) { return {sizePt, QFont::DemiBold, TextStyle::Design::monospaced, 0}; }

QSizeF LCDTime::measure(const QString& text, double sizePt) {
    return textSize(text, textStyle(sizePt)) + QSizeF(2 * paddingX, 2 * paddingY);
}

QSize LCDTime::sizeHint() const { return zoomedSize(this, measure(text_, size_)); }

void LCDTime::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    // 4. Capsule.
    p.fillPath(shape(area, std::nullopt), black(0.75));
    // 1-2. The text and its glow; the text box is at the padding, never elided.
    const QRectF textBox = area.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const QFont font = textStyle(size_).font();
    // The glow and the visible text share this lambda, so they use the same font and flags and
    // line up exactly. TextDontClip keeps the text whole even if the box is too small.
    const auto drawText = [&](QPainter& s, const QRectF& box, const QColor& color) {
        s.setFont(font);
        s.setPen(color);
        s.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text_);
    };
    // The glow sprite is keyed by text, size, box, device scale and accent colour. A change to any
    // of them renders the glow again; otherwise the cached one is reused.
    const double scale = cp::deviceScale(p);
    const QRectF local(QPointF(0, 0), textBox.size());
    const cp::Sprite glow = cp::cached(
        cp::key("lcdtime-glow", text_, size_, local, scale, theme.accent.name()), [&] {
            return cp::shadow(local, 3, withOpacity(theme.accent, 0.7), scale,
                              [&](QPainter& s) { drawText(s, local, Qt::black); });
        });
    // The glow is drawn before the text so the sharp glyphs sit on top of their halo.
    cp::drawSprite(p, glow, textBox.topLeft());
    drawText(p, textBox, withOpacity(theme.accent, 0.95));
    // 5. Border.
    innerBorder(p, area, std::nullopt, 1, topToBottom(area, {black(0.8), white(0.3)}));
}

}  // namespace orv
