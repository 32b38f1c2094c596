/*
 * Implements the shared viewer pieces. ViewerScreen stacks three children over its whole
 * rectangle: the player surface, an optional owned layer and a FocusRing widget. None of them
 * takes the mouse, so press and release reach the screen itself, which reports clicks.
 * ViewerPlaceholder and ViewerScreen expose static paint helpers that other widgets reuse.
 * HeadingTexts lays its two labels out by hand from headingWidths, and re-places them on resize
 * and on every layout request.
 */
#include "views/viewers/ViewerScreen.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "chromekit/ChromeSymbols.h"
#include "chromekit/ChromeZoom.h"
#include "views/viewers/PlayerView.h"
#include "views/viewers/Viewers.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"

namespace orv {

using namespace tapaint;

namespace {

// A separate child so the ring can be kept above whatever layer is set, repainting only itself
// when the focus changes.
class FocusRing : public QWidget {
public:
    explicit FocusRing(ViewerScreen* screen) : QWidget(screen), screen_(screen) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ViewerScreen::paintRing(p, paintInPoints(p, this), screen_->isFocused());
    }

private:
    ViewerScreen* screen_;
};

}  // namespace

ViewerScreen::ViewerScreen(media::Player* player, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Created before the ring, so by creation order the ring stacks above the surface.
    surface_ = new PlayerView(player, this);
    surface_->setCornerRadius(cornerRadius);
    surface_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring_ = new FocusRing(this);
}

void ViewerScreen::setLayer(QWidget* layer) {
    // Setting the same layer again returns early instead of deleting the widget being set.
    if (layer == layer_) return;
    // Any earlier layer is destroyed here, because the screen owns it.
    delete layer_;
    layer_ = layer;
    if (layer_) {
        layer_->setParent(this);
        layer_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layer_->setGeometry(rect());
        layer_->show();
        // The reparented layer would otherwise stack above the ring and hide it.
        ring_->raise();
    }
}

void ViewerScreen::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    // Only the ring depends on the focus, so only it is repainted.
    ring_->update();
}

// A 16:9 hint in points, 480 × 270, converted by the zoom. The minimum keeps the same ratio at 160
// × 90.
QSize ViewerScreen::sizeHint() const { return zoomedSize(this, {480, 270}); }

QSize ViewerScreen::minimumSizeHint() const { return zoomedSize(this, {160, 90}); }

void ViewerScreen::paintRing(QPainter& p, const QRectF& area, bool focused) {
    p.setRenderHint(QPainter::Antialiasing);
    // innerBorder draws inside `area`, so the thicker focused ring never spills past the rounded
    // corners.
    if (focused) innerBorder(p, area, cornerRadius, 2, TAVOKitHost::theme().accent);
    else innerBorder(p, area, cornerRadius, 1, white(0.15));
}

void ViewerScreen::resizeEvent(QResizeEvent*) {
    // Every layer fills the screen exactly, so they share one rounded rectangle.
    surface_->setGeometry(rect());
    if (layer_) layer_->setGeometry(rect());
    ring_->setGeometry(rect());
}

void ViewerScreen::mousePressEvent(QMouseEvent* event) {
    // A press with any other button clears the flag, so a following left release is not counted as
    // a click.
    pressed_ = event->button() == Qt::LeftButton;
}

void ViewerScreen::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release inside the widget. Dragging off before
    // releasing cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) Q_EMIT clicked();
}

// ---- ViewerPlaceholder ----

ViewerPlaceholder::ViewerPlaceholder(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent), symbol_(symbol), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ViewerPlaceholder::paint(QPainter& p, const QRectF& area, const QString& symbol, const QString& text) {
    const QColor colour = white(0.35);
    const TextStyle style{textPt, QFont::Bold, TextStyle::Design::rounded, 0};
    const double glyph = ChromeSymbols::glyphSize(symbolPt);
    const QSizeF line = textSize(text, style);
    // The symbol and text form one block of height glyph + spacing + line, centred on the area.
    // For example, a 40-point glyph with a 16-point line gives 64, so the block starts 32 above
    // the centre.
    const double top = area.center().y() - (glyph + spacingPt + line.height()) / 2;
    ChromeSymbols::draw(p, QRectF(area.center().x() - glyph / 2, top, glyph, glyph), symbol, colour, symbolPt, false);
    p.setFont(style.font());
    p.setPen(colour);
    p.drawText(QRectF(area.left(), top + glyph + spacingPt, area.width(), line.height()),
               Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void ViewerPlaceholder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, paintInPoints(p, this), symbol_, text_);
}

// ---- ViewerLabel ----

void ViewerLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    const QFont font = textStyle().font();
    p.setFont(font);
    p.setPen(themeColor(role(), TAVOKitHost::theme()));
    // The text is cut at the right to the painted width, so a squeezed label ends in an ellipsis
    // instead of being clipped.
    const QString shown = QFontMetricsF(font).elidedText(shownText(), Qt::ElideRight, area.width());
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---- HeadingTexts ----

HeadingTexts::HeadingTexts(ViewerLabel* name, ViewerLabel* size, double spacingPt, double nameKeptPt, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), spacingPt_(spacingPt), nameKeptPt_(nameKeptPt) {
    name_->setParent(this);
    size_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    place();
}

QSize HeadingTexts::sizeHint() const {
    const QSize name = name_->sizeHint();
    const QSize size = size_->sizeHint();
    // The gap counts only when the size text wants some width, so an empty size label adds
    // nothing.
    const int gap = size.width() > 0 ? zoomedLength(this, spacingPt_) : 0;
    return {name.width() + gap + size.width(), std::max(name.height(), size.height())};
}

QSize HeadingTexts::minimumSizeHint() const {
    // The row may shrink this down to the name's kept width, or less when the whole name is
    // narrower.
    return {std::min(name_->sizeHint().width(), zoomedLength(this, nameKeptPt_)),
            std::max(name_->minimumSizeHint().height(), size_->minimumSizeHint().height())};
}

bool HeadingTexts::event(QEvent* event) {
    // A label's text or zoom changed: the row asks again, and the room is shared anew.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void HeadingTexts::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void HeadingTexts::place() {
    const int nameWanted = name_->sizeHint().width();
    const int sizeWanted = size_->sizeHint().width();
    const int gap = zoomedLength(this, spacingPt_);
    const HeadingWidths widths = headingWidths(width(), nameWanted, sizeWanted, gap, zoomedLength(this, nameKeptPt_));
    // Widths are floored, so two fractional shares never round up past the row's width.
    const int nameWidth = static_cast<int>(std::floor(widths.name));
    const int sizeWidth = static_cast<int>(std::floor(widths.size));
    name_->setGeometry(0, 0, nameWidth, height());
    // The size label starts after the name's actual width plus the gap, so it moves left when the
    // name gives way.
    size_->setGeometry(nameWidth + gap, 0, sizeWidth, height());
}

void keepWholeWidth(QWidget* heading) {
    // On each zoom change the minimum width is set to the current size hint, so the row can never
    // squeeze the heading.
    followChromeZoom(heading, [heading](double) { heading->setMinimumWidth(heading->sizeHint().width()); });
}

}  // namespace orv
