#pragma once
// The one way a panel scrolls content taller (or wider) than its room:
// TAScrollArea, a scroll area without frame or background of its own (the
// panel's glass shows through) whose bars are TAScrollBars, painted as the
// timeline's: a thin dark capsule with a lit capsule thumb; a press or drag
// holds the thumb's centre. The thumb's rules are plain functions. Focused
// from the keyboard the area shows its ring and scrolls with the keys.
// Lengths in points. Widgets on the main thread; the rules anywhere.
#include <QScrollArea>
#include <QScrollBar>

namespace orv {

namespace scrollthumb {

inline constexpr double minLength = 30;

// A thumb in a track `trackLength` points long, in the bar's own units (value,
// maximum and page, e.g. content pixels): as long as the visible share of the
// content, at least minLength (never longer than the track), placed by value / maximum.
struct Thumb {
    double length = 0;  // points
    double offset = 0;  // points from the track's start
    friend bool operator==(const Thumb&, const Thumb&) = default;
};
Thumb thumb(double trackLength, int value, int maximum, int pageStep);
// The value a press or drag at `at` points along the track sets (the pointer holds the thumb's centre).
int valueAt(double at, double trackLength, const Thumb& thumb, int maximum);

}  // namespace scrollthumb

class TAScrollBar : public QScrollBar {
    Q_OBJECT
public:
    static constexpr double thicknessPt = 10;  // the capsule is 6 across, 3 from the content, 1 from the edge
    explicit TAScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    scrollthumb::Thumb currentThumb() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF trackRect() const;  // in points
    double along(QPointF points) const;
    void dragTo(QPointF pixels);
    bool dragging_ = false;
};

class TAScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // Scrolls along `scrolling` only; `content` (may be null) is laid out at
    // the area's size across and at least its own minimum along. Built apart
    // and put into a zoomed window, it brings its content to that zoom.
    explicit TAScrollArea(Qt::Orientation scrolling, QWidget* content = nullptr, QWidget* parent = nullptr);
    // Puts `content` in, its background left clear.
    void setContent(QWidget* content);
    // Across the scrolling direction as large as the content (and the bar);
    // along it as large as the content when room allows, else smaller.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Qt::Orientation scrolling_;
};

}  // namespace orv
