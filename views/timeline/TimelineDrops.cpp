/*
 * Bridges a drag's MIME payload to an edit. dropContent decides what is carried, dropPlacement
 * where on the canvas it lands, and placeDrop commits the pair through timelineactions, importing
 * a file before placing it.
 */
#include "views/timeline/TimelineDrops.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "editor/EditorModel.h"
#include "views/timeline/TimelineActions.h"

namespace orv {

DropContent dropContent(const QMimeData& data, const Project& project) {
    DropContent content;
    // URLs win over text; the first non-empty local file is returned at once and later ones are
    // ignored.
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
                content.file = std::filesystem::path(url.toLocalFile().toStdString());
                return content;
            }
    }
    if (data.hasText()) {
        const std::string text = data.text().trimmed().toStdString();
        // Text is accepted only when it parses as a Uuid that names a media item of this project,
        // so other dragged text leaves the content empty.
        if (const auto id = Uuid::parse(text); id && project.mediaItem(*id)) content.mediaID = id;
    }
    return content;
}

DropPlacement dropPlacement(const TLGeometry& geo, QPointF point, const std::function<std::int64_t(std::int64_t)>& snap) {
    DropPlacement at;
    // Snapping comes before the clamp, so a snap cannot move the drop before frame 0; a pointer at
    // frame -3 lands on 0.
    at.frame = std::max<std::int64_t>(snap(geo.frameUnder(point.x())), 0);
    // Outside every row both tracks stay unset, leaving the choice to dropMedia.
    if (const TLRow* row = geo.rowAt(point.y())) {
        if (row->ref.kind == TrackKind::video)
            at.videoTrack = row->ref.index;
        else
            at.audioTrack = row->ref.index;
    }
    return at;
}

void placeDrop(EditorModel& m, const DropContent& content, const DropPlacement& at) {
    if (content.file) {
        // The completion runs after the import, so the placement is copied in while the model is
        // held by reference and must outlive the import; only the first new id is placed.
        timelineactions::importFiles(m, {*content.file}, [&m, at](std::vector<Uuid> ids) {
            if (!ids.empty()) timelineactions::dropMedia(m, ids.front(), at.frame, at.videoTrack, at.audioTrack);
        });
    } else if (content.mediaID) {
        timelineactions::dropMedia(m, *content.mediaID, at.frame, at.videoTrack, at.audioTrack);
    }
}

}  // namespace orv
