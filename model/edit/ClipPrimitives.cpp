// The one definition of speed and keyframe timing, and the single-clip edits
// that every timeline edit is built from. The composition build and the mixer
// use consumed() and KeyTrack::value() too, so picture, sound and edits agree
// frame for frame: keep the arithmetic (including its order) as it is.
#include <algorithm>
#include <cmath>

#include "model/Numeric.h"
#include "model/Project.h"
#include "model/edit/FrameMath.h"

namespace orv {

namespace {

constexpr std::int64_t unlimitedDuration = 10'000'000;

// Source frames advanced by the first `frames` timeline frames of a forward
// clip of length `length`: rate * x, plus the ramp's share at the old slope.
double sourceAdvance(const SpeedSettings& speed, std::int64_t frames, std::int64_t length) {
    const double x = static_cast<double>(frames);
    double advance = speed.rate * x;
    if (speed.rampTo && length >= 1)
        advance += ((*speed.rampTo - speed.rate) * x) * x / (static_cast<double>(length) + static_cast<double>(length));
    return advance;
}

// The ramp's speed `frames` into a clip of length `length` (rate when length < 1).
double speedAt(const SpeedSettings& speed, std::int64_t frames, std::int64_t length) {
    if (length < 1) return speed.rate;
    return speed.rate + ((*speed.rampTo - speed.rate) * static_cast<double>(frames)) / static_cast<double>(length);
}

// Clones the clip's shared sound settings only when it has keys to move.
void shiftKeyframes(Cow<AudioFX>& audio, std::int64_t by) {
    if (by == 0 || (audio->volumeKeys.keys.empty() && audio->panKeys.keys.empty())) return;
    AudioFX& edited = audio.edit();
    edited.volumeKeys.shift(by);
    edited.panKeys.shift(by);
}

}  // namespace

std::int64_t SpeedSettings::consumed(std::int64_t frames) const {
    if (freeze) return 1;
    const double n = static_cast<double>(frames);
    const double x = rampTo ? ((*rampTo + rate) * n) * 0.5 : n * rate;
    return std::max<std::int64_t>(roundHalfAway(x), 1);
}

double KeyTrack::value(double at, double defaultValue) const {
    if (keys.empty()) return defaultValue;
    if (at <= static_cast<double>(keys.front().frame)) return keys.front().value;
    if (keys.size() == 1 || at >= static_cast<double>(keys.back().frame)) return keys.back().value;
    const auto after = std::find_if(keys.begin(), keys.end(),
                                    [at](const Keyframe& key) { return static_cast<double>(key.frame) >= at; });
    // Only a NaN time finds no key (every comparison above was false).
    if (after == keys.end()) return keys.back().value;
    const Keyframe& b = *after;
    const Keyframe& a = *(after - 1);
    // Keys out of order (a hand-edited file) must not divide by a span of 0 or less.
    if (b.frame <= a.frame) return b.value;
    // Frames come from files: the span between two keys may not fit 64 bits,
    // so it is taken in doubles (exact for every span below 2^53 frames).
    return a.value + ((at - static_cast<double>(a.frame)) * (b.value - a.value)) /
                         (static_cast<double>(b.frame) - static_cast<double>(a.frame));
}

void KeyTrack::shift(std::int64_t by) {
    for (auto& key : keys) key.frame = addSaturating(key.frame, by);
}

std::optional<Clip> Clip::movedHead(std::int64_t delta) const {
    const auto newStart = frames::checkedAdd(start, delta);
    const auto newDuration = frames::checkedSub(duration, delta);
    if (!newStart || !newDuration || *newDuration < 1 || *newStart < 0) return std::nullopt;
    Clip moved = *this;
    moved.start = *newStart;
    moved.duration = *newDuration;
    if (speed.freeze) return moved;

    if (!speed.reverse) {
        const auto newSourceIn = frames::checkedAdd(sourceIn, roundHalfAway(sourceAdvance(speed, delta, duration)));
        if (!newSourceIn) return std::nullopt;
        moved.sourceIn = *newSourceIn;
        if (speed.rampTo && duration >= 1) moved.speed.rate = speedAt(speed, delta, duration);
        if (moved.sourceIn < 0) return std::nullopt;
        // The head of a forward clip is allowed one frame past the limit.
        if (sourceLimit && addSaturating(moved.sourceIn, moved.speed.consumed(moved.duration)) >
                               addSaturating(*sourceLimit, 1))
            return std::nullopt;
    } else if (sourceLimit && addSaturating(sourceIn, speed.consumed(moved.duration)) > *sourceLimit) {
        return std::nullopt;
    }
    shiftKeyframes(moved.audio, -delta);
    return moved;
}

std::optional<Clip> Clip::withLength(std::int64_t length) const {
    if (length < 1 || !frames::checkedAdd(start, length)) return std::nullopt;
    Clip changed = *this;
    changed.duration = length;
    if (speed.freeze) return changed;

    if (speed.reverse) {
        // The window's end stays put, so its start moves.
        const auto newSourceIn = frames::checkedAdd(sourceIn, speed.consumed(duration));
        const auto shifted = newSourceIn ? frames::checkedSub(*newSourceIn, speed.consumed(length)) : std::nullopt;
        if (!shifted || *shifted < 0) return std::nullopt;
        changed.sourceIn = *shifted;
    } else if (sourceLimit && addSaturating(sourceIn, speed.consumed(length)) > *sourceLimit) {
        return std::nullopt;
    }
    if (speed.rampTo) changed.speed.rampTo = speedAt(speed, length, duration);
    return changed;
}

std::pair<Clip, Clip> Clip::split(std::int64_t atFrame) const {
    const std::int64_t leftLength = subtractSaturating(atFrame, start);
    Clip left = *this;
    left.duration = leftLength;
    if (left.audio->fadeOut != 0) left.audio.edit().fadeOut = 0;

    Clip right = *this;
    right.id = Uuid::make();
    right.start = atFrame;
    right.duration = subtractSaturating(end(), atFrame);
    right.transitionIn.reset();
    if (right.audio->fadeIn != 0) right.audio.edit().fadeIn = 0;
    shiftKeyframes(right.audio, -leftLength);
    if (speed.freeze) return {std::move(left), std::move(right)};

    if (!speed.reverse)
        right.sourceIn = addSaturating(sourceIn, roundHalfAway(sourceAdvance(speed, leftLength, duration)));
    else
        left.sourceIn = subtractSaturating(addSaturating(sourceIn, speed.consumed(duration)), speed.consumed(leftLength));
    if (speed.rampTo) {
        const double meeting = speedAt(speed, leftLength, duration);
        left.speed.rampTo = meeting;
        right.speed.rate = meeting;
    }
    return {std::move(left), std::move(right)};
}

std::int64_t Clip::maxDuration() const {
    if (!sourceLimit || speed.freeze) return unlimitedDuration;
    const double available = static_cast<double>(std::max<std::int64_t>(subtractSaturating(*sourceLimit, sourceIn), 0));
    const double mean = speed.rampTo ? (*speed.rampTo + speed.rate) * 0.5 : speed.rate;
    // A speed of zero or less, or not a number, has no length limit to give.
    if (!(mean > 0) || !std::isfinite(mean)) return unlimitedDuration;
    return std::max<std::int64_t>(floorToInt64(available / mean + 1e-9), 1);
}

}  // namespace orv
