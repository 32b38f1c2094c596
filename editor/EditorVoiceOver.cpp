// Voice-over: the first press records the default sound input from the
// playhead while the program plays; the second stops, imports the take and
// places it on the audio track "VO" where recording began, as one step. A take
// whose sound cannot be written stops the same way, then raises the alert.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "editor/EditorModel.h"
#include "engine/VoiceOverRecorder.h"

namespace orv {

namespace {

constexpr const char* voiceOverTrackName = "VO";

// The take's clip: its whole length in frames of `rate` from voStart.
Clip takeClip(const MediaItem& item, std::int64_t start, const FrameRate& rate) {
    const auto length = static_cast<std::int64_t>(std::floor(item.duration * static_cast<double>(rate.num) /
                                                             static_cast<double>(rate.den) + 1e-6));
    Clip clip;
    clip.source = ClipSource::media(item.id);
    clip.name = item.name;
    clip.start = start;
    clip.duration = std::max<std::int64_t>(length, 1);
    clip.sourceIn = 0;
    clip.sourceLimit = length;
    return clip;
}

}  // namespace

void EditorModel::toggleVoiceOver() {
    if (!voiceOverActive_) {
        // There is no microphone permission to ask for on this system: a
        // missing input device is the recorder's "Could not record".
        try {
            // A take whose sound cannot be written stops as if pressed again
            // (what was recorded is placed, in sync) and says why.
            recorder_->start([self = QPointer<EditorModel>(this)](const std::string& message) {
                if (!self) return;
                if (self->voiceOverActive()) self->toggleVoiceOver();
                self->raiseAlert("Could not record", message);
            });
        } catch (const std::exception& error) {
            raiseAlert("Could not record", error.what());
            return;
        }
        voStart_ = playhead_;
        setVoiceOverActive(true);
        play(1.0f);
        setStatus("Recording voice-over… press the button again to stop");
        return;
    }

    setVoiceOverActive(false);
    stop();
    const std::optional<std::filesystem::path> take = recorder_->stop();
    if (!take) return;
    importFiles({*take}, [this, start = voStart_](const std::vector<Uuid>& added) {
        if (added.empty()) return;
        const MediaItem* found = project_.mediaItem(added.front());
        if (!found) return;
        const MediaItem item = *found;
        editSeq("Record Voice-Over", false, true, [&item, start](OrvSequence& s) {
            auto& tracks = s.audio;
            auto track = std::find_if(tracks.begin(), tracks.end(),
                                      [](const Track& t) { return t.name == voiceOverTrackName; });
            if (track == tracks.end()) {
                tracks.push_back(Track::make(TrackKind::audio, voiceOverTrackName));
                track = tracks.end() - 1;
            }
            const TrackRef ref{TrackKind::audio, static_cast<int>(track - tracks.begin())};
            s.overwrite({TrackItem{ref, takeClip(item, start, s.rate)}}, start);
        });
    });
}

void EditorModel::stopRecorder() {
    recorder_->stop();
}

}  // namespace orv
