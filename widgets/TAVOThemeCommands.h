#pragma once
// TAVOThemeCommands: the Theme menu of the menu bar. One item per theme of
// the theme list (built-ins, then registered extras), titled with its name;
// choosing one stores its id in "tavo.theme"; the item whose id equals the
// stored text (the default when none is stored) carries the check mark, so
// an unknown stored id checks nothing. No shortcuts.
// ThemeDots: the top bar's row of one dot per built-in theme.
// Main thread only; both follow TAVOSettings::shared().
#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <vector>

class QMenu;

namespace orv {

struct ThemeMenuItem {
    QString title;
    QString id;
    bool checked = false;
    friend bool operator==(const ThemeMenuItem&, const ThemeMenuItem&) = default;
};

namespace TAVOThemeCommands {

inline const QString menuTitle = QStringLiteral("Theme");

// The items as the menu shows them now.
std::vector<ThemeMenuItem> items();
// Stores `id` in "tavo.theme" (also when it is already stored).
void choose(const QString& id);
// A "Theme" menu whose check marks follow the setting.
QMenu* createMenu(QWidget* parent);

}  // namespace TAVOThemeCommands

// One dot: a 15 pt circle from accent (top-leading) to panelTop
// (bottom-trailing); a bright 2 pt ring when its theme is the stored one,
// else a faint 1 pt ring. Tool-tip "Theme: " + name; a click stores the id.
class ThemeDot : public QAbstractButton {
    Q_OBJECT
public:
    ThemeDot(const QString& themeID, QWidget* parent = nullptr);
    const QString& themeID() const { return themeID_; }
    // Its theme's id equals the stored "tavo.theme" text.
    bool isCurrent() const;
    static constexpr double diameterPt = 15;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString themeID_;
};

// The row: dots 5 pt apart, padding 8 x 5 pt, on a capsule of black 35 %
// with a 1 pt white 20 % ring. Registered extras get no dot.
class ThemeDots : public QWidget {
    Q_OBJECT
public:
    explicit ThemeDots(QWidget* parent = nullptr);
    const std::vector<ThemeDot*>& dots() const { return dots_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ThemeDot*> dots_;
};

}  // namespace orv
