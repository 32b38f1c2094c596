#pragma once
// The tests' reference for the JSON coder (model/ProjectJson.h): the same
// values as nlohmann JSON trees, read by a second reader that walks a tree by
// the same field lists. The coder reads and writes text only; these trees let
// the tests spoil a document at a JSON pointer, and check that the text
// writer's bytes are nlohmann's own dump and that the text reader accepts,
// refuses and names faults as the tree reader does.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model/ProjectJson.h"

namespace orv::jsontree {

// The tree of a value's text: what nlohmann parses encodeText's text to.
// Throws ProjectFileError as encodeText does.
template <class T>
nlohmann::json encode(const T& value) {
    return nlohmann::json::parse(json::encodeText(value, false));
}

// Reads a tree into a value by the rules of decodeText, naming the same fault
// with the same key path: a tree holds what a text parses to, and a number
// that is not finite stands where the tree's text would hold null. A tree
// holding text that is not UTF-8 has no text and is refused first, as a
// whole. Defined for every type decodeText takes.
template <class T> T decode(const nlohmann::json& value);

// The file's text form of a tree: nlohmann's dump with sorted keys, every "/"
// inside strings written as "\/"; pretty-printed (two-space indent) or
// compact. Throws ProjectFileError (Code::encoding) for text that is not UTF-8.
std::string writeText(const nlohmann::json& value, bool pretty);

// Parses JSON text as the coder reads it ("/" and "\/" both read as "/"; a
// leading byte-order mark is skipped); malformed text throws ProjectFileError
// (Code::decoding) with decodeText's message.
nlohmann::json parseText(std::string_view text);

}  // namespace orv::jsontree
