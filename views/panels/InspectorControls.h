#pragma once
// Small controls of the Inspector and its editors, painted in the theme's
// colours and following the interface zoom:
// - CheckToggle: a checkbox and its title;
// - ColorWell: a title and a colour swatch that opens a colour picker;
// - ElidedLabel: one line of plain text cut with "…" when short of room;
// The well shows the keyboard focus ring (ChromeFocus) round its swatch and
// then takes Space and Return as a click. Its editors' pop-up choices are
// PanelControls' PopUpPicker.
// The owner sets what a control shows; a user's change is only reported
// (the owner writes it and shows the result), so a write that changes
// nothing leaves the control showing the truth.
// Also the conversion between stored colours and Qt's.
// Lengths in points. Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <optional>
#include <utility>
#include <vector>

#include "model/Settings.h"
#include "views/panels/PanelControls.h"  // CheckToggle, PopUpPicker
#include "widgets/TAPaint.h"

class QColorDialog;

namespace orv {

// A stored colour (components read from a file: NaN counts as 0, each held
// to 0 ... 1) as a QColor; `opaque` ignores the stored alpha.
QColor toQColor(const RGBA& rgba, bool opaque);
// A picked colour as sRGB components; none when it cannot be converted.
std::optional<RGBA> toRGBA(const QColor& color);

class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    // `alpha`: the swatch shows and the picker offers opacity.
    ColorWell(const QString& title, tapaint::TextStyle style, bool alpha, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // What the well shows; emits nothing.
    void setColor(const QColor& color);
    // A colour the user picked: reports its conversion (what the picker calls).
    void pick(const QColor& color);

    static constexpr double swatchWidthPt = 34;
    static constexpr double swatchHeightPt = 18;
    static constexpr double gapPt = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // none: the picked colour could not be converted.
    void picked(std::optional<RGBA> color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPicker();
    tapaint::TextStyle style_;
    bool alpha_;
    QColor color_;
    QPointer<QColorDialog> picker_;
};

class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    // `color`: the theme colour it is drawn in, read at each paint.
    ElidedLabel(const QString& text, tapaint::TextStyle style, QColor (*color)(), QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    tapaint::TextStyle style_;
    QColor (*color_)();
};

// `content` inside a plain widget with `topPt` of room above it.
QWidget* withRoomAbove(QWidget* content, double topPt);

// Gives `container` the current application theme as its chrome-kit theme and
// keeps it current when the stored theme changes.
void followChromeTheme(QWidget* container);

}  // namespace orv
