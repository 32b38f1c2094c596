#pragma once
// Plays one item at a time: its pictures composed ahead on worker threads and
// handed to video outputs for the current host time, its sound read ahead on
// a worker thread, mixed with the item's audio mix and played through the
// default sound device. The device opens in the background: the player plays
// silently by the host clock (steady_clock, or a manual clock in tests) until
// the device plays, then by the device's clock (QAudioSink::processedUSecs),
// which takes over from the time the host clock had reached.
//
// Rates: 0 pauses; above 0 plays forward (2, 4, 8 fast forward compose every
// 2nd, 4th, 8th frame, so they cost what normal play costs). Sound is heard up
// to twice normal speed, its pitch following the speed; faster it is silent.
// Items cannot play backwards (canPlayReverse is false): negative rates pause.
// Seeks are exact: after seek(t) the picture for t is the frame whose interval
// holds t. While playing, time waits at a seek's target (and at the start)
// until its picture is ready, so playback never begins with a dropped frame.
// At the end of the item the player pauses there.
//
// Threads: make, use and destroy a Player on the Qt main thread (a
// QCoreApplication must exist for periodic observers and seek completions,
// which are delivered there through its event loop). Nothing is ever called
// back synchronously from inside a player call.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/Clock.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/SoundDevice.h"

namespace orv::media {

struct PlayerOptions {
    std::shared_ptr<HostClock> hostClock;  // null: the system's steady clock
    bool silent = false;                   // no sound device: no sound, the clock is the host clock
    SoundDeviceFactory soundDevice;        // null: the system's default output device
    // Pictures composed ahead while playing (1 ... 30; at most about 256 MB of
    // them, so a 4K render size gets 8): 0.5 s at 30 fps absorbs the pause of
    // opening the next file at a cut.
    int framesAhead = 15;
};

class Player {
public:
    explicit Player(PlayerOptions options = {});
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    std::shared_ptr<PlayerItem> currentItem() const;
    // Stops the current item (its composing threads end; it keeps its time)
    // and plays `item` (or nothing) from the time it stands at, at the player's
    // rate. Seeks not yet finished complete with false (destroying the player
    // drops them). An item that is current in another player is refused
    // (std::invalid_argument).
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);

    // The rate in effect: 0 once the item played to its end.
    float rate() const;
    void setRate(float rate);
    void play() { setRate(1); }
    void pause() { setRate(0); }

    // The current item's time; zero without an item.
    MediaTime currentTime() const;

    // true: the picture for the target is ready; false: a later seek or a new
    // item replaced the seek, or there is no item that can play.
    using SeekCompletion = std::function<void(bool finished)>;
    // Moves to `time` exactly (zero tolerance before and after), clamped to 0 ...
    // duration. The completion runs on the main thread.
    void seek(const MediaTime& time, SeekCompletion completion = {});

    using TimeObserver = std::function<void(const MediaTime& time)>;
    // Calls `observer` on the main thread with the current time every `interval`
    // of host time while the rate is not 0, and once after every seek,
    // rate change, new item and end of play. Returns the token for removeTimeObserver.
    int addPeriodicTimeObserver(const MediaTime& interval, TimeObserver observer);
    void removeTimeObserver(int token);

    // Whether a sound device is open for this player (it clocks the player once
    // it plays), and why there is none; both false and empty while it opens.
    bool hasSoundOutput() const;
    std::string soundOutputError() const;
    const std::shared_ptr<HostClock>& hostClock() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orv::media
