/*
 * Plays one shared item at a time through a private State owned by the thread that built the
 * player, where its QObject context receives all posted work and owns the observer timers. Each
 * new item's core is attached with a clock, a frames-ahead count, a sound flag and a notify
 * callback, which turns worker-thread events into work posted to the context, where handle()
 * finishes seeks and reacts to end of play. Observer timers run only while the effective rate is
 * not 0, and postJump queues at most one extra observer round at a time. The sound thread reaches
 * the item only through renderAudio, under itemLock.
 */
#include "platform/media/Player.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/media/AudioOutput.h"
#include "platform/media/PlayerItemCore.h"

namespace orv::media {

namespace {

// The driving clock: the sound output's (host time until its device plays), else host time.
class PlayerClock final : public detail::PlaybackClock {
public:
    // audio_ may be null and is not owned: State holds the AudioOutput, and the destructor
    // detaches the item before resetting it.
    PlayerClock(std::shared_ptr<HostClock> host, const AudioOutput* audio) : host_(std::move(host)), audio_(audio) {}
    std::int64_t hostNanoseconds() const override { return host_->nanoseconds(); }
    std::int64_t clockNanosecondsAtHost(std::int64_t host) const override {
        return audio_ ? audio_->clockNanosecondsAtHost(host) : host;
    }

private:
    std::shared_ptr<HostClock> host_;
    const AudioOutput* audio_;
};

// NaN, infinities, zero and negatives all become 0, so -1 or +inf pause and 2 stays 2.
float sanitizedRate(float rate) { return std::isfinite(rate) && rate > 0 ? rate : 0.0f; }

}  // namespace

struct Player::State {
    PlayerOptions options;
    std::shared_ptr<HostClock> hostClock;
    QObject* context = nullptr;  // on the player's thread: owns the timers, receives posted events
    std::unique_ptr<AudioOutput> audio;  // null when silent
    std::shared_ptr<const detail::PlaybackClock> clock;

    mutable std::mutex itemLock;  // `item` is also read by the sound thread
    std::shared_ptr<PlayerItem> item;
    // Refreshed from the old item in replaceCurrentItem before it is detached, so an item that
    // played to its end hands 0 to the next one.
    float rate = 0;  // the rate asked for; the item's own once it plays

    std::uint64_t nextSeekID = 1;
    // Completions by seek ID; finishSeek erases each entry before running it, so every completion
    // runs at most once.
    std::map<std::uint64_t, SeekCompletion> seeks;

    struct Observer {
        TimeObserver callback;
        QTimer* timer = nullptr;
        // The time last reported, so a tick that finds the time unchanged, as when paused at the
        // same place, calls nothing.
        std::optional<MediaTime> last;
    };
    std::map<int, Observer> observers;
    int nextToken = 1;
    // Set while a fireObservers round is queued, so several jumps before it runs report once.
    bool jumpPosted = false;

    std::shared_ptr<detail::ItemCore> core() const { return item ? item->core() : nullptr; }

    float effectiveRate() const {
        auto c = core();
        return c ? static_cast<float>(c->rate()) : rate;
    }

    MediaTime now() const {
        auto c = core();
        return c ? c->currentTime() : MediaTime::zero();
    }

    // Queued, never called inline: the work runs later on the context's thread, which keeps
    // callbacks out of player calls.
    void post(std::function<void()> work) { QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection); }

    void updateTimers() {
        const bool moving = effectiveRate() != 0;
        for (auto& [token, observer] : observers) {
            if (moving && !observer.timer->isActive()) {
                observer.timer->start();
            } else if (!moving && observer.timer->isActive()) {
                observer.timer->stop();
            }
        }
    }

    void tick(int token) {
        auto found = observers.find(token);
        if (found == observers.end()) return;
        const MediaTime t = now();
        // A timer tick reports only a changed time; fireObservers reports even an unchanged one.
        if (found->second.last && found->second.last->identical(t)) return;
        found->second.last = t;
        TimeObserver callback = found->second.callback;  // the observer may remove itself
        callback(t);
        updateTimers();  // stops the timers once play ended
    }

