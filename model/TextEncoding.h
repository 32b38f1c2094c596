#pragma once
// The one place that reads and writes UTF-8. isUTF8 is the test of whether
// bytes are text a project file can hold: the project writer refuses anything
// else, so every way text enters the project asks this same question first.
// Every decoder of UTF-8 in the project reads through nextCodePoint, so all
// of them accept exactly what isUTF8 accepts. Pure functions; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv::TextEncoding {

// Well-formed UTF-8: every sequence complete (none cut off at the end), no
// stray continuation bytes, no overlong forms, no surrogates (U+D800 ...
// U+DFFF), nothing above U+10FFFF.
bool isUTF8(std::string_view bytes);

// The code point of the sequence at `at`, moving `at` past it; none, with
// `at` unchanged, at the end of `bytes` or where the sequence is not
// well-formed (as isUTF8 defines it).
std::optional<char32_t> nextCodePoint(std::string_view bytes, std::size_t& at);

// Appends `code` in UTF-8. A value that is no Unicode scalar value (a
// surrogate, above U+10FFFF) is written as U+FFFD, so the text stays UTF-8.
void appendUTF8(std::string& out, char32_t code);

}  // namespace orv::TextEncoding
