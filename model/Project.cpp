/*
 * Builds and queries the project model: dates counted from the start of 2001, frame rates turned
 * into timecode and labels, new sequences with three video and three audio tracks, and lookups of
 * tracks, sequences and media by index or id. It also hashes rates, track references and clip
 * sources. Lookups give null for an absent id or an out-of-range index, while Project::active
 * falls back to the first sequence.
 */
#include "model/Project.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "model/Hash.h"
#include "model/Numeric.h"

namespace orv {

Date Date::now() {
    using namespace std::chrono;
    // 2001-01-01 00:00:00 UTC is 978307200 s after the Unix epoch.
    constexpr double referenceUnixSeconds = 978307200.0;
    // Seconds since the Unix epoch as a double with fractions kept; subtracting the reference
    // gives the seconds since 2001 that Date stores.
    const auto sinceUnix = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date{sinceUnix - referenceUnixSeconds};
}

std::string FrameRate::timecode(std::int64_t frame) const {
    // A project file may hold any rate: below half a frame per second (or a
    // rate that is not a number) counts as 1 frame per second, never 0.
    const std::int64_t framesPerSecond =
        std::max<std::int64_t>(roundHalfAway(static_cast<double>(num) / static_cast<double>(den)), 1);
    // Negative frames show as 00:00:00:00.
    const std::int64_t f = frame < 0 ? 0 : frame;
    // Frames are counted at the rounded rate: 30000/1001 rounds to 30, so frame 108000 gives s =
    // 3600 and shows 01:00:00:00.
    const std::int64_t s = f / framesPerSecond;
    // Large enough for four fields of up to 19 digits each, plus the colons.
    char text[96];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>((s / 60) % 60), static_cast<long long>(s % 60),
                  static_cast<long long>(f - s * framesPerSecond));
    return text;
}

std::string FrameRate::label() const {
    if (num == 60000 && den == 1001) return "59.94 fps";
    if (num == 30000 && den == 1001) return "29.97 fps";
    if (num == 24000 && den == 1001) return "23.976 fps";
    // Any other rate shows its whole frames per second, truncated: 25/1 gives "25 fps".
    return std::to_string(num / den) + " fps";
}

Track Track::make(TrackKind kind, std::string name) {
    Track track;
    track.kind = kind;
    track.name = std::move(name);
    return track;
}

void Track::sort() { clips.sortByStart(); }

OrvSequence OrvSequence::make(std::string name, std::int64_t width, std::int64_t height, FrameRate rate) {
    OrvSequence sequence;
    sequence.name = std::move(name);
    sequence.width = width;
    sequence.height = height;
    sequence.rate = rate;
    sequence.video = {Track::make(TrackKind::video, "V1"), Track::make(TrackKind::video, "V2"),
                      Track::make(TrackKind::video, "V3")};
    sequence.audio = {Track::make(TrackKind::audio, "A1"), Track::make(TrackKind::audio, "A2"),
                      Track::make(TrackKind::audio, "A3")};
    return sequence;
}

Track* OrvSequence::track(TrackRef ref) {
    auto& list = tracks(ref.kind);
    // Negative and past-the-end indexes both give null instead of reading out of range.
    if (ref.index < 0 || static_cast<std::size_t>(ref.index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(ref.index)];
}

const Track* OrvSequence::track(TrackRef ref) const {
    // The const form reuses the mutable search; the cast only lets that search run, and the result
    // is returned as const.
    return const_cast<OrvSequence*>(this)->track(ref);
}

std::vector<TrackRef> OrvSequence::trackRefs() const {
    std::vector<TrackRef> refs;
    refs.reserve(video.size() + audio.size());
    // Video tracks come first, then audio, each in index order.
    for (std::size_t i = 0; i < video.size(); ++i) refs.push_back({TrackKind::video, static_cast<int>(i)});
    for (std::size_t i = 0; i < audio.size(); ++i) refs.push_back({TrackKind::audio, static_cast<int>(i)});
    return refs;
}

Project Project::makeNew() {
    Project project;
    project.sequences.push_back(OrvSequence::make("Sequence 1", 1920, 1080, FrameRate{30, 1}));
    // The new sequence becomes active, so active() finds it by id rather than falling back.
    project.activeSequenceID = project.sequences.front().id;
    return project;
}

const OrvSequence& Project::active() const {
    if (const auto* found = sequence(activeSequenceID)) return *found;
    // An unknown active id falls back to the first sequence, so at least one sequence must exist.
    return sequences.front();
}

OrvSequence& Project::active() { return const_cast<OrvSequence&>(std::as_const(*this).active()); }

const OrvSequence* Project::sequence(const Uuid& sequenceID) const {
    for (const auto& s : sequences)
        if (s.id == sequenceID) return &s;
    return nullptr;
}

OrvSequence* Project::sequence(const Uuid& sequenceID) {
    return const_cast<OrvSequence*>(std::as_const(*this).sequence(sequenceID));
}

const MediaItem* Project::mediaItem(const Uuid& mediaID) const {
    for (const auto& item : media)
        if (item.id == mediaID) return &item;
    return nullptr;
}

void Project::releaseViews() {
    for (OrvSequence& sequence : sequences)
        for (auto* tracks : {&sequence.video, &sequence.audio})
            for (Track& track : *tracks) track.clips.releaseViews();
}

std::optional<std::int64_t> Project::sourceLimit(const MediaItem& item, FrameRate rate) {
    // Images have no source length, so clips made from them have no limit.
    if (item.kind == MediaKind::image) return std::nullopt;
    // The tiny addition absorbs rounding just below a whole frame: 10 s at 30/1 is 300 frames, and
    // a product such as 299.9999999 still floors to 300.
    const double frames = item.duration * static_cast<double>(rate.num) / static_cast<double>(rate.den) + 0.000001;
    // At least one frame, even for a zero or negative duration.
    return std::max<std::int64_t>(floorToInt64(frames), 1);
}

}  // namespace orv

std::size_t std::hash<orv::FrameRate>::operator()(const orv::FrameRate& r) const noexcept {
    std::size_t seed = 0;
    orv::hashCombine(seed, r.num);
    orv::hashCombine(seed, r.den);
    return seed;
}

std::size_t std::hash<orv::TrackRef>::operator()(const orv::TrackRef& r) const noexcept {
    std::size_t seed = 0;
    orv::hashCombine(seed, static_cast<int>(r.kind));
    orv::hashCombine(seed, r.index);
    return seed;
}

std::size_t std::hash<orv::ClipSource>::operator()(const orv::ClipSource& s) const noexcept {
    // Seeding with the alternative's index keeps different kinds apart: a media source and a
    // nested source with the same id hash differently.
    std::size_t seed = s.value.index();
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            // Media and nested sources hash only their id; title and color sources hash their
            // whole payload.
            if constexpr (std::is_same_v<T, orv::ClipSource::Media> || std::is_same_v<T, orv::ClipSource::Nested>)
                orv::hashCombine(seed, payload.id);
            else
                orv::hashCombine(seed, payload);
        },
        s.value);
    return seed;
}
