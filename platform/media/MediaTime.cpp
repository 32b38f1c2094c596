/*
 * Implements MediaTime arithmetic, conversion and ordering. Every product of a 64-bit value and a
 * 32-bit timescale is formed in 128 bits, rounded by divide and brought back by fromWide, which
 * turns a result outside 64 bits into an infinity. Sums first bring both sides to commonTimescale,
 * while comparisons cross-multiply instead, so they stay exact even when the common multiple of
 * the timescales exceeds maxTimescale. Special times never reach the numeric paths: rank orders
 * them and specialSum adds them.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace orv::media {

namespace {

using Wide = __int128;
using Rounding = MediaTime::Rounding;

constexpr Wide int64Max = std::numeric_limits<std::int64_t>::max();
constexpr Wide int64Min = std::numeric_limits<std::int64_t>::min();

// numerator / denominator with the given rounding; denominator ≠ 0.
Wide divide(Wide numerator, Wide denominator, Rounding rounding) {
    // A positive denominator lets the numerator's sign alone decide the result's sign. E.g. -7 / 2
    // gives quotient -3 and remainder -1; halfAwayFromZero and towardNegativeInfinity give -4, and
    // towardZero gives -3.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    Wide quotient = numerator / denominator;  // truncates toward zero
    Wide remainder = numerator % denominator;
    if (remainder == 0) return quotient;
    const bool negative = numerator < 0;
    switch (rounding) {
        case Rounding::towardZero: return quotient;
        case Rounding::awayFromZero: return negative ? quotient - 1 : quotient + 1;
        case Rounding::towardNegativeInfinity: return negative ? quotient - 1 : quotient;
        case Rounding::towardPositiveInfinity: return negative ? quotient : quotient + 1;
        case Rounding::halfAwayFromZero: {
            Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
            if (twice >= denominator) return negative ? quotient - 1 : quotient + 1;
            return quotient;
        }
    }
    return quotient;
}

// Gives the order of the kinds for operator<=>; two special times of the same kind compare equal.
int rank(MediaTime::Kind kind) {
    switch (kind) {
        case MediaTime::Kind::negativeInfinity: return 0;
        case MediaTime::Kind::numeric: return 1;
        case MediaTime::Kind::positiveInfinity: return 2;
        case MediaTime::Kind::indefinite: return 3;
        case MediaTime::Kind::invalid: return 4;
    }
    return 4;
}

MediaTime fromWide(Wide value, std::int32_t timescale) {
    // Values outside 64 bits saturate to an infinity instead of wrapping.
    if (value > int64Max) return MediaTime::positiveInfinity();
    if (value < int64Min) return MediaTime::negativeInfinity();
    return MediaTime(static_cast<std::int64_t>(value), timescale);
}

// The timescale two times are added in: the shared one, else their least
// common multiple up to maxTimescale.
std::int32_t commonTimescale(std::int32_t a, std::int32_t b) {
    if (a == b) return a;
    // E.g. 30000 and 44100 give 4410000. An lcm above maxTimescale is clamped, and valueIn then
    // rounds into it, so such sums are no longer exact.
    const std::int64_t lcm = std::lcm(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
    return lcm > MediaTime::maxTimescale ? MediaTime::maxTimescale : static_cast<std::int32_t>(lcm);
}

Wide valueIn(const MediaTime& t, std::int32_t timescale) {
    if (t.timescale == timescale) return t.value;
    return divide(static_cast<Wide>(t.value) * timescale, t.timescale, Rounding::halfAwayFromZero);
}

// Sum of two times where at least one is special, or invalid.
MediaTime specialSum(const MediaTime& a, const MediaTime& b) {
    using Kind = MediaTime::Kind;
    if (a.kind == Kind::invalid || b.kind == Kind::invalid) return MediaTime::invalid();
    const bool aInfinite = a.isInfinite(), bInfinite = b.isInfinite();
    // +inf plus -inf has no answer. Otherwise an infinity wins over a number or indefinite, and
    // whatever is left is indefinite.
    if (aInfinite && bInfinite && a.kind != b.kind) return MediaTime::invalid();
    if (aInfinite) return a;
    if (bInfinite) return b;
    return MediaTime::indefinite();
}

}  // namespace

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0) return invalid();
    if (std::isinf(seconds)) return seconds > 0 ? positiveInfinity() : negativeInfinity();
    std::int32_t timescale = preferredTimescale;
    while (timescale > 0) {
        const double scaled = std::round(seconds * timescale);
        // 9.2e18 is just under INT64_MAX, so the cast cannot overflow. E.g. 1e12 seconds at
        // timescale 1e9 is halved seven times, to 7812500, where 7.8125e18 fits.
        if (scaled < 9.2e18 && scaled > -9.2e18) return MediaTime(static_cast<std::int64_t>(scaled), timescale);
        timescale /= 2;
    }
    // This is reached when the seconds exceed the 64-bit range even at timescale 1.
    return seconds > 0 ? positiveInfinity() : negativeInfinity();
}

double MediaTime::seconds() const {
    switch (kind) {
        case Kind::numeric: return static_cast<double>(value) / static_cast<double>(timescale);
        case Kind::positiveInfinity: return std::numeric_limits<double>::infinity();
        case Kind::negativeInfinity: return -std::numeric_limits<double>::infinity();
        default: return std::numeric_limits<double>::quiet_NaN();
    }
}

MediaTime MediaTime::convertScale(std::int32_t newTimescale, Rounding rounding) const {
    if (newTimescale <= 0) return invalid();
    if (kind != Kind::numeric) return *this;
    if (newTimescale == timescale) return *this;
    // E.g. 1001/30000 to timescale 600, half away from zero: 600600 / 30000 = 20.02, giving
    // 20/600.
    return fromWide(divide(static_cast<Wide>(value) * newTimescale, timescale, rounding), newTimescale);
}

MediaTime MediaTime::multipliedByRatio(std::int64_t multiplier, std::int64_t divisor) const {
    if (divisor == 0) return invalid();
    if (kind != Kind::numeric) {
        // Indefinite stays as it is and infinity times zero is invalid; an infinity flips when the
        // multiplier and divisor differ in sign.
        if (!isInfinite()) return *this;
        if (multiplier == 0) return invalid();
        const bool flip = (multiplier < 0) != (divisor < 0);
        if (!flip) return *this;
        return kind == Kind::positiveInfinity ? negativeInfinity() : positiveInfinity();
    }
    // E.g. 3/2 times 1/2: 3 / 2 rounds half away from zero to 2, giving 2/2.
    return fromWide(divide(static_cast<Wide>(value) * multiplier, divisor, Rounding::halfAwayFromZero), timescale);
}

std::string MediaTime::description() const {
    switch (kind) {
        case Kind::numeric: return std::to_string(value) + "/" + std::to_string(timescale);
        case Kind::positiveInfinity: return "+inf";
        case Kind::negativeInfinity: return "-inf";
        case Kind::indefinite: return "indefinite";
        case Kind::invalid: return "invalid";
    }
    return "invalid";
}

std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b) {
    if (a.kind != MediaTime::Kind::numeric || b.kind != MediaTime::Kind::numeric) return rank(a.kind) <=> rank(b.kind);
    // Cross-multiplying in 128 bits compares exactly: 1/2 against 2/4 becomes 4 against 4, which
    // is equal.
    const Wide left = static_cast<Wide>(a.value) * b.timescale;
    const Wide right = static_cast<Wide>(b.value) * a.timescale;
    if (left < right) return std::strong_ordering::less;
    if (left > right) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

MediaTime operator+(const MediaTime& a, const MediaTime& b) {
    if (!a.isNumeric() || !b.isNumeric()) return specialSum(a, b);
    const std::int32_t timescale = commonTimescale(a.timescale, b.timescale);
    // E.g. 1/600 + 1/30000: the common timescale is 30000, and 50 + 1 gives 51/30000.
    return fromWide(valueIn(a, timescale) + valueIn(b, timescale), timescale);
}

MediaTime MediaTime::operator-() const {
    switch (kind) {
        // Negating INT64_MIN leaves 64 bits, so it saturates to +inf.
        case Kind::numeric: return fromWide(-static_cast<Wide>(value), timescale);
        case Kind::positiveInfinity: return negativeInfinity();
        case Kind::negativeInfinity: return positiveInfinity();
        default: return *this;
    }
}

// Subtraction goes through negation, so it follows the same timescale and special-time rules as
// addition.
MediaTime operator-(const MediaTime& a, const MediaTime& b) { return a + (-b); }

MediaTime minimum(const MediaTime& a, const MediaTime& b) {
    // An invalid side is ignored; when both sides are invalid, the result is invalid.
    if (!a.isValid()) return b;
    if (!b.isValid()) return a;
    return b < a ? b : a;
}

MediaTime maximum(const MediaTime& a, const MediaTime& b) {
    if (!a.isValid()) return b;
    if (!b.isValid()) return a;
    return b > a ? b : a;
}

bool MediaTimeRange::isValid() const {
    return start.isNumeric() && duration.isNumeric() && duration >= MediaTime::zero();
}

bool MediaTimeRange::containsTime(const MediaTime& t) const { return start <= t && t < end(); }

bool MediaTimeRange::containsRange(const MediaTimeRange& other) const {
    return start <= other.start && other.end() <= end();
}

MediaTimeRange MediaTimeRange::intersection(const MediaTimeRange& other) const {
    const MediaTime lo = maximum(start, other.start);
    const MediaTime hi = minimum(end(), other.end());
    // E.g. [0, 10) with [5, 20) gives [5, 10), and [0, 2) with [5, 6) gives an empty range at 5.
    if (hi <= lo) return {lo, MediaTime::zero()};
    return fromStartEnd(lo, hi);
}

}  // namespace orv::media
