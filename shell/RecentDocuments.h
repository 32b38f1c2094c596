#pragma once
// The desktop's recently used documents: the freedesktop bookmark file
// "recently-used.xbel" in the XDG data folder, which file choosers and
// desktops read. Noting a file adds its bookmark (or refreshes it) for this
// application; every other bookmark is kept as it was, and a file that is not
// a bookmark file is left alone. Main thread.
#include <filesystem>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace orv::RecentDocuments {

inline constexpr char mimeType[] = "application/x-orvanel";

// The bookmark file's new text with `file` noted as used at `now` by the
// application `appName` started as `exec`; none when `existing` (empty for a
// new file) is not a bookmark file.
std::optional<QByteArray> noted(const QByteArray& existing, const QString& file, const QDateTime& now,
                                const QString& appName, const QString& exec);

// $XDG_DATA_HOME/recently-used.xbel (normally ~/.local/share).
QString storePath();

// Notes `file` in the store, written atomically; false when it could not.
bool note(const std::filesystem::path& file);

}  // namespace orv::RecentDocuments
