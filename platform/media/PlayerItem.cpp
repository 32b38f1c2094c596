#include "platform/media/PlayerItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "platform/media/Clock.h"
#include "platform/media/CompositionAudioReader.h"
#include "platform/media/CompositionFrameReader.h"
#include "platform/media/MediaError.h"
#include "platform/media/PlayerItemCore.h"

namespace orv::media {

namespace detail {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
// Requests decoded or queued at the compositor at once: enough to keep a
// compositor busy while the next sources decode, few enough that a seek
// does not wait behind a long queue.
constexpr int maxComposing = 3;
// Paused, the current picture and the next are composed (stepping forward is then instant).
constexpr int pausedFramesAhead = 2;
// While playing, the composing thread wakes at least this often to slide its window.
constexpr auto playingPoll = std::chrono::milliseconds(10);
// Pictures composed ahead take at most about this much memory (a 4K render size gets fewer of them).
constexpr std::int64_t maxBytesAhead = 256LL << 20;
// The preparer reads the next cut this far ahead (and polls this often while playing).
const MediaTime prepareAhead(2, 1);
constexpr auto preparePoll = std::chrono::milliseconds(20);
// Sound plays up to twice normal speed (its pitch follows the speed); faster is silent.
constexpr double maxAudibleRate = 2.0;
// Frame latencies kept for the median that predicts the next frame's.
constexpr std::size_t latencySamples = 9;

using Wide = __int128;

std::int64_t clampToInt64(Wide value) {
    if (value > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    if (value < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// floor(t / step) for numeric times and a step above 0, exactly.
std::int64_t floorDivide(const MediaTime& t, const MediaTime& step) {
    const Wide numerator = static_cast<Wide>(t.value) * step.timescale;
    const Wide denominator = static_cast<Wide>(t.timescale) * step.value;
    Wide quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) --quotient;
    return clampToInt64(quotient);
}

double sanitizedRate(double rate) { return std::isfinite(rate) && rate > 0 ? rate : 0.0; }

// Shows the source frame of the instruction's first track as it is, or opaque
// black where the track holds nothing. Finishes each request at once.
class PassThroughCompositor final : public VideoCompositor {
public:
    void startRequest(std::shared_ptr<CompositionRequest> request) override {
        const auto& ids = request->instruction()->requiredSourceTrackIDs;
        if (!ids.empty()) {
            if (std::optional<PixelBuffer> frame = request->sourceFrameByTrackID(ids.front())) {
                request->finishWithComposedVideoFrame(*frame);
                return;
            }
        }
        PixelBuffer black = request->renderContext().newPixelBuffer();
        if (black.empty()) {
            request->finishWithError("orv.media", 0, "No frame buffer");
            return;
        }
        for (int y = 0; y < black.height; ++y) {
            std::uint8_t* row = black.row(y);
            std::memset(row, 0, static_cast<std::size_t>(black.width) * 4);
            for (int x = 0; x < black.width; ++x) row[4 * x + 3] = 255;
        }
        request->finishWithComposedVideoFrame(std::move(black));
    }
    void cancelAllPendingVideoCompositionRequests() override {}
};

MediaTime frameDurationOf(const AssetTrack& track) {
    if (track.minFrameDuration.isNumeric() && track.minFrameDuration > MediaTime::zero()) return track.minFrameDuration;
    if (track.nominalFrameRate > 0) {
        MediaTime t = MediaTime::fromSeconds(1.0 / track.nominalFrameRate, 90000);
        if (t.isNumeric() && t > MediaTime::zero()) return t;
    }
    return MediaTime(1, 30);
}

}  // namespace

struct ItemCore::AudioState {
    bool opened = false;
    std::vector<std::pair<int, std::unique_ptr<CompositionAudioReader>>> readers;
    // Continuity between calls, so that consecutive blocks join sample-exactly.
    bool continuous = false;
    std::uint64_t version = 0;
    std::int64_t nextDeviceFrame = 0;
    double nextPosition = 0;  // item position in 48 kHz frames
    std::vector<float> track;
    std::vector<float> mixed;
};

ItemCore::ItemCore(std::shared_ptr<const Composition> composition, std::shared_ptr<const VideoComposition> videoComposition,
                   std::string failure)
    : composition_(std::move(composition)),
      videoComposition_(std::move(videoComposition)),
      failure_(std::move(failure)),
      mix_(std::make_shared<AudioMix>()),
      audio_(std::make_unique<AudioState>()) {
    if (!failure_.empty()) {
        status_ = PlayerItemStatus::failed;
        return;
    }
    duration_ = composition_->duration();
    if (!duration_.isNumeric() || duration_ < MediaTime::zero()) duration_ = MediaTime::zero();
    for (const CompositionTrack* track : composition_->tracks(MediaType::audio)) soundTrackIDs_.push_back(track->trackID());
    if (videoComposition_) {
        frameDuration_ = videoComposition_->frameDuration;
        renderContext_ = std::make_shared<RenderContext>(videoComposition_->renderWidth, videoComposition_->renderHeight,
                                                         videoComposition_->colorTags);
        videoComposition_->compositor->renderContextChanged(*renderContext_);
        if (duration_ > MediaTime::zero()) {
            // The last frame is the one whose interval holds the instant just before the end.
            const Wide numerator = static_cast<Wide>(duration_.value) * frameDuration_.timescale;
            const Wide denominator = static_cast<Wide>(duration_.timescale) * frameDuration_.value;
            lastIndex_ = clampToInt64(numerator / denominator - (numerator % denominator == 0 ? 1 : 0));
        }
        prepareAheadFrames_ = std::max<std::int64_t>(floorDivide(prepareAhead, frameDuration_), 1);
        // The first frame at or after each segment and instruction start.
        std::set<std::int64_t> cuts;
        auto addCut = [&](const MediaTime& start) {
            if (!start.isNumeric() || start <= MediaTime::zero()) return;
            const Wide numerator = static_cast<Wide>(start.value) * frameDuration_.timescale;
            const Wide denominator = static_cast<Wide>(start.timescale) * frameDuration_.value;
            const std::int64_t index = clampToInt64(numerator / denominator + (numerator % denominator != 0 ? 1 : 0));
            if (index > 0 && index <= lastIndex_) cuts.insert(index);
        };
        for (const CompositionTrack* track : composition_->tracks(MediaType::video))
            for (const CompositionSegment& segment : track->segments()) addCut(segment.target.start);
        for (const auto& instruction : videoComposition_->instructions) addCut(instruction->timeRange.start);
        cuts_.assign(cuts.begin(), cuts.end());
    }
}

ItemCore::~ItemCore() { detach(); }

void ItemCore::setAudioMix(AudioMix mix) {
    auto shared = std::make_shared<const AudioMix>(std::move(mix));
    std::lock_guard guard(lock_);
    mix_ = std::move(shared);
}

AudioMix ItemCore::audioMix() const {
    std::lock_guard guard(lock_);
    return *mix_;
}

PlayerItemStatus ItemCore::status() const {
    std::lock_guard guard(lock_);
    return status_;
}

std::string ItemCore::lastFrameErrorMessage() const {
    std::lock_guard guard(lock_);
    return lastFrameError_;
}

std::int64_t ItemCore::onTimeFrameCount() const {
    std::lock_guard guard(lock_);
    return onTime_;
}

std::int64_t ItemCore::lateFrameCount() const {
    std::lock_guard guard(lock_);
    return late_;
}

std::int64_t ItemCore::droppedFrameCount() const {
    std::lock_guard guard(lock_);
    return dropped_;
}

// --- timebase ---

std::int64_t ItemCore::clockNowLocked() const { return clock_ ? clock_->clockNanoseconds() : anchorClock_; }

MediaTime ItemCore::timeAtClockLocked(std::int64_t clockNanoseconds) const {
    if (rate_ <= 0 || holding_ || clockNanoseconds <= anchorClock_ || !anchorTime_.isNumeric()) return anchorTime_;
    const double offsetNanoseconds = static_cast<double>(clockNanoseconds - anchorClock_) * rate_;
    if (offsetNanoseconds >= 9.0e18) return duration_;
    // A timescale that holds the anchor exactly and the offset to about a nanosecond.
    const std::int64_t factor = std::max<std::int64_t>(1, nanosecondsPerSecond / anchorTime_.timescale);
    const std::int64_t timescale = anchorTime_.timescale * factor;
    const Wide offset = static_cast<Wide>(offsetNanoseconds) * timescale / nanosecondsPerSecond;
    const MediaTime t(clampToInt64(static_cast<Wide>(anchorTime_.value) * factor + offset), static_cast<std::int32_t>(timescale));
    return t > duration_ ? duration_ : t;
}

std::int64_t ItemCore::clockAtTimeLocked(const MediaTime& t) const {
    if (!movingLocked() || !t.isNumeric() || !anchorTime_.isNumeric()) return std::numeric_limits<std::int64_t>::max();
    const double offsetNanoseconds = (t - anchorTime_).seconds() * static_cast<double>(nanosecondsPerSecond) / rate_;
    if (offsetNanoseconds >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
    if (offsetNanoseconds <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
    // Rounded up: a frame whose start falls inside a nanosecond is due at its end.
    return anchorClock_ + static_cast<std::int64_t>(std::ceil(offsetNanoseconds));
}

std::int64_t ItemCore::latencyLocked() const {
    if (latencies_.empty()) return 0;
    // The lower median: one slow picture among two does not yet move the estimate.
    std::vector<std::int64_t> sorted(latencies_.begin(), latencies_.end());
    const std::size_t middle = (sorted.size() - 1) / 2;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(middle), sorted.end());
    return sorted[middle];
}

std::int64_t ItemCore::firstReachableLocked(std::int64_t clockNanoseconds) const {
    // A picture started now is ready once the ones in flight and itself have
    // been through the pipeline. The frame shown then is reachable only when
    // due no earlier than that, so otherwise the one after it.
    const std::int64_t ready = clockNanoseconds + (composing_ + 1) * latencyLocked();
    std::int64_t index = frameIndexLocked(timeAtClockLocked(ready));
    if (dueClockLocked(index) < ready) ++index;
    const std::int64_t step = stepLocked();
    return index + ((phase_ - index) % step + step) % step;
}

std::int64_t ItemCore::frameIndexLocked(const MediaTime& t) const {
    if (lastIndex_ < 0) return -1;
    if (!t.isNumeric()) return t == MediaTime::positiveInfinity() ? lastIndex_ : 0;
    return std::clamp<std::int64_t>(floorDivide(t, frameDuration_), 0, lastIndex_);
}

std::int64_t ItemCore::stepLocked() const {
    // Fast forward composes every step-th frame, so it costs what normal play costs.
    return rate_ >= 2 ? static_cast<std::int64_t>(std::floor(rate_)) : 1;
}

int ItemCore::windowLocked() const { return rate_ > 0 ? framesAhead_ : pausedFramesAhead; }

void ItemCore::reanchorLocked(const MediaTime& t, std::int64_t clockNanoseconds) {
    anchorTime_ = t;
    anchorClock_ = clockNanoseconds;
    ++timebaseVersion_;
    phase_ = std::max<std::int64_t>(frameIndexLocked(t), 0);
    accounted_ = phase_;
}

void ItemCore::updateLocked(std::int64_t clockNanoseconds) {
    if (!attached_ || rate_ <= 0 || holding_) {
        pruneLocked(frameIndexLocked(anchorTime_));
        return;
    }
    const MediaTime t = timeAtClockLocked(clockNanoseconds);
    if (t >= duration_) {
        accountLocked(lastIndex_ + 1);
        rate_ = 0;
        reanchorLocked(duration_, clockNanoseconds);
        post({ItemEvent::Kind::playedToEnd, 0, true});
    } else {
        accountLocked(frameIndexLocked(t));
    }
    pruneLocked(frameIndexLocked(t));
}

void ItemCore::accountLocked(std::int64_t dueIndex) {
    if (lastIndex_ < 0) return;
    const std::int64_t step = stepLocked();
    if (dueIndex - accounted_ < step) return;
    // Frames accounted_, accounted_ + step, ... whose intervals have ended.
    const std::int64_t count = (dueIndex - accounted_) / step;
    const std::int64_t end = accounted_ + count * step;
    std::int64_t onTime = 0, late = 0;
    for (auto it = slots_.lower_bound(accounted_); it != slots_.end() && it->first < end; ++it) {
        if ((it->first - accounted_) % step != 0 || it->second.state != Slot::State::ready) continue;
        if (it->second.onTime) {
            ++onTime;
        } else if (!it->second.expired) {
            ++late;
        }
    }
    onTime_ += onTime;
    late_ += late;
    dropped_ += count - onTime;
    accounted_ = end;
}

void ItemCore::pruneLocked(std::int64_t dueIndex) {
    if (dueIndex < 0 || slots_.empty()) return;
    // Keep the newest ready picture not after the due frame (it is what shows) and everything after it.
    std::int64_t keepFrom = dueIndex;
    for (auto it = slots_.upper_bound(dueIndex); it != slots_.begin();) {
        --it;
        if (it->second.state == Slot::State::ready && !it->second.expired) {
            keepFrom = it->first;
            break;
        }
    }
    for (auto it = slots_.begin(); it != slots_.end() && it->first < keepFrom;) {
        if (it->second.state == Slot::State::composing) {
            ++it;
        } else {
            it = slots_.erase(it);
        }
    }
}

bool ItemCore::settledLocked(std::int64_t index) const {
    auto found = slots_.find(index);
    return found != slots_.end() && found->second.state != Slot::State::composing;
}

std::int64_t ItemCore::nextToComposeLocked(std::int64_t dueIndex, std::int64_t clockNanoseconds) const {
    if (lastIndex_ < 0 || dueIndex < 0 || composing_ >= maxComposing) return -1;
    const std::int64_t step = stepLocked();
    std::int64_t first = dueIndex + ((phase_ - dueIndex) % step + step) % step;
    // Moving, a frame that cannot be ready by its due time would only show
    // late: start at the first one that can.
    if (movingLocked()) first = std::max(first, firstReachableLocked(clockNanoseconds));
    const int window = windowLocked();
    for (int k = 0; k < window; ++k) {
        const std::int64_t index = first + k * step;
        if (index > lastIndex_) break;
        if (!slots_.contains(index)) return index;
    }
    return -1;
}

std::int64_t ItemCore::nextCutLocked(std::int64_t dueIndex) const {
    for (auto it = std::upper_bound(cuts_.begin(), cuts_.end(), dueIndex); it != cuts_.end(); ++it) {
        if (*it - dueIndex > prepareAheadFrames_) break;
        if (!slots_.contains(*it)) return *it;
    }
    return -1;
}

void ItemCore::storeLocked(std::int64_t index, CompositionResult result, std::int64_t clockNanoseconds,
                           std::int64_t startedClock) {
    auto found = slots_.find(index);
    if (found == slots_.end() || found->second.state != Slot::State::composing) return;
    Slot& slot = found->second;
    if (result.status == CompositionResult::Status::frame && result.frame.empty()) {
        result.status = CompositionResult::Status::error;
        result.errorMessage = "The compositor finished with an empty picture.";
    }
    switch (result.status) {
        case CompositionResult::Status::cancelled:
            slots_.erase(found);  // composed again if still wanted
            return;
        case CompositionResult::Status::frame: {
            slot.state = Slot::State::ready;
            slot.buffer = std::move(result.frame);
            // Pictures made while nothing moves (paused, or holding for the
            // first picture) are in time by definition.
            slot.onTime = clockNanoseconds <= dueClockLocked(index);
            slot.expired = clockNanoseconds >= dueClockLocked(index + stepLocked());
            // The time this picture took beyond the one before it: what each
            // picture adds in a full pipeline, and not inflated for the pictures
            // that waited out a stall together. Only pictures made while moving
            // count: paused, the clock may run on without the pipeline.
            if (movingLocked() && startedClock >= anchorClock_ && clockNanoseconds >= startedClock) {
                latencies_.push_back(clockNanoseconds - std::max(startedClock, std::min(lastReadyClock_, clockNanoseconds)));
                if (latencies_.size() > latencySamples) latencies_.pop_front();
            }
            lastReadyClock_ = clockNanoseconds;
            break;
        }
        case CompositionResult::Status::error:
            slot.state = Slot::State::failed;
            lastFrameError_ = result.errorMessage.empty() ? "The picture could not be composed." : result.errorMessage;
            break;
    }
    if (status_ == PlayerItemStatus::unknown) {
        status_ = PlayerItemStatus::readyToPlay;
        post({ItemEvent::Kind::becameReady, 0, true});
    }
    if (holding_ && index == frameIndexLocked(anchorTime_)) {
        holding_ = false;  // the picture is there: time starts moving now
        reanchorLocked(anchorTime_, clockNanoseconds);
    }
    if (pendingSeek_ && pendingSeek_->second == index) {
        post({ItemEvent::Kind::seekFinished, pendingSeek_->first, true});
        pendingSeek_.reset();
    }
}

void ItemCore::post(ItemEvent event) const {
    if (notify_) notify_(event);
}

// --- the player's side ---

bool ItemCore::attach(Attachment attachment, double rate) {
    std::lock_guard guard(lock_);
    if (attached_ || !failure_.empty()) return false;
    clock_ = std::move(attachment.clock);
    notify_ = std::move(attachment.notify);
    framesAhead_ = std::clamp(attachment.framesAhead, 1, maxFramesAhead);
    if (videoComposition_) {
        const std::int64_t frameBytes = std::max<std::int64_t>(
            static_cast<std::int64_t>(videoComposition_->renderWidth) * videoComposition_->renderHeight * 4, 1);
        framesAhead_ = std::min<int>(framesAhead_, static_cast<int>(std::max<std::int64_t>(maxBytesAhead / frameBytes, pausedFramesAhead)));
    }
    attached_ = true;
    stopping_ = false;
    feederDone_ = false;
    rate_ = sanitizedRate(rate);
    reanchorLocked(anchorTime_, clockNowLocked());
    holding_ = rate_ > 0 && lastIndex_ >= 0;
    if (lastIndex_ < 0) {
        if (status_ == PlayerItemStatus::unknown) {
            status_ = PlayerItemStatus::readyToPlay;
            post({ItemEvent::Kind::becameReady, 0, true});
        }
        if (pendingSeek_) {
            post({ItemEvent::Kind::seekFinished, pendingSeek_->first, true});
            pendingSeek_.reset();
        }
        return true;
    }
    feeder_ = std::thread([this] { feed(); });
    collector_ = std::thread([this] { collect(); });
    if (!cuts_.empty()) preparer_ = std::thread([this] { prepare(); });
    return true;
}

void ItemCore::detach() {
    {
        std::lock_guard guard(lock_);
        if (!attached_ || stopping_) return;
        const std::int64_t now = clockNowLocked();
        updateLocked(now);
        const MediaTime t = timeAtClockLocked(now);
        rate_ = 0;
        holding_ = false;
        reanchorLocked(t, now);
        pendingSeek_.reset();
        notify_ = nullptr;
        stopping_ = true;
    }
    feederWake_.notify_all();
    collectorWake_.notify_all();
    preparerWake_.notify_all();
    if (feeder_.joinable() && videoComposition_) videoComposition_->compositor->cancelAllPendingVideoCompositionRequests();
    if (feeder_.joinable()) feeder_.join();
    if (collector_.joinable()) collector_.join();
    if (preparer_.joinable()) preparer_.join();
    std::optional<Prepared> unused;
    std::lock_guard guard(lock_);
    unused = std::move(prepared_);
    prepared_.reset();
    slots_.clear();
    requests_.clear();
    composing_ = 0;
    attached_ = false;
    stopping_ = false;
    clock_.reset();
}

bool ItemCore::isAttached() const {
    std::lock_guard guard(lock_);
    return attached_;
}

void ItemCore::setRate(double rate) {
    rate = sanitizedRate(rate);
    std::lock_guard guard(lock_);
    if (!failure_.empty()) return;  // a failed item never moves
    const std::int64_t now = clockNowLocked();
    updateLocked(now);
    if (rate == rate_) return;
    const MediaTime t = timeAtClockLocked(now);
    rate_ = rate;
    reanchorLocked(t, now);
    holding_ = attached_ && rate_ > 0 && lastIndex_ >= 0 && !settledLocked(frameIndexLocked(t));
    feederWake_.notify_one();
    preparerWake_.notify_one();
}

double ItemCore::rate() {
    std::lock_guard guard(lock_);
    updateLocked(clockNowLocked());
    return rate_;
}

void ItemCore::seek(const MediaTime& t, std::uint64_t seekID) {
    bool cancelStale = false;
    {
        std::lock_guard guard(lock_);
        MediaTime target = t;
        if (!target.isNumeric()) target = target == MediaTime::positiveInfinity() ? duration_ : MediaTime::zero();
        target = std::clamp(target, MediaTime::zero(), duration_);
        const std::int64_t now = clockNowLocked();
        updateLocked(now);
        reanchorLocked(target, now);
        holding_ = rate_ > 0 && lastIndex_ >= 0;
        ++seekGeneration_;
        if (pendingSeek_) post({ItemEvent::Kind::seekFinished, pendingSeek_->first, false});
        pendingSeek_.reset();

        // Keep only pictures the new window needs; pictures still being composed outside it are cancelled.
        const std::int64_t due = frameIndexLocked(target);
        const std::int64_t step = stepLocked();
        const std::int64_t end = due + static_cast<std::int64_t>(windowLocked()) * step;
        for (auto it = slots_.begin(); it != slots_.end();) {
            const bool inWindow = it->first >= due && it->first < end && (it->first - due) % step == 0;
            if (inWindow) {
                ++it;
            } else if (it->second.state == Slot::State::composing) {
                cancelStale = true;
                ++it;
            } else {
                it = slots_.erase(it);
            }
        }
        if (lastIndex_ < 0 || settledLocked(due)) {
            holding_ = false;
            post({ItemEvent::Kind::seekFinished, seekID, true});
        } else {
            pendingSeek_.emplace(seekID, due);
        }
        cancelStale = cancelStale && attached_;
    }
    feederWake_.notify_one();
    preparerWake_.notify_one();
    if (cancelStale) videoComposition_->compositor->cancelAllPendingVideoCompositionRequests();
}

MediaTime ItemCore::currentTime() {
    std::lock_guard guard(lock_);
    const std::int64_t now = clockNowLocked();
    updateLocked(now);
    return timeAtClockLocked(now);
}

// --- video outputs ---

std::int64_t ItemCore::hostNanoseconds() const {
    std::lock_guard guard(lock_);
    return clock_ ? clock_->hostNanoseconds() : HostClock::system()->nanoseconds();
}

MediaTime ItemCore::itemTimeForHostTime(std::int64_t hostNanoseconds) const {
    std::lock_guard guard(lock_);
    if (!attached_ || !clock_) return MediaTime::invalid();
    return timeAtClockLocked(clock_->clockNanosecondsAtHost(hostNanoseconds));
}

std::optional<ItemCore::Picture> ItemCore::pictureFor(const MediaTime& itemTime) {
    std::lock_guard guard(lock_);
    if (!attached_ || lastIndex_ < 0 || !itemTime.isValid()) return std::nullopt;
    updateLocked(clockNowLocked());
    const std::int64_t due = frameIndexLocked(itemTime);
    // A picture finished after its interval ended was never on screen in time: it is not handed out.
    for (auto it = slots_.upper_bound(due); it != slots_.begin();) {
        --it;
        if (it->second.state == Slot::State::ready && !it->second.expired)
            return Picture{it->first, seekGeneration_, it->second.buffer, frameDuration_.multiplied(it->first)};
    }
    return std::nullopt;
}

// --- sound ---

void ItemCore::renderAudio(std::int64_t deviceFrame, float* out, std::int64_t frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * frames, 0.0f);
    if (soundTrackIDs_.empty()) return;
    MediaTime anchorTime;
    std::int64_t anchorClock = 0;
    double rate = 0;
    bool moving = false;
    std::uint64_t version = 0;
    std::shared_ptr<const AudioMix> mix;
    {
        std::lock_guard guard(lock_);
        moving = attached_ && rate_ > 0 && !holding_;
        anchorTime = anchorTime_;
        anchorClock = anchorClock_;
        rate = rate_;
        version = timebaseVersion_;
        mix = mix_;
    }
    AudioState& a = *audio_;
    if (!moving || rate > maxAudibleRate || !anchorTime.isNumeric()) {
        a.continuous = false;
        return;
    }
    double position = 0;
    if (a.continuous && a.version == version && a.nextDeviceFrame == deviceFrame) {
        position = a.nextPosition;
    } else {
        const double clockSeconds = static_cast<double>(deviceFrame) / soundSampleRate;
        const double anchorSeconds = static_cast<double>(anchorClock) / nanosecondsPerSecond;
        position = (anchorTime.seconds() + std::max(clockSeconds - anchorSeconds, 0.0) * rate) * soundSampleRate;
    }
    a.continuous = true;
    a.version = version;
    a.nextDeviceFrame = deviceFrame + frames;
    a.nextPosition = position + static_cast<double>(frames) * rate;

    if (!a.opened) {
        a.opened = true;
        for (int id : soundTrackIDs_) {
            try {
                a.readers.emplace_back(id, std::make_unique<CompositionAudioReader>(composition_, id));
            } catch (const MediaError&) {
                // A track that cannot be read stays silent.
            }
        }
    }
    // Adds every audible track's frames [start, start + count) into dest.
    auto mixTracks = [&](std::int64_t start, std::int64_t count, float* dest) {
        std::int64_t skip = 0;
        if (start < 0) {
            skip = std::min(-start, count);  // before the item's start: silence
            start += skip;
        }
        const std::int64_t readCount = count - skip;
        if (readCount <= 0) return;
        a.track.resize(static_cast<std::size_t>(2 * readCount));
        for (auto& [id, reader] : a.readers) {
            const float volume = mix->volumeForTrack(id);
            if (volume == 0.0f) continue;
            try {
                reader->read(start, readCount, a.track.data());
            } catch (const MediaError&) {
                continue;
            }
            float* target = dest + 2 * skip;
            for (std::int64_t i = 0; i < 2 * readCount; ++i) target[i] += volume * a.track[static_cast<std::size_t>(i)];
        }
    };
    if (rate == 1.0) {
        mixTracks(std::llround(position), frames, out);
        return;
    }
    // Other speeds: read the source span and interpolate linearly.
    const std::int64_t first = static_cast<std::int64_t>(std::floor(position));
    const std::int64_t span =
        static_cast<std::int64_t>(std::floor(position + static_cast<double>(frames - 1) * rate)) - first + 2;
    a.mixed.assign(static_cast<std::size_t>(2 * span), 0.0f);
    mixTracks(first, span, a.mixed.data());
    for (std::int64_t k = 0; k < frames; ++k) {
        const double p = position + static_cast<double>(k) * rate - static_cast<double>(first);
        const std::int64_t i = std::clamp<std::int64_t>(static_cast<std::int64_t>(p), 0, span - 2);
        const float f = static_cast<float>(p - static_cast<double>(i));
        for (int c = 0; c < 2; ++c) {
            const float a0 = a.mixed[static_cast<std::size_t>(2 * i + c)];
            const float a1 = a.mixed[static_cast<std::size_t>(2 * (i + 1) + c)];
            out[2 * k + c] = a0 + (a1 - a0) * f;
        }
    }
}

// --- composing threads ---

void ItemCore::feed() {
    std::unique_ptr<CompositionFrameReader> reader;
    std::unique_lock guard(lock_);
    while (!stopping_) {
        const std::int64_t now = clockNowLocked();
        updateLocked(now);
        const std::int64_t index = nextToComposeLocked(frameIndexLocked(timeAtClockLocked(now)), now);
        if (index < 0 || index == preparingIndex_) {
            // Nothing to do, or the preparer is reading this very frame: wait for it rather than read it twice.
            if (rate_ > 0 && !holding_ && index < 0) {
                feederWake_.wait_for(guard, playingPoll);
            } else {
                feederWake_.wait(guard);
            }
            continue;
        }
        slots_[index] = Slot{};
        ++composing_;
        const std::int64_t startedClock = now;
        std::optional<Prepared> taken;
        if (prepared_ && prepared_->index == index) {
            taken = std::move(prepared_);
            prepared_.reset();
            preparerWake_.notify_one();
        }
        guard.unlock();

        const MediaTime t = frameDuration_.multiplied(index);
        std::shared_ptr<CompositionRequest> request;
        std::unique_ptr<CompositionFrameReader> previous;
        std::string error;
        try {
            if (taken) {
                // The cut was read ahead: go on with the reader that stands there.
                previous = std::move(reader);
                reader = std::move(taken->reader);
                request = std::make_shared<CompositionRequest>(t, taken->instruction, std::move(taken->sourceFrames),
                                                               renderContext_);
            } else if (std::shared_ptr<const VideoCompositionInstruction> instruction = videoComposition_->instructionAt(t);
                       !instruction) {
                error = "No instruction covers the time " + t.description() + ".";
            } else {
                if (!reader) reader = std::make_unique<CompositionFrameReader>(composition_, videoComposition_);
                request = std::make_shared<CompositionRequest>(
                    t, instruction, reader->sourceFramesAt(t, instruction->requiredSourceTrackIDs), renderContext_);
            }
        } catch (const std::exception& failure) {
            error = failure.what();
            request.reset();
        }
        previous.reset();
        taken.reset();

        guard.lock();
        // Decoding took so long that the picture could only show late: drop
        // it rather than compose it, and go on with a frame that can be in time.
        if (request && movingLocked() && clockNowLocked() > dueClockLocked(index)) {
            guard.unlock();
            request.reset();
            guard.lock();
            --composing_;
            if (auto found = slots_.find(index); found != slots_.end() && found->second.state == Slot::State::composing)
                slots_.erase(found);
            continue;
        }
        if (request) {
            // A picture is ready when the compositor finishes it; the collector may
            // wake later. Host time only: the sound clock may be gone by then.
            if (clock_) request->stampFinishWith([clock = clock_] { return clock->hostNanoseconds(); });
            guard.unlock();
            videoComposition_->compositor->startRequest(request);
            guard.lock();
            requests_.push_back({index, std::move(request), startedClock});
            collectorWake_.notify_one();
        } else {
            --composing_;
            CompositionResult failed;
            failed.status = CompositionResult::Status::error;
            failed.errorMessage = error;
            storeLocked(index, std::move(failed), clockNowLocked(), startedClock);
        }
    }
    feederDone_ = true;
    collectorWake_.notify_all();
    guard.unlock();
    reader.reset();
}

void ItemCore::prepare() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
        const std::int64_t due = frameIndexLocked(timeAtClockLocked(clockNowLocked()));
        // A reader for a cut the feeder has passed, or that a seek put out of reach, is dropped.
        if (prepared_ && (prepared_->index < due || slots_.contains(prepared_->index) ||
                          prepared_->index - due > prepareAheadFrames_)) {
            std::optional<Prepared> stale = std::move(prepared_);
            prepared_.reset();
            guard.unlock();
            stale.reset();
            guard.lock();
            continue;
        }
        // Only normal-speed play needs it: paused, nothing moves; fast forward skips most frames.
        const bool playing = rate_ > 0 && rate_ < 2;
        const std::int64_t cut = playing && !prepared_ ? nextCutLocked(due) : -1;
        if (cut < 0) {
            if (playing) {
                preparerWake_.wait_for(guard, preparePoll);
            } else {
                preparerWake_.wait(guard);
            }
            continue;
        }
        preparingIndex_ = cut;
        guard.unlock();

        Prepared ready;
        ready.index = cut;
        const MediaTime t = frameDuration_.multiplied(cut);
        try {
            ready.instruction = videoComposition_->instructionAt(t);
            if (ready.instruction) {
                ready.reader = std::make_unique<CompositionFrameReader>(composition_, videoComposition_);
                ready.sourceFrames = ready.reader->sourceFramesAt(t, ready.instruction->requiredSourceTrackIDs);
            }
        } catch (const std::exception&) {
            ready.reader.reset();  // the feeder reads the cut itself and meets the error there
        }

        guard.lock();
        preparingIndex_ = -1;
        feederWake_.notify_one();
        if (ready.reader && !stopping_ && !slots_.contains(cut)) {
            prepared_ = std::move(ready);
        } else {
            guard.unlock();
            ready = Prepared{};
            guard.lock();
        }
    }
}

void ItemCore::collect() {
    std::unique_lock guard(lock_);
    for (;;) {
        collectorWake_.wait(guard, [&] { return !requests_.empty() || feederDone_; });
        if (requests_.empty()) return;
        const PendingRequest pending = requests_.front();
        guard.unlock();
        CompositionResult result = pending.request->wait();
        guard.lock();
        requests_.pop_front();
        --composing_;
        const std::int64_t readyClock = clock_ && result.finishedHostNanoseconds
                                            ? clock_->clockNanosecondsAtHost(*result.finishedHostNanoseconds)
                                            : clockNowLocked();
        storeLocked(pending.index, std::move(result), readyClock, pending.startedClock);
        feederWake_.notify_one();
    }
}

}  // namespace detail

