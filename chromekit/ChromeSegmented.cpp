#include "chromekit/ChromeSegmented.h"

#include "chromekit/ChromeAccessible.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromePaint.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace orv {

namespace cp = chromepaint;

namespace {
constexpr double kPadH = 10, kPadV = 5, kRowPad = 3;
}

ChromeSegment::ChromeSegment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    installChromeAccessibility();
    setText(title);
    setAccessibleName(title);
    setFont(titleFont());
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont ChromeSegment::titleFont() { return chromeFont(11, QFont::Bold); }

void ChromeSegment::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    QAccessible::State changed;
    changed.selected = true;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

QSize ChromeSegment::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kPadH)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * kPadV)));
}

bool ChromeSegment::hitButton(const QPoint& pos) const { return cp::capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5)); }

void ChromeSegment::paint(QPainter& p, const QRectF& rect, const QString& title, bool selected, const ChromeTheme& theme) {
    if (selected) {
        const QPainterPath cap = cp::capsule(rect);
        p.fillPath(cap, theme.capGradient());
        p.save();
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
    paint(p, rect(), text(), selected_, chromeTheme(this));
}

ChromeSegmentedBase::ChromeSegmentedBase(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    const int pad = static_cast<int>(kRowPad);
    row_->setContentsMargins(pad, pad, pad, pad);
    row_->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ChromeSegment* ChromeSegmentedBase::segment(int index) const {
    return index >= 0 && index < count() ? segments_[static_cast<std::size_t>(index)] : nullptr;
}

void ChromeSegmentedBase::setTitles(const std::vector<QString>& titles) {
    for (ChromeSegment* s : segments_) delete s;
    segments_.clear();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto* s = new ChromeSegment(titles[i], this);
        const int index = static_cast<int>(i);
        connect(s, &QAbstractButton::clicked, this, [this, index] { Q_EMIT segmentClicked(index); });
        row_->addWidget(s, 1);
        segments_.push_back(s);
    }
    updateGeometry();
}

void ChromeSegmentedBase::setSelectedSegments(const std::vector<bool>& selected) {
    for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setSelected(i < selected.size() && selected[i]);
}

QSize ChromeSegmentedBase::sizeHint() const {
    int w = 0;
    int h = static_cast<int>(std::ceil(QFontMetricsF(ChromeSegment::titleFont()).height() + 2 * kPadV));
    for (const ChromeSegment* s : segments_) {
        w += s->sizeHint().width();
        h = std::max(h, s->sizeHint().height());
    }
    const int pad = static_cast<int>(2 * kRowPad);
    return QSize(w + pad, segments_.empty() ? pad : h + pad);
}

void ChromeSegmentedBase::paintTrack(QPainter& p, const QRectF& rect, const ChromeTheme& theme) {
    if (rect.isEmpty()) return;
    p.fillPath(cp::capsule(rect), QColor::fromRgbF(0, 0, 0, theme.isLight() ? 0.18F : 0.45F));
    cp::strokeInside(p, cp::capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5)), 1, theme.bezelGradient());
}

void ChromeSegmentedBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintTrack(p, rect(), chromeTheme(this));
}

}  // namespace orv
