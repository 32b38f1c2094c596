#pragma once
// SliderRow: a labelled slider with a read-out and an optional reset button,
// for every continuous setting of the panels. TASlider: the small painted
// slider it holds. The row edits the caller's value only through its
// binding (slider and reset) and then shows what the binding reads; when the
// caller changes the value elsewhere it calls refresh(). Lengths in points.
// Main thread only.
#include "widgets/Binding.h"
#include "widgets/SliderScale.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace orv {

class SymbolButton;
class ThemedLabel;

class TASlider : public QWidget {
    Q_OBJECT
public:
    TASlider(SliderScale scale, double value, QWidget* parent = nullptr);

    SliderScale scale() const { return scale_; }
    double value() const { return value_; }
    // Shows `value` (snapped); emits nothing.
    void setValue(double value);

    static constexpr double heightPt = 16;
    static constexpr double knobPt = 12;
    static constexpr double trackPt = 4;
    // The value under a point (in points) of a slider `widthPt` wide.
    double valueAtX(double xPt, double widthPt) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The handle in a slider filling `area` (points).
    QRectF knobRect(const QRectF& area) const;

Q_SIGNALS:
    // The user moved the slider to `value` (only when it differs from the shown one).
    void moved(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void moveTo(double value);
    SliderScale scale_;
    double value_;
    bool dragging_ = false;
};

class SliderRow : public QWidget {
    Q_OBJECT
public:
    // `step`: none for a continuous slider. `reset`: none for no reset button.
    SliderRow(const QString& title, Binding<double> value, double lower, double upper, std::optional<double> step,
              std::function<QString(double)> format, std::optional<double> reset, QWidget* parent = nullptr);

    QString title() const { return title_; }
    // Reads the binding again and shows its value.
    void refresh();

    static constexpr double spacingPt = 8;
    static constexpr double labelWidthPt = 92;
    static constexpr double readoutWidthPt = 58;

    // Parts, for the views and tests that place or drive them.
    ThemedLabel* label() const { return label_; }
    TASlider* slider() const { return slider_; }
    ThemedLabel* readout() const { return readout_; }
    SymbolButton* resetButton() const { return resetButton_; }  // null without a reset

private:
    QString title_;
    Binding<double> value_;
    std::function<QString(double)> format_;
    std::optional<double> reset_;
    ThemedLabel* label_ = nullptr;
    TASlider* slider_ = nullptr;
    ThemedLabel* readout_ = nullptr;
    SymbolButton* resetButton_ = nullptr;
};

}  // namespace orv
