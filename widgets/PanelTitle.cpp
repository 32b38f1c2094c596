/*
 * Draws a panel heading: an optional accent symbol, then the upper-cased text in dim, both
 * left-aligned. sizeHint asks for the full text plus the symbol, while minimumSizeHint allows any
 * width. When the row is narrower than the text, drawnText() elides it to the room left after the
 * symbol. Widths from Qt are pixels; they are divided by the chrome zoom to compare them with the
 * point-based text measurements.
 */
#include "widgets/PanelTitle.h"

#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAVOKitHost.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orv {

using namespace tapaint;

PanelTitle::PanelTitle(const QString& text, const QString& symbol, QWidget* parent)
    : QWidget(parent), text_(text), symbol_(symbol) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

TextStyle PanelTitle::textStyle() { return {10, QFont::ExtraBold, TextStyle::Design::rounded, 1.2}; }

void PanelTitle::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text_);
    // The size hint depends on the text, so layouts must be told it changed.
    updateGeometry();
    update();
}

void PanelTitle::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

QSize PanelTitle::sizeHint() const {
    // The hint is measured from shownText(), the upper-cased text that is actually drawn, not the
    // raw text.
    QSizeF size = textSize(shownText(), textStyle());
    if (!symbol_.isEmpty()) {
        const double glyph = ChromeSymbols::glyphSize(symbolFontPt);
        size = QSizeF(size.width() + glyph + spacingPt, std::max(size.height(), glyph));
    }
    return zoomedSize(this, size);
}

// A width of 0 lets layouts squeeze the title; drawnText() then shortens it instead of
// overflowing.
QSize PanelTitle::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

namespace {

// Where the text starts, in points from the leading edge.
double textStart(const QString& symbol) {
    // With a symbol, the text starts after the glyph and spacingPt; without one, it starts at the
    // edge.
    return symbol.isEmpty() ? 0 : ChromeSymbols::glyphSize(PanelTitle::symbolFontPt) + PanelTitle::spacingPt;
}

}  // namespace

QString PanelTitle::drawnText() const {
    // The pixel width becomes points by dividing by the zoom; for example, 200 px at zoom 2 is 100
    // pt. The symbol's share is then subtracted, and the room is floored at 0 so eliding never
    // gets a negative width.
    const double room = std::max(width() / chromeZoom(this) - textStart(symbol_), 0.0);
    return QFontMetricsF(textStyle().font()).elidedText(shownText(), Qt::ElideRight, room);
}

void PanelTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    if (!symbol_.isEmpty()) {
        const double glyph = ChromeSymbols::glyphSize(symbolFontPt);
        ChromeSymbols::draw(p, QRectF(area.left(), area.center().y() - glyph / 2, glyph, glyph), symbol_, theme.accent,
                            symbolFontPt, true);
    }
    const double x = area.left() + textStart(symbol_);
    p.setFont(textStyle().font());
    p.setPen(theme.dim);
    p.drawText(QRectF(x, area.top(), std::max(area.right() - x, 0.0), area.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, drawnText());
}

}  // namespace orv
