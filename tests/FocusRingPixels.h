#pragma once
// How a test sees a focus ring in a grab: the pixels that changed to the
// ring's accent between a grab without keyboard focus and one with it, and
// whether a control lies in the shown part of its scrolled views.
#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdlib>

namespace orv::testing {

// Whether `c` is `accent` give or take `tolerance` in each channel.
inline bool nearColour(QRgb c, const QColor& accent, int tolerance = 40) {
    return std::abs(qRed(c) - accent.red()) <= tolerance && std::abs(qGreen(c) - accent.green()) <= tolerance &&
           std::abs(qBlue(c) - accent.blue()) <= tolerance;
}

// Pixels of `after` inside `area` (all of it when empty) that differ from
// `before` and are near `accent`.
inline int accentPixelsGained(const QImage& before, const QImage& after, const QColor& accent, QRect area = {}) {
    if (before.size() != after.size()) return -1;
    if (area.isEmpty()) area = after.rect();
    area &= after.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y) && nearColour(after.pixel(x, y), accent)) ++count;
    return count;
}

// Pixels that differ inside `area`.
inline int changedInside(const QImage& before, const QImage& after, QRect area) {
    if (before.size() != after.size()) return -1;
    area &= after.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) ++count;
    return count;
}

// Pixels that differ anywhere outside `area`.
inline int changedOutside(const QImage& before, const QImage& after, const QRect& area) {
    if (before.size() != after.size()) return -1;
    int count = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (!area.contains(x, y) && before.pixel(x, y) != after.pixel(x, y)) ++count;
    return count;
}

// Whether `w` lies whole inside the shown part of every scrolled view it is in.
inline bool insideScrolledViews(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p && !p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size())))
            return false;
    }
    return true;
}

}  // namespace orv::testing
