#pragma once
// ChromeThemeStore: holds the chosen chrome theme and keeps its id in the
// per-user settings under one key. For hosts that keep the chrome theme by
// themselves; the editor maps its own themes instead.
// Main thread only. The settings object is not owned and must outlive the store.
#include "chromekit/ChromeTheme.h"

#include <QObject>
#include <QSettings>
#include <QString>

namespace orv {

class ChromeThemeStore : public QObject {
    Q_OBJECT
public:
    // Reads the id stored under `key`, else takes `defaultID`; the theme is
    // ChromeThemes::named of it. Writes nothing.
    ChromeThemeStore(QSettings* settings, QString key, const QString& defaultID, QObject* parent = nullptr);

    const ChromeTheme& theme() const { return theme_; }
    const QString& key() const { return key_; }

    // Announces the change (themeAboutToChange), replaces the theme, writes its
    // id under key, then reports themeChanged. Also when the theme is the same.
    void setTheme(const ChromeTheme& theme);
    // setTheme(ChromeThemes::named(id)): an unknown id selects "midnight".
    void select(const QString& id);

Q_SIGNALS:
    void themeAboutToChange(const orv::ChromeTheme& next);
    void themeChanged(const orv::ChromeTheme& theme);

private:
    QSettings* settings_;
    QString key_;
    ChromeTheme theme_;
};

}  // namespace orv
