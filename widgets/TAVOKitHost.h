#pragma once
// TAVOKitHost: the process-wide values the application hands to its kit:
// the application name, the current interface colours and the maker's
// website. The current theme exists only as the "tavo.theme" setting; it is
// resolved afresh on every call, so a change is seen at the next paint.
// Main thread only.
#include "widgets/TAVOTheme.h"

#include <QString>
#include <QUrl>

namespace orv::TAVOKitHost {

// The name shown by Help, About and the application menu. Until set, the
// application's own declared name (display name, else application name) when
// the program declared one, else "TAVO App". The entry point sets "TAVO Orvanel".
QString appName();
void setAppName(const QString& name);

// The current theme: TAVOThemes::resolve of the stored "tavo.theme" text
// (TAVOSettings::shared), the default when nothing is stored.
TAVOTheme currentTheme();
// currentTheme().kitTheme(): what every application view paints with.
TAKitTheme theme();
// theme().accent: the colour of focus rings and highlights, as a
// ChromeFocus::Accent reads it at each paint.
QColor accent();

// The maker's website, "https://tavo.online". The one source of this address.
const QUrl& creditURL();

}  // namespace orv::TAVOKitHost
