#pragma once
// The kit's push buttons. ChromeButtonBody paints the chrome button look
// (fill, gloss, label, rim, pressed and disabled states, shadow) for any
// label; ChromeButton is a text button in that look and ChromeIconButton a
// round symbol button with an optional on/off LED. Colours come from
// chromeTheme() of the widget's place. Sizes in points; the buttons follow
// the interface zoom (ChromeZoom.h): hints, painting and hit areas are in
// points times the factor. Main thread only.
#include "chromekit/ChromeButtonStyle.h"
#include "chromekit/ChromeTheme.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace orv {

namespace ChromeButtonBody {
// Draws the label inside `labelRect` (the frame less the padding) in `color`.
using LabelPainter = std::function<void(QPainter& p, const QRectF& labelRect, const QColor& color)>;
// capText when prominent, else text.
QColor labelColor(const ChromeTheme& theme, const ChromeButtonStyle& style);
// The button whose outline fills `frame` (the padded label's bounds). The
// shadow reaches about 5 points beyond it (more below).
void paint(QPainter& p, const QRectF& frame, const ChromeTheme& theme, const ChromeButtonStyle& style, bool pressed,
           bool enabled, const LabelPainter& label);
}  // namespace ChromeButtonBody

class ChromeButton : public QAbstractButton {
    Q_OBJECT
public:
    ChromeButton(const QString& text, ChromeButtonStyle style, QWidget* parent = nullptr);

    ChromeButtonStyle chromeStyle() const { return style_; }
    void setChromeStyle(ChromeButtonStyle style);
    // An optional symbol (ChromeSymbols name) before the text; empty for none.
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);

    // The button's own frame in the widget's pixels: the widget less room for its shadow.
    QRect bodyRect() const;
    // The same in points.
    QRectF bodyRectInPoints() const;
    // Room for the shadow, in points.
    static QMargins shadowMargins() { return {4, 3, 4, 6}; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole rectangular frame takes clicks, corners of a round outline included.
    bool hitButton(const QPoint& pos) const override;

private:
    QSizeF labelSize() const;
    ChromeButtonStyle style_;
    QString symbol_;
};

class ChromeIconButton : public QAbstractButton {
    Q_OBJECT
public:
    // `isOn` absent: a plain push button without LED. The button never changes
    // it; the owner flips it (setOn) in response to clicked().
    ChromeIconButton(const QString& symbol, double size, bool prominent, std::optional<bool> isOn,
                     const QString& help, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    double buttonSize() const { return size_; }
    bool prominent() const { return prominent_; }
    std::optional<bool> isOn() const { return isOn_; }
    void setOn(std::optional<bool> isOn);
    QString help() const { return help_; }
    void setHelp(const QString& help);
    // "on", "off", or empty without a state.
    QString accessibleValue() const;

    // The round body in the widget's pixels, and in points.
    QRect bodyRect() const;
    QRectF bodyRectInPoints() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The label of a `size` button centred in `frame`: the symbol at 0.38 size
    // (bold), glowing in the accent when on, and the LED 0.34 size below centre.
    static void paintLabel(QPainter& p, const QRectF& frame, const QString& symbol, double size, bool prominent,
                           std::optional<bool> isOn, const ChromeTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString symbol_;
    double size_;
    bool prominent_;
    std::optional<bool> isOn_;
    QString help_;
};

}  // namespace orv
