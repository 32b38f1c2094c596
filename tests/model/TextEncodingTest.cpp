// The one UTF-8 test of the project: byte sequences cut off, stray,
// overlong, surrogate or out of range are refused, and whatever it accepts
// the project writer accepts too (and the reverse), so text let in through
// this check can always be saved. The decoder every reader uses accepts
// exactly the same, and the encoder writes back the bytes it read.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "model/ProjectJson.h"
#include "model/TextEncoding.h"

using namespace orv;

namespace {

struct Case {
    const char* what;
    std::string bytes;
    bool valid;
};

// Each flag is the expected answer for isUTF8, for the project writer and for decoding to the end;
// the label is added to failure messages.
const Case cases[] = {
    {"empty", "", true},
    {"ASCII", "Harbour at dawn", true},
    {"two-byte e acute", "caf\xc3\xa9", true},
    {"three-byte euro", "\xe2\x82\xac 5", true},
    {"four-byte emoji", "\xf0\x9f\x98\x80", true},
    {"the last code point", "\xf4\x8f\xbf\xbf", true},
    {"a two-byte lead alone at the end", "\xc3", false},
    {"a two-byte lead at the end of text", "caf\xc3", false},
    {"a three-byte sequence cut after two", "\xe2\x82", false},
    {"a four-byte sequence cut after three", "ok \xf0\x9f\x98", false},
    {"a stray continuation byte", "\x80", false},
    {"a lead followed by ASCII", "\xc3\x28", false},
    {"Latin-1 e acute", "caf\xe9", false},
    {"overlong slash", "\xc0\xaf", false},
    {"overlong three-byte", "\xe0\x80\xaf", false},
    {"an encoded surrogate", "\xed\xa0\x80", false},
    {"above U+10FFFF", "\xf4\x90\x80\x80", false},
    {"a five-byte form", "\xf8\x88\x80\x80\x80", false},
    {"byte FF", "\xff", false},
};

TEST(TextEncoding, RefusesEveryIllFormedSequenceAndAgreesWithTheProjectWriter) {
    for (const Case& c : cases) {
        EXPECT_EQ(TextEncoding::isUTF8(c.bytes), c.valid) << c.what;
        // Caption text must pass json::encodeText exactly when isUTF8 accepts it, and a refusal
        // surfaces as ProjectFileError.
        Caption caption;
        caption.text = c.bytes;
        if (c.valid)
            EXPECT_NO_THROW(json::encodeText(caption, false)) << c.what;
        else
            EXPECT_THROW(json::encodeText(caption, false), ProjectFileError) << c.what;
    }
}

TEST(TextEncoding, TheDecoderAcceptsWhatTheTestAcceptsAndTheEncoderWritesItBack) {
    for (const Case& c : cases) {
        std::string written;
        std::size_t at = 0;
        // Walks the input one code point at a time and re-encodes each one into written; a refused
        // sequence leaves at unchanged and ends the walk.
        while (at < c.bytes.size()) {
            const std::size_t was = at;
            const std::optional<char32_t> code = TextEncoding::nextCodePoint(c.bytes, at);
            if (!code) {
                EXPECT_EQ(at, was) << c.what << ": a refused sequence is not consumed";
                break;
            }
            EXPECT_GT(at, was) << c.what;
            TextEncoding::appendUTF8(written, *code);
        }
        // The decoder refuses at the first bad sequence, so the walk reaches the end exactly for
        // valid input and stops short for every invalid case.
        EXPECT_EQ(at == c.bytes.size(), c.valid) << c.what;
        if (c.valid) {
            // Decoding and then re-encoding gives back the very bytes that were read.
            EXPECT_EQ(written, c.bytes) << c.what;
        }
    }
    std::size_t end = 0;
    // There is no code point to return at position 0 of empty input.
    EXPECT_FALSE(TextEncoding::nextCodePoint("", end));
}

TEST(TextEncoding, EncodesEachLengthAtItsLimitsAndNoSurrogates) {
    struct Code {
        char32_t code;
        std::string bytes;
    };
    // The pairs sit at the lowest and highest code point of each encoded length, from one to four
    // bytes.
    const Code codes[] = {
        {0x00, std::string(1, '\0')}, {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},           {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},      {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"}, {0x10FFFF, "\xf4\x8f\xbf\xbf"},
        {0xD800, "\xef\xbf\xbd"},     {0xDFFF, "\xef\xbf\xbd"},  // no surrogate: U+FFFD
        {0x110000, "\xef\xbf\xbd"},   // beyond Unicode: U+FFFD
    };
    for (const Code& c : codes) {
        // The leading "x" checks that appendUTF8 appends rather than replaces, and the decode
        // below starts at index 1, just past it.
        std::string out = "x";
        TextEncoding::appendUTF8(out, c.code);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<std::uint32_t>(c.code);
        std::size_t at = 1;
        // Decoding gives back the code point, or U+FFFD for the three values that were written as
        // U+FFFD; the next check confirms every appended byte was consumed.
        EXPECT_EQ(TextEncoding::nextCodePoint(out, at), c.code == 0xD800 || c.code == 0xDFFF || c.code == 0x110000
                                                            ? char32_t{0xFFFD}
                                                            : c.code);
        EXPECT_EQ(at, out.size());
    }
}

}  // namespace
