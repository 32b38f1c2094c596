// Which clip the panels and commands mean (the focus getters), and the
// settings of one clip: volume and pan keys at the playhead, and speed.
#include <algorithm>
#include <unordered_map>

#include "editor/EditorModel.h"
#include "model/Numeric.h"

namespace orv {

namespace {

constexpr double minimumRate = 0.1;
constexpr double maximumRate = 16;
// Up to this many selected ids, each is looked up on its own.
constexpr std::size_t fewSelected = 8;

bool under(const Clip& clip, std::int64_t frame) { return clip.start <= frame && frame < clip.end(); }

// The first clip under `frame` on the tracks of `kind`, searched from the top
// (video) or from the first track (audio).
std::optional<Clip> clipUnder(const OrvSequence& s, TrackKind kind, std::int64_t frame) {
    const std::vector<Track>& tracks = s.tracks(kind);
    const auto search = [&](const Track& track) -> const Clip* {
        for (const Clip& clip : track.clips)
            if (under(clip, frame)) return &clip;
        return nullptr;
    };
    if (kind == TrackKind::video) {
        for (auto t = tracks.rbegin(); t != tracks.rend(); ++t)
            if (const Clip* found = search(*t)) return *found;
    } else {
        for (const Track& t : tracks)
            if (const Clip* found = search(t)) return *found;
    }
    return std::nullopt;
}

}  // namespace

std::vector<TrackItem> EditorModel::selectedItems() const {
    const OrvSequence& s = doc_.project.active();
    std::vector<TrackItem> items;
    if (timeline_.selection.empty()) return items;
    items.reserve(timeline_.selection.size());
    if (timeline_.selection.size() <= fewSelected) {
        for (const Uuid& id : timeline_.selection)
            if (const auto at = s.locate(id)) items.push_back({at->track, s.track(at->track)->clips[at->index]});
        return items;
    }
    // Many ids (select all): one pass over the clips instead of one search per id.
    std::unordered_map<Uuid, TrackItem> found;
    for (TrackRef ref : s.allRefs())
        for (const Clip& clip : s.track(ref)->clips)
            if (timeline_.selection.contains(clip.id)) found.try_emplace(clip.id, TrackItem{ref, clip});
    for (const Uuid& id : timeline_.selection)
        if (auto it = found.find(id); it != found.end()) items.push_back(std::move(it->second));
    return items;
}

std::vector<Clip> EditorModel::selectedClips() const {
    std::vector<Clip> clips;
    for (TrackItem& item : selectedItems()) clips.push_back(std::move(item.clip));
    return clips;
}

std::optional<Clip> EditorModel::focusClip() const {
    // The earliest start; of equal starts, the first selected.
    const std::vector<TrackItem> selected = selectedItems();
    const TrackItem* earliest = nullptr;
    for (const TrackItem& item : selected)
        if (!earliest || item.clip.start < earliest->clip.start) earliest = &item;
    if (earliest) return earliest->clip;
    return clipUnder(doc_.project.active(), TrackKind::video, timeline_.playhead);
}

std::optional<Clip> EditorModel::focusAudioClip() const {
    const OrvSequence& s = doc_.project.active();
    const std::vector<TrackItem> selected = selectedItems();
    for (const TrackItem& item : selected)
        if (item.track.kind == TrackKind::audio) return item.clip;
    // A selected picture makes its linked sound the focus.
    if (!selected.empty()) {
        for (const Uuid& partnerID : s.partners(selected.front().clip.id)) {
            const auto at = s.locate(partnerID);
            if (at && at->track.kind == TrackKind::audio) return s.track(at->track)->clips[at->index];
        }
    }
    return clipUnder(s, TrackKind::audio, timeline_.playhead);
}

std::optional<Clip> EditorModel::focusVideoClip() const {
    for (const TrackItem& item : selectedItems())
        if (item.track.kind == TrackKind::video) return item.clip;
    return clipUnder(doc_.project.active(), TrackKind::video, timeline_.playhead);
}

void EditorModel::addKey(double value, bool volume) {
    const std::optional<Clip> clip = focusAudioClip();
    if (!clip) return;
    const std::int64_t k = subtractSaturating(timeline_.playhead, clip->start);
    // 0 ... duration inclusive: one past the last frame is a key at the clip's end.
    if (k < 0 || k > clip->duration) return;
    updateClip(clip->id, volume ? "Volume Keyframe" : "Pan Keyframe", false, true, [&](Clip& c) {
        AudioFX& audio = c.audio.edit();
        (volume ? audio.volumeKeys : audio.panKeys).set(k, value);
    });
}

void EditorModel::addVolumeKey(double value) { addKey(value, true); }

void EditorModel::addPanKey(double value) { addKey(value, false); }

void EditorModel::setSpeed(const Uuid& clipID, std::optional<double> rate, std::optional<bool> reverse,
                           std::optional<bool> freeze, std::optional<std::optional<double>> rampTo) {
    const std::optional<Clip> clip = doc_.project.active().clip(clipID);
    if (!clip) return;
    SpeedSettings next = clip->speed;
    if (rate) next.rate = std::clamp(*rate, minimumRate, maximumRate);
    if (reverse) next.reverse = *reverse;
    if (freeze) next.freeze = *freeze;
    if (rampTo) {
        next.rampTo = *rampTo;
        if (next.rampTo) next.rampTo = std::clamp(*next.rampTo, minimumRate, maximumRate);
    }

    // The new length shows the source frames the clip uses now, at the new mean speed.
    const std::int64_t used = clip->speed.consumed(clip->duration);
    std::int64_t length = clip->duration;
    if (!next.freeze) {
        const double mean = next.rampTo ? (next.rate + *next.rampTo) * 0.5 : next.rate;
        length = std::max<std::int64_t>(1, roundHalfAway(static_cast<double>(used) / mean));
    }

    editSeq("Change Speed", false, true, [&](OrvSequence& s) {
        // The partners follow whatever their track's lock; the trim below respects it.
        std::vector<Uuid> ids{clipID};
        const std::vector<Uuid> partners = s.partners(clipID);
        ids.insert(ids.end(), partners.begin(), partners.end());
        const auto apply = [&] {
            for (const Uuid& id : ids)
                if (const auto at = s.locate(id)) s.track(at->track)->clips.mut(at->index).speed = next;
        };
        apply();
        const std::optional<Clip> changed = s.clip(clipID);
        if (!changed) return;
        const std::int64_t target = std::min(length, changed->maxDuration());
        if (s.rippleTrim(clipID, TrimEdge::tail, subtractSaturating(target, changed->duration), true) != 0 &&
            next.rampTo) {
            // A trim keeps a ramp's slope, which moves its end speed: the ramp asked for is
            // the one kept, and the length was chosen for it (within the source, by maxDuration).
            apply();
        }
    });

    if (next.reverse) {
        if (const Uuid* media = clip->source.mediaID()) makeReversed(*media);
    }
}

}  // namespace orv
