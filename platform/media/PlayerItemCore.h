#pragma once
// Internal to the player: the playing state of one item. It keeps the item's
// timebase (an anchor on the driving clock and a rate), composes pictures
// ahead of the play position on threads of its own while the item is
// current in a player, counts pictures on time, late and dropped, and hands
// its sound to the player's sound output through an ItemSound.
//
// Truthful timing: a frame is due when the play position reaches its start.
// It counts as shown only when its picture was ready by then; one ready
// within its interval is late; one not ready before its interval ended is
// dropped and never handed out. While moving, the feeder starts only frames
// whose pictures can still be ready by their due time (from the measured
// time a frame takes, decode to finished picture): when behind, it skips to
// the first such frame instead of finishing frames that would show late.
//
// Composing: the feeder decodes source frames in frame order with one
// CompositionFrameReader (every file read forward, never twice) and starts
// the compositor's requests; the collector waits for them in order, so
// decoding the next frame overlaps composing this one. Opening a file and
// decoding its first frame takes a few hundred milliseconds, so while
// playing, the preparer opens a second reader at the next cut (a segment or
// instruction start) up to 2 s ahead and decodes the cut's frame; the feeder
// takes that reader over when it gets there.
//
// Threads: attach, detach, setRate and seek come from the player's thread
// (detach waits for the item's threads to end); the picture and time queries
// from any thread; renderAudio from the sound output's thread only, without
// taking the item's lock. One mutex guards all state and is never held while
// decoding, composing or calling out, except to post events (`notify`).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/Composition.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerItemSound.h"
#include "platform/media/PlayerTimebase.h"
#include "platform/media/VideoComposition.h"

namespace orv::media {
class CompositionFrameReader;
}

namespace orv::media::detail {

// The clock an item plays by while current in a player: host time, and the
// driving clock (the sound device's, or host time itself) read at a host time.
class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    virtual std::int64_t hostNanoseconds() const = 0;
    virtual std::int64_t clockNanosecondsAtHost(std::int64_t hostNanoseconds) const = 0;
    std::int64_t clockNanoseconds() const { return clockNanosecondsAtHost(hostNanoseconds()); }
};

struct ItemEvent {
    enum class Kind : std::uint8_t { seekFinished, playedToEnd, becameReady };
    Kind kind = Kind::seekFinished;
    std::uint64_t seekID = 0;
    bool finished = true;  // seekFinished: false when a later seek replaced it
};

class ItemCore {
public:
    static constexpr int maxFramesAhead = 30;

    // `failure` non-empty makes a failed item that never plays.
    ItemCore(std::shared_ptr<const Composition> composition, std::shared_ptr<const VideoComposition> videoComposition,
             std::string failure);
    ~ItemCore();
    ItemCore(const ItemCore&) = delete;
    ItemCore& operator=(const ItemCore&) = delete;

    const std::shared_ptr<const Composition>& composition() const { return composition_; }
    const std::shared_ptr<const VideoComposition>& videoComposition() const { return videoComposition_; }
    MediaTime duration() const { return duration_; }

    void setAudioMix(AudioMix mix);
    AudioMix audioMix() const;
    PlayerItemStatus status() const;
    std::string errorMessage() const { return failure_; }
    std::string lastFrameErrorMessage() const;
    // Since the item started playing: frames whose picture was ready by their
    // due time; frames shown late (ready within their interval); frames not
    // shown by their due time (late or never).
    std::int64_t onTimeFrameCount() const;
    std::int64_t lateFrameCount() const;
    std::int64_t droppedFrameCount() const;

    // --- the player's side ---
    struct Attachment {
        std::shared_ptr<const PlaybackClock> clock;
        int framesAhead = 15;
        bool sound = false;  // a sound output pulls renderAudio: read the sound ahead for it
        std::function<void(const ItemEvent&)> notify;  // called with the lock held: post, never call back
    };
    // Starts composing at the item's current time with `rate`. False when the
    // item is current in another player or has failed.
    bool attach(Attachment attachment, double rate);
    // Stops composing (waits for the pictures in flight) and freezes the time.
    void detach();
    bool isAttached() const;
    void setRate(double rate);
    double rate();
    // Moves to t (clamped to 0 ... duration). The event seekFinished(seekID)
    // follows once the picture for t is ready (at once when there is none to make).
    void seek(const MediaTime& t, std::uint64_t seekID);
    MediaTime currentTime();

    // --- video outputs ---
    std::int64_t hostNanoseconds() const;
    MediaTime itemTimeForHostTime(std::int64_t hostNanoseconds) const;
    struct Picture {
        std::int64_t index = -1;        // frame number on the video composition's frame grid
        std::uint64_t seekGeneration = 0;  // pictures of different seeks are different pictures
        PixelBuffer buffer;
        MediaTime time;
    };
    // The newest ready picture not later than itemTime.
    std::optional<Picture> pictureFor(const MediaTime& itemTime);

