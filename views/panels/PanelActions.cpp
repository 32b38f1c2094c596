// Stand-ins until the controller's clip-settings, beat and voice-over actions
// are in: the focus rules and the keyframe edit as the controller will do
// them; beat marking and voice-over do nothing yet.
#include "views/panels/PanelActions.h"

#include "editor/EditorModel.h"

namespace orv::PanelActions {

namespace {

// Returns the first clip of `kind` whose half-open span [start, end()) holds `frame`. Video tracks
// are searched from last to first and audio tracks from first to last, so an overlap is settled
// differently. For example, with clips 0..100 on the first track and 50..150 on the second, frame
// 60 gives the second track's clip for video but the first track's for audio.
std::optional<Clip> clipUnder(const OrvSequence& s, TrackKind kind, std::int64_t frame) {
    const std::vector<Track>& tracks = s.tracks(kind);
    const auto search = [&](const Track& track) -> std::optional<Clip> {
        for (const Clip& clip : track.clips)
            if (clip.start <= frame && frame < clip.end()) return clip;
        return std::nullopt;
    };
    if (kind == TrackKind::video) {
        for (auto t = tracks.rbegin(); t != tracks.rend(); ++t)
            if (auto found = search(*t)) return found;
    } else {
        for (const Track& t : tracks)
            if (auto found = search(t)) return found;
    }
    return std::nullopt;
}

// Sets a volume or pan key at the playhead's offset into the focus audio clip, replacing any key
// already at that offset. Offsets outside 0...duration (both ends included) are dropped. For
// example, a clip starting at 100 with duration 50 and the playhead at 160 gives k = 60, so
// nothing is written.
void addKey(EditorModel& m, double value, bool volume) {
    const std::optional<Clip> clip = focusAudioClip(m);
    if (!clip) return;
    const std::int64_t k = m.playhead() - clip->start;
    if (k < 0 || k > clip->duration) return;
    m.updateClip(clip->id, volume ? "Volume Keyframe" : "Pan Keyframe", false, true, [&](Clip& c) {
        AudioFX& audio = c.audio.edit();
        (volume ? audio.volumeKeys : audio.panKeys).set(k, value);
    });
}

}  // namespace

// The first selected id that locates on a video track wins, in selection order. Ids that do not
// locate are skipped. With no such clip, the topmost search under the playhead decides.
std::optional<Clip> focusVideoClip(const EditorModel& m) {
    const OrvSequence& s = m.project().active();
    for (const Uuid& id : m.selection())
        if (const auto at = s.locate(id); at && at->track.kind == TrackKind::video) return s.track(at->track)->clips[at->index];
    return clipUnder(s, TrackKind::video, m.playhead());
}

// An audio clip in the selection wins outright. Otherwise the first selected clip that locates, of
// any other kind, lends its first audio partner. Failing both, the audio clip under the playhead
// is used.
std::optional<Clip> focusAudioClip(const EditorModel& m) {
    const OrvSequence& s = m.project().active();
    std::optional<Uuid> firstSelected;
    for (const Uuid& id : m.selection()) {
        const auto at = s.locate(id);
        if (!at) continue;
        if (at->track.kind == TrackKind::audio) return s.track(at->track)->clips[at->index];
        if (!firstSelected) firstSelected = id;
    }
    if (firstSelected) {
        for (const Uuid& partner : s.partners(*firstSelected))
            if (const auto at = s.locate(partner); at && at->track.kind == TrackKind::audio)
                return s.track(at->track)->clips[at->index];
    }
    return clipUnder(s, TrackKind::audio, m.playhead());
}

void addVolumeKey(EditorModel& m, double gainDB) { addKey(m, gainDB, true); }

void addPanKey(EditorModel& m, double pan) { addKey(m, pan, false); }

void detectBeats(EditorModel&) {}

void toggleVoiceOver(EditorModel&) {}

}  // namespace orv::PanelActions
