#pragma once
// Small pieces the AUDIO and COLOR panels share: the interface's signal
// colours (dark-scheme shades, the interface being always dark), a
// painted checkbox and a box of fixed layout spacing in points. Lengths in
// points. Main thread only.
#include <QAbstractButton>

#include "chromekit/ChromeValueControl.h"
#include "views/panels/PanelControls.h"
#include "widgets/Binding.h"
#include "widgets/TAPaint.h"

class QBoxLayout;

namespace orv {

class ChromeKnob;

namespace PanelColors {
QColor red();
QColor orange();
QColor yellow();
}  // namespace PanelColors

// A checkbox in the theme's colours: a 14 pt rounded box (accent with a
// check mark when on) and its title. The owner sets the state with
// setChecked; a click toggles it and emits clicked(checked), and so do Space
// and Return while it shows the keyboard focus ring (ChromeFocus) round its box.
class PanelCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    PanelCheckBox(const QString& title, tapaint::TextStyle style, const QString& help, QWidget* parent = nullptr);

    static constexpr double boxPt = checkBoxPt;
    static constexpr double gapPt = 5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    tapaint::TextStyle style_;
};

// Gives `container` the current application theme as its chrome-kit theme
// (OV::chrome()) and keeps it current when the stored theme changes.
void followApplicationChromeTheme(QWidget* container);

// A box layout on `owner` whose spacing and margins are in points.
QBoxLayout* pointsLayout(QWidget* owner, Qt::Orientation direction, double spacingPt, QMarginsF marginsPt = {});
// A new widget under `parent` holding such a layout (returned through `layout`).
QWidget* pointsBox(QWidget* parent, Qt::Orientation direction, double spacingPt, QBoxLayout** layout);

// A chrome knob that shows `value` and writes every turn through it.
ChromeKnob* boundKnob(const Binding<double>& value, ChromeRange range, double defaultValue, double sizePt,
                      const QString& label, bool bipolar, ChromeFormat format, QWidget* parent = nullptr);

}  // namespace orv
