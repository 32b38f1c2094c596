#pragma once
// The parts both viewers share:
//  ViewerScreen: the picture area: the player surface, an optional layer over
//   it (poster, waveform, placeholder) and the focus ring, all within one
//   rounded rectangle of radius 12 pt; a click anywhere on it reports
//   `clicked` (the viewer moves the focus). The ring lies inside the
//   rectangle: 2 pt in the accent colour while focused, else 1 pt of white at 15 %.
//  ViewerPlaceholder: a symbol (34 pt) over a line of text (12 pt bold
//   rounded), 8 pt apart, both white at 35 %, centred in the widget.
//  ViewerLabel: a one-line themed label that cuts a long text with "…".
//  HeadingTexts: the sequence's name and its size and rate text beside it,
//   sharing what width the heading row gives them (headingWidths).
// Lengths in points. Main thread only.
#include <QWidget>

#include "widgets/ThemedLabel.h"

namespace orv {

namespace media {
class Player;
}
class PlayerView;

class ViewerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;

    explicit ViewerScreen(media::Player* player, QWidget* parent = nullptr);

    PlayerView* surface() const { return surface_; }
    // The layer between the surface and the ring (reparented, fills the
    // screen, takes no clicks); null removes it. The screen owns it.
    void setLayer(QWidget* layer);
    QWidget* layer() const { return layer_; }
    bool isFocused() const { return focused_; }
    void setFocused(bool focused);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Paints the ring over `area`.
    static void paintRing(QPainter& p, const QRectF& area, bool focused);

Q_SIGNALS:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PlayerView* surface_ = nullptr;
    QWidget* layer_ = nullptr;
    QWidget* ring_ = nullptr;
    bool focused_ = false;
    bool pressed_ = false;
};

class ViewerPlaceholder : public QWidget {
    Q_OBJECT
public:
    static constexpr double symbolPt = 34;
    static constexpr double textPt = 12;
    static constexpr double spacingPt = 8;

    ViewerPlaceholder(const QString& symbol, const QString& text, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    QString text() const { return text_; }
    // Draws the placeholder centred in `area`.
    static void paint(QPainter& p, const QRectF& area, const QString& symbol, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
};

// A label of a viewer's heading row: elides when squeezed.
class ViewerLabel : public ThemedLabel {
    Q_OBJECT
public:
    using ThemedLabel::ThemedLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Two labels of a heading row side by side, `spacingPt` apart: the name and
// the size text. Whatever width the row gives is shared by headingWidths: the
// name gives way first, down to `nameKeptPt`, then the size text. The row may
// shrink it to what the name keeps. Owns both labels.
class HeadingTexts : public QWidget {
    Q_OBJECT
public:
    HeadingTexts(ViewerLabel* name, ViewerLabel* size, double spacingPt, double nameKeptPt, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    ViewerLabel* name_;
    ViewerLabel* size_;
    double spacingPt_;
    double nameKeptPt_;
};

// A viewer's heading keeps its whole width at every zoom: in its row the
// labels beside it (which elide) give way first.
void keepWholeWidth(QWidget* heading);

}  // namespace orv
