#pragma once
// The JSON coding of every stored value (project files, autosave records,
// cache keys).
//
// Objects have exactly the field names as keys; enumerations are their stored
// texts; UUIDs upper-case text; time points seconds since 2001-01-01 UTC;
// optional fields are left out when absent; a ClipSource is
// {"<case>": {"_0": payload}}. Keys are sorted, so equal values give equal
// JSON (usable as a cache key).
//
// One writer (JsonWriter.cpp) and one reader (JsonReader.cpp) over one list
// of stored fields per type (JsonFields.h): encodeText/decodeText go straight
// between values and text, encode/decode between values and trees; every
// route accepts, refuses and names faults alike.
//
// Encoding throws ProjectFileError (Code::encoding) naming the key path for a
// floating-point value that is not finite, a text that is not UTF-8, or a
// value that decoding would refuse (below), so nothing is written that cannot
// be read back.
// Decoding is strict: every non-optional key must be present with the right
// JSON type; integer fields reject fractions and numbers outside 64 bits;
// enumeration texts must match exactly; UUIDs must parse; null means absent
// for optional keys; unknown keys are ignored; a ClipSource needs exactly one
// known case key ("Invalid number of keys found, expected one."). Beyond the
// shape, it refuses what would break every user of a project: an empty
// sequence list, a rate with num or den below 1, a sequence width or height
// below 1. Failures throw ProjectFileError (Code::decoding). Malformed JSON
// (a number no double holds, such as 1e400, included) names the byte where it
// was found and is named before any other fault; any other fault names its key
// path, e.g. "sequences[0].video[1].clips[3].label: key missing", and in each
// object it is the first faulty or missing field in the order of the stored
// fields, whatever the order of keys in the text (a repeated key counts once,
// its last value holding).
// Thread: pure functions, callable from any thread.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model/AutosaveRecord.h"
#include "model/Project.h"
#include "model/ProjectFileError.h"

namespace orv::json {

nlohmann::json encode(const Project&);
nlohmann::json encode(const OrvSequence&);
nlohmann::json encode(const FrameRate&);
nlohmann::json encode(const Track&);
nlohmann::json encode(const TrackRef&);
nlohmann::json encode(const Clip&);
nlohmann::json encode(const ClipSource&);
nlohmann::json encode(const MediaItem&);
nlohmann::json encode(const Marker&);
nlohmann::json encode(const Caption&);
nlohmann::json encode(const CaptionStyle&);
nlohmann::json encode(const SpeedSettings&);
nlohmann::json encode(const Transform&);
nlohmann::json encode(const KenBurns&);
nlohmann::json encode(const AudioFX&);
nlohmann::json encode(const KeyTrack&);
nlohmann::json encode(const Keyframe&);
nlohmann::json encode(const Transition&);
nlohmann::json encode(const TitleSpec&);
nlohmann::json encode(const RGBA&);
nlohmann::json encode(const ColorGrade&);
nlohmann::json encode(const ColorWheel&);
nlohmann::json encode(const ToneCurve&);
nlohmann::json encode(const CurvePoint&);
nlohmann::json encode(const Date&);
nlohmann::json encode(const Uuid&);
nlohmann::json encode(const AutosaveRecord&);  // "project", "originalPath" (optional), "saved"

// Decodes one value of type T; specialised for every type encode() takes.
template <class T> T decode(const nlohmann::json& value);

template <> Project decode<Project>(const nlohmann::json&);
template <> OrvSequence decode<OrvSequence>(const nlohmann::json&);
template <> FrameRate decode<FrameRate>(const nlohmann::json&);
template <> Track decode<Track>(const nlohmann::json&);
template <> TrackRef decode<TrackRef>(const nlohmann::json&);
template <> Clip decode<Clip>(const nlohmann::json&);
template <> ClipSource decode<ClipSource>(const nlohmann::json&);
template <> MediaItem decode<MediaItem>(const nlohmann::json&);
template <> Marker decode<Marker>(const nlohmann::json&);
template <> Caption decode<Caption>(const nlohmann::json&);
template <> CaptionStyle decode<CaptionStyle>(const nlohmann::json&);
template <> SpeedSettings decode<SpeedSettings>(const nlohmann::json&);
template <> Transform decode<Transform>(const nlohmann::json&);
template <> KenBurns decode<KenBurns>(const nlohmann::json&);
template <> AudioFX decode<AudioFX>(const nlohmann::json&);
template <> KeyTrack decode<KeyTrack>(const nlohmann::json&);
template <> Keyframe decode<Keyframe>(const nlohmann::json&);
template <> Transition decode<Transition>(const nlohmann::json&);
template <> TitleSpec decode<TitleSpec>(const nlohmann::json&);
template <> RGBA decode<RGBA>(const nlohmann::json&);
template <> ColorGrade decode<ColorGrade>(const nlohmann::json&);
template <> ColorWheel decode<ColorWheel>(const nlohmann::json&);
template <> ToneCurve decode<ToneCurve>(const nlohmann::json&);
template <> CurvePoint decode<CurvePoint>(const nlohmann::json&);
template <> Date decode<Date>(const nlohmann::json&);
template <> Uuid decode<Uuid>(const nlohmann::json&);
template <> AutosaveRecord decode<AutosaveRecord>(const nlohmann::json&);

// The file's text form of a JSON value: sorted keys, every "/" inside strings
// written as "\/"; pretty-printed (two-space indent) or compact. Throws
// ProjectFileError (Code::encoding) for text that is not valid UTF-8.
std::string writeText(const nlohmann::json& value, bool pretty);

// Parses JSON text (both "/" and "\/" are read as "/"; a leading byte-order
// mark is skipped). Throws ProjectFileError (Code::decoding) for malformed JSON,
// with the same message as decodeText, and nothing else.
nlohmann::json parseText(std::string_view text);

// Whole documents straight to and from text, without a JSON tree (project
// files are tens of megabytes at editing scale). encodeText gives exactly
// writeText(encode(value), pretty); decodeText accepts and refuses exactly
// what decode<T>(parseText(text)) does, with the same key paths. Defined for
// Project, AutosaveRecord and every other type encode() takes.
template <class T> std::string encodeText(const T& value, bool pretty);
template <class T> T decodeText(std::string_view text);
// The text of encodeText handed to `sink` in consecutive pieces of about a
// megabyte, for writing large documents without one huge buffer. The value is
// checked first: when it cannot be encoded nothing reaches the sink.
template <class T>
void encodeText(const T& value, bool pretty, const std::function<void(std::string_view)>& sink);

}  // namespace orv::json
