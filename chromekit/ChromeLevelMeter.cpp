#include "chromekit/ChromeLevelMeter.h"

#include "chromekit/ChromeAccessible.h"
#include "chromekit/ChromeEnvironment.h"
#include "chromekit/ChromePaint.h"

#include <QPainter>

#include <cmath>
#include <cstring>

namespace orv {

namespace cp = chromepaint;

ChromeLevelMeter::ChromeLevelMeter(float left, float right, int segments, QWidget* parent)
    : QWidget(parent), left_(left), right_(right), segments_(segments) {
    installChromeAccessibility();
    setAccessibleName(QStringLiteral("Output level"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void ChromeLevelMeter::setLevels(float left, float right) {
    // Bitwise comparison: a NaN level repeated is no change.
    if (std::memcmp(&left, &left_, sizeof left) == 0 && std::memcmp(&right, &right_, sizeof right) == 0) return;
    left_ = left;
    right_ = right;
    update();
}

void ChromeLevelMeter::setSegments(int segments) {
    if (segments == segments_) return;
    segments_ = segments;
    update();
}

QSize ChromeLevelMeter::sizeHint() const {
    return QSize(static_cast<int>(ChromeMeterGeometry::width) + 2 * glowMargin, 160);
}

QSize ChromeLevelMeter::minimumSizeHint() const {
    return QSize(static_cast<int>(ChromeMeterGeometry::width) + 2 * glowMargin, 24);
}

void ChromeLevelMeter::paint(QPainter& p, const QRectF& rect, float left, float right, int segments,
                             const ChromeTheme& theme) {
    if (rect.isEmpty()) return;
    const QPointF origin(std::round(rect.left()), std::round(rect.top()));
    ChromeMeterGeometry g;
    g.size = rect.size();
    g.segments = segments;
    const int n = ChromeMeterGeometry::segmentCount(segments);
    const double scale = cp::deviceScale(p);
    const QRectF local(QPointF(), rect.size());

    // Every segment dark: one picture per size and count.
    cp::drawSprite(p, cp::cached(cp::key("meter-dark", local, n, scale), [&] {
                       return cp::layer(local, scale, [&](QPainter& l) {
                           const QColor dark = QColor::fromRgbF(0, 0, 0, 0.5F);
                           for (int channel = 0; channel < 2; ++channel)
                               for (int i = 0; i < n; ++i)
                                   l.fillPath(cp::continuousRoundedRect(g.segmentRect(channel, i), ChromeMeterGeometry::cornerRadius),
                                              dark);
                       });
                   }),
                   origin);
    if (n == 0) return;

    // A lit segment: its glow (one picture per colour and segment size), then the segment.
    const QRectF slot = g.segmentRect(0, 0);
    const QRectF segment(QPointF(), slot.size());
    const bool light = theme.isLight();
    const QColor colors[3] = {theme.accent().color(), standardYellow(light), standardRed(light)};
    cp::Sprite halos[3];
    for (int kind = 0; kind < 3; ++kind) {
        QColor glow = colors[kind];
        glow.setAlphaF(0.8F);
        halos[kind] = cp::cached(cp::key("meter-glow", segment, glow.name(QColor::HexArgb), scale), [&] {
            return cp::shadow(segment, 2, glow, scale, [&](QPainter& l) {
                l.fillPath(cp::continuousRoundedRect(segment, ChromeMeterGeometry::cornerRadius), Qt::black);
            });
        });
    }
    const float levels[2] = {left, right};
    p.save();
    p.translate(origin);
    for (int channel = 0; channel < 2; ++channel) {
        const int lit = ChromeMeterGeometry::litCount(n, levels[channel]);
        for (int i = 0; i < lit; ++i) {
            const QRectF at = g.segmentRect(channel, i);
            const auto kind = static_cast<int>(ChromeMeterGeometry::color(i, n));
            cp::drawSprite(p, halos[kind], QPointF(at.left(), std::round(at.top() * scale) / scale));
        }
        for (int i = 0; i < lit; ++i) {
            const QRectF at = g.segmentRect(channel, i);
            p.fillPath(cp::continuousRoundedRect(at, ChromeMeterGeometry::cornerRadius),
                       colors[static_cast<int>(ChromeMeterGeometry::color(i, n))]);
        }
    }
    p.restore();
}

void ChromeLevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, rect(), left_, right_, segments_, chromeTheme(this));
}

}  // namespace orv
