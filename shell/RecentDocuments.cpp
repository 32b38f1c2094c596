/*
 * Records this application's use of a file in the desktop's shared recently-used bookmark file.
 * `noted` works on bytes alone. It parses the existing text or starts a new one, finds or adds the
 * bookmark for the file's URL, refreshes its times, and then finds or adds this application's
 * entry under the bookmark's metadata and raises its count. `note` reads the store at `storePath`,
 * passes the bytes through `noted` and writes the result back with `QSaveFile`. Every read, parse
 * or write failure ends in false.
 */
#include "shell/RecentDocuments.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace orv::RecentDocuments {
namespace {

// Times are stored in UTC in ISO 8601 form with milliseconds, so `added`, `modified` and `visited`
// stay comparable whatever the local zone.
QString stamp(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// Returns the first child element named `tag`, creating and appending it only when there is none,
// so repeated notes reuse one element instead of piling up copies.
QDomElement child(QDomElement parent, const QString& tag) {
    QDomElement e = parent.firstChildElement(tag);
    if (e.isNull()) e = parent.appendChild(parent.ownerDocument().createElement(tag)).toElement();
    return e;
}

}  // namespace

std::optional<QByteArray> noted(const QByteArray& existing, const QString& file, const QDateTime& now,
                                const QString& appName, const QString& exec) {
    QDomDocument doc;
    // Empty or whitespace-only text starts a fresh document: the XML declaration, then an `xbel`
    // root that declares the `bookmark` and `mime` prefixes used by the element names below. Text
    // that fails to parse, or whose root is not `xbel`, returns none, so a foreign file is never
    // rewritten.
    if (existing.trimmed().isEmpty()) {
        doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = doc.createElement(QStringLiteral("xbel"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        root.setAttribute(QStringLiteral("xmlns:bookmark"),
                          QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks"));
        root.setAttribute(QStringLiteral("xmlns:mime"), QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
        doc.appendChild(root);
    } else if (!doc.setContent(existing) || doc.documentElement().tagName() != QLatin1String("xbel")) {
        return std::nullopt;
    }
    QDomElement root = doc.documentElement();
    // The key is the file's percent-encoded file URL, so the same path always gives the same
    // `href` string for the match below.
    const QString href = QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded());
    const QString when = stamp(now);

    QDomElement bookmark;
    // When several bookmarks share the `href`, the last one wins and the others are kept
    // unchanged.
    for (QDomElement b = root.firstChildElement(QStringLiteral("bookmark")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("bookmark")))
        if (b.attribute(QStringLiteral("href")) == href) bookmark = b;
    // `added` is written only when the bookmark is created; `modified` and `visited` are refreshed
    // on every note.
    if (bookmark.isNull()) {
        bookmark = root.appendChild(doc.createElement(QStringLiteral("bookmark"))).toElement();
        bookmark.setAttribute(QStringLiteral("href"), href);
        bookmark.setAttribute(QStringLiteral("added"), when);
    }
    bookmark.setAttribute(QStringLiteral("modified"), when);
    bookmark.setAttribute(QStringLiteral("visited"), when);

    QDomElement metadata;
    // Only the metadata block with the matching `owner` is edited; metadata blocks of any other
    // owner are left as they were.
    QDomElement info = child(bookmark, QStringLiteral("info"));
    for (QDomElement m = info.firstChildElement(QStringLiteral("metadata")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("metadata")))
        if (m.attribute(QStringLiteral("owner")) == QLatin1String("http://freedesktop.org")) metadata = m;
    if (metadata.isNull()) {
        metadata = info.appendChild(doc.createElement(QStringLiteral("metadata"))).toElement();
        metadata.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    }
    // The MIME type is overwritten on each note, so a bookmark that was first made with another
    // type takes this application's type.
    child(metadata, QStringLiteral("mime:mime-type")).setAttribute(QStringLiteral("type"), QLatin1String(mimeType));
    QDomElement apps = child(metadata, QStringLiteral("bookmark:applications"));
    QDomElement app;
    // This application's entry is matched by `name`. Entries of other applications in the same
    // bookmark keep their own counts.
    for (QDomElement a = apps.firstChildElement(QStringLiteral("bookmark:application")); !a.isNull();
         a = a.nextSiblingElement(QStringLiteral("bookmark:application")))
        if (a.attribute(QStringLiteral("name")) == appName) app = a;
    if (app.isNull()) {
        app = apps.appendChild(doc.createElement(QStringLiteral("bookmark:application"))).toElement();
        app.setAttribute(QStringLiteral("name"), appName);
        // A new entry starts at 0 so that the increment below makes it 1. An unreadable count also
        // reads as 0 through `toInt`, so it becomes 1.
        app.setAttribute(QStringLiteral("count"), 0);
    }
    app.setAttribute(QStringLiteral("exec"), exec);
    app.setAttribute(QStringLiteral("modified"), when);
    app.setAttribute(QStringLiteral("count"), app.attribute(QStringLiteral("count")).toInt() + 1);
    // Serialised with two-space indentation; the whole document is returned, and nothing is
    // written here.
    return doc.toByteArray(2);
}

// The file name is appended to Qt's generic data location, which is the XDG data folder on Linux.
QString storePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

bool note(const std::filesystem::path& file) {
    const QString path = storePath();
    QByteArray existing;
    // A missing store is not an error: `existing` stays empty and `noted` builds a new file. A
    // store that exists but cannot be opened returns false, so it is never replaced blindly.
    if (QFile in(path); in.exists()) {
        if (!in.open(QIODevice::ReadOnly)) return false;
        existing = in.readAll();
    }
    const std::optional<QByteArray> text =
        noted(existing, QString::fromStdString(file.string()), QDateTime::currentDateTimeUtc(),
              QStringLiteral("TAVO Orvanel"), QStringLiteral("'orvanel %u'"));
    if (!text) return false;
    // The folder is created first because the data location may not exist yet. The result of
    // `mkpath` is not checked: a folder that is still missing shows up as the `open` failure
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // `QSaveFile` writes to a temporary file and `commit` moves it into place, so a failed write
    // leaves the previous store intact.
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(*text);
    return out.commit();
}

}  // namespace orv::RecentDocuments
