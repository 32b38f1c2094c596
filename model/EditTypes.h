#pragma once
// Small value types the timeline edits take as arguments: the edge a trim acts
// on and the choice of settings that "Paste Attributes" copies.
// Values; usable from any thread.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "model/EnumText.h"

namespace orv {

// The edge of a clip that a trim acts on.
enum class TrimEdge { head, tail };
template <> struct EnumTexts<TrimEdge> {
    static constexpr std::array<std::pair<TrimEdge, std::string_view>, 2> table{{
        {TrimEdge::head, "head"}, {TrimEdge::tail, "tail"}}};
};

// An option set over a signed 64-bit raw value, one bit per kind of clip
// setting. Compares and hashes by its raw value.
struct AttributeSet {
    std::int64_t rawValue = 0;

    static const AttributeSet transform;   // 1: Clip::transform
    static const AttributeSet grade;       // 2: Clip::grade
    static const AttributeSet audio;       // 4: Clip::audio
    static const AttributeSet speed;       // 8: Clip::speed, then the length limit
    static const AttributeSet transition;  // 16: Clip::transitionIn
    // The five members in the order the paste-attributes choice list shows them.
    static const std::array<AttributeSet, 5> members;

    constexpr bool contains(AttributeSet other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr void insert(AttributeSet other) { rawValue |= other.rawValue; }
    constexpr void remove(AttributeSet other) { rawValue &= ~other.rawValue; }
    constexpr AttributeSet unionWith(AttributeSet other) const { return {rawValue | other.rawValue}; }
    constexpr AttributeSet intersection(AttributeSet other) const { return {rawValue & other.rawValue}; }
    constexpr AttributeSet subtracting(AttributeSet other) const { return {rawValue & ~other.rawValue}; }
    // The choice-list label of a single member; empty for anything else.
    constexpr std::string_view label() const;

    friend constexpr AttributeSet operator|(AttributeSet a, AttributeSet b) { return a.unionWith(b); }
    friend constexpr AttributeSet operator&(AttributeSet a, AttributeSet b) { return a.intersection(b); }
    friend constexpr AttributeSet operator-(AttributeSet a, AttributeSet b) { return a.subtracting(b); }
    friend constexpr bool operator==(AttributeSet, AttributeSet) = default;
};

inline constexpr AttributeSet AttributeSet::transform{1};
inline constexpr AttributeSet AttributeSet::grade{2};
inline constexpr AttributeSet AttributeSet::audio{4};
inline constexpr AttributeSet AttributeSet::speed{8};
inline constexpr AttributeSet AttributeSet::transition{16};
inline constexpr std::array<AttributeSet, 5> AttributeSet::members{
    AttributeSet::transform, AttributeSet::grade, AttributeSet::audio, AttributeSet::speed, AttributeSet::transition};

constexpr std::string_view AttributeSet::label() const {
    switch (rawValue) {
    case 1: return "Position, scale, crop, Ken Burns";
    case 2: return "Color grade";
    case 4: return "Sound settings (volume, fades, EQ, dynamics, keyframes)";
    case 8: return "Speed";
    case 16: return "Transition";
    default: return {};
    }
}

}  // namespace orv

template <> struct std::hash<orv::AttributeSet> {
    std::size_t operator()(orv::AttributeSet set) const noexcept { return std::hash<std::int64_t>{}(set.rawValue); }
};
