#pragma once
// A child that covers its parent and paints over the parent's other children
// (a panel's bezel, a well's rim); clicks pass through it. Internal to the kit.
#include <QWidget>

#include <functional>

namespace orv {

class ChromeOverlay : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRect&)>;
    ChromeOverlay(QWidget* parent, Painter painter);
    // Follows the parent's size and stays above its siblings.
    void track();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter painter_;
};

}  // namespace orv
