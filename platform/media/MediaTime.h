#pragma once
// Exact rational media times: a 64-bit value counted in 1/timescale seconds,
// with the special times of a time line (invalid, ±infinity, indefinite).
// Comparison is exact across timescales (1/2 == 2/4); arithmetic keeps the
// timescale when both sides share it and otherwise uses their least common
// multiple (at most maxTimescale), rounding halves away from zero.
// Plain values: cheap to copy, safe to share between threads.
#include <compare>
#include <cstdint>
#include <string>

namespace orv::media {

struct MediaTime {
    enum class Kind : std::uint8_t { numeric, invalid, positiveInfinity, negativeInfinity, indefinite };
    enum class Rounding : std::uint8_t {
        halfAwayFromZero,  // the default everywhere
        towardZero,
        awayFromZero,
        towardNegativeInfinity,
        towardPositiveInfinity,
    };
    static constexpr std::int32_t maxTimescale = 1'000'000'000;

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    Kind kind = Kind::invalid;

    constexpr MediaTime() = default;
    // timescale must be above 0, else the time is invalid.
    constexpr MediaTime(std::int64_t value_, std::int32_t timescale_)
        : value(value_), timescale(timescale_), kind(timescale_ > 0 ? Kind::numeric : Kind::invalid) {}

    static constexpr MediaTime zero() { return MediaTime(0, 1); }
    static constexpr MediaTime invalid() { return MediaTime(); }
    static constexpr MediaTime positiveInfinity() { return special(Kind::positiveInfinity); }
    static constexpr MediaTime negativeInfinity() { return special(Kind::negativeInfinity); }
    static constexpr MediaTime indefinite() { return special(Kind::indefinite); }

    // seconds × preferredTimescale rounded half away from zero. NaN gives an
    // invalid time, ±infinity the infinite times; when the value would not fit
    // 64 bits the timescale is halved until it does.
    static MediaTime fromSeconds(double seconds, std::int32_t preferredTimescale);

    bool isNumeric() const { return kind == Kind::numeric; }
    bool isValid() const { return kind != Kind::invalid; }
    bool isInfinite() const { return kind == Kind::positiveInfinity || kind == Kind::negativeInfinity; }

    // Seconds as a double; NaN for invalid and indefinite, ±infinity for the infinities.
    double seconds() const;

    // The same instant counted in another timescale, rounded as asked.
    // Special times stay as they are; a timescale ≤ 0 gives invalid.
    MediaTime convertScale(std::int32_t newTimescale, Rounding rounding = Rounding::halfAwayFromZero) const;

    // value × multiplier / divisor in the same timescale, rounded half away from zero.
    // A divisor of 0 gives invalid.
    MediaTime multipliedByRatio(std::int64_t multiplier, std::int64_t divisor) const;
    MediaTime multiplied(std::int64_t factor) const { return multipliedByRatio(factor, 1); }

    std::string description() const;  // "1001/30000", "+inf", "invalid", ...

    // Exact order: -inf < numbers < +inf < indefinite < invalid; invalid equals invalid.
    friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b);
    friend bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }
    // Same value, timescale and kind (not only the same instant).
    bool identical(const MediaTime& other) const {
        return kind == other.kind && value == other.value && timescale == other.timescale;
    }

    friend MediaTime operator+(const MediaTime& a, const MediaTime& b);
    friend MediaTime operator-(const MediaTime& a, const MediaTime& b);
    MediaTime operator-() const;
    MediaTime& operator+=(const MediaTime& other) { return *this = *this + other; }
    MediaTime& operator-=(const MediaTime& other) { return *this = *this - other; }

private:
    static constexpr MediaTime special(Kind kind) {
        MediaTime t;
        t.kind = kind;
        return t;
    }
};

MediaTime minimum(const MediaTime& a, const MediaTime& b);
MediaTime maximum(const MediaTime& a, const MediaTime& b);

// A time range: start and duration (end = start + duration, exclusive).
struct MediaTimeRange {
    MediaTime start = MediaTime::zero();
    MediaTime duration = MediaTime::zero();

    static MediaTimeRange fromStartEnd(const MediaTime& start, const MediaTime& end) { return {start, end - start}; }

    MediaTime end() const { return start + duration; }
    // Numeric start and a numeric, non-negative duration.
    bool isValid() const;
    bool isEmpty() const { return duration == MediaTime::zero(); }
    // start ≤ t < end.
    bool containsTime(const MediaTime& t) const;
    bool containsRange(const MediaTimeRange& other) const;
    // The overlap, or an empty range at the later start when there is none.
    MediaTimeRange intersection(const MediaTimeRange& other) const;

    friend bool operator==(const MediaTimeRange& a, const MediaTimeRange& b) {
        return a.start == b.start && a.duration == b.duration;
    }
};

}  // namespace orv::media
