// Program and Source playback: playheads that follow their players, play,
// stop, the J/K/L shuttle, frame steps, reverse play by stepping (our items
// cannot play backwards), and the Source viewer's media.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "editor/EditorModel.h"
#include "editor/PlaybackMath.h"
#include "engine/AssetCache.h"
#include "model/Numeric.h"

namespace orv {

namespace {

// Seconds that stop() waits before it asks for updateScopes; the request goes through after(), so
// it has no handle and cannot be cancelled.
constexpr double scopesAfterStopSeconds = 0.05;

}  // namespace

void EditorModel::seekProgram(std::int64_t frame) {
    player_->seek(PlaybackMath::timeOfFrame(frame, project_.active().rate));
}

void EditorModel::seekSource(std::int64_t frame) {
    sourcePlayer_->seek(PlaybackMath::timeOfFrame(frame, project_.active().rate));
}

// While both the stored rate and the player's rate are 0, reported times are ignored, so the seeks
// made by setPlayhead and reverseTick do not feed back into the playhead.
void EditorModel::programTimeObserved(const media::MediaTime& time) {
    if (playRate_ == 0 && player_->rate() == 0) return;  // a stopped player never moves the playhead
    const std::int64_t frame = PlaybackMath::frameAt(time, project_.active().rate);
    // Times before the start clamp to frame 0.
    if (frame != playhead_) setPlayheadValue(std::max<std::int64_t>(frame, 0));
    // Playback that ended at the end of the item shows as stopped (the meters run on until stop()).
    if (player_->rate() == 0 && !reverseTimer_) setPlayRate(0);
}

void EditorModel::sourceTimeObserved(const media::MediaTime& time) {
    if (sourcePlayer_->rate() == 0) return;
    setSourcePlayheadValue(PlaybackMath::frameAt(time, project_.active().rate));
}

// Clamps into [0, duration], and a negative duration counts as 0: with duration 100, a frame of
// 250 becomes 100 and a frame of -5 becomes 0. Playback stops before the seek.
void EditorModel::setPlayhead(std::int64_t frame) {
    const std::int64_t duration = std::max<std::int64_t>(project_.active().duration(), 0);
    const std::int64_t value = std::clamp<std::int64_t>(frame, 0, duration);
    setPlayheadValue(value);
    if (player_->rate() != 0) stop();
    seekProgram(value);
    setFocus(ViewerFocus::program);
}

void EditorModel::play(float rate) {
    reverseTimer_.reset();
    const OrvSequence& active = project_.active();
    // With duration 100, forward play from playhead 99 or later seeks to 0 first.
    if (rate > 0 && playhead_ >= active.duration() - 1) {
        // Forward play from the last frame or beyond starts over.
        player_->seek(PlaybackMath::timeOfFrame(0, active.rate));
        setPlayheadValue(0);
    }
    const auto item = player_->currentItem();
    // Items that cannot play backwards are paused and stepped instead. The repeating timer fires
    // once per frame period and calls reverseTick.
    if (rate >= 0 || (item && item->canPlayReverse())) {
        player_->setRate(rate);
        setPlayRate(rate);
    } else {
        player_->pause();
        setPlayRate(rate);
        reverseTimer_ = scheduler_->repeating(PlaybackMath::frameSeconds(active.rate), guarded([](EditorModel& model) { model.reverseTick(); }));
    }
    // Meters start only if they are not already running, so a shuttle change keeps the running
    // meter timer.
    if (!meterTimer_) startMeters();
}

void EditorModel::reverseTick() {
    // Each tick moves back by the whole part of the reverse rate: a rate of -2 steps 2 frames.
    const auto stepFrames = static_cast<std::int64_t>(std::trunc(-playRate_));
    const std::int64_t next = subtractSaturating(playhead_, stepFrames);
    // From playhead 3 at 2 frames per tick, the first tick lands on 1 and play goes on. The next
    // tick gives -1, which is pinned to 0, and play stops there.
    if (next < 1) {
        setPlayheadValue(0);
        player_->seek(PlaybackMath::timeOfFrame(0, project_.active().rate));
        stop();
        return;
    }
    setPlayheadValue(next);
    seekProgram(next);
}

// Clears the reverse timer as well, so togglePlay sees the program as stopped.
void EditorModel::stop() {
    reverseTimer_.reset();
    player_->pause();
    setPlayRate(0);
    meterTimer_.reset();
    setMeters({});
    setMasterMeter({});
    scheduler_->after(scopesAfterStopSeconds, guarded([](EditorModel& model) { model.updateScopes(); }));
}

// The Source viewer takes the key only when it has media loaded; otherwise the program plays or
// stops. The program counts as playing while the player moves or the reverse timer runs.
void EditorModel::togglePlay() {
    if (focus_ == ViewerFocus::source && sourceMediaID_) {
        if (sourcePlayer_->rate() == 0) {
            sourcePlayer_->play();
        } else {
            sourcePlayer_->pause();
        }
        return;
    }
    if (player_->rate() == 0 && !reverseTimer_) {
        play(1);
    } else {
        stop();
    }
}

// K always stops. J and L build the next rate from the current one, playRate_ for the program and
// the player's own rate for the source.
void EditorModel::jkl(char32_t key) {
    if (focus_ == ViewerFocus::source && sourceMediaID_) {
        if (key == U'k') {
            sourcePlayer_->pause();
        } else {
            sourcePlayer_->setRate(PlaybackMath::shuttleRate(sourcePlayer_->rate(), key));
        }
        return;
    }
    if (key == U'k') {
        stop();
    } else {
        play(PlaybackMath::shuttleRate(playRate_, key));
    }
}

void EditorModel::step(std::int64_t frames) {
    // With source focus but no loaded source item, the step falls through to the program playhead.
    if (focus_ == ViewerFocus::source) {
        if (const auto item = sourceMedia()) {
            sourcePlayer_->pause();
            const std::int64_t last = sourceLimit(*item) - 1;
            // Keeps the result in [0, last]: for a source 50 frames long, playhead 48 stepped by
            // +5 gives min(53, 49) = 49.
            const std::int64_t value = std::max<std::int64_t>(std::min(addSaturating(sourcePlayhead_, frames), last), 0);
            setSourcePlayheadValue(value);
            seekSource(value);
            return;
        }
    }
    stop();
    setPlayhead(addSaturating(playhead_, frames));
}

std::optional<MediaItem> EditorModel::sourceMedia() const {
    if (!sourceMediaID_) return std::nullopt;
    if (const MediaItem* item = project_.mediaItem(*sourceMediaID_)) return *item;
    return std::nullopt;
}

std::int64_t EditorModel::sourceLimit(const MediaItem& item) const {
    return PlaybackMath::sourceLength(item, project_.active().rate);
}

void EditorModel::loadSource(const Uuid& mediaID) {
    const MediaItem* found = project_.mediaItem(mediaID);
    if (!found) return;
    const MediaItem item = *found;
    setSourceMediaID(mediaID);
    setSelectedMediaID(mediaID);
    setSourceIn(std::nullopt);
    setSourceOut(std::nullopt);
    setSourcePlayheadValue(0);
    setFocus(ViewerFocus::source);
    // Images get no player item.
    if (item.kind == MediaKind::image) {
        sourcePlayer_->replaceCurrentItem(nullptr);  // the viewer shows the picture itself
        return;
    }
    std::error_code ignored;
    // A proxy is used only when proxies are on and its file exists. The error_code form keeps
    // exists() from throwing on an unreadable path.
    const bool proxy = useProxies_ && item.proxyPath && std::filesystem::exists(*item.proxyPath, ignored);
    const auto asset = AssetCache::shared().asset(proxy ? *item.proxyPath : item.path);
    sourcePlayer_->replaceCurrentItem(asset ? media::PlayerItem::make(asset) : nullptr);
}

void EditorModel::setSourcePlayhead(std::int64_t frame) {
    const auto item = sourceMedia();
    if (!item) return;
    sourcePlayer_->pause();
    // When sourceLimit is 0, the upper bound is -1, and the outer max still yields frame 0.
    const std::int64_t value = std::max<std::int64_t>(std::min(frame, sourceLimit(*item) - 1), 0);
    setSourcePlayheadValue(value);
    seekSource(value);
    setFocus(ViewerFocus::source);
}

}  // namespace orv
