#include "platform/media/PlayerItemCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "platform/media/Clock.h"
#include "platform/media/CompositionFrameReader.h"

namespace orv::media::detail {

namespace {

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
// Frame latencies kept for the median that predicts the next frame's.
constexpr std::size_t latencySamples = 9;

double sanitizedRate(double rate) { return std::isfinite(rate) && rate > 0 ? rate : 0.0; }

}  // namespace

ItemCore::ItemCore(std::shared_ptr<const Composition> composition, std::shared_ptr<const VideoComposition> videoComposition,
                   std::string failure)
    : composition_(std::move(composition)),
      videoComposition_(std::move(videoComposition)),
      failure_(std::move(failure)),
      mix_(std::make_shared<AudioMix>()) {
    if (!failure_.empty()) {
        status_ = PlayerItemStatus::failed;
        return;
    }
    duration_ = composition_->duration();
    if (!duration_.isNumeric() || duration_ < MediaTime::zero()) duration_ = MediaTime::zero();
    timebase_.duration = duration_;
    std::vector<int> soundTrackIDs;
    for (const CompositionTrack* track : composition_->tracks(MediaType::audio)) soundTrackIDs.push_back(track->trackID());
    if (!soundTrackIDs.empty()) {
        sound_ = std::make_unique<ItemSound>(composition_, std::move(soundTrackIDs));
        publishSoundLocked();
    }
    if (videoComposition_) {
        grid_ = FrameGrid::forDuration(videoComposition_->frameDuration, duration_);
        renderContext_ = std::make_shared<RenderContext>(videoComposition_->renderWidth, videoComposition_->renderHeight,
                                                         videoComposition_->colorTags);
        videoComposition_->compositor->renderContextChanged(*renderContext_);
        prepareAheadFrames_ = std::max<std::int64_t>(floorDivide(prepareAhead, grid_.frameDuration), 1);
        // The first frame at or after each segment and instruction start.
        std::set<std::int64_t> cuts;
        auto addCut = [&](const MediaTime& start) {
            if (!start.isNumeric() || start <= MediaTime::zero()) return;
            const std::int64_t index = grid_.firstStartingAtOrAfter(start);
            if (index > 0 && index <= grid_.lastIndex) cuts.insert(index);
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
    if (sound_) sound_->setMix(*shared);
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

std::int64_t ItemCore::clockNowLocked() const { return clock_ ? clock_->clockNanoseconds() : timebase_.anchorClock; }

std::int64_t ItemCore::clockAtTimeLocked(const MediaTime& t) const {
    return attached_ ? timebase_.clockAtTime(t) : std::numeric_limits<std::int64_t>::max();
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
    return alignToPhase(index, phase_, stepLocked());
}

int ItemCore::windowLocked() const { return timebase_.rate > 0 ? framesAhead_ : pausedFramesAhead; }

void ItemCore::reanchorLocked(const MediaTime& t, std::int64_t clockNanoseconds) {
    timebase_.anchorTime = t;
    timebase_.anchorClock = clockNanoseconds;
    ++timebaseVersion_;
    phase_ = std::max<std::int64_t>(frameIndexLocked(t), 0);
    accounted_ = phase_;
}

void ItemCore::updateLocked(std::int64_t clockNanoseconds) {
    if (!attached_ || timebase_.rate <= 0 || timebase_.holding) {
        pruneLocked(frameIndexLocked(timebase_.anchorTime));
        return;
    }
    const MediaTime t = timeAtClockLocked(clockNanoseconds);
    if (t >= duration_) {
        accountLocked(grid_.lastIndex + 1);
        timebase_.rate = 0;
        reanchorLocked(duration_, clockNanoseconds);
        publishSoundLocked();
        post({ItemEvent::Kind::playedToEnd, 0, true});
    } else {
        accountLocked(frameIndexLocked(t));
    }
    pruneLocked(frameIndexLocked(t));
}

void ItemCore::accountLocked(std::int64_t dueIndex) {
    if (grid_.lastIndex < 0) return;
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
    if (grid_.lastIndex < 0 || dueIndex < 0 || composing_ >= maxComposing) return -1;
    FrameWindow window{alignToPhase(dueIndex, phase_, stepLocked()), stepLocked(), windowLocked()};
    // Moving, a frame that cannot be ready by its due time would only show
    // late: start at the first one that can.
    if (movingLocked()) window.first = std::max(window.first, firstReachableLocked(clockNanoseconds));
    for (int k = 0; k < window.count; ++k) {
        const std::int64_t index = window.at(k);
        if (index > grid_.lastIndex) break;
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
            if (movingLocked() && startedClock >= timebase_.anchorClock && clockNanoseconds >= startedClock) {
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
    if (timebase_.holding && index == frameIndexLocked(timebase_.anchorTime)) {
        timebase_.holding = false;  // the picture is there: time starts moving now
        reanchorLocked(timebase_.anchorTime, clockNanoseconds);
        publishSoundLocked();
    }
    if (pendingSeek_ && pendingSeek_->second == index) {
        post({ItemEvent::Kind::seekFinished, pendingSeek_->first, true});
        pendingSeek_.reset();
    }
}

void ItemCore::publishSoundLocked() {
    if (sound_) sound_->setTimebase(timebase_, attached_ && timebase_.moving(), timebaseVersion_);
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
    timebase_.rate = sanitizedRate(rate);
    reanchorLocked(timebase_.anchorTime, clockNowLocked());
    timebase_.holding = timebase_.rate > 0 && grid_.lastIndex >= 0;
    publishSoundLocked();
    if (sound_ && attachment.sound && clock_) sound_->start([clock = clock_] { return clock->clockNanoseconds(); });
    if (grid_.lastIndex < 0) {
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
        timebase_.rate = 0;
        timebase_.holding = false;
        reanchorLocked(t, now);
        publishSoundLocked();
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
    if (sound_) sound_->stop();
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
    if (rate == timebase_.rate) return;
    const MediaTime t = timeAtClockLocked(now);
    timebase_.rate = rate;
    reanchorLocked(t, now);
    timebase_.holding = attached_ && timebase_.rate > 0 && grid_.lastIndex >= 0 && !settledLocked(frameIndexLocked(t));
    publishSoundLocked();
    feederWake_.notify_one();
    preparerWake_.notify_one();
}

double ItemCore::rate() {
    std::lock_guard guard(lock_);
    updateLocked(clockNowLocked());
    return timebase_.rate;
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
        timebase_.holding = timebase_.rate > 0 && grid_.lastIndex >= 0;
        ++seekGeneration_;
        if (pendingSeek_) post({ItemEvent::Kind::seekFinished, pendingSeek_->first, false});
        pendingSeek_.reset();

        // Keep only pictures the new window needs; pictures still being composed outside it are cancelled.
        const std::int64_t due = frameIndexLocked(target);
        const FrameWindow window{due, stepLocked(), windowLocked()};
        for (auto it = slots_.begin(); it != slots_.end();) {
            if (window.contains(it->first)) {
                ++it;
            } else if (it->second.state == Slot::State::composing) {
                cancelStale = true;
                ++it;
            } else {
                it = slots_.erase(it);
            }
        }
        if (grid_.lastIndex < 0 || settledLocked(due)) {
            timebase_.holding = false;
            post({ItemEvent::Kind::seekFinished, seekID, true});
        } else {
            pendingSeek_.emplace(seekID, due);
        }
        publishSoundLocked();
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
    if (!attached_ || grid_.lastIndex < 0 || !itemTime.isValid()) return std::nullopt;
    updateLocked(clockNowLocked());
    const std::int64_t due = frameIndexLocked(itemTime);
    // A picture finished after its interval ended was never on screen in time: it is not handed out.
    for (auto it = slots_.upper_bound(due); it != slots_.begin();) {
        --it;
        if (it->second.state == Slot::State::ready && !it->second.expired)
            return Picture{it->first, seekGeneration_, it->second.buffer, grid_.startOf(it->first)};
    }
    return std::nullopt;
}

// --- the sound output's thread ---

void ItemCore::renderAudio(std::int64_t deviceFrame, float* out, std::int64_t frames) {
    if (sound_) {
        sound_->render(deviceFrame, out, frames);
    } else if (frames > 0) {
        std::fill(out, out + 2 * frames, 0.0f);
    }
}

std::int64_t ItemCore::soundUnderrunCount() const { return sound_ ? sound_->underrunCount() : 0; }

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
            if (timebase_.rate > 0 && !timebase_.holding && index < 0) {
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

        const MediaTime t = grid_.startOf(index);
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
        const bool playing = timebase_.rate > 0 && timebase_.rate < 2;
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
        const MediaTime t = grid_.startOf(cut);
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

}  // namespace orv::media::detail
