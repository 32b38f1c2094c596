/*
 * Builds texts for the user: a name made fit to be one path component, and a number with one
 * decimal whatever the locale.
 */
#include "editor/UserTexts.h"

#include <charconv>

namespace orv::UserTexts {

std::string fileName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == '/' || byte < 0x20 || byte == 0x7f) {
            out += '-';
        } else if (byte == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
            out += '-';  // U+0080 ... U+009F
            ++i;
        } else {
            out += name[i];
        }
    }
    // Replaces only the run of leading full stops, so "..a/b" gives "--a-b" while "a.." keeps its
    // stops.
    for (char& c : out) {
        if (c != '.') break;
        c = '-';
    }
    return out;
}

std::string oneDecimal(double value) {
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    // Falls back to "0.0" when the text does not fit the buffer.
    if (written.ec != std::errc()) return "0.0";
    return std::string(text, written.ptr);
}

}  // namespace orv::UserTexts
