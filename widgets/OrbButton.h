#pragma once
// OrbButton: a circular glossy icon button (tool buttons, transport, zoom).
// OrbGeometry: its measures for a diameter, without a widget.
// Only the circle takes clicks. `on` lights the disc in `tint`, or in the
// theme's accent when there is no tint; the owner sets it. Disabled, the orb
// and its shadow dim as the chrome kit's disabled buttons do. Lengths in points.
// Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QRectF>

#include <functional>
#include <optional>

namespace orv {

class DropShadow;

struct OrbGeometry {
    double size = 0;
    QRectF disc;      // the square's circle
    QRectF gloss;     // 0.72 x 0.42 size, moved up 0.18 size
    double iconFontPt = 0;  // 0.42 size
    static OrbGeometry of(double size);
    friend bool operator==(const OrbGeometry&, const OrbGeometry&) = default;
};

class OrbButton : public QAbstractButton {
    Q_OBJECT
public:
    // `help` is the tool-tip, shown verbatim; `action` runs on a click.
    OrbButton(const QString& symbol, double size, bool on, std::optional<QColor> tint, const QString& help,
              std::function<void()> action, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    double orbSize() const { return size_; }
    bool isOn() const { return on_; }
    void setOn(bool on);
    std::optional<QColor> tint() const { return tint_; }
    void setTint(std::optional<QColor> tint);
    QString help() const { return help_; }
    void setHelp(const QString& help);

    // The disc colour when on: the tint, else the current accent.
    QColor lightColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    bool event(QEvent* event) override;

private:
    void paintOrb(QPainter& p, const OrbGeometry& g) const;
    QString symbol_;
    double size_;
    bool on_;
    std::optional<QColor> tint_;
    QString help_;
    DropShadow* shadow_ = nullptr;
};

}  // namespace orv
