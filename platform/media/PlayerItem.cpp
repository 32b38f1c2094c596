/*
 * Builds player items and hands their pictures to video outputs. Each make() validates its input
 * and wraps an ItemCore; a non-empty failure string makes that core failed, and a failed item also
 * loses its video composition. The file version builds a composition from the file's first video
 * and first sound track, with a pass-through compositor. PlayerItem forwards every query to its
 * core, and a video output holds only a weak reference to the core it follows plus the index and
 * seek generation of the picture it handed out last, so each picture goes out once.
 */
#include "platform/media/PlayerItem.h"

#include <algorithm>
#include <cstring>

#include "platform/media/Clock.h"
#include "platform/media/MediaError.h"
#include "platform/media/PlayerItemCore.h"

namespace orv::media {

namespace {

// Shows the source frame of the instruction's first track as it is, or opaque
// black where the track holds nothing. Finishes each request at once.
class PassThroughCompositor final : public VideoCompositor {
public:
    // Finishes every request before returning, which is why cancelling has nothing to do.
    void startRequest(std::shared_ptr<CompositionRequest> request) override {
        const auto& ids = request->instruction()->requiredSourceTrackIDs;
        if (!ids.empty()) {
            if (std::optional<PixelBuffer> frame = request->sourceFrameByTrackID(ids.front())) {
                request->finishWithComposedVideoFrame(*frame);
                return;
            }
        }
        // Used when there is no required track or that track has no frame at this time.
        PixelBuffer black = request->renderContext().newPixelBuffer();
        if (black.empty()) {
            request->finishWithError("orv.media", 0, "No frame buffer");
            return;
        }
        for (int y = 0; y < black.height; ++y) {
            std::uint8_t* row = black.row(y);
            // Zeroes the row's pixel bytes, four per pixel; the loop then sets the fourth byte of
            // each pixel to 255 so the black is opaque.
            std::memset(row, 0, static_cast<std::size_t>(black.width) * 4);
            for (int x = 0; x < black.width; ++x) row[4 * x + 3] = 255;
        }
        request->finishWithComposedVideoFrame(std::move(black));
    }
    void cancelAllPendingVideoCompositionRequests() override {}
};

MediaTime frameDurationOf(const AssetTrack& track) {
    // A numeric, positive minimum frame duration wins over the nominal frame rate.
    if (track.minFrameDuration.isNumeric() && track.minFrameDuration > MediaTime::zero()) return track.minFrameDuration;
    if (track.nominalFrameRate > 0) {
        // On a 90000 timescale: 25 fps gives 0.04 s, 3600 ticks.
        MediaTime t = MediaTime::fromSeconds(1.0 / track.nominalFrameRate, 90000);
        if (t.isNumeric() && t > MediaTime::zero()) return t;
    }
    // Neither a usable minimum duration nor a positive rate: 1/30 s.
    return MediaTime(1, 30);
}

}  // namespace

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
    // A failed item keeps no video composition, so videoComposition() returns null for it.
    if (!failure.empty()) videoComposition.reset();
    // The constructor is private, which rules out make_shared here.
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
            // Inserted at the track's own start time, so composition time matches file time.
            track.insertTimeRange(video->timeRange, asset->path(), *video, video->timeRange.start);
            videoComposition = std::make_shared<VideoComposition>();
            videoComposition->frameDuration = frameDurationOf(*video);
            // At least 1 by 1, since make() would fail a render size below that.
            videoComposition->renderWidth = std::max(video->naturalWidth, 1);
            videoComposition->renderHeight = std::max(video->naturalHeight, 1);
            videoComposition->colorTags = video->colorTags;
            videoComposition->compositor = std::make_shared<PassThroughCompositor>();
            // One instruction over the whole video track, requiring that track, for
            // PassThroughCompositor to show.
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
    // A null output is ignored; a valid one drops whatever item it followed before.
    if (output) output->follow(core_);
}

// --- PlayerItemVideoOutput ---

struct PlayerItemVideoOutput::State {
    mutable std::mutex lock;
    std::weak_ptr<detail::ItemCore> core;
    // The picture handed out last; a fresh output has handed out none.
    bool handedOut = false;
    // Index and seek generation of the last picture handed out.
    std::int64_t lastIndex = -1;
    std::uint64_t lastGeneration = 0;

    bool isNew(const detail::ItemCore::Picture& picture) const {
        // A new seek generation makes even the same frame index new, so seeking back to the frame
        // on screen hands it out again.
        return !handedOut || picture.index != lastIndex || picture.seekGeneration != lastGeneration;
    }
};

PlayerItemVideoOutput::PlayerItemVideoOutput() : state_(std::make_unique<State>()) {}
PlayerItemVideoOutput::~PlayerItemVideoOutput() = default;

void PlayerItemVideoOutput::follow(const std::shared_ptr<detail::ItemCore>& core) {
    std::lock_guard guard(state_->lock);
    state_->core = core;
    // The first picture of the newly followed item always counts as new.
    state_->handedOut = false;
}

std::int64_t PlayerItemVideoOutput::currentHostTime() const {
    std::shared_ptr<detail::ItemCore> core;
    {
        std::lock_guard guard(state_->lock);
        // The core is locked out of the weak reference under the output's lock and called after
        // releasing it.
        core = state_->core.lock();
    }
    // An item not followed or already destroyed reports the system clock.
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
    // Here the output lock stays held through the core call, so testing and taking a picture
    // cannot interleave with another caller.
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
    // Marks this picture as handed out, so the next call for the same frame and generation returns
    // nothing.
    state_->handedOut = true;
    state_->lastIndex = picture->index;
    state_->lastGeneration = picture->seekGeneration;
    if (displayTime) *displayTime = picture->time;
    // The core's Picture is a local copy, so moving its buffer out leaves the core's slot as it
    // was.
    return std::move(picture->buffer);
}

}  // namespace orv::media
