#pragma once
// LCDTime: a glowing one-line readout on a dark capsule (the viewers'
// timecodes). The text is never wrapped or cut: the readout is always its
// text's ideal size plus padding 10 x 4 pt, and a longer text makes it
// wider. Colours from TAVOKitHost::theme() at each paint. Main thread only.
#include "widgets/TAPaint.h"

#include <QWidget>

namespace orv {

class LCDTime : public QWidget {
    Q_OBJECT
public:
    // `sizePt`: the font size (semibold, monospaced).
    LCDTime(const QString& text, double sizePt, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    double sizePt() const { return size_; }

    static tapaint::TextStyle textStyle(double sizePt);
    static constexpr double paddingX = 10;
    static constexpr double paddingY = 4;
    // The readout's size in points: the text's own size plus padding.
    static QSizeF measure(const QString& text, double sizePt);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    double size_;
};

}  // namespace orv
