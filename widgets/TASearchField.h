#pragma once
// TASearchField: a capsule search field: a magnifying glass, a plain
// single-line text field bound to the caller's text (every keystroke goes
// straight into the binding), and, while the text is not empty, a clear
// button ("Clear search") that empties it. Lengths in points.
// Main thread only.
#include "widgets/Binding.h"

#include <QWidget>

class QLineEdit;

namespace orv {

class SymbolButton;
class SymbolView;

class TASearchField : public QWidget {
    Q_OBJECT
public:
    TASearchField(const QString& prompt, Binding<QString> text, QWidget* parent = nullptr);

    // Reads the binding again and shows its text.
    void refresh();

    static constexpr double fontPt = 13;  // the surrounding body text
    static constexpr double spacingPt = 6;
    static constexpr double paddingX = 12;
    static constexpr double paddingY = 7;

    QLineEdit* lineEdit() const { return edit_; }
    SymbolButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyColours();
    Binding<QString> text_;
    SymbolView* glass_ = nullptr;
    QLineEdit* edit_ = nullptr;
    SymbolButton* clear_ = nullptr;
};

}  // namespace orv
