/*
 * Builds the Theme menu and the row of theme dots. Both write a theme id into the shared settings
 * and redraw when its changed signal fires. A click never sets a check mark or ring directly. The
 * choice is stored, and the display is recomputed by comparing each item's id with the stored
 * themeID(), so the menu, the dots and other views agree.
 */
#include "widgets/TAVOThemeCommands.h"

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "widgets/TAPaint.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOTheme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace orv {

using namespace tapaint;

namespace TAVOThemeCommands {

std::vector<ThemeMenuItem> items() {
    // Read once for the whole list. An unknown stored id matches no item, so none is checked.
    const QString stored = TAVOSettings::shared().themeID();
    std::vector<ThemeMenuItem> list;
    for (const TAVOTheme& theme : TAVOThemes::all()) list.push_back({theme.name, theme.id, theme.id == stored});
    return list;
}

void choose(const QString& id) { TAVOSettings::shared().setThemeID(id); }

QMenu* createMenu(QWidget* parent) {
    auto* menu = new QMenu(menuTitle, parent);
    for (const ThemeMenuItem& item : items()) {
        QAction* action = menu->addAction(item.title);
        action->setCheckable(true);
        // The id is kept in the action's data so the refresh lambda can compare it with the
        // setting.
        action->setData(item.id);
        // The id is captured by value. With the menu as context, the connection ends when the menu
        // is destroyed.
        QObject::connect(action, &QAction::triggered, menu, [id = item.id] { choose(id); });
    }
    // Check marks from the setting, never from the click: choosing the checked
    // item keeps it checked, and an unknown stored id checks nothing.
    const auto refresh = [menu] {
        const QString stored = TAVOSettings::shared().themeID();
        for (QAction* action : menu->actions()) action->setChecked(action->data().toString() == stored);
    };
    QObject::connect(&TAVOSettings::shared(), &TAVOSettings::changed, menu, refresh);
    // A checkable action toggles itself when clicked, and choosing the stored id emits no changed
    // signal. This second refresh puts the mark back, so clicking the checked item leaves it
    // checked.
    QObject::connect(menu, &QMenu::triggered, menu, refresh);
    // Sets the initial marks before any signal fires.
    refresh();
    return menu;
}

}  // namespace TAVOThemeCommands

// ---- ThemeDot ----

ThemeDot::ThemeDot(const QString& themeID, QWidget* parent) : QAbstractButton(parent), themeID_(themeID) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab focus only, so clicking a dot does not take keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    // Resolved once for the tool-tip and accessible name; an unknown id shows the default theme's
    // name.
    const TAVOTheme theme = TAVOThemes::resolve(themeID_);
    setToolTip(plainToolTip(QStringLiteral("Theme: ") + theme.name));
    setAccessibleName(theme.name);
    connect(this, &QAbstractButton::clicked, this, [this] { TAVOThemeCommands::choose(themeID_); });
    // Only theme changes repaint. The ring depends on the stored id, which paintEvent reads
    // afresh.
    connect(&TAVOSettings::shared(), &TAVOSettings::changed, this, [this](const QString& key) {
        if (key == TAVOSettings::themeKey) update();
    });
    ChromeFocus::attach(
        this, FocusKey::press, [](const QRectF& own) { return FocusOutline{AnyInsettableShape(CircleShape{}), own}; },
        TAVOKitHost::accent);
}

bool ThemeDot::isCurrent() const { return TAVOSettings::shared().themeID() == themeID_; }

QSize ThemeDot::sizeHint() const { return zoomedSize(this, {diameterPt, diameterPt}); }

bool ThemeDot::hitButton(const QPoint& pos) const {
    // Measured from pixel centres (+0.5), so corners outside the inscribed circle miss. In a 20 x
    // 20 dot, pixel (0,0) lies about 13.4 from the centre against a radius of 10.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= std::min(width(), height()) / 2.0;
}

void ThemeDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    // A square on the shorter side, centred, so a non-square widget still shows a circle.
    const double d = std::min(area.width(), area.height());
    const QRectF circle(area.center() - QPointF(d / 2, d / 2), QSizeF(d, d));
    const TAVOTheme theme = TAVOThemes::resolve(themeID_);
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, theme.accent.color());
    fill.setColorAt(1, theme.panelTop.color());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    const bool current = isCurrent();
    // The pen is centred on the path, so the ring is inset by half its width to stay inside the
    // fill.
    const double ring = current ? 2 : 1;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(white(current ? 0.95 : 0.35), ring));
    p.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
}

// ---- ThemeDots ----

ThemeDots::ThemeDots(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    followLayoutPoints(this, row, 5, {8, 5, 8, 5});
    // Built-ins only, fixed at construction; extras registered later get no dot.
    for (const TAVOTheme& theme : TAVOThemes::builtIn()) {
        auto* dot = new ThemeDot(theme.id, this);
        row->addWidget(dot, 0, Qt::AlignVCenter);
        dots_.push_back(dot);
    }
}

void ThemeDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintInPoints(p, this);
    p.fillPath(shape(area, std::nullopt), black(0.35));
    innerBorder(p, area, std::nullopt, 1, white(0.2));
}

}  // namespace orv
