// Transitions at the cut nearest the playhead, J- and L-cuts, and nesting.
#include <cstdint>

#include "editor/EditorModel.h"
#include "editor/PlaybackMath.h"

namespace orv {

namespace {

std::uint64_t distance(std::int64_t a, std::int64_t b) {
    return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                 : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

Clip* clipAt(OrvSequence& s, const ClipLocation& at) { return &s.track(at.track)->clips.mut(at.index); }

}  // namespace

void EditorModel::addTransition(TransitionKind kind) {
    const OrvSequence& active = project_.active();
    const int t = targetVideo_;
    const TrackRef ref{TrackKind::video, t};
    if (!active.valid(ref)) return;
    const auto cuts = active.cutPoints(ref);
    if (cuts.empty()) {
        raiseAlert("No cut here", "Transitions go between two clips that touch on track V" + std::to_string(t + 1) +
                                      ". Move the playhead near a cut.");
        return;
    }
    // The cut whose incoming clip starts nearest the playhead; of equals, the earlier.
    // The cuts come in track order, so one walk along the track finds their clips.
    const Track& track = *active.track(ref);
    std::optional<Uuid> chosen;
    std::uint64_t best = 0;
    std::size_t index = 0;
    for (const auto& cut : cuts) {
        while (index < track.clips.size() && !(track.clips[index].id == cut.second)) ++index;
        if (index == track.clips.size()) break;
        const std::uint64_t d = distance(track.clips[index].start, playhead_);
        if (!chosen || d < best) {
            chosen = cut.second;
            best = d;
        }
    }
    if (!chosen) return;

    Transition picture;
    picture.kind = kind;
    picture.duration = PlaybackMath::wholeFramesPerSecond(active.rate);
    picture.color = RGBA{0, 0, 0, 1};
    picture.direction = Direction::left;
    Transition sound = picture;
    sound.kind = TransitionKind::crossfade;

    const Uuid incoming = *chosen;
    // The lock does not limit this: a cut on a locked track receives its transition too.
    editSeq("Add " + std::string(text(kind)), false, true, [&](OrvSequence& s) {
        const auto at = s.locate(incoming);
        if (!at) return;
        clipAt(s, *at)->transitionIn = picture;
        for (const Uuid& partnerID : s.partners(incoming)) {
            const auto partnerAt = s.locate(partnerID);
            if (!partnerAt) continue;
            const Clip& partner = s.track(partnerAt->track)->clips[partnerAt->index];
            // Only a partner that has a clip ending at its head has a cut to cross.
            if (s.prev(partner, partnerAt->track)) clipAt(s, *partnerAt)->transitionIn = sound;
        }
    });
}

void EditorModel::splitEdit(bool jCut, std::int64_t frames) {
    std::optional<Uuid> picture;
    for (const TrackItem& item : selectedItems()) {
        if (item.track.kind == TrackKind::video) {
            picture = item.clip.id;
            break;
        }
    }
    if (!picture) {
        raiseAlert("Select the second shot", "Select the video clip AFTER the cut, then choose J-Cut or L-Cut.");
        return;
    }
    const Uuid id = *picture;
    editSeq(jCut ? "J-Cut" : "L-Cut", false, true, [&](OrvSequence& s) { s.splitEdit(id, frames, jCut); });
}

void EditorModel::nestSelection() {
    if (selection_.empty()) return;
    const std::string name = "Nested " + std::to_string(project_.sequences.size() + 1);
    Project nested = project_;
    nested.nest(selection_.ids(), name);
    if (!(nested == project_)) commitStep("Nest Clips", project_, std::move(nested));
    setSelection({});
}

void EditorModel::linkSelection() {
    const ClipIDs ids = selection_.ids();
    editSeq("Link", false, true, [&ids](OrvSequence& s) { s.link(ids); });
}

void EditorModel::unlinkSelection() {
    const ClipIDs ids = selection_.ids();
    editSeq("Unlink", false, true, [&ids](OrvSequence& s) { s.unlink(ids); });
}

}  // namespace orv
