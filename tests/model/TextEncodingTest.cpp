// The one UTF-8 test of the project: byte sequences cut off, stray,
// overlong, surrogate or out of range are refused, and whatever it accepts
// the project writer accepts too (and the reverse), so text let in through
// this check can always be saved.
#include <gtest/gtest.h>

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
        Caption caption;
        caption.text = c.bytes;
        if (c.valid)
            EXPECT_NO_THROW(json::encode(caption)) << c.what;
        else
            EXPECT_THROW(json::encode(caption), ProjectFileError) << c.what;
    }
}

}  // namespace
