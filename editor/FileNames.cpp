/*
 * Makes a typed name safe as one path component in two passes: a byte scan that replaces unsafe
 * characters, then a pass that replaces leading full stops.
 */
#include "editor/FileNames.h"

namespace orv::FileNames {

std::string component(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == '/' || byte < 0x20 || byte == 0x7f) {
            out += '-';
        } else if (byte == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
            out += '-';  // U+0080 ... U+009F
            // Also consumes the second byte, so the two-byte C1 character becomes a single "-".
            ++i;
        } else {
            out += name[i];
        }
    }
    // Stops at the first byte that is not a full stop: "..a.b" becomes "--a.b".
    for (char& c : out) {
        if (c != '.') break;
        c = '-';
    }
    return out;
}

}  // namespace orv::FileNames
