#pragma once
// ZoomControl: the top bar's minus / percentage / plus control for the
// interface zoom: two 22 pt orb buttons ("Interface smaller (Ctrl+−)",
// "Interface bigger (Ctrl++)") that step "tavo.zoom" by 0.15, and between
// them the percentage shown (11 pt bold monospaced, in text, 40 pt wide).
// Follows TAVOSettings::shared(). Main thread only.
#include <QWidget>

namespace orv {

class OrbButton;
class ThemedLabel;

class ZoomControl : public QWidget {
    Q_OBJECT
public:
    explicit ZoomControl(QWidget* parent = nullptr);

    OrbButton* smallerButton() const { return smaller_; }
    OrbButton* biggerButton() const { return bigger_; }
    // "100%" and the like.
    QString percentText() const;

    static inline const QString smallerHelp = QStringLiteral("Interface smaller (Ctrl+\u2212)");
    static inline const QString biggerHelp = QStringLiteral("Interface bigger (Ctrl++)");

private:
    void refresh();
    OrbButton* smaller_ = nullptr;
    ThemedLabel* percent_ = nullptr;
    OrbButton* bigger_ = nullptr;
};

}  // namespace orv
