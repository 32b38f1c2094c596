// Titles and colour clips at the playhead, In and Out marks, jumps between
// edit points, markers, and the beat driver that marks the beats of a sound
// clip from a background job.
#include <algorithm>
#include <new>

#include "editor/EditorModel.h"
#include "editor/PlaybackMath.h"
#include "engine/BeatDetector.h"
#include "engine/Mixer.h"
#include "model/Numeric.h"

namespace orv {

namespace {

// Generated clip lengths in whole seconds, multiplied by the sequence's whole frames per second;
// where that value is 25, a title gets 125 frames and credits 375.
constexpr std::int64_t titleSeconds = 5;
constexpr std::int64_t creditsSeconds = 15;
constexpr std::int64_t colorClipSeconds = 3;
// Passed to BeatDetector::beats as the smallest gap, in seconds, between two beats it reports.
constexpr double beatMinGapSeconds = 0.25;

// Works in unsigned arithmetic so that even the gap between INT64_MIN and INT64_MAX comes out
// exact instead of overflowing a signed subtraction.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
    return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                 : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

// Markers count as one when they lie within one frame of each other.
bool markerNear(const std::vector<Marker>& markers, std::int64_t frame) {
    // A gap below 2 means 0 or 1 frame: a marker at 100 matches frames 99, 100 and 101, but not
    // 102.
    return std::any_of(markers.begin(), markers.end(), [&](const Marker& m) { return distance(m.frame, frame) < 2; });
}

// The stable sort keeps markers that share a frame in the order they already had.
void sortMarkers(std::vector<Marker>& markers) {
    std::stable_sort(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) { return a.frame < b.frame; });
}


// The sound of `clip` alone, as the mix plays it but without its own levels
// and effects: 48 kHz interleaved stereo from the clip's first frame.
std::vector<float> renderClipSound(Clip clip, const OrvSequence& seq, const Project& project) {
    // The clip is taken by value, so clearing its audio settings here leaves the caller's clip
    // untouched.
    clip.audio = Cow<AudioFX>();
    const double num = static_cast<double>(seq.rate.num);
    const double den = static_cast<double>(seq.rate.den);
    // Frames become sample positions as frames × den / num × 48000: start 60 at 30/1 is 2 s, so
    // sample 96000. Truncation drops any fractional sample.
    const std::int64_t first = truncToInt64(static_cast<double>(clip.start) * den / num * 48000);
    const std::int64_t count = truncToInt64(static_cast<double>(clip.duration) * den / num * 48000);
    // A duration of zero or less, or one that truncates below one sample, returns an empty buffer
    // and the mixer is not called.
    if (count <= 0) return {};
    // Two floats per sample frame for interleaved stereo, all zero, so the clip is mixed onto
    // silence.
    std::vector<float> samples(2 * static_cast<std::size_t>(count), 0.0f);
    Mixer::addClip(clip, nullptr, nullptr, seq, project, samples, first, count, 0);
    return samples;
}

}  // namespace

// Overwrites the clip onto `track` at the playhead as one undo step named `name`. The id is saved
// before the edit so the new clip can be selected afterwards.
void EditorModel::placeGenerated(const std::string& name, TrackRef track, Clip clip) {
    const Uuid id = clip.id;
    const std::int64_t at = playhead_;
    editSeq(name, false, true, [&](OrvSequence& s) { s.overwrite({{track, clip}}, at); });
    // Selected even when the track could not take it.
    setSelection({id});
}

