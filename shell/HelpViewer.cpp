/*
 * Derives what the Help window shows from four pieces of state: all topics, the requested id, the
 * query and the clicked id. results, current, rows and emptyText recompute from that state on each
 * call, so they describe the same moment. HelpWindowFrame places the window, reusing a frame saved
 * in settings only when enough of it is still on a screen.
 */
#include "shell/HelpViewer.h"

#include <algorithm>

#include <QSettings>

#include "shell/TAVOHelp.h"

namespace orv {

HelpViewerModel::HelpViewerModel(QList<TAVOHelpTopic> allTopics, std::optional<QString> initialTopic)
    : all_(std::move(allTopics)), initialTopic_(std::move(initialTopic)) {}

QList<TAVOHelpTopic> HelpViewerModel::results() const { return TAVOHelp::search(all_, query_); }

std::optional<TAVOHelpTopic> HelpViewerModel::current() const {
    const QList<TAVOHelpTopic> found = results();
    // A clicked topic beats the requested one; with neither, the first search result is wanted.
    std::optional<QString> wanted = selected_ ? selected_ : initialTopic_;
    if (!wanted && !found.isEmpty()) wanted = found.first().id;
    if (wanted) {
        // The lookup searches all topics rather than the results, so a selected topic stays on the
        // page after the query hides it from the list.
        const auto it = std::find_if(all_.begin(), all_.end(), [&](const TAVOHelpTopic& t) { return t.id == *wanted; });
        if (it != all_.end()) return *it;
    }
    if (!found.isEmpty()) return found.first();
    return std::nullopt;
}

QList<HelpViewerModel::Row> HelpViewerModel::rows() const {
    const std::optional<TAVOHelpTopic> shown = current();
    QList<Row> out;
    // A row is marked current only when the shown topic is among the results, so a topic hidden by
    // the search leaves no row highlighted.
    for (const TAVOHelpTopic& t : results()) out.append({t.id, t.title, shown && shown->id == t.id});
    return out;
}

QString HelpViewerModel::emptyText() const {
    if (!results().isEmpty()) return {};
    return QStringLiteral("Nothing found for \"") + query_ + QStringLiteral("\".");
}

QString HelpViewerModel::creditLine(const KitIdentity& identity) {
    return QStringLiteral("by Tavolan Software Online (TAVO) · ") + bareHost(identity.creditURL);
}

namespace HelpWindowFrame {

QString title(const KitIdentity& identity) { return identity.appName + QStringLiteral(" Help"); }

QRect centred(QSize size, const QRect& screen) {
    QRect r(QPoint(0, 0), size);
    r.moveCenter(screen.center());
    return r;
}

QRect initialFrame(const std::optional<QRect>& remembered, const QList<QRect>& screens, const QRect& primary) {
    if (remembered && remembered->isValid()) {
        for (const QRect& screen : screens) {
            const QRect onScreen = remembered->intersected(screen);
            // Example: a frame with only 80 px of its width inside a screen is skipped for that
            // screen. The first screen holding at least 100 x 40 of it is used.
            if (onScreen.width() < minimumVisible.width() || onScreen.height() < minimumVisible.height()) continue;
            QRect frame = *remembered;
            // Grows the frame to at least 680 x 440, then caps it at the screen size but never
            // below that minimum. A 400 x 300 frame becomes 680 x 440.
            frame.setSize(frame.size().expandedTo(minimumSize).boundedTo(screen.size().expandedTo(minimumSize)));
            // Its title bar must stay reachable: never above or left of its screen.
            frame.moveTopLeft(QPoint(std::max(frame.left(), screen.left()), std::max(frame.top(), screen.top())));
            return frame;
        }
    }
    return centred(contentSize, primary);
}

std::optional<QRect> load(const QSettings& settings) {
    const QVariant value = settings.value(QLatin1String(autosaveName));
    // A missing value, a value of another type, or an invalid rect all count as nothing
    // remembered.
    if (value.typeId() != QMetaType::QRect) return std::nullopt;
    const QRect frame = value.toRect();
    if (!frame.isValid()) return std::nullopt;
    return frame;
}

void save(QSettings& settings, const QRect& frame) { settings.setValue(QLatin1String(autosaveName), frame); }

}  // namespace HelpWindowFrame
}  // namespace orv