    void fireObservers() {
        // Cleared first, so a callback that seeks or changes the rate queues a fresh round.
        jumpPosted = false;
        std::vector<int> tokens;
        // Tokens are copied because a callback may add or remove observers while the loop runs.
        for (const auto& entry : observers) tokens.push_back(entry.first);
        for (int token : tokens) {
            auto found = observers.find(token);
            if (found == observers.end()) continue;
            const MediaTime t = now();
            found->second.last = t;
            TimeObserver callback = found->second.callback;
            callback(t);
        }
    }

    void postJump() {
        if (jumpPosted) return;
        jumpPosted = true;
        post([this] { fireObservers(); });
    }

    void finishSeek(std::uint64_t id, bool finished) {
        auto found = seeks.find(id);
        // An ID already finished or abandoned finds nothing and is ignored.
        if (found == seeks.end()) return;
        SeekCompletion completion = std::move(found->second);
        seeks.erase(found);
        if (completion) completion(finished);
    }

    // Main thread: an event of the item whose core is `source`.
    void handle(const detail::ItemCore* source, const detail::ItemEvent& event) {
        switch (event.kind) {
            case detail::ItemEvent::Kind::seekFinished: finishSeek(event.seekID, event.finished); break;
            case detail::ItemEvent::Kind::playedToEnd:
                // End of play from a detached item is ignored; seek events need no such check
                // because IDs stay unique across items.
                if (core().get() != source) return;
                // Pauses the player too, so the next item attaches at rate 0.
                rate = 0;
                updateTimers();
                postJump();
                break;
            case detail::ItemEvent::Kind::becameReady: break;
        }
    }

    void abandonSeeks() {
        std::vector<std::uint64_t> ids;
        for (const auto& entry : seeks) ids.push_back(entry.first);
        // Posted rather than run, so no completion runs inside replaceCurrentItem; the detached
        // core posts nothing for these IDs.
        for (std::uint64_t id : ids) post([this, id] { finishSeek(id, false); });
    }

    void renderAudio(std::int64_t firstFrame, float* out, std::int64_t frames) {
        std::shared_ptr<detail::ItemCore> playing;
        {
            std::lock_guard guard(itemLock);
            // The shared_ptr copy keeps the core alive for this render even if the item is
            // replaced meanwhile.
            playing = core();
        }
        if (playing) {
            playing->renderAudio(firstFrame, out, frames);
        } else {
            // Silence; the buffer is interleaved stereo, two floats per frame.
            std::fill(out, out + 2 * frames, 0.0f);
        }
    }
};

Player::Player(PlayerOptions options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.options = options;
    // Out of range counts are pulled in, e.g. 0 becomes 1 and 100 becomes
    // ItemCore::maxFramesAhead.
    s.options.framesAhead = std::clamp(options.framesAhead, 1, detail::ItemCore::maxFramesAhead);
    s.hostClock = options.hostClock ? options.hostClock : HostClock::system();
    // Created on the constructing thread, which therefore receives the timers and posted work.
    s.context = new QObject;
    if (!options.silent) {
        s.audio = std::make_unique<AudioOutput>(
            s.hostClock, [&s](std::int64_t first, float* out, std::int64_t frames) { s.renderAudio(first, out, frames); },
            options.soundDevice);
    }
    s.clock = std::make_shared<PlayerClock>(s.hostClock, s.audio.get());
}

Player::~Player() {
    State& s = *state_;
    // Detaching first joins the item's composing threads and stops its sound while the clock and
    // context still exist.
    if (auto core = s.core()) core->detach();
    {
        std::lock_guard guard(s.itemLock);
        s.item.reset();
    }
    s.audio.reset();
    delete s.context;  // with its timers and any events still posted to it
}