void EditorModel::addTitle(TitleStyle style) {
    const OrvSequence& s = project_.active();
    const std::int64_t fps = PlaybackMath::wholeFramesPerSecond(s.rate);
    const std::string_view name = text(style);
    Clip clip;
    clip.source = ClipSource::title(TitleSpec::forStyle(style));
    clip.name = std::string(name);
    clip.start = playhead_;
    // The credits style is recognised by its text; every other style gets titleSeconds.
    clip.duration = fps * (name == text(TitleStyle::credits) ? creditsSeconds : titleSeconds);
    // One above the target track, never above the top one and never V1.
    const auto count = static_cast<std::int64_t>(s.video.size());
    // Worked: with three video tracks, target index 0 gives min(1, 2) = 1, so V2; target index 2
    // gives min(3, 2) = 2, so V3.
    const std::int64_t index = std::max<std::int64_t>(1, std::min<std::int64_t>(std::int64_t{targetVideo_} + 1, count - 1));
    placeGenerated("Add " + std::string(name), TrackRef{TrackKind::video, static_cast<int>(index)}, std::move(clip));
}

void EditorModel::addColorClip() {
    Clip clip;
    clip.source = ClipSource::color(RGBA{0.1, 0.12, 0.2, 1});
    clip.name = "Color";
    clip.start = playhead_;
    clip.duration = colorClipSeconds * PlaybackMath::wholeFramesPerSecond(project_.active().rate);
    placeGenerated("Add Color Clip", TrackRef{TrackKind::video, targetVideo_}, std::move(clip));
}

void EditorModel::markInPoint() {
    // Source marks are used only while the Source viewer has focus and holds media; otherwise the
    // program marks are set.
    if (focus_ == ViewerFocus::source && sourceMediaID_) {
        setSourceIn(sourcePlayhead_);
        // Because Out is exclusive, an In at or past Out empties the range: with Out at 120, In at
        // 120 clears Out.
        if (sourceOut_ && sourcePlayhead_ >= *sourceOut_) setSourceOut(std::nullopt);
        return;
    }
    setMarkIn(playhead_);
    if (markOut_ && playhead_ >= *markOut_) setMarkOut(std::nullopt);
}

void EditorModel::markOutPoint() {
    if (focus_ == ViewerFocus::source && sourceMediaID_) {
        // Out is stored one past the playhead: marking at frame 50 stores 51. addSaturating keeps
        // this from overflowing at the largest frame.
        setSourceOut(addSaturating(sourcePlayhead_, 1));
        // In is cleared only when it lies after the playhead; an In on the playhead stays, leaving
        // a one-frame range.
        if (sourceIn_ && sourcePlayhead_ < *sourceIn_) setSourceIn(std::nullopt);
        return;
    }
    setMarkOut(addSaturating(playhead_, 1));
    if (markIn_ && playhead_ < *markIn_) setMarkIn(std::nullopt);
}

void EditorModel::clearMarks() {
    // Unlike marking, clearing acts on the source marks whenever the Source viewer has focus, even
    // with no media loaded.
    if (focus_ == ViewerFocus::source) {
        setSourceIn(std::nullopt);
        setSourceOut(std::nullopt);
        return;
    }
    setMarkIn(std::nullopt);
    setMarkOut(std::nullopt);
}

void EditorModel::gotoEdit(bool next) {
    const OrvSequence& s = project_.active();
    // Candidates are the edit points plus every marker frame. Duplicates do no harm, since only
    // the nearest point strictly after (or before) the playhead is kept.
    std::vector<std::int64_t> points = s.editPoints();
    for (const Marker& m : s.markers) points.push_back(m.frame);
    std::optional<std::int64_t> target;
    for (std::int64_t point : points) {
        if (next && point > playhead_ && (!target || point < *target)) target = point;
        if (!next && point < playhead_ && (!target || point > *target)) target = point;
    }
    // When nothing lies beyond the playhead in that direction, the playhead stays where it is.
    if (target) setPlayhead(*target);
}

void EditorModel::addMarker() {
    const std::int64_t frame = playhead_;
    editSeq("Add Marker", false, true, [&](OrvSequence& s) {
        // A marker already on this exact frame leaves the sequence equal, so no undo step is
        // recorded.
        if (std::any_of(s.markers.begin(), s.markers.end(), [&](const Marker& m) { return m.frame == frame; })) return;
        // The number comes from the count before adding, so after a removal a new marker can
        // repeat an existing name.
        s.markers.push_back(Marker{Uuid::make(), frame, "Marker " + std::to_string(s.markers.size() + 1),
                                   markerColorIndex(MarkerColor::yellow)});
        sortMarkers(s.markers);
    });
}

