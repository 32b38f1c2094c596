#pragma once
// The one test of whether bytes are text a project file can hold: the
// project writer refuses anything else, so every way text enters the project
// asks this same question first. Pure functions; any thread.
#include <string_view>

namespace orv::TextEncoding {

// Well-formed UTF-8: every sequence complete (none cut off at the end), no
// stray continuation bytes, no overlong forms, no surrogates (U+D800 ...
// U+DFFF), nothing above U+10FFFF.
bool isUTF8(std::string_view bytes);

}  // namespace orv::TextEncoding
