#pragma once
// PresetCard: one export preset as a card of the delivery panel: its symbol
// on a 40 pt disc (white on the accent when chosen, accent on black 40 %
// when not), its name (12.5 pt bold rounded) over its detail (10 pt rounded,
// dim, at most two lines), 10 pt inside, on a rounded rectangle (radius 14)
// filled and outlined in the accent when chosen. A click reports the card;
// so do Space and Return while it shows its keyboard focus ring (ChromeFocus).
// PresetGrid: the cards in an adaptive grid (columns at least 230 pt wide,
// 10 pt apart both ways), as tall as its rows need at the width it gets.
// Lengths in points. Main thread only.
#include <QAbstractButton>
#include <QWidget>

#include <vector>

#include "engine/delivery/ExportPreset.h"
#include "views/panels/DeliverRules.h"

namespace orv {

class PresetCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit PresetCard(ExportPreset preset, QWidget* parent = nullptr);

    const ExportPreset& preset() const { return preset_; }
    QString symbol() const { return DeliverRules::presetSymbol(preset_); }
    bool isChosen() const { return chosen_; }
    void setChosen(bool chosen);

    // The card's height at `widthPt`.
    static double heightFor(const ExportPreset& preset, double widthPt);
    static constexpr double padding = 10;
    static constexpr double iconPt = 40;
    static constexpr double spacing = 10;
    static constexpr double radius = 14;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExportPreset preset_;
    bool chosen_ = false;
};

class PresetGrid : public QWidget {
    Q_OBJECT
public:
    explicit PresetGrid(const std::vector<ExportPreset>& presets, QWidget* parent = nullptr);

    const std::vector<PresetCard*>& cards() const { return cards_; }
    static constexpr AdaptiveGrid grid{230, 10};

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void picked(const ExportPreset& preset);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<double> heights(double widthPt) const;
    void placeCards();
    std::vector<PresetCard*> cards_;
};

}  // namespace orv
