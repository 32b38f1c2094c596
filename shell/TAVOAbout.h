#pragma once
// The texts and rules of the About window and of the application menu's
// first group, as plain functions. Main thread.
#include <QDate>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "shell/KitIdentity.h"
#include "shell/MenuModel.h"

namespace orv::TAVOAbout {

inline constexpr QSize windowContentSize{440, 380};  // fixed: not resizable, opens centred
inline constexpr QSize minimumViewSize{400, 340};

// Lines under the version line; none in this program.
QStringList extraLines();

// "Version " + short version, + " (" + build + ")" when the build is text.
// A short version that is absent or not text reads "1.0".
QString version(const QVariant& shortVersion, const QVariant& build);
// The same from this build's version and build number.
QString version();

// "© " + the year of `today` (no thousands separator) + " Tavolan Software Online".
QString copyrightLine(const QDate& today);
QString copyrightLine();  // today's date

QString windowTitle(const KitIdentity& identity);  // "About TAVO Orvanel"
QString makerLine();                               // "by Tavolan Software Online (TAVO)"
QString linkText(const KitIdentity& identity);     // the website's bare host name

// The application menu's first group: "About <app>" (no shortcut), then the
// link "Tavolan Software Online Website".
QList<MenuEntry> appMenu(const KitIdentity& identity);

}  // namespace orv::TAVOAbout
