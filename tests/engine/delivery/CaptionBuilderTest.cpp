// Caption lines from timed words.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/delivery/Captions.h"

namespace orv {
namespace {

// One expected caption: start and end frames and text only, so the cases can be compared without
// the generated id; the defaulted equality compares all three fields.
struct Line {
    std::int64_t start;
    std::int64_t end;
    std::string text;
    friend bool operator==(const Line&, const Line&) = default;
};

// Lets gtest print a mismatching line as {start, end, "text"} instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << "{" << line.start << ", " << line.end << ", \"" << line.text << "\"}";
}

// Runs CaptionBuilder::lines and keeps only start, end and text of each caption, in order; the
// defaults of 42 characters and 5 s are the limits most cases use.
std::vector<Line> linesOf(const std::vector<TimedWord>& words, FrameRate rate, std::int64_t offset = 0,
                          std::int64_t maxChars = 42, double maxSeconds = 5.0) {
    std::vector<Line> out;
    for (const Caption& c : CaptionBuilder::lines(words, rate, offset, maxChars, maxSeconds))
        out.push_back({c.start, c.end, c.text});
    return out;
}

// Each case is traced in frames. For example, "Hello world" ends at 0.5 + 0.4 = 0.9 s, which is 27
// at 30 fps. A 1.25 s start is 37.5, which rounds to 38.
TEST(CaptionBuilder, GroupsWordsIntoTimedLines) {
    // A quiet NaN, used as a word duration to check that a missing length falls back to the 0.2 s
    // hold.
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<TimedWord> words;
        FrameRate rate;
        std::int64_t offset;
        std::int64_t maxChars;
        double maxSeconds;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"no words", {}, {30, 1}, 0, 42, 5.0, {}},
        {"two words, one line", {{"Hello", 0.0, 0.4}, {"world", 0.5, 0.4}}, {30, 1}, 0, 42, 5.0, {{0, 27, "Hello world"}}},
        {"a pause of exactly 0.7 s stays on the line", {{"a", 0.0, 0.5}, {"b", 1.2, 0.3}}, {30, 1}, 0, 42, 5.0,
         {{0, 45, "a b"}}},
        {"a pause of 0.75 s starts a new line", {{"a", 0.0, 0.5}, {"b", 1.25, 0.3}}, {30, 1}, 0, 42, 5.0,
         {{0, 15, "a"}, {38, 47, "b"}}},
        {"length equal to maxChars shares a line", {{"abcde", 0.0, 0.2}, {"fghij", 0.3, 0.2}}, {30, 1}, 0, 11, 5.0,
         {{0, 15, "abcde fghij"}}},
        {"one character more breaks", {{"abcde", 0.0, 0.2}, {"fghijk", 0.3, 0.2}}, {30, 1}, 0, 11, 5.0,
         {{0, 6, "abcde"}, {9, 15, "fghijk"}}},
        {"span equal to maxSeconds keeps the word", {{"a", 0.0, 0.5}, {"b", 0.5, 0.5}, {"c", 1.0, 1.0}}, {10, 1}, 0, 42,
         2.0, {{0, 20, "a b c"}}},
        {"span above maxSeconds breaks", {{"a", 0.0, 0.5}, {"b", 0.5, 0.5}, {"c", 1.0, 1.5}}, {10, 1}, 0, 42, 2.0,
         {{0, 10, "a b"}, {10, 25, "c"}}},
        {"the last word is held at least 0.2 s", {{"a", 1.0, 0.05}}, {30, 1}, 0, 42, 5.0, {{30, 36, "a"}}},
        {"one word at 1.05 s: halves round away from zero", {{"a", 1.05, 0.05}}, {30, 1}, 0, 42, 5.0, {{32, 38, "a"}}},
        {"two words with an offset", {{"one", 0.0, 0.3}, {"two", 0.4, 0.3}}, {25, 1}, 100, 42, 5.0,
         {{100, 118, "one two"}}},
        {"an overlap is cut back to the next start", {{"ab", 0.0, 0.05}, {"cd", 0.1, 0.3}}, {100, 1}, 0, 1, 5.0,
         {{0, 10, "ab"}, {10, 40, "cd"}}},
        {"lines starting on one frame: the earlier lasts one frame", {{"ab", 0.0, 0.01}, {"cd", 0.001, 0.3}}, {30, 1},
         0, 1, 5.0, {{0, 1, "ab"}, {0, 9, "cd"}}},
        {"offset moves every start and end", {{"a", 0.0, 0.5}, {"b", 2.0, 0.5}}, {30, 1}, 300, 42, 5.0,
         {{300, 315, "a"}, {360, 375, "b"}}},
        {"a word longer than maxChars is a line of its own, unsplit",
         {{"a", 0.0, 0.2}, {"extraordinarily", 0.3, 0.5}, {"b", 0.9, 0.2}}, {30, 1}, 0, 5, 5.0,
         {{0, 6, "a"}, {9, 24, "extraordinarily"}, {27, 33, "b"}}},
        {"a NaN duration holds the word 0.2 s and breaks nothing",
         {{"a", 0.0, 0.3}, {"b", 0.5, nan}, {"c", 0.6, nan}}, {30, 1}, 0, 42, 5.0, {{0, 24, "a b c"}}},
        {"user-perceived characters, not bytes", {{"\U0001F44D\U0001F3FD", 0.0, 0.2}, {"e\u0301t\u00E9", 0.3, 0.2}},
         {30, 1}, 0, 5, 5.0, {{0, 15, "\U0001F44D\U0001F3FD e\u0301t\u00E9"}}},
        {"at 30000/1001", {{"a", 1.0, 0.5}}, {30000, 1001}, 0, 42, 5.0, {{30, 45, "a"}}},
    };
    // The case name is streamed into the failure message so a mismatch names its case.
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.words, c.rate, c.offset, c.maxChars, c.maxSeconds), c.lines) << c.what;
}

// The words start 2 s apart, so each gap of 1.7 s exceeds the 0.75 s break. That gives three
// captions, and three distinct ids in the set proves no id is reused.
TEST(CaptionBuilder, EveryCaptionHasItsOwnNewId) {
    const std::vector<TimedWord> words = {{"a", 0, 0.3}, {"b", 2, 0.3}, {"c", 4, 0.3}};
    std::unordered_set<Uuid> ids;
    for (const Caption& c : CaptionBuilder::lines(words, FrameRate{30, 1}, 0, 42, 5.0)) {
        EXPECT_FALSE(c.id.isNil());
        ids.insert(c.id);
    }
    EXPECT_EQ(ids.size(), 3u);
}

// Counts user-perceived characters. A base letter with its combining accent, a joined family, a
// flag pair, a syllable of jamo and CR LF each count as one.
TEST(CaptionBuilder, CountsGraphemes) {
    struct Case {
        const char* text;
        std::int64_t characters;
    };
    const Case cases[] = {
        {"", 0},
        {"caption", 7},
        {"e\u0301", 1},                                                // combining accent
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},             // family (joined emoji)
        {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 2},               // two flags
        {"\u1100\u1161\u11A8", 1},                                     // Hangul jamo
        {"\r\n", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CaptionBuilder::characterCount(c.text), c.characters) << c.text;
}

}  // namespace
}  // namespace orv
