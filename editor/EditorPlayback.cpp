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

constexpr double scopesAfterStopSeconds = 0.05;

}  // namespace

void EditorModel::seekProgram(std::int64_t frame) {
    playback_.player->seek(PlaybackMath::timeOfFrame(frame, doc_.project.active().rate));
}

void EditorModel::seekSource(std::int64_t frame) {
    playback_.sourcePlayer->seek(PlaybackMath::timeOfFrame(frame, doc_.project.active().rate));
}

void EditorModel::programTimeObserved(const media::MediaTime& time) {
    if (playback_.playRate == 0 && playback_.player->rate() == 0) return;  // a stopped player never moves the playhead
    const std::int64_t frame = PlaybackMath::frameAt(time, doc_.project.active().rate);
    if (frame != timeline_.playhead) setPlayheadValue(std::max<std::int64_t>(frame, 0));
    // Playback that ended at the end of the item shows as stopped (the meters run on until stop()).
    if (playback_.player->rate() == 0 && !playback_.reverseTimer) setPlayRate(0);
}

void EditorModel::sourceTimeObserved(const media::MediaTime& time) {
    if (playback_.sourcePlayer->rate() == 0) return;
    setSourcePlayheadValue(PlaybackMath::frameAt(time, doc_.project.active().rate));
}

void EditorModel::setPlayhead(std::int64_t frame) {
    const std::int64_t duration = std::max<std::int64_t>(doc_.project.active().duration(), 0);
    const std::int64_t value = std::clamp<std::int64_t>(frame, 0, duration);
    setPlayheadValue(value);
    if (playback_.player->rate() != 0) stop();
    seekProgram(value);
    setFocus(ViewerFocus::program);
}

void EditorModel::play(float rate) {
    playback_.reverseTimer.reset();
    const OrvSequence& active = doc_.project.active();
    if (rate > 0 && timeline_.playhead >= active.duration() - 1) {
        // Forward play from the last frame or beyond starts over.
        playback_.player->seek(PlaybackMath::timeOfFrame(0, active.rate));
        setPlayheadValue(0);
    }
    const auto item = playback_.player->currentItem();
    if (rate >= 0 || (item && item->canPlayReverse())) {
        playback_.player->setRate(rate);
        setPlayRate(rate);
    } else {
        playback_.player->pause();
        setPlayRate(rate);
        playback_.reverseTimer = scheduler_->repeating(PlaybackMath::frameSeconds(active.rate), guarded([](EditorModel& model) { model.reverseTick(); }));
    }
    if (!levels_.meterTimer) startMeters();
}

void EditorModel::reverseTick() {
    const auto stepFrames = static_cast<std::int64_t>(std::trunc(-playback_.playRate));
    const std::int64_t next = subtractSaturating(timeline_.playhead, stepFrames);
    if (next < 1) {
        setPlayheadValue(0);
        playback_.player->seek(PlaybackMath::timeOfFrame(0, doc_.project.active().rate));
        stop();
        return;
    }
    setPlayheadValue(next);
    seekProgram(next);
}

void EditorModel::stop() {
    playback_.reverseTimer.reset();
    playback_.player->pause();
    setPlayRate(0);
    levels_.meterTimer.reset();
    setMeters({});
    setMasterMeter({});
    scheduler_->after(scopesAfterStopSeconds, guarded([](EditorModel& model) { model.updateScopes(); }));
}

void EditorModel::togglePlay() {
    if (timeline_.focus == ViewerFocus::source && source_.mediaID) {
        if (playback_.sourcePlayer->rate() == 0) {
            playback_.sourcePlayer->play();
        } else {
            playback_.sourcePlayer->pause();
        }
        return;
    }
    if (playback_.player->rate() == 0 && !playback_.reverseTimer) {
        play(1);
    } else {
        stop();
    }
}

void EditorModel::jkl(char32_t key) {
    if (timeline_.focus == ViewerFocus::source && source_.mediaID) {
        if (key == U'k') {
            playback_.sourcePlayer->pause();
        } else {
            playback_.sourcePlayer->setRate(PlaybackMath::shuttleRate(playback_.sourcePlayer->rate(), key));
        }
        return;
    }
    if (key == U'k') {
        stop();
    } else {
        play(PlaybackMath::shuttleRate(playback_.playRate, key));
    }
}

void EditorModel::step(std::int64_t frames) {
    if (timeline_.focus == ViewerFocus::source) {
        if (const auto item = sourceMedia()) {
            playback_.sourcePlayer->pause();
            const std::int64_t last = sourceLimit(*item) - 1;
            const std::int64_t value = std::max<std::int64_t>(std::min(addSaturating(source_.playhead, frames), last), 0);
            setSourcePlayheadValue(value);
            seekSource(value);
            return;
        }
    }
    stop();
    setPlayhead(addSaturating(timeline_.playhead, frames));
}

std::optional<MediaItem> EditorModel::sourceMedia() const {
    if (!source_.mediaID) return std::nullopt;
    if (const MediaItem* item = doc_.project.mediaItem(*source_.mediaID)) return *item;
    return std::nullopt;
}

std::int64_t EditorModel::sourceLimit(const MediaItem& item) const {
    return PlaybackMath::sourceLength(item, doc_.project.active().rate);
}

void EditorModel::loadSource(const Uuid& mediaID) {
    const MediaItem* found = doc_.project.mediaItem(mediaID);
    if (!found) return;
    const MediaItem item = *found;
    setSourceMediaID(mediaID);
    setSelectedMediaID(mediaID);
    setSourceIn(std::nullopt);
    setSourceOut(std::nullopt);
    setSourcePlayheadValue(0);
    setFocus(ViewerFocus::source);
    if (item.kind == MediaKind::image) {
        playback_.sourcePlayer->replaceCurrentItem(nullptr);  // the viewer shows the picture itself
        return;
    }
    std::error_code ignored;
    const bool proxy = timeline_.useProxies && item.proxyPath && std::filesystem::exists(*item.proxyPath, ignored);
    const auto asset = AssetCache::shared().asset(proxy ? *item.proxyPath : item.path);
    playback_.sourcePlayer->replaceCurrentItem(asset ? media::PlayerItem::make(asset) : nullptr);
}

void EditorModel::setSourcePlayhead(std::int64_t frame) {
    const auto item = sourceMedia();
    if (!item) return;
    playback_.sourcePlayer->pause();
    const std::int64_t value = std::max<std::int64_t>(std::min(frame, sourceLimit(*item) - 1), 0);
    setSourcePlayheadValue(value);
    seekSource(value);
    setFocus(ViewerFocus::source);
}

}  // namespace orv
