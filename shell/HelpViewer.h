#pragma once
// What the Help window shows, without painting it: the search results for
// the query, the current topic, the rows of the topic list, the "Nothing
// found" text and the window's fixed sizes, title and remembered frame.
// One viewer per showWindow call (fresh query, nothing selected). Main thread.
#include <optional>

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include "shell/HelpTopic.h"
#include "shell/KitIdentity.h"

class QSettings;

namespace orv {

class HelpViewerModel {
public:
    struct Row {
        QString id;
        QString title;
        bool current = false;  // painted bold, white on the accent
        friend bool operator==(const Row&, const Row&) = default;
    };

    // `allTopics` as TAVOHelp::allTopics gives them; `initialTopic` the id asked for, if any.
    HelpViewerModel(QList<TAVOHelpTopic> allTopics, std::optional<QString> initialTopic);

    const QString& query() const { return query_; }
    void setQuery(const QString& query) { query_ = query; }  // the list follows each keystroke
    const std::optional<QString>& selected() const { return selected_; }
    void select(const QString& id) { selected_ = id; }  // a click in the list; the query stays

    QList<TAVOHelpTopic> results() const;

    // The topic of `selected`, else of `initialTopic`, else the first result,
    // looked up among all topics (so a clicked topic stays while a search
    // hides it); an unknown id falls back to the first result; none when
    // nothing matches and nothing valid was asked for.
    std::optional<TAVOHelpTopic> current() const;

    QList<Row> rows() const;

    // "Nothing found for "<query as typed>"." while the search has no
    // results; empty otherwise.
    QString emptyText() const;

    // The page's last line: "by Tavolan Software Online (TAVO) · tavo.online".
    static QString creditLine(const KitIdentity& identity);

private:
    QList<TAVOHelpTopic> all_;
    std::optional<QString> initialTopic_;
    QString query_;
    std::optional<QString> selected_;
};

// The one Help window: created on first use, hidden on close, reused.
namespace HelpWindowFrame {

inline constexpr char autosaveName[] = "TAVOHelpWindow";  // settings key of the remembered frame
inline constexpr QSize contentSize{860, 600};             // first opening
inline constexpr QSize minimumSize{680, 440};             // the viewer's minimum
// Of a remembered frame at least this much must lie on a screen to be reused.
inline constexpr QSize minimumVisible{100, 40};

QString title(const KitIdentity& identity);  // "TAVO Orvanel Help"

// `size` centred in `screen` (both in device-independent pixels).
QRect centred(QSize size, const QRect& screen);

// Where the window opens: the remembered frame, grown to the minimum size and
// shrunk to fit its screen, when enough of it lies on one of `screens`
// (available geometries); otherwise the default size centred on `primary`.
QRect initialFrame(const std::optional<QRect>& remembered, const QList<QRect>& screens, const QRect& primary);

std::optional<QRect> load(const QSettings& settings);
void save(QSettings& settings, const QRect& frame);

}  // namespace HelpWindowFrame
}  // namespace orv
