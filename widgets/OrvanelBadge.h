#pragma once
// OrvanelBadge: the product's round emblem (bezel, face, bar with four
// holes, a glowing slash, gloss) filling a square of `size` points.
// BadgeGeometry: its measures, without a widget. It takes no clicks.
// Main thread only.
#include <QRectF>
#include <QWidget>

#include <array>

namespace orv {

class DropShadow;

struct BadgeGeometry {
    double size = 0;
    QRectF face;                    // inset 0.08 size
    double faceGradientEnd = 0;     // 0.42 size: the face's radius
    QRectF bar;                     // 0.62 x 0.26 size, centred
    double barRadius = 0;           // 0.05 size
    std::array<QRectF, 4> holes{};  // 0.07 x 0.05 size, 0.05 size apart, raised 0.09 size
    QRectF slash;                   // 0.09 x 0.72 size, centred, before turning
    double slashDegrees = 28;       // clockwise on screen
    double slashGlowBlur = 0;       // 0.06 size
    QRectF gloss;                   // 0.7 x 0.4 size, raised 0.2 size
    static BadgeGeometry of(double size);
};

class OrvanelBadge : public QWidget {
    Q_OBJECT
public:
    explicit OrvanelBadge(double size, QWidget* parent = nullptr);
    double badgeSize() const { return size_; }
    QSize sizeHint() const override;

    // The badge in the square `square` (points).
    static void paint(QPainter& p, const QRectF& square);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    DropShadow* shadow_ = nullptr;  // black 50 %, blur 3, offset (0, 2)
};

}  // namespace orv
