#pragma once
// The kit's containers and readout: ChromePanel (a raised, bezelled plate),
// ChromeWell (a sunken recess) and ChromeLCD (a glowing one-line readout).
// Each takes its colours from chromeTheme() of its place in the widget tree.
// The static paint functions draw the same looks for controls that paint
// them themselves. Sizes in points; the widgets follow the interface zoom
// (ChromeZoom.h): they lay out, hint and paint in points times the factor.
// Main thread only.
#include "chromekit/ChromeContainer.h"
#include "chromekit/ChromeTheme.h"

namespace orv {

class ChromePanel : public ChromeContainer {
    Q_OBJECT
public:
    // `content` (may be null) is reparented into the panel, inset by `padding`.
    ChromePanel(double radius, double padding, QWidget* content, QWidget* parent = nullptr);

    double radius() const { return radius_; }
    double padding() const { return padding_; }
    // The plate's rectangle in the widget's pixels: the widget less room for the drop shadow.
    QRect plateRect() const;
    // The same in points.
    QRectF plateRectInPoints() const;
    // Room the widget keeps around the plate for its shadow (blur 10, 5 down), in points.
    static QMargins shadowMargins() { return {10, 5, 10, 15}; }

    // Plate, sheen (white 0.35 on light themes, else 0.1, clear from 35 %
    // down) and the drop shadow under it.
    static void paintPlate(QPainter& p, const QRectF& plate, double radius, const ChromeTheme& theme);
    // The 1.5-point bezel inside the plate's edge, drawn over the content.
    static void paintBezel(QPainter& p, const QRectF& plate, double radius, const ChromeTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintOverlay(QPainter& p) override;

private:
    double radius_;
    double padding_;
};

class ChromeWell : public ChromeContainer {
    Q_OBJECT
public:
    // The well takes the content's size; the content is cut off at its rounded outline.
    ChromeWell(double radius, QWidget* content, QWidget* parent = nullptr);

    double radius() const { return radius_; }

    // Floor: lcdBack, filled in the rounded rectangle.
    static void paintFloor(QPainter& p, const QRectF& rect, double radius, const ChromeTheme& theme);
    // Rim (dark upper lip, lit lower lip) and the faint top glint, over the content.
    static void paintRim(QPainter& p, const QRectF& rect, double radius, const ChromeTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintOverlay(QPainter& p) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMask();
    double radius_;
};

class ChromeLCD : public QWidget {
    Q_OBJECT
public:
    // `text` is shown verbatim on one line (truncated, never wrapped);
    // semibold, `size` points (times the zoom), monospaced digits when `mono`, else rounded.
    ChromeLCD(const QString& text, double size, bool mono, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    double size() const { return size_; }
    bool mono() const { return mono_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Room around the text for its glow, in points.
    static constexpr int glowMargin = 6;
    static QFont font(double size, bool mono);
    // The text in lcdText with the accent's glow (0.85, blur 5), elided to
    // the rectangle's width, aligned as asked.
    static void paintText(QPainter& p, const QRectF& rect, const QString& text, double size, bool mono,
                          const ChromeTheme& theme, Qt::Alignment alignment = Qt::AlignCenter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    double size_;
    bool mono_;
};

}  // namespace orv
