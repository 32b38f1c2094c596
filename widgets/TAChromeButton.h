#pragma once
// TAChromeButton: the application's capsule button look (not the chrome
// kit's, which is another). TAButton: a push button in that look with an
// optional symbol before its text. PillButton (compact) and the sheets'
// buttons (regular) use it. Disabled, the whole button and its shadow dim
// as the chrome kit's disabled buttons do.
// Colours come from TAVOKitHost::theme() at each paint. Lengths in points.
// Main thread only.
#include "widgets/TAPaint.h"
#include "widgets/TAVOTheme.h"

#include <QAbstractButton>
#include <QMarginsF>

namespace orv {

class DropShadow;

struct TAChromeButton {
    bool prominent = false;  // the accent capsule with white text
    bool compact = false;    // 11 pt, padding 12 x 5; else 12.5 pt, padding 16 x 8

    tapaint::TextStyle textStyle() const;
    QMarginsF padding() const;
    QColor labelColor(const TAKitTheme& theme) const;
    // The capsule around a label of `labelPt`.
    QSizeF sizeFor(QSizeF labelPt) const { return labelPt.grownBy(padding()); }

    // The capsule's fill and inner border in `frame` (the button's outline).
    void paintBody(QPainter& p, const QRectF& frame, const TAKitTheme& theme) const;
    // Its shadow: black at 40 %, blur radius 3, offset (0, 2).
    static void paintShadow(QPainter& p, const QRectF& frame);
    static constexpr double pressedOpacity = 0.75;

    friend bool operator==(const TAChromeButton&, const TAChromeButton&) = default;
};

class TAButton : public QAbstractButton {
    Q_OBJECT
public:
    // `symbol`: a ChromeSymbols name drawn before the text at 11 pt bold; empty for none.
    TAButton(const QString& title, const QString& symbol, TAChromeButton style, QWidget* parent = nullptr);

    QString title() const { return text(); }
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    TAChromeButton buttonStyle() const { return style_; }
    void setButtonStyle(TAChromeButton style);

    QSize sizeHint() const override;
    // Short of room the title is cut with an ellipsis.
    QSize minimumSizeHint() const override;

    static constexpr double symbolFontPt = 11;
    static constexpr double symbolSpacingPt = 5;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Only the capsule takes clicks.
    bool hitButton(const QPoint& pos) const override;
    bool event(QEvent* event) override;

private:
    QSizeF labelSize(const QString& title) const;
    // The symbol and title inside the capsule `frame`, in `color`.
    void paintLabel(QPainter& p, const QRectF& frame, const QColor& color) const;
    QString symbol_;
    TAChromeButton style_;
    DropShadow* shadow_ = nullptr;
};

}  // namespace orv
