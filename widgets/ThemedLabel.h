#pragma once
// Plain-text labels painted in the current theme's colours, zoom-aware:
// ThemedLabel (one text in one style and colour role; optional fixed column
// width and wrapping), TACaption (the small upper-case caption), and the
// symbol views: SymbolView (a symbol as an image) and SymbolButton (a symbol
// as a plain button). Text is never read as markup. Lengths in points.
// Main thread only.
#include "widgets/TAPaint.h"
#include "widgets/TAVOTheme.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

namespace orv {

// Which of the current interface colours a label takes.
enum class ThemeRole { text, dim, accent, white };
QColor themeColor(ThemeRole role, const TAKitTheme& theme);

class ThemedLabel : public QWidget {
    Q_OBJECT
public:
    ThemedLabel(const QString& text, tapaint::TextStyle style, ThemeRole role, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The text as drawn (upper-cased when asked).
    QString shownText() const;
    void setUpperCase(bool upper);
    // A column exactly `widthPt` wide; none: as wide as the text.
    void setFixedWidthPt(std::optional<double> widthPt);
    // Long texts wrap onto more lines instead of widening the label (no line limit).
    void setWrapping(bool wrap);
    void setAlignment(Qt::Alignment alignment);
    tapaint::TextStyle textStyle() const { return style_; }
    ThemeRole role() const { return role_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF textBox(double widthPt) const;
    QString text_;
    tapaint::TextStyle style_;
    ThemeRole role_;
    bool upper_ = false;
    bool wrap_ = false;
    std::optional<double> fixedWidth_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// Upper-case, 10 pt heavy (extra bold) rounded, tracking 1.1, in dim.
class TACaption : public ThemedLabel {
    Q_OBJECT
public:
    explicit TACaption(const QString& text, QWidget* parent = nullptr);
};

class SymbolView : public QWidget {
    Q_OBJECT
public:
    // A symbol set at `fontPt` (its box is ChromeSymbols::glyphSize of it).
    SymbolView(const QString& symbol, double fontPt, bool bold, ThemeRole role, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double fontPt_;
    bool bold_;
    ThemeRole role_;
};

// A symbol as a plain button: no bezel, dimmed while held.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, double fontPt, bool bold, ThemeRole role, const QString& help,
                 QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double fontPt_;
    bool bold_;
    ThemeRole role_;
};

}  // namespace orv