// --- PlayerItem ---

std::shared_ptr<PlayerItem> PlayerItem::make(std::shared_ptr<const Composition> composition,
                                             std::shared_ptr<const VideoComposition> videoComposition) {
    std::string failure;
    if (!composition) {
        failure = "The player item has no composition.";
    } else if (videoComposition) {
        const MediaTime& step = videoComposition->frameDuration;
        if (!videoComposition->compositor)
            failure = "The video composition has no compositor.";
        else if (!step.isNumeric() || step <= MediaTime::zero())
            failure = "The video composition has no frame duration.";
        else if (videoComposition->renderWidth < 1 || videoComposition->renderHeight < 1)
            failure = "The video composition has no render size.";
    } else if (!composition->tracks(MediaType::video).empty()) {
        failure = "The composition has video tracks but no video composition.";
    }
    if (!failure.empty()) videoComposition.reset();
    return std::shared_ptr<PlayerItem>(new PlayerItem(
        std::make_shared<detail::ItemCore>(std::move(composition), std::move(videoComposition), std::move(failure))));
}

std::shared_ptr<PlayerItem> PlayerItem::make(std::shared_ptr<const MediaAsset> asset) {
    if (!asset)
        return std::shared_ptr<PlayerItem>(
            new PlayerItem(std::make_shared<detail::ItemCore>(nullptr, nullptr, "The player item has no file.")));
    auto composition = std::make_shared<Composition>();
    std::shared_ptr<VideoComposition> videoComposition;
    std::string failure;
    try {
        if (const AssetTrack* video = asset->firstTrack(MediaType::video);
            video && video->timeRange.isValid() && !video->timeRange.isEmpty()) {
            CompositionTrack& track = composition->addTrack(MediaType::video);
            track.insertTimeRange(video->timeRange, asset->path(), *video, video->timeRange.start);
            videoComposition = std::make_shared<VideoComposition>();
            videoComposition->frameDuration = detail::frameDurationOf(*video);
            videoComposition->renderWidth = std::max(video->naturalWidth, 1);
            videoComposition->renderHeight = std::max(video->naturalHeight, 1);
            videoComposition->colorTags = video->colorTags;
            videoComposition->compositor = std::make_shared<detail::PassThroughCompositor>();
            videoComposition->instructions.push_back(std::make_shared<VideoCompositionInstruction>(
                MediaTimeRange{MediaTime::zero(), track.end()}, std::vector<int>{track.trackID()}));
        }
        if (const AssetTrack* sound = asset->firstTrack(MediaType::audio);
            sound && sound->timeRange.isValid() && !sound->timeRange.isEmpty()) {
            composition->addTrack(MediaType::audio)
                .insertTimeRange(sound->timeRange, asset->path(), *sound, sound->timeRange.start);
        }
    } catch (const MediaError& error) {
        failure = error.what();
        videoComposition.reset();
    }
    return std::shared_ptr<PlayerItem>(
        new PlayerItem(std::make_shared<detail::ItemCore>(std::move(composition), std::move(videoComposition), std::move(failure))));
}

