#pragma once
// One item on a track and what it shows. Plain values with value equality;
// a clip refers to media and nested sequences by Uuid only.
// Thread: values; usable from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "model/Cow.h"
#include "model/Numeric.h"
#include "model/Settings.h"
#include "model/Uuid.h"

namespace orv {

// What a clip shows: exactly one of media (by id), a title, a solid colour or a
// nested sequence (by id).
struct ClipSource {
    struct Media { Uuid id; friend bool operator==(const Media&, const Media&) = default; };
    struct Nested { Uuid id; friend bool operator==(const Nested&, const Nested&) = default; };
    std::variant<Media, TitleSpec, RGBA, Nested> value;

    static ClipSource media(Uuid id) { return {Media{id}}; }
    static ClipSource title(TitleSpec spec) { return {std::move(spec)}; }
    static ClipSource color(RGBA rgba) { return {rgba}; }
    static ClipSource nested(Uuid id) { return {Nested{id}}; }

    const Uuid* mediaID() const { auto* m = std::get_if<Media>(&value); return m ? &m->id : nullptr; }
    const Uuid* nestedID() const { auto* n = std::get_if<Nested>(&value); return n ? &n->id : nullptr; }
    const TitleSpec* titleSpec() const { return std::get_if<TitleSpec>(&value); }
    const RGBA* colorValue() const { return std::get_if<RGBA>(&value); }

    friend bool operator==(const ClipSource&, const ClipSource&) = default;
};

// One item on a track. start, duration, sourceIn and sourceLimit are frames at
// the sequence rate; the clip covers start ... start + duration - 1.
struct Clip {
    Uuid id = Uuid::make();
    ClipSource source = ClipSource::color(RGBA{0, 0, 0, 1});
    std::string name;
    std::int64_t start = 0;
    std::int64_t duration = 1;
    std::int64_t sourceIn = 0;
    std::optional<std::int64_t> sourceLimit;  // absent: unlimited
    std::optional<Uuid> linkID;
    bool enabled = true;
    SpeedSettings speed;
    Transform transform;
    // Heavy settings shared copy-on-write: shifting a clip copies two pointers.
    // Read clip.grade->exposure; write clip.grade.edit().exposure = ...
    Cow<ColorGrade> grade;
    Cow<AudioFX> audio;
    std::optional<Transition> transitionIn;  // absent: a plain cut
    std::int64_t label = 0;
    std::int64_t end() const { return addSaturating(start, duration); }  // held at the 64-bit limits

    // Clip primitives, defined in model/edit. Pure; nothing when the source
    // cannot support the change.
    std::optional<Clip> movedHead(std::int64_t delta) const;  // delta > 0: head later, clip shorter
    std::optional<Clip> withLength(std::int64_t length) const;
    std::pair<Clip, Clip> split(std::int64_t atFrame) const;  // callers keep start < atFrame < end()
    std::int64_t maxDuration() const;                         // longest timeline length, at least 1

    friend bool operator==(const Clip&, const Clip&) = default;
};

}  // namespace orv

template <> struct std::hash<orv::ClipSource> { std::size_t operator()(const orv::ClipSource&) const noexcept; };