void EditorModel::removeMarker(std::int64_t near) {
    editSeq("Remove Marker", false, true,
            [&](OrvSequence& s) { std::erase_if(s.markers, [&](const Marker& m) { return distance(m.frame, near) < 2; }); });
}

void EditorModel::bladeAtMarkers() {
    editSeq("Blade at Markers", false, true, [](OrvSequence& s) {
        // The loop walks a copy of the markers, taken before any blade.
        const std::vector<Marker> markers = s.markers;
        // Each marker frame cuts every track that is unlocked at that moment; the list is read
        // again on each pass.
        for (const Marker& m : markers) s.blade(m.frame, s.unlockedRefs());
    });
}

void EditorModel::detectBeats() {
    // Without a focus sound clip, only the alert is shown; no job starts and the busy bar stays
    // untouched.
    const std::optional<Clip> clip = focusAudioClip();
    if (!clip) {
        raiseAlert("No sound clip", "Select the music clip on an audio track first.");
        return;
    }
    setBusy("Listening for the beat\u2026");
    // The job works on copies; its result goes to the sequence it listened to.
    const OrvSequence seq = project_.active();
    // finish holds the controller weakly, so beats that arrive after the controller is destroyed
    // are dropped.
    std::function<void(std::vector<double>)> finish =
        [self = QPointer<EditorModel>(this), sequenceID = seq.id, start = clip->start](const std::vector<double>& beats) {
            if (self) self->markBeats(sequenceID, start, beats);
        };
    // The job captures only copies and the shared scheduler, never the controller itself.
    jobQueue_->async([clip = *clip, seq, project = project_, scheduler = scheduler_, finish = std::move(finish)]() mutable {
        std::vector<double> beats;
        try {
            beats = BeatDetector::beats(renderClipSound(clip, seq, project), beatMinGapSeconds);
        } catch (const std::bad_alloc&) {
            beats.clear();  // a clip too long to hold in memory: nothing heard
        }
        // Posting through the scheduler runs finish, and so markBeats, on the main thread rather
        // than the worker.
        scheduler->post([finish = std::move(finish), beats = std::move(beats)] { finish(beats); });
    });
}

void EditorModel::markBeats(const Uuid& sequenceID, std::int64_t clipStart, const std::vector<double>& seconds) {
    // Busy is cleared first, so every outcome ends the busy bar, including no beats or a sequence
    // that has since gone.
    setBusy(std::nullopt);
    if (seconds.empty()) {
        raiseAlert("No beat found", "Orvanel could not hear a clear beat in that clip.");
        return;
    }
    // The sequence listened to, wherever it is now; gone: the beats are dropped.
    if (!project_.sequence(sequenceID)) return;
    edit("Mark Beats", false, true, [&](Project& p) {
        OrvSequence* s = p.sequence(sequenceID);
        // edit hands the lambda its own copy of the project, so the sequence is looked up again
        // there.
        if (!s) return;
        const double num = static_cast<double>(s->rate.num);
        const double den = static_cast<double>(s->rate.den);
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            // Seconds become frames counted from the clip's start, because the sound was rendered
            // from that frame. At 30000/1001, a beat at 2.0 s gives 59.94, rounded to 60.
            const std::int64_t frame = addSaturating(clipStart, roundHalfAway(seconds[i] * num / den));
            // Skipped beats keep their numbers, so the names may have gaps.
            if (markerNear(s->markers, frame)) continue;
            s->markers.push_back(
                Marker{Uuid::make(), frame, "Beat " + std::to_string(i + 1), markerColorIndex(MarkerColor::cyan)});
        }
        sortMarkers(s->markers);
    });
    // The status counts every beat detected, including those skipped because they were near an
    // existing marker.
    const std::size_t count = seconds.size();
    setStatus("Marked " + std::to_string(count) + " beat" + (count == 1 ? "" : "s"));
}

}  // namespace orv
