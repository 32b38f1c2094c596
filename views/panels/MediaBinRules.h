#pragma once
// What the media bin shows and does, without widgets: the search filter, the
// sequence rows' texts, nesting a sequence into the active one (refused when
// it would contain itself) and renaming a sequence.
// Main thread (the controller's); filtered() and the texts are pure.
#include <QString>

#include <string>
#include <vector>

#include "model/Project.h"

namespace orv {

class EditorModel;

namespace MediaBinRules {

// The search text with spaces and tabs (not line breaks) taken off both ends, lower-cased.
QString query(const std::string& filter);
// Every item whose name, lower-cased, holds the query, in project order; all
// of them for an empty query. Only the name is searched.
std::vector<MediaItem> filtered(const SharedList<MediaItem>& media, const std::string& filter);

// "1920×1080 · 29.97 fps · 00:01:05:12": size, rate label, timecode of the duration.
QString sequenceDetail(const OrvSequence& s);

inline const QString nestRefusedTitle = QStringLiteral("Can't nest");
inline const QString nestRefusedMessage = QStringLiteral("A sequence can't be put inside itself.");
// True when `chosen` is the active sequence or contains it through nested clips.
bool nestRefused(const Project& project, const Uuid& chosen);
// The linked picture and sound clips that show `chosen` from the frame
// `start`: its duration, at least 1 frame, and a source limit that is never
// shorter than the clip (an empty sequence gives a 1-frame clip whose source
// holds that frame).
std::pair<Clip, Clip> nestedClips(const OrvSequence& chosen, std::int64_t start);
// "Put in the Timeline as a Nested Clip": the refusal alert, or "Add Nested
// Sequence" overwriting the two clips at the playhead onto the target tracks.
void nestIn(EditorModel& m, const Uuid& chosen);

// "Rename Sequence" (not coalescing): the sequence with that id gets `name`
// exactly as typed; an empty name, or a sequence that is gone, changes nothing.
void rename(EditorModel& m, const Uuid& sequenceID, const std::string& name);
inline const QString renameMessage = QStringLiteral("Rename sequence");

}  // namespace MediaBinRules

}  // namespace orv
