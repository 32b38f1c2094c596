/*
 * Restores the chosen theme from settings when built and writes its id back on each setTheme.
 * Every change is bracketed by two signals, so listeners can act both before and after it.
 */
#include "chromekit/ChromeThemeStore.h"

namespace orv {

namespace {
// With no settings object or no stored key, defaultID is used; a stored value that names no theme
// is passed on, and named() falls back.
QString storedID(QSettings* settings, const QString& key, const QString& defaultID) {
    const QVariant stored = settings ? settings->value(key) : QVariant();
    return stored.isValid() ? stored.toString() : defaultID;
}
}  // namespace

ChromeThemeStore::ChromeThemeStore(QSettings* settings, QString key, const QString& defaultID, QObject* parent)
    : QObject(parent),
      settings_(settings),
      key_(std::move(key)),
      theme_(ChromeThemes::named(storedID(settings, key_, defaultID))) {}

void ChromeThemeStore::setTheme(const ChromeTheme& theme) {
    // Emitted while theme_ still holds the old theme, so handlers that read theme() see the theme
    // being replaced.
    Q_EMIT themeAboutToChange(theme);
    theme_ = theme;
    if (settings_) settings_->setValue(key_, theme_.id());
    Q_EMIT themeChanged(theme_);
}

void ChromeThemeStore::select(const QString& id) { setTheme(ChromeThemes::named(id)); }

}  // namespace orv