PlayerItem::~PlayerItem() = default;

const std::shared_ptr<const Composition>& PlayerItem::composition() const { return core_->composition(); }
const std::shared_ptr<const VideoComposition>& PlayerItem::videoComposition() const { return core_->videoComposition(); }
MediaTime PlayerItem::duration() const { return core_->duration(); }
void PlayerItem::setAudioMix(AudioMix mix) { core_->setAudioMix(std::move(mix)); }
AudioMix PlayerItem::audioMix() const { return core_->audioMix(); }
PlayerItemStatus PlayerItem::status() const { return core_->status(); }
std::string PlayerItem::errorMessage() const { return core_->errorMessage(); }
std::string PlayerItem::lastFrameErrorMessage() const { return core_->lastFrameErrorMessage(); }
MediaTime PlayerItem::currentTime() const { return core_->currentTime(); }
std::int64_t PlayerItem::onTimeVideoFrameCount() const { return core_->onTimeFrameCount(); }
std::int64_t PlayerItem::lateVideoFrameCount() const { return core_->lateFrameCount(); }
std::int64_t PlayerItem::droppedVideoFrameCount() const { return core_->droppedFrameCount(); }

void PlayerItem::addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output) {
    if (output) output->follow(core_);
}

// --- PlayerItemVideoOutput ---

