#pragma once
// Drops onto the clip canvas without widgets: what a drag carries (a local
// file from the desktop, or the id text of a media item of the project, as the
// media bin's tiles offer it), where it lands (the snapped frame under the
// point, never before 0, and the track of the row under it), and placing it
// through the controller (a file is imported first, then its first new item
// placed).
// Main thread only.
#include <QPointF>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "model/Project.h"
#include "views/timeline/TimelineGeometry.h"

class QMimeData;

namespace orv {

class EditorModel;

struct DropContent {
    std::optional<std::filesystem::path> file;  // the first local file; later ones are ignored
    std::optional<Uuid> mediaID;                // without a file: a media item of the project
    bool empty() const { return !file && !mediaID; }
    friend bool operator==(const DropContent&, const DropContent&) = default;
};

// Only a local file, or text that is exactly the id of one of the project's
// media items (surrounding white space ignored), is accepted; anything else
// gives an empty content and the drag is refused.
DropContent dropContent(const QMimeData& data, const Project& project);

struct DropPlacement {
    std::int64_t frame = 0;
    std::optional<int> videoTrack;  // on a video row
    std::optional<int> audioTrack;  // on an audio row
    friend bool operator==(const DropPlacement&, const DropPlacement&) = default;
};

// `snap` snaps a frame as the canvas's drags do, without exclusions.
DropPlacement dropPlacement(const TLGeometry& geo, QPointF point, const std::function<std::int64_t(std::int64_t)>& snap);

// Places the content: dropMedia at once for a media item; for a file, the
// import first, and then the first new item.
void placeDrop(EditorModel& m, const DropContent& content, const DropPlacement& at);

}  // namespace orv
