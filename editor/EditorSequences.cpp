// Switching the active sequence, new sequences, and adding and removing tracks.
#include "editor/EditorModel.h"

namespace orv {

void EditorModel::openSequence(const Uuid& sequenceID) {
    if (!doc_.project.sequence(sequenceID)) return;
    stop();
    // Viewer navigation: no undo step, and the project stays clean.
    Project switched = doc_.project;
    switched.activeSequenceID = sequenceID;
    setProject(std::move(switched));
    setSelection({});
    setPlayheadValue(0);
    setMarkIn(std::nullopt);
    setMarkOut(std::nullopt);
    scheduleRebuild(0);
}

void EditorModel::newSequence(std::string name, std::int64_t width, std::int64_t height, FrameRate rate) {
    OrvSequence sequence = OrvSequence::make(std::move(name), width, height, rate);
    const Uuid id = sequence.id;
    edit("New Sequence", false, true, [&](Project& p) {
        p.sequences.push_back(sequence);
        p.activeSequenceID = id;
    });
    openSequence(id);
}

void EditorModel::addTrack(TrackKind kind) {
    editSeq("Add Track", false, true, [kind](OrvSequence& s) {
        std::vector<Track>& tracks = s.tracks(kind);
        const std::string prefix = kind == TrackKind::video ? "V" : "A";
        tracks.push_back(Track::make(kind, prefix + std::to_string(tracks.size() + 1)));
    });
}

void EditorModel::removeEmptyTrack(TrackRef track) {
    const OrvSequence& s = doc_.project.active();
    const Track* found = s.track(track);
    // A sequence keeps at least one track of each kind.
    if (!found || !found->clips.empty() || s.tracks(track.kind).size() < 2) return;
    editSeq("Remove Track", false, true, [track](OrvSequence& seq) {
        std::vector<Track>& tracks = seq.tracks(track.kind);
        tracks.erase(tracks.begin() + track.index);
    });
}

}  // namespace orv
