/*
 * Builds the segmented control's widgets: ChromeSegmentedBase owns a horizontal row of
 * ChromeSegment buttons, rebuilt each time titles are set, and re-emits each button's click as
 * segmentClicked with that button's index. The base paints only the dark capsule track. Each
 * segment paints its own title, with a capsule of cap gradient and gloss under it while selected.
 * Size hints are worked out in points from the title font and the padding constants, then scaled
 * by zoomedSize. Selection arrives as a vector of flags, and each real change raises an
 * accessibility state event.
 */
#include "chromekit/ChromeSegmented.h"

#include "chromekit/ChromeAccessible.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromePaint.h"
#include "chromekit/ChromeZoom.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace orv {

namespace cp = chromepaint;

namespace {
// kPadH and kPadV pad each segment's title horizontally and vertically; kRowPad is the margin
// between the track's edge and the row of segments, all in points.
constexpr double kPadH = 10, kPadV = 5, kRowPad = 3;
}

ChromeSegment::ChromeSegment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    installChromeAccessibility();
    setText(title);
    setAccessibleName(title);
    setFont(titleFont());
    setFocusPolicy(Qt::TabFocus);
    // Expanding width, together with stretch 1 in the row, makes the segments share any spare
    // width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ChromeFocus::attach(this, FocusKey::press,
                        [](const QRectF& own) { return FocusOutline{AnyInsettableShape(CapsuleShape{}), own}; });
}

QFont ChromeSegment::titleFont() { return chromeFont(11, QFont::Bold); }

void ChromeSegment::setSelected(bool selected) {
    // Returning early keeps the accessibility event and the repaint to real changes.
    if (selected == selected_) return;
    selected_ = selected;
    // Only the selected and checked flags are marked as changed, so assistive tools re-read just
    // those two.
    QAccessible::State changed;
    changed.selected = true;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

QSizeF ChromeSegment::sizeHintInPoints() const {
    const QFontMetricsF metrics(font());
    // Rounded up so the hint never falls short of the text; for example, a 37.4-point title
    // advance gives ceil(37.4 + 20) = 58 points wide.
    return {std::ceil(metrics.horizontalAdvance(text()) + 2 * kPadH), std::ceil(metrics.height() + 2 * kPadV)};
}

QSize ChromeSegment::sizeHint() const { return zoomedSize(this, sizeHintInPoints()); }

bool ChromeSegment::hitButton(const QPoint& pos) const {
    // The test uses the capsule rather than the rectangle, so clicks in the corners outside the
    // rounded ends miss. The pixel position is moved by half a pixel to its centre before
    // conversion to points.
    return cp::capsule(rectInPoints(this)).contains(toPoints(this, QPointF(pos) + QPointF(0.5, 0.5)));
}

void ChromeSegment::paint(QPainter& p, const QRectF& rect, const QString& title, bool selected, const ChromeTheme& theme) {
    if (selected) {
        const QPainterPath cap = cp::capsule(rect);
        p.fillPath(cap, theme.capGradient());
        p.save();
        // Gloss at 0.7 opacity over the cap; save/restore keeps that opacity off the title drawn
        // next.
        p.setOpacity(0.7);
        p.fillPath(cap, theme.gloss());
        p.restore();
    }
    p.setFont(titleFont());
    p.setPen((selected ? theme.capText() : theme.text()).color());
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, title);
}

void ChromeSegment::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, paintInPoints(p, this), text(), selected_, chromeTheme(this));
}

ChromeSegmentedBase::ChromeSegmentedBase(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    followLayoutPoints(this, row_, 0, QMarginsF(kRowPad, kRowPad, kRowPad, kRowPad));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ChromeSegment* ChromeSegmentedBase::segment(int index) const {
    // Any index outside 0...count()-1, negative ones included, yields nullptr.
    return index >= 0 && index < count() ? segments_[static_cast<std::size_t>(index)] : nullptr;
}

void ChromeSegmentedBase::setTitles(const std::vector<QString>& titles) {
    // Deleting a widget also takes it out of row_, so the row holds only the new segments. The old
    // click connections end with the deleted buttons.
    for (ChromeSegment* s : segments_) delete s;
    segments_.clear();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto* s = new ChromeSegment(titles[i], this);
        const int index = static_cast<int>(i);
        // The index is captured by value, so each lambda reports its own segment's position.
        connect(s, &QAbstractButton::clicked, this, [this, index] { Q_EMIT segmentClicked(index); });
        row_->addWidget(s, 1);
        segments_.push_back(s);
    }
    // The hint depends on the titles, so the layout is told to ask again.
    updateGeometry();
}

void ChromeSegmentedBase::setSelectedSegments(const std::vector<bool>& selected) {
    // Flags missing at the end leave those segments unselected; extra flags are ignored.
    for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setSelected(i < selected.size() && selected[i]);
}

QSize ChromeSegmentedBase::sizeHint() const {
    double w = 0;
    // Height starts at one padded line of the title font. For example, segments 58 and 70 wide and
    // 24 tall give a hint of 128 + 6 by 24 + 6.
    double h = std::ceil(QFontMetricsF(ChromeSegment::titleFont()).height() + 2 * kPadV);
    for (const ChromeSegment* s : segments_) {
        const QSizeF segment = s->sizeHintInPoints();
        w += segment.width();
        h = std::max(h, segment.height());
    }
    const double pad = 2 * kRowPad;
    // With no segments the hint is only the 6-point padding in each direction.
    return zoomedSize(this, {w + pad, segments_.empty() ? pad : h + pad});
}

void ChromeSegmentedBase::paintTrack(QPainter& p, const QRectF& rect, const ChromeTheme& theme) {
    if (rect.isEmpty()) return;
    p.fillPath(cp::capsule(rect), QColor::fromRgbF(0, 0, 0, theme.isLight() ? 0.18F : 0.45F));
    // The capsule is inset by half a point before the 1-point bezel is stroked.
    cp::strokeInside(p, cp::capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5)), 1, theme.bezelGradient());
}

void ChromeSegmentedBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintTrack(p, paintInPoints(p, this), chromeTheme(this));
}

}  // namespace orv
