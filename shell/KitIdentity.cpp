/*
 * Builds the program's identity from a fixed name and the kit host's website, and reduces URLs to
 * their host.
 */
#include "shell/KitIdentity.h"

#include "widgets/TAVOKitHost.h"

namespace orv {

QUrl makerWebsite() { return TAVOKitHost::creditURL(); }

KitIdentity orvanelIdentity() { return {QStringLiteral("TAVO Orvanel"), makerWebsite()}; }

QString bareHost(const QUrl& url) { return url.host(); }

}  // namespace orv