struct PlayerItemVideoOutput::State {
    mutable std::mutex lock;
    std::weak_ptr<detail::ItemCore> core;
    // The picture handed out last; a fresh output has handed out none.
    bool handedOut = false;
    std::int64_t lastIndex = -1;
    std::uint64_t lastGeneration = 0;

    bool isNew(const detail::ItemCore::Picture& picture) const {
        return !handedOut || picture.index != lastIndex || picture.seekGeneration != lastGeneration;
    }
};

PlayerItemVideoOutput::PlayerItemVideoOutput() : state_(std::make_unique<State>()) {}
PlayerItemVideoOutput::~PlayerItemVideoOutput() = default;

void PlayerItemVideoOutput::follow(const std::shared_ptr<detail::ItemCore>& core) {
    std::lock_guard guard(state_->lock);
    state_->core = core;
    state_->handedOut = false;
}

std::int64_t PlayerItemVideoOutput::currentHostTime() const {
    std::shared_ptr<detail::ItemCore> core;
    {
        std::lock_guard guard(state_->lock);
        core = state_->core.lock();
    }
    return core ? core->hostNanoseconds() : HostClock::system()->nanoseconds();
}

MediaTime PlayerItemVideoOutput::itemTimeForHostTime(std::int64_t hostNanoseconds) const {
    std::shared_ptr<detail::ItemCore> core;
    {
        std::lock_guard guard(state_->lock);
        core = state_->core.lock();
    }
    return core ? core->itemTimeForHostTime(hostNanoseconds) : MediaTime::invalid();
}

bool PlayerItemVideoOutput::hasNewPixelBufferForItemTime(const MediaTime& itemTime) const {
    std::lock_guard guard(state_->lock);
    std::shared_ptr<detail::ItemCore> core = state_->core.lock();
    if (!core) return false;
    std::optional<detail::ItemCore::Picture> picture = core->pictureFor(itemTime);
    return picture && state_->isNew(*picture);
}

std::optional<PixelBuffer> PlayerItemVideoOutput::copyPixelBufferForItemTime(const MediaTime& itemTime, MediaTime* displayTime) {
    std::lock_guard guard(state_->lock);
    std::shared_ptr<detail::ItemCore> core = state_->core.lock();
    if (!core) return std::nullopt;
    std::optional<detail::ItemCore::Picture> picture = core->pictureFor(itemTime);
    if (!picture || !state_->isNew(*picture)) return std::nullopt;
    state_->handedOut = true;
    state_->lastIndex = picture->index;
    state_->lastGeneration = picture->seekGeneration;
    if (displayTime) *displayTime = picture->time;
    return std::move(picture->buffer);
}

}  // namespace orv::media
