/*
 * Turns stored zoom values into rounded, clamped interface scale factors and adds the zoom
 * commands to a View menu. Each command reads the number from TAVOSettings and derives a factor
 * rounded to hundredths and clamped to [minimum, maximum]. It writes the factor back with setZoom,
 * whose changed signal lets views follow. hostLayout sizes a host's layout area for a factor, and
 * scrollHome runs a scroll-to-origin callback now and again at several later times.
 */
#include "widgets/TAZoom.h"

#include "widgets/TAVOSettings.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace orv {

namespace TAZoom {

// Example: 1.234 becomes 123.4, rounds to 123, and gives 1.23.
double roundToHundredths(double x) { return std::round(x * 100) / 100; }

double clampFactor(double x) {
    // std::max and std::min would pass a NaN through unchanged, so it is mapped to minimum
    // explicitly.
    if (std::isnan(x)) return minimum;
    return std::min(std::max(x, minimum), maximum);
}

double effective(std::optional<double> stored) { return clampFactor(roundToHundredths(stored.value_or(1.0))); }

// 0 is what zoomNumber reports for an absent key, so it stands for the unset level 1.0. A NaN from
// an unreadable text becomes minimum.
double current(double number) { return number == 0 ? 1.0 : clampFactor(roundToHundredths(number)); }

// Steps from the current effective factor, not the raw number. A stored value above maximum is
// first clamped to maximum, then stepped.
double stepped(double number, double delta) { return clampFactor(roundToHundredths(current(number) + delta)); }

// Example: 150 gives 1.5 before clamping.
double level(int percent) { return clampFactor(roundToHundredths(percent / 100.0)); }

int percentShown(std::optional<double> stored) {
    const double r = roundToHundredths(stored.value_or(1.0));
    // Written as a negated >=, so a NaN, which fails every comparison, also shows as the minimum
    // percentage.
    if (!(r >= minimum)) return static_cast<int>(std::lround(minimum * 100));
    return static_cast<int>(std::lround(std::min(r, maximum) * 100));
}

void zoomIn(TAVOSettings& settings) { settings.setZoom(stepped(settings.zoomNumber(), +step)); }
void zoomOut(TAVOSettings& settings) { settings.setZoom(stepped(settings.zoomNumber(), -step)); }
void actualSize(TAVOSettings& settings) { settings.setZoom(1.0); }
void chooseLevel(TAVOSettings& settings, int percent) { settings.setZoom(level(percent)); }

HostLayout hostLayout(QSizeF window, double zoom, QSizeF minSize) {
    HostLayout l;
    const double z = clampFactor(zoom);
    // The layout is window / zoom but never below minSize. Example: window width 800, zoom 2,
    // minimum 500 gives layout 500 and scaled 1000, which exceeds 801, so indicators show.
    l.layout = QSizeF(std::max(window.width() / z, minSize.width()), std::max(window.height() / z, minSize.height()));
    l.scaled = l.layout * z;
    // The one-point slack ignores rounding noise when deciding whether anything overflows at all.
    l.indicators = window.width() + 1 < l.scaled.width() || window.height() + 1 < l.scaled.height();
    // Compared with a hair of slack: layout x zoom of a window-filling layout is the window again.
    l.horizontal = l.indicators && l.scaled.width() > window.width() + 1e-6;
    l.vertical = l.indicators && l.scaled.height() > window.height() + 1e-6;
    return l;
}

void scrollHome(QObject* context, const std::function<void()>& toOrigin) {
    if (!context || !toOrigin) return;
    // Runs now, once after pending events, then at each delay in homeDelaysMs. Qt drops the
    // pending calls if the context object is destroyed.
    toOrigin();
    QTimer::singleShot(0, context, toOrigin);
    for (const int ms : homeDelaysMs) QTimer::singleShot(ms, context, toOrigin);
}

}  // namespace TAZoom

namespace TAZoomCommands {

std::vector<ZoomMenuItem> items() {
    using K = ZoomMenuItem::Kind;
    return {
        {K::zoomIn, QStringLiteral("Zoom In"), QKeySequence::keyBindings(QKeySequence::ZoomIn)},
        {K::zoomOut, QStringLiteral("Zoom Out"), QKeySequence::keyBindings(QKeySequence::ZoomOut)},
        {K::actualSize, QStringLiteral("Actual Size (100%)"), {QKeySequence(Qt::CTRL | Qt::Key_0)}},
        {K::levels, QStringLiteral("Zoom Level"), {}},
        {K::divider, QString(), {}},
    };
}

QString levelTitle(int percent) { return QString::number(percent) + QLatin1Char('%'); }

void addTo(QMenu* viewMenu, TAVOSettings& settings) {
    if (!viewMenu) return;
    // A guarded pointer: once the settings object is destroyed, the actions do nothing.
    QPointer<TAVOSettings> target(&settings);
    // Wraps a plain function pointer into a slot that checks the guard first.
    const auto act = [target](void (*operation)(TAVOSettings&)) {
        return [target, operation] {
            if (target) operation(*target);
        };
    };
    for (const ZoomMenuItem& item : items()) {
        switch (item.kind) {
        case ZoomMenuItem::Kind::zoomIn:
        case ZoomMenuItem::Kind::zoomOut:
        case ZoomMenuItem::Kind::actualSize: {
            QAction* action = viewMenu->addAction(item.title);
            action->setShortcuts(item.keys);
            // The three command kinds share this branch and differ only in the operation picked
            // here.
            auto* operation = item.kind == ZoomMenuItem::Kind::zoomIn    ? &TAZoom::zoomIn
                              : item.kind == ZoomMenuItem::Kind::zoomOut ? &TAZoom::zoomOut
                                                                          : &TAZoom::actualSize;
            QObject::connect(action, &QAction::triggered, viewMenu, act(operation));
            break;
        }
        case ZoomMenuItem::Kind::levels: {
            QMenu* submenu = viewMenu->addMenu(item.title);
            for (const int percent : TAZoom::levels) {
                QAction* action = submenu->addAction(levelTitle(percent));
                // percent is captured by value, so each level's action stores its own value.
                QObject::connect(action, &QAction::triggered, submenu, [target, percent] {
                    if (target) TAZoom::chooseLevel(*target, percent);
                });
            }
            break;
        }
        case ZoomMenuItem::Kind::divider: viewMenu->addSeparator(); break;
        }
    }
}

}  // namespace TAZoomCommands

}  // namespace orv
