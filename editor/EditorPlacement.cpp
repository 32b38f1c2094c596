// Placement edits: three-point Insert, Overwrite and Append from the Source
// viewer, media dropped on the timeline, and the freeze frame.
#include <algorithm>

#include "editor/EditorModel.h"
#include "editor/PlaybackMath.h"
#include "model/Numeric.h"

namespace orv {

namespace {

constexpr std::int64_t freezeSeconds = 2;

// The track of `kind` a target index names, held to the last track of that kind.
TrackRef targetTrack(const OrvSequence& s, TrackKind kind, int target) {
    // Tracks are counted in 64 bits so the clamp compares like types. A target below the count
    // passes through, and a larger one is held down; for example, target 5 with 3 tracks gives
    // index 2.
    const auto count = static_cast<std::int64_t>(s.tracks(kind).size());
    return TrackRef{kind, static_cast<int>(std::min<std::int64_t>(target, count - 1))};
}

// Duration of the first clip, or 0 when there are none. After an edit, the playhead moves past the
// placed material by this amount.
std::int64_t firstLength(const std::vector<TrackItem>& items) {
    return items.empty() ? 0 : items.front().clip.duration;
}

}  // namespace

std::vector<TrackItem> EditorModel::makeClips(const MediaItem& item, std::int64_t sourceIn,
                                              std::int64_t duration) const {
    const OrvSequence& s = doc_.project.active();
    const std::optional<std::int64_t> limit = Project::sourceLimit(item, s.rate);
    std::optional<Uuid> link;
    // A single ID is made only when the media has both picture and sound. Both clips carry it, so
    // the video and audio halves stay linked.
    if (item.hasVideo && item.hasAudio) link = Uuid::make();

    const auto makeClip = [&](std::int64_t in) {
        Clip clip;
        clip.source = ClipSource::media(item.id);
        clip.name = item.name;
        clip.start = 0;
        clip.duration = duration;
        clip.sourceIn = in;
        clip.sourceLimit = limit;
        clip.linkID = link;
        return clip;
    };
    std::vector<TrackItem> items;
    if (item.hasVideo)
        items.push_back({targetTrack(s, TrackKind::video, timeline_.targetVideo), makeClip(item.kind == MediaKind::image ? 0 : sourceIn)});
    if (item.hasAudio) items.push_back({targetTrack(s, TrackKind::audio, timeline_.targetAudio), makeClip(sourceIn)});
    return items;
}

std::optional<ThreePointEdit> EditorModel::threePointClips() {
    std::optional<MediaItem> item = sourceMedia();
    // Media loaded in the Source viewer is preferred. The Media Bin selection is used only when
    // nothing is loaded.
    if (!item && window_.selectedMediaID) {
        if (const MediaItem* selected = doc_.project.mediaItem(*window_.selectedMediaID)) item = *selected;
    }
    if (!item) {
        raiseAlert("Nothing to edit in",
                   "Double-click a clip in the Media Bin to open it in the Source viewer, then mark In (I) and Out (O).");
        return std::nullopt;
    }
    const std::int64_t usable = sourceLimit(*item);

    // Source marks count only for the item loaded in the Source viewer.
    const bool loaded = source_.mediaID && *source_.mediaID == item->id;
    const std::optional<std::int64_t> si = loaded ? source_.in : std::nullopt;
    const std::optional<std::int64_t> so = loaded ? source_.out : std::nullopt;
    const std::optional<std::int64_t> pi = timeline_.markIn;
    const std::optional<std::int64_t> po = timeline_.markOut;

    std::int64_t start = 0;
    std::int64_t length = usable;
    if (pi && po) {
        const std::int64_t program = subtractSaturating(*po, *pi);
        if (si && so) {
            start = *si;
            // When all four marks are set, the shorter of the source and program spans wins.
            length = std::min(subtractSaturating(*so, *si), program);
        } else if (si) {
            start = *si;
            length = program;
        } else if (so) {
            start = subtractSaturating(*so, program);
            length = program;
        } else {
            length = program;
        }
    } else if (si && so) {
        start = *si;
        length = subtractSaturating(*so, *si);
    } else if (si) {
        start = *si;
        length = subtractSaturating(usable, *si);
    } else if (so) {
        // With only a source Out, the clip runs from frame 0 up to that Out.
        length = *so;
    }

    if (item->kind != MediaKind::image) {
        // This keeps the clip inside the usable source. With usable 100 and start 120, start
        // becomes 99 and length becomes 1. Images skip this step, so a still can be any length.
        start = std::max<std::int64_t>(std::min(start, usable - 1), 0);
        length = std::max<std::int64_t>(std::min(length, usable - start), 1);
    }
    // The edit lands at program In if set. Otherwise it is back-timed from program Out; for
    // example, Out 200 with length 50 lands at 150. Failing both, it lands at the playhead.
    std::int64_t point = pi ? *pi : po ? subtractSaturating(*po, length) : timeline_.playhead;
    length = std::max<std::int64_t>(length, 1);
    point = std::max<std::int64_t>(point, 0);
    return ThreePointEdit{makeClips(*item, start, length), point};
}

void EditorModel::placeThreePoint(const std::string& name, bool insert) {
    const auto edit = threePointClips();
    if (!edit) return;
    editSeq(name, false, true, [&](OrvSequence& s) {
        if (insert) {
            s.insert(edit->items, edit->point);
        } else {
            s.overwrite(edit->items, edit->point);
        }
    });
    // Marks are cleared after the edit, and the playhead moves to the end of the first placed
    // clip.
    setMarkIn(std::nullopt);
    setMarkOut(std::nullopt);
    setPlayhead(addSaturating(edit->point, firstLength(edit->items)));
}

void EditorModel::insertEdit() { placeThreePoint("Insert", true); }

void EditorModel::overwriteEdit() { placeThreePoint("Overwrite", false); }

void EditorModel::appendEdit() {
    const auto edit = threePointClips();
    if (!edit) return;
    // Where append lands: the latest end among the tracks the clips go to.
    std::int64_t landing = 0;
    const OrvSequence& s = doc_.project.active();
    for (const TrackItem& item : edit->items)
        if (const Track* t = s.track(item.track)) landing = std::max(landing, t->end());
    editSeq("Append", false, true, [&](OrvSequence& seq) { seq.append(edit->items); });
    setMarkIn(std::nullopt);
    setMarkOut(std::nullopt);
    setPlayhead(addSaturating(landing, firstLength(edit->items)));
}

void EditorModel::dropMedia(const Uuid& mediaID, std::int64_t at, std::optional<int> videoTrack,
                            std::optional<int> audioTrack) {
    const MediaItem* found = doc_.project.mediaItem(mediaID);
    if (!found) return;
    const MediaItem item = *found;
    // A dropped item brings its whole usable source, starting at frame 0.
    std::vector<TrackItem> items = makeClips(item, 0, sourceLimit(item));
    for (TrackItem& pair : items) {
        // An explicit drop track for the clip's kind replaces the target track chosen by
        // makeClips.
        const std::optional<int>& chosen = pair.track.kind == TrackKind::video ? videoTrack : audioTrack;
        if (chosen) pair.track.index = *chosen;
    }
    editSeq("Add \u201C" + item.name + "\u201D", false, true,
            [&](OrvSequence& s) { s.overwrite(items, std::max<std::int64_t>(at, 0)); });
}

void EditorModel::freezeFrameAtPlayhead() {
    const std::optional<Clip> clip = focusVideoClip();
    const std::int64_t p = timeline_.playhead;
    // The focused clip must come from media and cover the playhead within [start, end).
    if (!clip || !clip->source.mediaID() || !(clip->start <= p && p < clip->end())) {
        raiseAlert("No clip under the playhead", "Put the playhead over a video clip.");
        return;
    }
    // The source frame shown at the playhead; reversal is not taken into account.
    const std::int64_t offset = p - clip->start;
    // A freeze clip already shows one frame, so its advance stays 0 and the still repeats that
    // clip's sourceIn.
    double advance = 0;
    if (!clip->speed.freeze) {
        const double o = static_cast<double>(offset);
        advance = clip->speed.rate * o;
        // A ramp adds (rampTo minus rate) times offset squared, divided by twice the duration. For
        // rate 1, rampTo 3, duration 100 and offset 50, the advance is 50 plus 25, which is 75.
        if (clip->speed.rampTo && clip->duration >= 1)
            advance += ((*clip->speed.rampTo - clip->speed.rate) * o) * o /
                       (static_cast<double>(clip->duration) + static_cast<double>(clip->duration));
    }
    Clip still;
    still.source = clip->source;
    still.name = clip->name + " (freeze)";
    still.start = p;
    still.duration = freezeSeconds * PlaybackMath::wholeFramesPerSecond(doc_.project.active().rate);
    still.sourceIn = addSaturating(clip->sourceIn, roundHalfAway(advance));
    still.sourceLimit = clip->sourceLimit;
    still.speed.freeze = true;
    still.transform = clip->transform;
    still.grade = clip->grade;

    // If the clip's track cannot be found, nothing is edited. Otherwise the still is inserted at
    // the playhead on that same track.
    const auto location = doc_.project.active().locate(clip->id);
    if (!location) return;
    editSeq("Freeze Frame", false, true, [&](OrvSequence& s) { s.insert({{location->track, still}}, p); });
}

}  // namespace orv
