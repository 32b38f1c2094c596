/*
 * Reads and writes UTF-8 one code point at a time. isUTF8 walks the bytes through nextCodePoint,
 * so both share one definition of well-formed, and appendUTF8 writes the inverse.
 */
#include "model/TextEncoding.h"

namespace orv::TextEncoding {

namespace {

bool isScalarValue(char32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

}  // namespace

std::optional<char32_t> nextCodePoint(std::string_view bytes, std::size_t& at) {
    if (at >= bytes.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t extra = 0;
    char32_t code = 0, minimum = 0;
    // The lead byte's high bits give the sequence length. minimum is the smallest code point that
    // needs that length, so C0 80 decodes to 0, which is below 0x80, and is refused as overlong.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;  // a continuation byte, or a lead of five bytes or more
    }
    // bytes.size() - at counts the lead too, so a sequence needs extra + 1 bytes; E2 82 at the end
    // leaves 2, not more than extra = 2, so it is refused.
    if (bytes.size() - at <= extra) return std::nullopt;  // cut off at the end
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds 6 bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || !isScalarValue(code)) return std::nullopt;  // overlong, surrogate or too large
    // `at` moves only here, after every check has passed, so it stays unchanged on any failure.
    at += extra + 1;
    return code;
}

bool isUTF8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;  // most text is ASCII
            continue;
        }
        // Here `at` is inside the bytes, so none means malformed; on success `at` has advanced, so
        // the loop ends.
        if (!nextCodePoint(bytes, at)) return false;
    }
    return true;
}

void appendUTF8(std::string& out, char32_t code) {
    if (!isScalarValue(code)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // With code at most 0x10FFFF, code >> 18 is at most 4, so the lead byte is F0 to F4.
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace orv::TextEncoding
