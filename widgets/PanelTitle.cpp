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
    updateGeometry();
    update();
}

void PanelTitle::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    updateGeometry();
    update();
}

QSize PanelTitle::sizeHint() const {
    QSizeF size = textSize(shownText(), textStyle());
    if (!symbol_.isEmpty()) {
        const double glyph = ChromeSymbols::glyphSize(symbolFontPt);
        size = QSizeF(size.width() + glyph + spacingPt, std::max(size.height(), glyph));
    }
    return zoomedSize(this, size);
}

QSize PanelTitle::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void PanelTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const TAKitTheme theme = TAVOKitHost::theme();
    double x = area.left();
    if (!symbol_.isEmpty()) {
        const double glyph = ChromeSymbols::glyphSize(symbolFontPt);
        ChromeSymbols::draw(p, QRectF(x, area.center().y() - glyph / 2, glyph, glyph), symbol_, theme.accent,
                            symbolFontPt, true);
        x += glyph + spacingPt;
    }
    p.setFont(textStyle().font());
    p.setPen(theme.dim);
    p.drawText(QRectF(x, area.top(), std::max(area.right() - x, 0.0), area.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace orv
