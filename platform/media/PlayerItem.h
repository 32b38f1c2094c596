#pragma once
// What a Player plays: a composition shown through its video composition and
// compositor (or a file, shown and heard as it is), with the volumes of its
// sound tracks, its status and the video outputs that take its pictures.
//
// Items are made and configured on the main thread and shared by
// shared_ptr; the audio mix, status, time and counts may be read from any
// thread. An item is current in at most one player at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelBuffer.h"
#include "platform/media/VideoComposition.h"

namespace orv::media {

namespace detail {
class ItemCore;
}

// Linear volume per composition sound track (1 = as recorded). Tracks
// without an entry play at 1. Plain value; the engine fills it from its own
// mix (per track id one volume) and may replace it while the item plays.
struct AudioMix {
    std::map<int, float> volumeByTrackID;

    float volumeForTrack(int trackID) const {
        auto found = volumeByTrackID.find(trackID);
        return found == volumeByTrackID.end() ? 1.0f : found->second;
    }
    friend bool operator==(const AudioMix&, const AudioMix&) = default;
};

enum class PlayerItemStatus : std::uint8_t {
    unknown,      // not yet played in a player
    readyToPlay,  // its first picture (or, without pictures, its sound) is ready
    failed,       // it cannot play; errorMessage() says why
};

class PlayerItemVideoOutput;

class PlayerItem {
public:
    // Plays `composition` through `videoComposition` and its compositor. A
    // composition without video tracks needs no video composition (sound
    // only). The item fails (status failed, errorMessage says why) without a
    // composition, with video tracks but no video composition, or when the
    // video composition has no compositor, no frame duration or no render size.
    static std::shared_ptr<PlayerItem> make(std::shared_ptr<const Composition> composition,
                                            std::shared_ptr<const VideoComposition> videoComposition = nullptr);
    // Plays a file from its start: its first video track, shown as it is on the
    // file's own frame grid at its stored size (the preferred transform is left
    // to the viewer), and its first sound track.
    static std::shared_ptr<PlayerItem> make(std::shared_ptr<const MediaAsset> asset);
    ~PlayerItem();
    PlayerItem(const PlayerItem&) = delete;
    PlayerItem& operator=(const PlayerItem&) = delete;

    const std::shared_ptr<const Composition>& composition() const;
    // The video composition in use: a file's item makes its own (pass-through);
    // null for sound only or a failed item.
    const std::shared_ptr<const VideoComposition>& videoComposition() const;
    // The composition's duration.
    MediaTime duration() const;
    // Playing backwards is left to the caller (it steps back frame by frame).
    bool canPlayReverse() const { return false; }

    // Replaces the volumes; heard within the sound output's buffer (about 0.1 s),
    // without rebuilding anything. Any thread.
    void setAudioMix(AudioMix mix);
    AudioMix audioMix() const;

    PlayerItemStatus status() const;
    // Why the item failed; empty otherwise.
    std::string errorMessage() const;
    // The message of the last picture the compositor could not draw (the picture
    // is skipped and counted as dropped); empty when none failed.
    std::string lastFrameErrorMessage() const;

    // Where the item stands: while playing, the time for the current host time.
    MediaTime currentTime() const;
    // Since the item started playing, counted as each frame's display
    // interval ends: frames whose picture was ready by the frame's due time
    // (the start of its interval), the only ones that count as shown on time;
    // frames shown late (ready within their interval); and frames not shown
    // by their due time (late or never; pictures that would only have been
    // ready after their interval are never composed or handed out).
    std::int64_t onTimeVideoFrameCount() const;
    std::int64_t lateVideoFrameCount() const;
    std::int64_t droppedVideoFrameCount() const;

    // Lets `output` take this item's pictures (it leaves the item it followed before).
    void addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output);

    // Internal to the player (platform/media/PlayerItemCore.h).
    const std::shared_ptr<detail::ItemCore>& core() const { return core_; }

private:
    explicit PlayerItem(std::shared_ptr<detail::ItemCore> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::ItemCore> core_;
};

// Hands out the item's pictures for display: the newest composed picture for
// an item time, each picture once (BGRA, tagged as the video composition
// says). It follows the item it was last added to (PlayerItem::addOutput).
// Thread-safe; usually polled from the main thread.
class PlayerItemVideoOutput {
public:
    PlayerItemVideoOutput();
    ~PlayerItemVideoOutput();
    PlayerItemVideoOutput(const PlayerItemVideoOutput&) = delete;
    PlayerItemVideoOutput& operator=(const PlayerItemVideoOutput&) = delete;

    // Now, on the host clock of the player the item plays in (the system clock when it plays in none).
    std::int64_t currentHostTime() const;
    // The item time shown at a host time; invalid while the item is not current in a player.
    MediaTime itemTimeForHostTime(std::int64_t hostNanoseconds) const;
    // Whether a picture for itemTime is ready that this output has not handed out yet.
    bool hasNewPixelBufferForItemTime(const MediaTime& itemTime) const;
    // That picture (shared, read-only) and its frame time; none when there is no new one.
    std::optional<PixelBuffer> copyPixelBufferForItemTime(const MediaTime& itemTime, MediaTime* displayTime = nullptr);

private:
    friend class PlayerItem;
    void follow(const std::shared_ptr<detail::ItemCore>& core);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
