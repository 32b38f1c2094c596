#pragma once
// The JSON coding of every stored value (project files, autosave records,
// cache keys): text, written and read without a tree.
//
// Objects have exactly the field names as keys; enumerations are their stored
// texts; UUIDs upper-case text; time points seconds since 2001-01-01 UTC;
// optional fields are left out when absent; a ClipSource is
// {"<case>": {"_0": payload}}. Keys are sorted, so equal values give equal
// JSON (usable as a cache key).
//
// One writer (JsonWriter.cpp) and one reader (JsonReader.cpp) over one list
// of stored fields per type (JsonFields.h).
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

#include "model/AutosaveRecord.h"
#include "model/Project.h"
#include "model/ProjectFileError.h"

namespace orv::json {

// Values straight to and from text, without a JSON tree (project files are
// tens of megabytes at editing scale). encodeText gives exactly the text of
// nlohmann's dump of the same tree, with every "/" inside strings written as
// "\/"; pretty-printed (two-space indent) or compact. decodeText accepts and
// refuses exactly what a reader of the parsed tree would (the tests hold one
// as a reference, tests/model/JsonTree.h); a leading byte-order mark is
// skipped, and both "/" and "\/" read as "/". Defined for Project,
// AutosaveRecord and every stored type below them (JsonFields.h).
template <class T> std::string encodeText(const T& value, bool pretty);
template <class T> T decodeText(std::string_view text);
// The text of encodeText handed to `sink` in consecutive pieces of about a
// megabyte, for writing large documents without one huge buffer. The value is
// checked first: when it cannot be encoded nothing reaches the sink.
template <class T>
void encodeText(const T& value, bool pretty, const std::function<void(std::string_view)>& sink);

}  // namespace orv::json
