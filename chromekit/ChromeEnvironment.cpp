/*
 * Keeps a theme on a container as a hidden child object found through a dynamic property. Resolves
 * any widget's theme by walking up its parents to the nearest carrier. Setting or clearing a theme
 * also swaps the container's palette, and sends a registered event and a repaint to the container
 * and all its descendants. Font families are looked up once per process after the kit's font files
 * are registered. The font factories convert kit points to Qt points.
 */
#include "chromekit/ChromeEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

constexpr const char* kThemeProperty = "orv.chromeTheme";

// Carries a container's theme; a child object of the container, found through
// the container's property.
class ThemeScope : public QObject {
public:
    // Parenting to `owner` makes the container delete the scope along with itself.
    ThemeScope(QObject* owner, const ChromeTheme& theme) : QObject(owner), theme(theme) {}
    ChromeTheme theme;
};

ThemeScope* scopeOf(const QWidget* w) {
    const QVariant value = w->property(kThemeProperty);
    // The cast relies on this property holding only the ThemeScope stored by setChromeTheme.
    return value.isValid() ? static_cast<ThemeScope*>(value.value<QObject*>()) : nullptr;
}

// Qt sizes fonts in points of 1/72 inch at the device's logical DPI (96 on
// every platform Qt 6 scales itself), so one kit point is 0.75 Qt points.
// Sizes that are not finite or not positive become 1 pt; at most 1000 pt.
double qtPoints(double sizePt) {
    // For example, 12.5 kit points become 12.5 * 72 / 96 = 9.375 Qt points. A NaN or -3 becomes 1
    // pt, which is 0.75 Qt points.
    const double size = std::isfinite(sizePt) && sizePt > 0 ? std::min(sizePt, 1000.0) : 1.0;
    return size * 72.0 / 96.0;
}

void notifyDescendants(QWidget* container) {
    const QEvent::Type type = chromeThemeChangeEvent();
    // The container receives the event before its descendants. findChildren searches recursively,
    // so grandchildren are reached too.
    QEvent own(type);
    QCoreApplication::sendEvent(container, &own);
    container->update();
    const QList<QWidget*> children = container->findChildren<QWidget*>();
    for (QWidget* child : children) {
        QEvent event(type);
        QCoreApplication::sendEvent(child, &event);
        child->update();
    }
}

struct FontFamilies {
    QString rounded;
    QString mono;
};

const FontFamilies& families() {
    // The static local runs this lambda only on the first call. Fonts are registered first, so the
    // family list includes the kit's own files.
    static const FontFamilies found = [] {
        loadChromeFonts();
        FontFamilies f;
        const QStringList known = QFontDatabase::families();
        // The first listed rounded family that is installed wins; otherwise the system's general
        // font is used.
        for (const char* name : {"Quicksand", "Comfortaa"})
            if (known.contains(QLatin1String(name))) {
                f.rounded = QLatin1String(name);
                break;
            }
        if (f.rounded.isEmpty()) f.rounded = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        f.mono = known.contains(QLatin1String("DejaVu Sans Mono"))
                     ? QStringLiteral("DejaVu Sans Mono")
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        return f;
    }();
    return found;
}

}  // namespace

void setChromeTheme(QWidget* container, const ChromeTheme& theme) {
    if (!container) return;
    if (ThemeScope* scope = scopeOf(container)) {
        // An equal theme returns here, before the palette is reset and before any event or repaint
        // is sent.
        if (scope->theme == theme) return;
        scope->theme = theme;
    } else {
        // A container's first theme creates the scope as its child and records it in the property.
        container->setProperty(kThemeProperty, QVariant::fromValue<QObject*>(new ThemeScope(container, theme)));
    }
    container->setPalette(chromePalette(theme.isLight()));
    notifyDescendants(container);
}

void clearChromeTheme(QWidget* container) {
    ThemeScope* scope = container ? scopeOf(container) : nullptr;
    if (!scope) return;
    // The property is cleared before the delete, so no later lookup can return the freed scope.
    container->setProperty(kThemeProperty, QVariant());
    delete scope;
    container->setPalette(QPalette());
    notifyDescendants(container);
}

ChromeTheme chromeTheme(const QWidget* widget) {
    // The walk starts at the widget itself. The first carrier found wins, so an inner container's
    // theme overrides an outer one.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const ThemeScope* scope = scopeOf(w)) return scope->theme;
    }
    return ChromeThemes::fallback();
}

QEvent::Type chromeThemeChangeEvent() {
    // Registered once; every later call returns the same event type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QPalette chromePalette(bool light) {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, QColor c) { p.setColor(role, c); };
    if (light) {
        set(QPalette::Window, QColor(236, 236, 238));
        set(QPalette::WindowText, QColor(20, 20, 26));
        set(QPalette::Base, QColor(255, 255, 255));
        set(QPalette::AlternateBase, QColor(244, 244, 246));
        set(QPalette::Text, QColor(20, 20, 26));
        set(QPalette::Button, QColor(228, 228, 232));
        set(QPalette::ButtonText, QColor(20, 20, 26));
        set(QPalette::PlaceholderText, QColor(120, 120, 128));
        set(QPalette::ToolTipBase, QColor(255, 255, 240));
        set(QPalette::ToolTipText, QColor(20, 20, 26));
    } else {
        set(QPalette::Window, QColor(38, 39, 44));
        set(QPalette::WindowText, QColor(245, 245, 250));
        set(QPalette::Base, QColor(24, 25, 29));
        set(QPalette::AlternateBase, QColor(32, 33, 38));
        set(QPalette::Text, QColor(245, 245, 250));
        set(QPalette::Button, QColor(48, 49, 55));
        set(QPalette::ButtonText, QColor(245, 245, 250));
        set(QPalette::PlaceholderText, QColor(140, 142, 150));
        set(QPalette::ToolTipBase, QColor(48, 49, 55));
        set(QPalette::ToolTipText, QColor(245, 245, 250));
    }
    set(QPalette::Highlight, QColor(47, 128, 237));
    set(QPalette::HighlightedText, QColor(255, 255, 255));
    return p;
}

QColor standardRed(bool lightScheme) { return lightScheme ? QColor(255, 59, 48) : QColor(255, 69, 58); }
QColor standardYellow(bool lightScheme) { return lightScheme ? QColor(255, 204, 0) : QColor(255, 214, 10); }

QFont chromeFont(double sizePt, QFont::Weight weight) {
    QFont font(families().rounded);
    font.setPointSizeF(qtPoints(sizePt));
    font.setWeight(weight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont chromeMonoFont(double sizePt, QFont::Weight weight) {
    QFont font(families().mono);
    font.setPointSizeF(qtPoints(sizePt));
    font.setWeight(weight);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

void setChromeFont(QWidget* widget, double sizePt, QFont::Weight weight) {
    if (widget) widget->setFont(chromeFont(sizePt, weight));
}

void loadChromeFonts() {
    // The folder scan runs once per process. A missing folder lists no files and registers
    // nothing.
    static const bool loaded = [] {
        const char* folders[] = {"/usr/share/fonts/truetype/quicksand", "/usr/share/fonts/truetype/comfortaa",
                                 "/usr/share/fonts/truetype/material-design-icons-iconfont"};
        for (const char* folder : folders) {
            const QDir dir(QString::fromLatin1(folder));
            for (const QString& file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
                QFontDatabase::addApplicationFont(dir.filePath(file));
        }
        return true;
    }();
    (void)loaded;
}

}  // namespace orv
