/*
 * Sits as a child over its whole parent, passes mouse events through, takes no focus and leaves
 * the background unpainted. All of its drawing comes from the stored painter, given the overlay's
 * own rectangle.
 */
#include "chromekit/ChromeOverlay.h"

#include <QPainter>

namespace orv {

ChromeOverlay::ChromeOverlay(QWidget* parent, Painter painter) : QWidget(parent), painter_(std::move(painter)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    track();
}

void ChromeOverlay::track() {
    // A call copies the parent's size once and raises the overlay. The owner calls it again after
    // the parent resizes or gains children.
    if (QWidget* parent = parentWidget()) setGeometry(parent->rect());
    raise();
}

void ChromeOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painter_(p, rect());
}

}  // namespace orv
