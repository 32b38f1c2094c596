#include "platform/media/PlayerItemSound.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "platform/media/CompositionAudioReader.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaLog.h"

namespace orv::media::detail {

namespace {

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
// The ring: 2 s of every track, of which the half second behind the last
// pull stays (a lower rate moves the sound back a little), the rest ahead.
constexpr std::int64_t ringFrames = 2 * ItemSound::sampleRate;
constexpr std::int64_t keptBehindFrames = ItemSound::sampleRate / 2;
// What the reader decodes at a time (about 43 ms).
constexpr std::int64_t blockFrames = 2048;
// A position this far past the ring's end is reached by reading on; farther, the reader starts over there.
constexpr std::int64_t readOnFrames = ItemSound::sampleRate / 4;
// While playing, the reader looks this often at how far the pulls have come.
constexpr auto playingPoll = std::chrono::milliseconds(10);
// Pulls of up to this many frames find their buffers ready (bigger ones grow them once):
// at twice normal speed, they read twice as many frames of the item, and one more to interpolate.
constexpr std::int64_t reservedPullFrames = 8192;
constexpr std::int64_t reservedSpanFrames = 2 * reservedPullFrames + 2;

int channelsFor(std::size_t tracks) { return static_cast<int>(std::max<std::size_t>(tracks, 1) * 2); }

}  // namespace

ItemSound::ItemSound(std::shared_ptr<const Composition> composition, std::vector<int> trackIDs)
    : composition_(std::move(composition)),
      trackIDs_(std::move(trackIDs)),
      ring_(channelsFor(trackIDs_.size()), ringFrames) {
    for (int id : trackIDs_) {
        std::unique_ptr<CompositionAudioReader> reader;
        try {
            reader = std::make_unique<CompositionAudioReader>(composition_, id);
        } catch (const MediaError& error) {
            qCWarning(orv::lcMedia) << "A sound track of the player item cannot be read:" << error.what();
        }
        readers_.push_back(std::move(reader));
    }
    block_.reserve(static_cast<std::size_t>(ring_.channels() * reservedSpanFrames));
    mixed_.reserve(static_cast<std::size_t>(2 * reservedSpanFrames));
}

ItemSound::~ItemSound() { stop(); }

void ItemSound::setTimebase(const Timebase& timebase, bool playing, std::uint64_t version) {
    const Snapshot snapshot{timebase, playing, version};
    {
        std::lock_guard guard(publishLock_);
        pulledTimebase_.write(snapshot);
    }
    {
        // With the news under the reader's lock, a reader about to wait sees it.
        std::lock_guard guard(wakeLock_);
        readerTimebase_ = snapshot;
        wakeRequested_ = true;
    }
    wakeUp_.notify_one();
}

void ItemSound::setMix(const AudioMix& mix) {
    std::lock_guard guard(publishLock_);
    mix_.write(mix);
}

void ItemSound::wake() {
    // From the pull, which takes no lock: the reader may miss this and see it at its next poll.
    wakeRequested_.store(true);
    wakeUp_.notify_one();
}

void ItemSound::start(std::function<std::int64_t()> clockNanoseconds) {
    if (reader_.joinable() || trackIDs_.empty()) return;
    {
        std::lock_guard guard(wakeLock_);
        stopping_ = false;
    }
    reader_ = std::thread([this, clock = std::move(clockNanoseconds)] { run(clock); });
}

void ItemSound::stop() {
    if (!reader_.joinable()) return;
    {
        std::lock_guard guard(wakeLock_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    reader_.join();
}

bool ItemSound::holds(std::int64_t position) const {
    return position >= ring_.begin() && position <= ring_.end() + readOnFrames;
}

void ItemSound::run(const std::function<std::int64_t()>& clockNanoseconds) {
    std::uint64_t seenVersion = 0;
    bool seenAny = false;
    std::uint64_t seenMisses = misses_.load(std::memory_order_acquire);
    // Waits for news (polling while playing); false once stopping.
    const auto idle = [&](bool poll) {
        std::unique_lock guard(wakeLock_);
        const auto woken = [&] { return stopping_ || wakeRequested_.exchange(false); };
        if (poll) {
            wakeUp_.wait_for(guard, playingPoll, woken);
        } else {
            wakeUp_.wait(guard, woken);
        }
        return !stopping_;
    };
    for (;;) {
        Snapshot snapshot;
        {
            std::lock_guard guard(wakeLock_);
            snapshot = readerTimebase_;
        }
        if (snapshot.timebase.rate > maxAudibleRate) {
            // Fast forward is silent: nothing to read until the rate comes down (a new timebase).
            if (!idle(false)) return;
            continue;
        }
        const std::int64_t clockFrame = static_cast<std::int64_t>(
            static_cast<__int128>(clockNanoseconds()) * sampleRate / nanosecondsPerSecond);
        const auto heard =
            static_cast<std::int64_t>(std::floor(snapshot.timebase.soundPositionAtDeviceFrame(clockFrame, sampleRate)));
        std::optional<std::int64_t> restartAt;
        if (!seenAny || snapshot.version != seenVersion) {
            seenAny = true;
            seenVersion = snapshot.version;
            if (!holds(heard)) restartAt = heard;
        } else if (heard > ring_.end() + readOnFrames) {
            restartAt = heard;  // fell behind what is heard
        }
        if (const std::uint64_t misses = misses_.load(std::memory_order_acquire); misses != seenMisses) {
            seenMisses = misses;
            const std::int64_t wanted = missedAt_.load();
            if (!holds(wanted)) restartAt = wanted;
        }
        if (restartAt) ring_.restart(*restartAt);

        if (ring_.writableFrames() >= blockFrames) {
            readBlock(ring_.end(), blockFrames);
            std::lock_guard guard(wakeLock_);
            if (stopping_) return;
            continue;
        }
        if (!idle(snapshot.playing)) return;
    }
}

void ItemSound::readBlock(std::int64_t from, std::int64_t frames) {
    const int channels = ring_.channels();
    trackScratch_.resize(static_cast<std::size_t>(2 * frames));
    blockScratch_.assign(static_cast<std::size_t>(channels * frames), 0.0f);
    for (std::size_t t = 0; t < readers_.size(); ++t) {
        if (!readers_[t]) continue;
        try {
            readers_[t]->read(from, frames, trackScratch_.data());
        } catch (const MediaError& error) {
            qCWarning(orv::lcMedia) << "Sound of the player item could not be read; the track plays silent:" << error.what();
            readers_[t].reset();
            continue;
        }
        for (std::int64_t i = 0; i < frames; ++i) {
            blockScratch_[static_cast<std::size_t>(i * channels + 2 * static_cast<std::int64_t>(t))] =
                trackScratch_[static_cast<std::size_t>(2 * i)];
            blockScratch_[static_cast<std::size_t>(i * channels + 2 * static_cast<std::int64_t>(t) + 1)] =
                trackScratch_[static_cast<std::size_t>(2 * i + 1)];
        }
    }
    ring_.write(blockScratch_.data(), frames);
}

void ItemSound::render(std::int64_t deviceFrame, float* out, std::int64_t frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * frames, 0.0f);
    if (trackIDs_.empty()) return;
    const Snapshot& snapshot = pulledTimebase_.read();
    const Timebase& timebase = snapshot.timebase;
    const double rate = timebase.rate;
    if (!snapshot.playing || rate > maxAudibleRate || !timebase.anchorTime.isNumeric()) {
        continuous_ = false;
        return;
    }
    double position = 0;
    if (continuous_ && version_ == snapshot.version && nextDeviceFrame_ == deviceFrame) {
        position = nextPosition_;
    } else {
        position = timebase.soundPositionAtDeviceFrame(deviceFrame, sampleRate);
    }
    continuous_ = true;
    version_ = snapshot.version;
    nextDeviceFrame_ = deviceFrame + frames;
    nextPosition_ = position + static_cast<double>(frames) * rate;

    // At normal speed the frames from the rounded position; at other speeds
    // the source span, interpolated linearly.
    const std::int64_t first = rate == 1.0 ? std::llround(position) : static_cast<std::int64_t>(std::floor(position));
    const std::int64_t span =
        rate == 1.0 ? frames
                    : static_cast<std::int64_t>(std::floor(position + static_cast<double>(frames - 1) * rate)) - first + 2;
    const int channels = ring_.channels();
    block_.resize(static_cast<std::size_t>(channels * span));
    if (!ring_.read(first, span, block_.data(), first - keptBehindFrames)) {
        underruns_.fetch_add(1);
        missedAt_.store(first);
        misses_.fetch_add(1, std::memory_order_release);
        wake();
        return;
    }
    const AudioMix& mix = mix_.read();
    float* target = out;
    if (rate != 1.0) {
        mixed_.assign(static_cast<std::size_t>(2 * span), 0.0f);
        target = mixed_.data();
    }
    for (std::size_t t = 0; t < trackIDs_.size(); ++t) {
        const float volume = mix.volumeForTrack(trackIDs_[t]);
        if (volume == 0.0f) continue;
        const float* source = block_.data() + 2 * t;
        for (std::int64_t i = 0; i < span; ++i)
            for (int c = 0; c < 2; ++c) target[2 * i + c] += volume * source[i * channels + c];
    }
    if (rate == 1.0) return;
    for (std::int64_t k = 0; k < frames; ++k) {
        const double p = position + static_cast<double>(k) * rate - static_cast<double>(first);
        const std::int64_t i = std::clamp<std::int64_t>(static_cast<std::int64_t>(p), 0, span - 2);
        const float f = static_cast<float>(p - static_cast<double>(i));
        for (int c = 0; c < 2; ++c) {
            const float a0 = mixed_[static_cast<std::size_t>(2 * i + c)];
            const float a1 = mixed_[static_cast<std::size_t>(2 * (i + 1) + c)];
            out[2 * k + c] = a0 + (a1 - a0) * f;
        }
    }
}

}  // namespace orv::media::detail
