#pragma once
// PanelTitle: the heading row of a panel: an optional symbol (10 pt bold, in
// accent), 6 pt, the text upper-cased (10 pt heavy rounded, tracking 1.2, in
// dim), then empty room: the row takes all the width offered and the heading
// sits at its leading edge. Given less width than its text, the text is
// shortened with "…". Lengths in points. Main thread only.
#include "widgets/TAPaint.h"

#include <QWidget>

namespace orv {

class PanelTitle : public QWidget {
    Q_OBJECT
public:
    // `symbol`: a ChromeSymbols name, empty for none.
    PanelTitle(const QString& text, const QString& symbol, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QString shownText() const { return text_.toUpper(); }
    // The text as drawn at the current width: shownText(), or the part of it that fits and "…".
    QString drawnText() const;
    QString symbol() const { return symbol_; }
    void setText(const QString& text);
    void setSymbol(const QString& symbol);

    static tapaint::TextStyle textStyle();
    static constexpr double symbolFontPt = 10;
    static constexpr double spacingPt = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString symbol_;
};

}  // namespace orv
