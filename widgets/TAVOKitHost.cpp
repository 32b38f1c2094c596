/*
 * Supplies the process-wide values the kit reads: the application name and the current theme
 * colours. The name is an override, else the name the program declared, else a fixed fallback. The
 * theme is looked up in the shared settings and resolved on every call, never cached.
 */
#include "widgets/TAVOKitHost.h"

#include "widgets/TAVOSettings.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <optional>

namespace orv::TAVOKitHost {

namespace {

// A function-local static, so it exists on first use. Once setAppName runs, even an empty string
// is returned in place of the declared name.
std::optional<QString>& nameSet() {
    static std::optional<QString> name;
    return name;
}

// The name the program declared for itself, if any: Qt derives the
// application name from the executable when none was set.
QString declaredName() {
    // Without an application object there is no name to read, so the fallback applies.
    if (!QCoreApplication::instance()) return {};
    const QString name = QCoreApplication::applicationName();
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Example: an executable named foo with no name set reports foo, which counts as undeclared.
    if (name.isEmpty() || name == executable) return {};
    // Only a GUI application has a display name; the cast skips it for a plain core application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QString display = QGuiApplication::applicationDisplayName();
        if (!display.isEmpty()) return display;
    }
    return name;
}

}  // namespace

QString appName() {
    if (nameSet()) return *nameSet();
    const QString declared = declaredName();
    return declared.isEmpty() ? QStringLiteral("TAVO App") : declared;
}

void setAppName(const QString& name) { nameSet() = name; }

TAVOTheme currentTheme() { return TAVOThemes::resolve(TAVOSettings::shared().themeID()); }

TAKitTheme theme() { return currentTheme().kitTheme(); }

QColor accent() { return theme().accent; }

const QUrl& creditURL() {
    static const QUrl url(QStringLiteral("https://tavo.online"));
    return url;
}

}  // namespace orv::TAVOKitHost
