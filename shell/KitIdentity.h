#pragma once
// Who the Help and About texts speak for: the application's name and the
// maker's website. The kit host owns the live values; tests and the
// self-test pass their own.
#include <QString>
#include <QUrl>

namespace orv {

struct KitIdentity {
    QString appName;
    QUrl creditURL;  // the maker's website
    friend bool operator==(const KitIdentity&, const KitIdentity&) = default;
};

// The maker's website: TAVOKitHost::creditURL(), "https://tavo.online".
QUrl makerWebsite();

// This program: "TAVO Orvanel" and the maker's website.
KitIdentity orvanelIdentity();

// The website as the texts write it: host name without scheme ("tavo.online").
QString bareHost(const QUrl& url);

}  // namespace orv