    // --- the sound output's thread ---
    // The item's sound for the device frames [deviceFrame, deviceFrame + frames),
    // device frame k being heard at clock time k / 48000 s (silence without sound tracks).
    void renderAudio(std::int64_t deviceFrame, float* interleavedStereo, std::int64_t frames);
    // Blocks of sound rendered as silence because they were not read in time.
    std::int64_t soundUnderrunCount() const;

private:
    struct Slot {
        enum class State : std::uint8_t { composing, ready, failed };
        State state = State::composing;
        PixelBuffer buffer;
        bool onTime = false;  // ready by its due time (or composed while nothing moved)
        bool expired = false;  // finished after its display interval ended: never shown
    };
    struct PendingRequest {
        std::int64_t index = 0;
        std::shared_ptr<CompositionRequest> request;
        std::int64_t startedClock = 0;  // when the feeder took the frame
    };
    // All with lock_ held.
    std::int64_t clockNowLocked() const;
    MediaTime timeAtClockLocked(std::int64_t clockNanoseconds) const { return timebase_.timeAtClock(clockNanoseconds); }
    std::int64_t frameIndexLocked(const MediaTime& t) const { return grid_.indexAt(t); }
    std::int64_t stepLocked() const { return frameStepForRate(timebase_.rate); }
    int windowLocked() const;
    bool movingLocked() const { return attached_ && timebase_.moving(); }
    // The clock time at which item time t is reached; INT64_MAX while not moving.
    std::int64_t clockAtTimeLocked(const MediaTime& t) const;
    std::int64_t dueClockLocked(std::int64_t index) const { return clockAtTimeLocked(grid_.startOf(index)); }
    // The first frame (on the fast-forward phase) that can be ready by its due time when started now.
    std::int64_t firstReachableLocked(std::int64_t clockNanoseconds) const;
    std::int64_t latencyLocked() const;
    void reanchorLocked(const MediaTime& t, std::int64_t clockNanoseconds);
    void updateLocked(std::int64_t clockNanoseconds);
    void accountLocked(std::int64_t dueIndex);
    void pruneLocked(std::int64_t dueIndex);
    bool settledLocked(std::int64_t index) const;
    std::int64_t nextToComposeLocked(std::int64_t dueIndex, std::int64_t clockNanoseconds) const;
    void storeLocked(std::int64_t index, CompositionResult result, std::int64_t clockNanoseconds,
                     std::int64_t startedClock);
    // Hands the timebase as it now stands to the sound.
    void publishSoundLocked();
    void post(ItemEvent event) const;

    struct Prepared {
        std::int64_t index = 0;  // the cut's frame
        std::unique_ptr<CompositionFrameReader> reader;
        std::shared_ptr<const VideoCompositionInstruction> instruction;
        std::map<int, PixelBuffer> sourceFrames;  // of the cut's frame
    };
    std::int64_t nextCutLocked(std::int64_t dueIndex) const;

    void feed();
    void collect();
    void prepare();

    // Fixed at construction.
    std::shared_ptr<const Composition> composition_;
    std::shared_ptr<const VideoComposition> videoComposition_;
    std::shared_ptr<RenderContext> renderContext_;
    std::string failure_;
    MediaTime duration_ = MediaTime::zero();
    FrameGrid grid_;  // no frames without pictures
    std::unique_ptr<ItemSound> sound_;  // null without sound tracks

    mutable std::mutex lock_;
    std::condition_variable feederWake_;
    std::condition_variable collectorWake_;

    PlayerItemStatus status_ = PlayerItemStatus::unknown;
    std::string lastFrameError_;
    std::shared_ptr<const AudioMix> mix_;

    // Item time on the driving clock; holding while waiting for the first
    // picture after a seek or start. The version counts every new anchor.
    Timebase timebase_;
    std::uint64_t timebaseVersion_ = 0;

    // Attachment.
    std::shared_ptr<const PlaybackClock> clock_;
    std::function<void(const ItemEvent&)> notify_;
    int framesAhead_ = 15;
    bool attached_ = false;
    bool stopping_ = false;
    bool feederDone_ = false;
    std::thread feeder_;
    std::thread collector_;
    std::thread preparer_;
    std::condition_variable preparerWake_;
    std::vector<std::int64_t> cuts_;  // ascending frame numbers where the sources change
    std::int64_t prepareAheadFrames_ = 60;  // 2 s of frames
    std::optional<Prepared> prepared_;
    std::int64_t preparingIndex_ = -1;  // the cut the preparer is reading now

    // Pictures by frame number, and the requests the compositor is drawing (in order).
    std::map<std::int64_t, Slot> slots_;
    std::deque<PendingRequest> requests_;
    int composing_ = 0;
    std::int64_t phase_ = 0;      // frames composed while fast-forwarding are phase + k × step
    std::int64_t accounted_ = 0;  // the next frame to judge as on time or not
    std::int64_t onTime_ = 0;
    std::int64_t late_ = 0;
    std::int64_t dropped_ = 0;
    // Clock nanoseconds each recent picture took from being taken, or from the
    // picture before it when that finished later, newest last; their median
    // times the pictures in flight predicts when a frame started now is ready.
    std::deque<std::int64_t> latencies_;
    std::int64_t lastReadyClock_ = std::numeric_limits<std::int64_t>::min();
    std::uint64_t seekGeneration_ = 0;
    std::optional<std::pair<std::uint64_t, std::int64_t>> pendingSeek_;  // (seek id, frame)
};

}  // namespace orv::media::detail