std::shared_ptr<PlayerItem> Player::currentItem() const {
    std::lock_guard guard(state_->itemLock);
    return state_->item;
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    State& s = *state_;
    // Passing the current item, or null twice, changes nothing and posts no observer round.
    if (item == s.item) return;
    if (item && item->core()->isAttached())
        throw std::invalid_argument("The player item is already playing in another player.");
    s.rate = s.effectiveRate();
    if (auto old = s.core()) old->detach();
    s.abandonSeeks();
    {
        std::lock_guard guard(s.itemLock);
        s.item = std::move(item);
    }
    if (auto core = s.core()) {
        detail::ItemCore::Attachment attachment;
        attachment.clock = s.clock;
        attachment.framesAhead = s.options.framesAhead;
        // Sound plays only with an output that has not failed; otherwise the item runs silently by
        // the clock.
        attachment.sound = s.audio && s.audio->status() != AudioOutput::Status::failed;
        const detail::ItemCore* source = core.get();
        // Called on worker threads; source lets handle() tell this item's events from those of a
        // later item.
        attachment.notify = [&s, source](const detail::ItemEvent& event) { s.post([&s, source, event] { s.handle(source, event); }); };
        core->attach(std::move(attachment), s.rate);
    }
    s.updateTimers();
    s.postJump();
}

float Player::rate() const { return state_->effectiveRate(); }

void Player::setRate(float rate) {
    State& s = *state_;
    s.rate = sanitizedRate(rate);
    if (auto core = s.core()) core->setRate(s.rate);
    s.updateTimers();
    s.postJump();
}

MediaTime Player::currentTime() const { return state_->now(); }

void Player::seek(const MediaTime& time, SeekCompletion completion) {
    State& s = *state_;
    auto core = s.core();
    // With no item or a failed one the completion still runs, later and with false, under no seek
    // ID.
    if (!core || s.item->status() == PlayerItemStatus::failed) {
        if (completion) s.post([completion = std::move(completion)] { completion(false); });
        return;
    }
    // IDs only grow, so a finished or abandoned ID is never reused.
    const std::uint64_t id = s.nextSeekID++;
    s.seeks.emplace(id, std::move(completion));
    core->seek(time, id);
    s.postJump();
}

int Player::addPeriodicTimeObserver(const MediaTime& interval, TimeObserver observer) {
    State& s = *state_;
    const double seconds = interval.seconds();
    // Seconds become milliseconds clamped to 1 ms ... 1 hour: 0.5 s gives 500, 0.0001 s gives 1,
    // zero, negative or NaN give 1000.
    const int milliseconds = std::isfinite(seconds) && seconds > 0 ? std::clamp(static_cast<int>(seconds * 1000), 1, 3'600'000) : 1000;
    const int token = s.nextToken++;
    State::Observer entry;
    entry.callback = std::move(observer);
    // Parented to the context, so deleting the context also deletes any timer not yet removed.
    entry.timer = new QTimer(s.context);
    entry.timer->setTimerType(Qt::PreciseTimer);
    entry.timer->setInterval(milliseconds);
    // The token, not the entry, is captured; tick finds nothing once the observer is removed.
    QObject::connect(entry.timer, &QTimer::timeout, s.context, [&s, token] { s.tick(token); });
    s.observers.emplace(token, std::move(entry));
    // A new observer's timer starts at once if the item is moving.
    s.updateTimers();
    return token;
}

void Player::removeTimeObserver(int token) {
    State& s = *state_;
    auto found = s.observers.find(token);
    if (found == s.observers.end()) return;
    found->second.timer->stop();
    found->second.timer->deleteLater();  // it may be the timer whose tick is running now
    s.observers.erase(found);
}

bool Player::hasSoundOutput() const { return state_->audio && state_->audio->isOpen(); }

std::string Player::soundOutputError() const { return state_->audio ? state_->audio->errorMessage() : std::string(); }

const std::shared_ptr<HostClock>& Player::hostClock() const { return state_->hostClock; }

}  // namespace orv::media
