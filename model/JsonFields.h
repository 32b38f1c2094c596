#pragma once
// Private to the JSON coder (JsonWriter.cpp, JsonReader.cpp) and the tests'
// tree reference (tests/model/JsonTree.h): the one list of stored fields per
// type, the checks beyond a value's shape, the readings of values every reader
// shares, and the error that carries a key path outwards.
//
// Each list names the fields in sorted key order (byte order, as the file is
// written), so the writers can follow it directly; the reader does not depend
// on the order of keys in a text. A visitor is called as v("key", member) for
// every field.
#include <cmath>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "model/AutosaveRecord.h"
#include "model/Project.h"
#include "model/ProjectFileError.h"

#include <nlohmann/json.hpp>

namespace orv::json::detail {

// A failure deep inside a value. Each enclosing level prefixes its key or
// index on the way out, so the happy path pays nothing for key paths. A
// syntax error (malformed JSON) names a byte offset instead and takes no path.
struct PathError {
    ProjectFileError::Code code;
    std::string path;
    std::string problem;
    bool syntax = false;

    void prefix(std::string segment) {
        if (syntax) return;
        if (!path.empty() && path.front() != '[') segment += '.';
        path = std::move(segment) + path;
    }
    void prefixKey(std::string_view key) { prefix(std::string(key)); }
    void prefixIndex(std::size_t index) { prefix("[" + std::to_string(index) + "]"); }
    ProjectFileError error() const { return {code, path.empty() ? problem : path + ": " + problem}; }
};

[[noreturn]] inline void fail(ProjectFileError::Code code, std::string problem) {
    throw PathError{code, {}, std::move(problem)};
}

#define ORV_JSON_FIELDS(Type) \
    template <class V, class S>  \
        requires std::same_as<std::remove_const_t<S>, Type> \
    void fields(V& v, S& x)

ORV_JSON_FIELDS(FrameRate) { v("den", x.den); v("num", x.num); }
ORV_JSON_FIELDS(TrackRef) { v("index", x.index); v("kind", x.kind); }
ORV_JSON_FIELDS(RGBA) { v("a", x.a); v("b", x.b); v("g", x.g); v("r", x.r); }
ORV_JSON_FIELDS(Keyframe) { v("frame", x.frame); v("value", x.value); }
ORV_JSON_FIELDS(KeyTrack) { v("keys", x.keys); }
ORV_JSON_FIELDS(CurvePoint) { v("x", x.x); v("y", x.y); }
ORV_JSON_FIELDS(ToneCurve) { v("points", x.points); }
ORV_JSON_FIELDS(ColorWheel) { v("luma", x.luma); v("x", x.x); v("y", x.y); }
ORV_JSON_FIELDS(SpeedSettings) { v("freeze", x.freeze); v("rampTo", x.rampTo); v("rate", x.rate); v("reverse", x.reverse); }
ORV_JSON_FIELDS(KenBurns) {
    v("ease", x.ease); v("endScale", x.endScale); v("endX", x.endX); v("endY", x.endY);
    v("startScale", x.startScale); v("startX", x.startX); v("startY", x.startY);
}
ORV_JSON_FIELDS(Transform) {
    v("cropB", x.cropB); v("cropL", x.cropL); v("cropR", x.cropR); v("cropT", x.cropT);
    v("fit", x.fit); v("flipH", x.flipH); v("kenBurns", x.kenBurns); v("opacity", x.opacity);
    v("rotation", x.rotation); v("scale", x.scale); v("x", x.x); v("y", x.y);
}
ORV_JSON_FIELDS(AudioFX) {
    v("compMakeupDB", x.compMakeupDB); v("compOn", x.compOn); v("compRatio", x.compRatio);
    v("compThresholdDB", x.compThresholdDB); v("eq", x.eq); v("eqOn", x.eqOn); v("fadeIn", x.fadeIn);
    v("fadeOut", x.fadeOut); v("gainDB", x.gainDB); v("gateOn", x.gateOn); v("gateThresholdDB", x.gateThresholdDB);
    v("muted", x.muted); v("pan", x.pan); v("panKeys", x.panKeys); v("volumeKeys", x.volumeKeys);
}
ORV_JSON_FIELDS(Transition) { v("color", x.color); v("direction", x.direction); v("duration", x.duration); v("kind", x.kind); }
ORV_JSON_FIELDS(TitleSpec) {
    v("barColor", x.barColor); v("color", x.color); v("fadeFrames", x.fadeFrames); v("fontName", x.fontName);
    v("shadow", x.shadow); v("showBar", x.showBar); v("size", x.size); v("style", x.style);
    v("subtitle", x.subtitle); v("text", x.text);
}
ORV_JSON_FIELDS(ColorGrade) {
    v("blue", x.blue); v("contrast", x.contrast); v("enabled", x.enabled); v("exposure", x.exposure);
    v("gain", x.gain); v("gamma", x.gamma); v("green", x.green); v("lift", x.lift); v("lutAmount", x.lutAmount);
    v("lutPath", x.lutPath); v("master", x.master); v("red", x.red); v("saturation", x.saturation);
    v("temperature", x.temperature); v("tint", x.tint);
}
ORV_JSON_FIELDS(Clip) {
    v("audio", x.audio); v("duration", x.duration); v("enabled", x.enabled); v("grade", x.grade); v("id", x.id);
    v("label", x.label); v("linkID", x.linkID); v("name", x.name); v("source", x.source); v("sourceIn", x.sourceIn);
    v("sourceLimit", x.sourceLimit); v("speed", x.speed); v("start", x.start); v("transform", x.transform);
    v("transitionIn", x.transitionIn);
}
ORV_JSON_FIELDS(Track) {
    v("clips", x.clips); v("id", x.id); v("kind", x.kind); v("locked", x.locked); v("muted", x.muted);
    v("name", x.name); v("pan", x.pan); v("solo", x.solo); v("volumeDB", x.volumeDB);
}
ORV_JSON_FIELDS(MediaItem) {
    v("bin", x.bin); v("duration", x.duration); v("hasAudio", x.hasAudio); v("hasVideo", x.hasVideo);
    v("height", x.height); v("id", x.id); v("kind", x.kind); v("name", x.name); v("nominalFPS", x.nominalFPS);
    v("path", x.path); v("proxyPath", x.proxyPath); v("relativePath", x.relativePath);
    v("reversedPath", x.reversedPath); v("width", x.width);
}
ORV_JSON_FIELDS(Marker) { v("color", x.color); v("frame", x.frame); v("id", x.id); v("name", x.name); }
ORV_JSON_FIELDS(Caption) { v("end", x.end); v("id", x.id); v("start", x.start); v("text", x.text); }
ORV_JSON_FIELDS(CaptionStyle) {
    v("bottomMargin", x.bottomMargin); v("box", x.box); v("burnIn", x.burnIn); v("fontName", x.fontName);
    v("size", x.size);
}
ORV_JSON_FIELDS(OrvSequence) {
    v("audio", x.audio); v("captionStyle", x.captionStyle); v("captions", x.captions); v("height", x.height);
    v("id", x.id); v("markers", x.markers); v("masterDB", x.masterDB); v("name", x.name); v("rate", x.rate);
    v("sampleRate", x.sampleRate); v("video", x.video); v("width", x.width);
}
ORV_JSON_FIELDS(Project) {
    v("activeSequenceID", x.activeSequenceID); v("bins", x.bins); v("created", x.created); v("format", x.format);
    v("id", x.id); v("media", x.media); v("name", x.name); v("sequences", x.sequences);
}
ORV_JSON_FIELDS(AutosaveRecord) { v("originalPath", x.originalPath); v("project", x.project); v("saved", x.saved); }

#undef ORV_JSON_FIELDS

// Every type the coder reads and writes on its own (ProjectJson.h), for
// instantiating each of its functions once per type: X(Type) per type.
#define ORV_JSON_STORED_TYPES(X) \
    X(Project) X(AutosaveRecord) X(OrvSequence) X(FrameRate) X(Track) X(TrackRef) X(Clip) X(ClipSource) \
    X(MediaItem) X(Marker) X(Caption) X(CaptionStyle) X(SpeedSettings) X(Transform) X(KenBurns) X(AudioFX) \
    X(KeyTrack) X(Keyframe) X(Transition) X(TitleSpec) X(RGBA) X(ColorGrade) X(ColorWheel) X(ToneCurve) \
    X(CurvePoint) X(Date) X(Uuid)

// Types with a field list (objects); the rest are scalars, lists and ClipSource.
struct FieldProbe {
    template <class M> void operator()(const char*, M&) {}
};
template <class T>
concept Described = requires(FieldProbe& probe, T& value) { fields(probe, value); };

// Checks beyond a value's shape, after it is read and before it is written:
// refuses what would break every user of a project, so no file is written
// that cannot be read back.
inline void atLeastOne(const char* key, std::int64_t value) {
    if (value < 1)
        throw PathError{ProjectFileError::Code::decoding, key, "must be at least 1, found " + std::to_string(value)};
}
template <class T> void validate(const T&) {}
inline void validate(const FrameRate& v) {  // every frame-to-time conversion divides by these
    atLeastOne("num", v.num);
    atLeastOne("den", v.den);
}
inline void validate(const OrvSequence& v) {  // picture sizes divide scales and aspect ratios
    atLeastOne("width", v.width);
    atLeastOne("height", v.height);
}
inline void validate(const Project& v) {  // every part of the editor works on the active sequence
    if (v.sequences.empty())
        throw PathError{ProjectFileError::Code::decoding, "sequences", "a project needs at least one sequence"};
}

// The ClipSource case keys, in sorted order.
inline constexpr std::string_view clipSourceCases[] = {"color", "media", "nested", "title"};
inline constexpr const char* clipSourceKeyCount = "Invalid number of keys found, expected one.";

// ---------------------------------------------------------------- reading

// The value checks every reader shares, with their faults.
inline std::int64_t wholeNumber(double v) {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (v >= limit || v < -limit) fail(ProjectFileError::Code::decoding, "number out of range");
    if (std::trunc(v) != v) {
        char buffer[64];
        char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
        fail(ProjectFileError::Code::decoding, "expected a whole number, found " + std::string(buffer, end));
    }
    return static_cast<std::int64_t>(v);
}

inline int narrowed(std::int64_t v) {
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        fail(ProjectFileError::Code::decoding, "number out of range");
    return static_cast<int>(v);
}

inline Uuid parsedUuid(const std::string& text) {
    auto id = Uuid::parse(text);
    if (!id) fail(ProjectFileError::Code::decoding, "not a valid UUID: " + nlohmann::json(text).dump());
    return *id;
}

template <class E>
E parsedEnum(const std::string& text) {
    auto v = fromText<E>(text);
    if (!v) fail(ProjectFileError::Code::decoding, "unrecognised value " + nlohmann::json(text).dump());
    return *v;
}

// The ClipSource of case `found` (one of clipSourceCases), its payload read
// by read(content); faults are prefixed with the case.
template <class Read>
ClipSource clipSource(std::string_view found, Read& read) {
    const auto payload = [&](auto& content) {
        try {
            read(content);
        } catch (PathError& e) {
            e.prefixKey(found);
            throw;
        }
    };
    if (found == "media" || found == "nested") {
        Uuid id;
        payload(id);
        return found == "media" ? ClipSource::media(id) : ClipSource::nested(id);
    }
    if (found == "title") {
        TitleSpec spec;
        payload(spec);
        return ClipSource::title(std::move(spec));
    }
    RGBA color;
    payload(color);
    return ClipSource::color(color);
}

// The text without a leading byte-order mark (JSON readers commonly skip one).
std::string_view withoutBOM(std::string_view text);

// Throws the syntax error (a PathError naming the byte) unless `text` is one
// well-formed JSON value, every number in it within a double's range.
void checkSyntax(std::string_view text);

}  // namespace orv::json::detail
