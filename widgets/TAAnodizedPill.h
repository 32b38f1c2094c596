#pragma once
// TAAnodizedPill: a small coloured label pill ("PROXY", "OFFLINE", a short
// read-out). The text is shown exactly as passed (its case kept), 10 pt
// heavy rounded, tracking 0.6, in white on a capsule of `color`.
// Lengths in points. Main thread only.
#include "widgets/TAPaint.h"

#include <QWidget>

namespace orv {

class TAAnodizedPill : public QWidget {
    Q_OBJECT
public:
    TAAnodizedPill(const QString& text, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    static tapaint::TextStyle textStyle();
    static constexpr double paddingX = 9;
    static constexpr double paddingY = 3;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

}  // namespace orv
