#include "shell/KitIdentity.h"

namespace orv {

QUrl makerWebsite() { return QUrl(QStringLiteral("https://tavo.online")); }

KitIdentity orvanelIdentity() { return {QStringLiteral("TAVO Orvanel"), makerWebsite()}; }

QString bareHost(const QUrl& url) { return url.host(); }

}  // namespace orv
