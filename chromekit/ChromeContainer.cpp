/*
 * Gives a container one laid-out content widget and a child overlay that paints the container's
 * paintOverlay above it, without taking mouse input. The overlay covers the container's whole
 * rectangle, so overlay painting uses the container's coordinates. It is re-raised whenever
 * content is set, a child is added or the container is resized, so it stays above later children.
 */
#include "chromekit/ChromeContainer.h"

#include <QChildEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

// Covers the container, stays above its other children, lets clicks through.
class ChromeContainerOverlay : public QWidget {
public:
    explicit ChromeContainerOverlay(ChromeContainer* owner) : QWidget(owner), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        owner_->paintOverlay(p);
    }

private:
    ChromeContainer* owner_;
};

ChromeContainer::ChromeContainer(QMargins margins, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    overlay_ = new ChromeContainerOverlay(this);
}

void ChromeContainer::setContent(QWidget* content) {
    if (content_ == content) return;
    // The QPointer reads null if the old content was already destroyed elsewhere, and deleting
    // null does nothing.
    delete content_.data();
    content_ = content;
    if (content) layout()->addWidget(content);
    overlay_->raise();
}

void ChromeContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay tracks the container's size, since it has no layout of its own.
    overlay_->setGeometry(rect());
    overlay_->raise();
}

void ChromeContainer::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // The null check covers children added during construction, before `overlay_` is stored.
    if (event->added() && overlay_ && event->child() != overlay_) overlay_->raise();
}

}  // namespace orv
