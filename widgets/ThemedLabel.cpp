/*
 * Paints theme-coloured text and symbols whose sizes are kept in points and scaled by the chrome
 * zoom. ThemedLabel measures its text in points with the style's font metrics (textBox), and its
 * size hints and heightForWidth turn that box into pixels with zoomedSize. paintEvent draws into
 * the area paintInPoints gives, so measuring and drawing use the same units. The colour is looked
 * up in TAVOKitHost's theme at each paint, so a repaint picks up a changed theme. SymbolView and
 * SymbolButton size themselves to a square glyph box and draw through ChromeSymbols::draw.
 */
#include "widgets/ThemedLabel.h"

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAVOKitHost.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orv {

using namespace tapaint;

// white ignores the theme; the return after the switch covers a value outside the enumerators and
// falls back to the text colour.
QColor themeColor(ThemeRole role, const TAKitTheme& theme) {
    switch (role) {
    case ThemeRole::text: return theme.text;
    case ThemeRole::dim: return theme.dim;
    case ThemeRole::accent: return theme.accent;
    case ThemeRole::white: return Qt::white;
    }
    return theme.text;
}

ThemedLabel::ThemedLabel(const QString& text, TextStyle style, ThemeRole role, QWidget* parent)
    : QWidget(parent), text_(text), style_(style), role_(role) {
    // Mouse events pass through the label to what lies beneath it, and its height stays fixed
    // unless wrapping is turned on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The accessible name keeps the text as given, not its upper-cased form.
    setAccessibleName(text_);
}

void ThemedLabel::setText(const QString& text) {
    // An unchanged text causes no relayout and no repaint.
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QString ThemedLabel::shownText() const { return upper_ ? text_.toUpper() : text_; }

void ThemedLabel::setUpperCase(bool upper) {
    // Upper-casing can change the text's width, so the geometry is refreshed as well.
    upper_ = upper;
    updateGeometry();
    update();
}

void ThemedLabel::setFixedWidthPt(std::optional<double> widthPt) {
    fixedWidth_ = widthPt;
    // Only the horizontal policy changes; the vertical policy is kept as it was.
    setSizePolicy(widthPt ? QSizePolicy::Fixed : QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    updateGeometry();
}

void ThemedLabel::setWrapping(bool wrap) {
    wrap_ = wrap;
    QSizePolicy policy = sizePolicy();
    // With wrapping the height depends on the width and may grow; without it the height is fixed
    // again.
    policy.setHeightForWidth(wrap);
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

void ThemedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

// With wrapping and a positive width the text is laid out in a column that wide with almost
// unlimited height, and the box is that width by the wrapped height, at least one line. Otherwise
// the box is one line as wide as the text's advance, so wrapping at width 0 gives a single line.
QSizeF ThemedLabel::textBox(double widthPt) const {
    const QFontMetricsF metrics(style_.font());
    if (wrap_ && widthPt > 0) {
        const QRectF r = metrics.boundingRect(QRectF(0, 0, widthPt, 1e6), Qt::TextWordWrap | int(alignment_), shownText());
        return {widthPt, std::max(r.height(), metrics.height())};
    }
    return {metrics.horizontalAdvance(shownText()), metrics.height()};
}

QSize ThemedLabel::sizeHint() const {
    // With a fixed width the text is measured at that width, wrapped if wrapping is on, and the
    // box width is then forced to it; without one the measure uses 0, which gives a single line.
    QSizeF box = textBox(fixedWidth_.value_or(0));
    if (fixedWidth_) box.setWidth(*fixedWidth_);
    return zoomedSize(this, box);
}

QSize ThemedLabel::minimumSizeHint() const {
    // Without a fixed width the label may shrink to no width but keeps the height of one line.
    if (fixedWidth_) return sizeHint();
    return zoomedSize(this, {0, textBox(0).height()});
}

int ThemedLabel::heightForWidth(int width) const {
    // The pixel width is turned into points before measuring and the box back into pixels: 300 px
    // at factor 1.5 measures a 200 pt column.
    const double z = chromeZoom(this);
    return zoomedSize(this, textBox(width / z)).height();
}

void ThemedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    p.setFont(style_.font());
    p.setPen(themeColor(role_, TAVOKitHost::theme()));
    // Single-line text is never broken, even when it is wider than the area.
    const int flags = int(alignment_) | (wrap_ ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine));
    p.drawText(area, flags, shownText());
}

TACaption::TACaption(const QString& text, QWidget* parent)
    : ThemedLabel(text, TextStyle{10, QFont::ExtraBold, TextStyle::Design::rounded, 1.1}, ThemeRole::dim, parent) {
    setUpperCase(true);
}

// ---- symbols ----

namespace {

// The box is square, with the glyph size on both sides.
QSizeF symbolBox(double fontPt) {
    const double g = ChromeSymbols::glyphSize(fontPt);
    return {g, g};
}

}  // namespace

SymbolView::SymbolView(const QString& symbol, double fontPt, bool bold, ThemeRole role, QWidget* parent)
    : QWidget(parent), symbol_(symbol), fontPt_(fontPt), bold_(bold), role_(role) {
    // Like the label, the symbol passes mouse events through and keeps its hinted size.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolView::sizeHint() const { return zoomedSize(this, symbolBox(fontPt_)); }

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF area = paintInPoints(p, this);
    ChromeSymbols::draw(p, area, symbol_, themeColor(role_, TAVOKitHost::theme()), fontPt_, bold_);
}

SymbolButton::SymbolButton(const QString& symbol, double fontPt, bool bold, ThemeRole role, const QString& help,
                           QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), fontPt_(fontPt), bold_(bold), role_(role) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Focus comes only by Tab, so clicking the button does not take focus.
    setFocusPolicy(Qt::TabFocus);
    // The help text serves both as the tool-tip and as the accessible name.
    setToolTip(plainToolTip(help));
    setAccessibleName(help);
    ChromeFocus::attach(
        this, FocusKey::press,
        ChromeFocus::roundedOutline(3),
        TAVOKitHost::accent);
}

QSize SymbolButton::sizeHint() const { return zoomedSize(this, symbolBox(fontPt_)); }

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF area = paintInPoints(p, this);
    QColor color = themeColor(role_, TAVOKitHost::theme());
    // darker(160) shows the colour at 100/160 of its brightness while the button is held down.
    if (isDown()) color = color.darker(160);  // the plain style's pressed look
    ChromeSymbols::draw(p, area, symbol_, color, fontPt_, bold_);
}

}  // namespace orv
