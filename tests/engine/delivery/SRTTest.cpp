// SubRip writing, reading and checking.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/delivery/Captions.h"

namespace orv {
namespace {

// Builds a caption from frame numbers; only start, end and text are set, and every other field
// keeps its default.
Caption caption(std::int64_t start, std::int64_t end, std::string text) {
    Caption c;
    c.start = start;
    c.end = end;
    c.text = std::move(text);
    return c;
}

TEST(SRTStamp, RoundsClampsAndWidensHours) {
    struct Case {
        double seconds;
        const char* stamp;
    };
    // Worked example: 3723.5 s is 1 h, 2 min, 3 s and 500 ms. Negative values, NaN and −inf clamp
    // to zero. 59.9996 s rounds to 60,000 ms and carries into the minutes. 360000 s is 100 h,
    // written with three hour digits.
    const Case cases[] = {
        {3723.5, "01:02:03,500"},
        {-2, "00:00:00,000"},
        {0.0005, "00:00:00,001"},  // half a millisecond rounds up
        {0.0004, "00:00:00,000"},
        {59.9996, "00:01:00,000"},
        {360000, "100:00:00,000"},
        {std::nan(""), "00:00:00,000"},
        {-std::numeric_limits<double>::infinity(), "00:00:00,000"},
    };
    // +inf saturates at the largest 64-bit millisecond count, 9223372036854775807 ms, which is
    // 2562047788015 h 12 min 55.807 s.
    for (const Case& c : cases) EXPECT_EQ(SRT::stamp(c.seconds), c.stamp) << c.seconds;
    // No undefined behaviour at the top: the count saturates.
    EXPECT_EQ(SRT::stamp(std::numeric_limits<double>::infinity()), "2562047788015:12:55,807");
}

TEST(SRTMake, WritesCanonicalBlocksInStartOrder) {
    // No captions yield an empty string, not a blank line.
    EXPECT_EQ(SRT::make({}, FrameRate{30, 1}), "");
    // At 30000/1001, frame 1 is 1001/30000 s ≈ 33.4 ms, written 033. Frame 31 is 31031/30000 s ≈
    // 1.0344 s, written 1,034.
    EXPECT_EQ(SRT::make({caption(1, 31, "Hi")}, FrameRate{30000, 1001}), "1\n00:00:00,033 --> 00:00:01,034\nHi\n\n");

    // Out of order in, numbered by start; equal starts keep their order; text
    // trimmed at both ends, inner line breaks kept.
    const std::vector<Caption> captions = {caption(60, 90, " \tthird\n"), caption(0, 30, "first\nline two"),
                                           caption(30, 60, "second a"), caption(30, 45, "second b\r\n")};
    // At 30 fps the blocks are numbered 1–4 by start frame. The two captions starting at frame 30
    // keep their input order even though "second b" ends first, and its trailing \r\n is trimmed.
    EXPECT_EQ(SRT::make(captions, FrameRate{30, 1}),
              "1\n00:00:00,000 --> 00:00:01,000\nfirst\nline two\n\n"
              "2\n00:00:01,000 --> 00:00:02,000\nsecond a\n\n"
              "3\n00:00:01,000 --> 00:00:01,500\nsecond b\n\n"
              "4\n00:00:02,000 --> 00:00:03,000\nthird\n\n");
}

TEST(SRTSeconds, ReadsTolerantlyAndRefusesMalformedOrOverflowingFields) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // The fields are summed as 3600·h + 60·m + s, and the part after the comma or full stop is
    // added as milliseconds. So "1:2:3,4" is 3723.004, "00:00:01.5" is 1.005, and "00:61:00,1500"
    // is 3660 + 1.5 = 3661.5. 9223372036854775807 is the largest 64-bit integer: it is read alone
    // as seconds, but multiplied by 3600 or with 60 added it overflows and the text is refused.
    const Case cases[] = {
        {" 01:02:03,500\t", 3723.5},
        {"1:2:3,4", 3723.004},  // the part after the comma counts milliseconds
        {"00:00:01.5", 1.005},
        {"1::2:3,4", 3723.004},   // empty pieces dropped
        {"1:x:2:3,4", 3723.004},  // pieces that are not numbers skipped
        {"1:2:3,,4", 3723.004},
        {"00:61:00,1500", 3661.5},  // no field is range-tested
        {"-1:0:0,0", -3600},
        {"+1:0:0,+5", 3600.005},
        {"00:01,000", std::nullopt},        // two fields
        {"00:00:01", std::nullopt},         // no milliseconds
        {"00:00:01,500,1", std::nullopt},   // three pieces
        {",5", std::nullopt},
        {"1:2:3,4\r", std::nullopt},        // only spaces and tabs are trimmed
        {"1:2:3, 4", std::nullopt},
        {"1:2:3,+", std::nullopt},
        {"1:2:3:4,0", std::nullopt},        // four fields
        {"99999999999999999999:0:0,0", std::nullopt},  // a field beyond 64 bits
        {"9223372036854775807:0:0,0", std::nullopt},   // hours × 3600 overflows
        {"0:0:9223372036854775807,0", 9223372036854775807.0},
        {"0:1:9223372036854775807,0", std::nullopt},   // the sum overflows
        {"0:0:0,99999999999999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> read = SRT::seconds(c.text);
        // Whether a value came back is asserted first, so a refused or unexpected reading stops
        // the test before the value is dereferenced.
        ASSERT_EQ(read.has_value(), c.seconds.has_value()) << c.text;
        if (read) {
            // DOUBLE_EQ allows a few ulps, so values like 3723.004 need not be exact.
            EXPECT_DOUBLE_EQ(*read, *c.seconds) << c.text;
        }
    }
}

TEST(SRTParse, ReadsTolerantlyAndSkipsWhatItCannotRead) {
    // At 25 fps a frame is 40 ms, so 1 s is frame 25 and 0.020 s is half a frame.
    const FrameRate rate{25, 1};
    struct Case {
        const char* what;
        std::string text;
        std::vector<Caption> expected;  // ids ignored
        std::int64_t skipped = 0;       // blocks, blank ones aside
    };
    // skipped counts non-blank blocks that could not be read. The CR-only input has no line feeds
    // and so forms one unreadable block (one skip), while text of blank lines gives none. Anything
    // before the time line is ignored, so a missing number, a byte-order mark or "7a\nnote"
    // changes nothing. An end at or before the start becomes start + 1, so 5 s → 1 s gives frames
    // 125 and 126.
    const Case cases[] = {
        {"half a frame rounds up; end forced past start", "1\n00:00:00,020 --> 00:00:00,020\nA\n\n",
         {caption(1, 2, "A")}},
        {"CR LF line ends", "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nTwo\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nThree\r\n",
         {caption(25, 50, "One\nTwo"), caption(75, 100, "Three")}},
        {"CR-only line ends are not line ends: nothing readable",
         "1\r00:00:01,000 --> 00:00:02,000\rOne\r\r2\r00:00:03,000 --> 00:00:04,000\rTwo\r\r", {}, 1},
        {"no number line, cue settings, a full stop before the milliseconds",
         "00:00:01.000 --> 00:00:02.000 X1:40 align:start\nA\n\n", {caption(25, 50, "A")}},
        {"anything before the time line is ignored; text is not trimmed",
         "\xEF\xBB\xBF" "7a\nnote\n00:00:01,000 --> 00:00:02,000\n  spaced  \n\n", {caption(25, 50, "  spaced  ")}},
        {"a block with --> twice is skipped, the next one read",
         "1\n00:00:01,000 --> 00:00:02,000 --> 00:00:03,000\nA\n\n2\n00:00:04,000 --> 00:00:05,000\nB\n\n",
         {caption(100, 125, "B")}, 1},
        {"unreadable start, unreadable end, no time line: skipped",
         "1\nxx --> 00:00:02,000\nA\n\n2\n00:00:01,000 --> \nB\n\n3\njust text\n\n4\n00:00:01,000 --> 00:00:02,000\nC",
         {caption(25, 50, "C")}, 3},
        {"end before start: one frame long; no text: empty; file order kept",
         "1\n00:00:05,000 --> 00:00:01,000\n\n\n2\n00:00:01,000 --> 00:00:02,000\n\n",
         {caption(125, 126, ""), caption(25, 50, "")}},
        {"three line feeds between blocks", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {caption(25, 50, "A"), caption(75, 100, "B")}},
        {"zero-length and overlapping cues are read as they are",
         "1\n00:00:02,000 --> 00:00:02,000\nA\n\n2\n00:00:01,000 --> 00:00:03,000\nB\n\n",
         {caption(50, 51, "A"), caption(25, 75, "B")}},
        {"empty text", "", {}},
        {"blank lines only: nothing skipped", "\n\n \t\n\r\n\n\n", {}},
    };
    for (const Case& c : cases) {
        const SRT::Reading reading = SRT::read(c.text, rate);
        EXPECT_EQ(reading.skippedCues, c.skipped) << c.what;
        const std::vector<Caption>& read = reading.captions;
        ASSERT_EQ(read.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].start, c.expected[i].start) << c.what << " #" << i;
            EXPECT_EQ(read[i].end, c.expected[i].end) << c.what << " #" << i;
            EXPECT_EQ(read[i].text, c.expected[i].text) << c.what << " #" << i;
            // Each parsed caption gets a non-nil id, which is why ids are left out of the expected
            // values.
            EXPECT_FALSE(read[i].id.isNil());
        }
    }
}

// A cue whose time lies beyond what a sequence's time line can hold (its
// frame times the rate's denominator must fit 64 bits) is unreadable and
// skipped, like a malformed one; up to that bound cues are read as they are.
TEST(SRTParse, SkipsCuesBeyondTheTimeLinesRange) {
    const FrameRate film{30000, 1001};
    const FrameRate thirty{30, 1};
    struct Case {
        const char* what;
        FrameRate rate;
        std::string times;
        std::optional<std::pair<std::int64_t, std::int64_t>> frames;  // none: skipped
    };
    // At 30 fps an hour is 108000 frames, so hour 85401592933840 starts just under the 64-bit
    // limit and the next hour passes it. At 29.97 fps frames are scaled by the denominator 1001,
    // which makes the bound about a thousand times lower. An out-of-range start or end, or a start
    // far below zero, skips the whole cue.
    const Case cases[] = {
        {"hour 99999999999999", thirty, "99999999999999:00:00,000 --> 99999999999999:00:01,000", std::nullopt},
        {"the last whole hour at 30 fps", thirty, "85401592933840:00:00,000 --> 85401592933840:00:01,000",
         std::pair<std::int64_t, std::int64_t>{9223372036854720512, 9223372036854720513}},
        {"the hour after it", thirty, "85401592933841:00:00,000 --> 85401592933841:00:01,000", std::nullopt},
        {"a start in range, an end beyond it", thirty, "00:00:01,000 --> 85401592933841:00:00,000", std::nullopt},
        {"a start far before zero", thirty, "-99999999999999:00:00,000 --> 00:00:01,000", std::nullopt},
        {"the last whole hour at 29.97 fps", film, "85401592933:00:00,000 --> 85401592933:00:01,000",
         std::pair<std::int64_t, std::int64_t>{9214157878885116, 9214157878885144}},
        {"the hour after it at 29.97 fps", film, "85401592934:00:00,000 --> 85401592934:00:01,000", std::nullopt},
        {"seconds beyond 64 bits of frames", film, "0:0:9223372036854775807,0 --> 0:0:9223372036854775807,0",
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The cue between two ordinary ones: skipping it stops nothing.
        const std::string text = "1\n00:00:01,000 --> 00:00:02,000\nbefore\n\n2\n" + c.times +
                                 "\nfar\n\n3\n00:00:03,000 --> 00:00:04,000\nafter\n\n";
        const SRT::Reading reading = SRT::read(text, c.rate);
        // Exactly one skip when the middle cue is out of range, none otherwise.
        EXPECT_EQ(reading.skippedCues, c.frames ? 0 : 1) << c.what;
        const std::vector<Caption>& read = reading.captions;
        ASSERT_EQ(read.size(), c.frames ? 3u : 2u) << c.what;
        EXPECT_EQ(read.front().text, "before") << c.what;
        EXPECT_EQ(read.back().text, "after") << c.what;
        if (!c.frames) continue;
        EXPECT_EQ(read[1].start, c.frames->first) << c.what;
        EXPECT_EQ(read[1].end, c.frames->second) << c.what;
        // Even at the bound, the end is a later frame than the start.
        EXPECT_GT(read[1].end, read[1].start) << c.what;
    }
}

TEST(SRTParse, GivesBackWhatMakeWrote) {
    // A fixed seed, so every run builds the same captions.
    std::mt19937_64 random(13);
    const FrameRate rates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}};
    for (const FrameRate& rate : rates) {
        std::vector<Caption> captions;
        std::int64_t start = 0;
        // Starts grow by 0–3999 frames and each caption lasts 1–300 frames, so neighbours may
        // overlap or share a start. Because starts never decrease, make's start order equals the
        // input order and indexes line up after parsing.
        for (int i = 0; i < 300; ++i) {
            start += static_cast<std::int64_t>(random() % 4000);  // up to ~10 hours in all
            captions.push_back(caption(start, start + 1 + static_cast<std::int64_t>(random() % 300),
                                       i % 3 == 0 ? "two\nlines " + std::to_string(i) : "line " + std::to_string(i)));
        }
        // Round trip through milliseconds. At these rates a frame is at least about 16.7 ms, so a
        // stamp rounded to the millisecond is off by at most 0.5 ms and still rounds back to its
        // own frame.
        const std::vector<Caption> read = SRT::parse(SRT::make(captions, rate), rate);
        ASSERT_EQ(read.size(), captions.size()) << rate.num;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].start, captions[i].start) << rate.num << "/" << rate.den << " #" << i;
            EXPECT_EQ(read[i].end, captions[i].end) << rate.num << "/" << rate.den << " #" << i;
            EXPECT_EQ(read[i].text, captions[i].text);
        }
    }
}

TEST(SRTValidate, ReportsEveryDeviationInOrder) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> problems;
    };
    // Only non-blank blocks are numbered. Each block's number must equal its position ("+3" reads
    // as 3 and passes). Its time line must match the strict pattern, start must be before end, and
    // the first text line must not be blank. A start before the previous end is an overlap, while
    // touching is not. A bad time line leaves the previous end in place. Problems come per block
    // in that order, with the missing final line break after all blocks.
    const Case cases[] = {
        {"empty text", "", {}},
        {"blank lines only: nothing skipped", "\n\n \t\n\r\n\n\n", {}},
        {"canonical", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:02,000 --> 00:00:03,000\nB\nmore\n\n", {}},
        {"order, then the next block's number and overlap",
         "1\n00:00:02,000 --> 00:00:01,000\nA\n\n3\n00:00:00,500 --> 00:00:00,900\nB\n",
         {"block 1: start is not before end", "block 2: number is \"3\"", "block 2: overlaps the previous caption"}},
        {"no final line feeds", "1\n00:00:01,000 --> 00:00:02,000\nA", {"file does not end with a line break"}},
        // One block (no "\n\n"); the number line ends in a carriage return. The
        // time line still matches (the pattern's $ allows one final line
        // terminator), but its end then reads as no number (0): an order problem.
        {"CR LF line ends", "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n",
         {"block 1: number is \"1\r\"", "block 1: start is not before end"}},
        {"CR-only line ends: one block of one line", "1\r00:00:01,000 --> 00:00:02,000\rA\r\r",
         {"block 1: fewer than 3 lines", "file does not end with a line break"}},
        {"zero-length cue", "1\n00:00:01,000 --> 00:00:01,000\nA\n\n", {"block 1: start is not before end"}},
        {"touching cues do not overlap", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:02,000 --> 00:00:03,000\nB\n\n", {}},
        {"fewer than three lines counts a block; blank blocks do not",
         " \t\n\n1\n00:00:01,000 --> 00:00:02,000\n\n\r\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n",
         {"block 1: fewer than 3 lines"}},
        {"numbers: empty, not a number, signs",
         "\n00:00:01,000 --> 00:00:02,000\nA\n\nx\n00:00:03,000 --> 00:00:04,000\nB\n\n+3\n00:00:05,000 --> 00:00:06,000\nC\n\n",
         {"block 1: number is \"\"", "block 2: number is \"x\""}},
        {"bad time lines; the previous end stays for the next overlap test",
         "1\n00:00:01,000 --> 00:00:05,000\nA\n\n2\n00:00:06,000 -> 00:00:07,000\nB\n\n3\n00:00:03,000 --> 00:00:04,000\nC\n\n",
         {"block 2: bad time line \"00:00:06,000 -> 00:00:07,000\"", "block 3: overlaps the previous caption"}},
        {"no text", "1\n00:00:01,000 --> 00:00:02,000\n \t\nsecond line\n\n", {"block 1: no text"}},
        {"all problems of one block in step order", "2\n00:00:01,000 --> 00:00:00,000\n\t\n\n",
         {"block 1: number is \"2\"", "block 1: start is not before end", "block 1: no text"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SRT::validate(c.text), c.problems) << c.what;
}

TEST(SRTValidate, TimeLinePatternIsExact) {
    // Wraps a time line in a minimal, otherwise valid block, so any problem comes from the time
    // line alone.
    auto problemsOf = [](const std::string& timeLine) { return SRT::validate("1\n" + timeLine + "\nA\n\n"); };
    const char* good[] = {"00:00:01,000 --> 00:00:02,000", "99:59:59,998 --> 99:59:59,999"};
    for (const char* line : good) EXPECT_TRUE(problemsOf(line).empty()) << line;
    // Each line is refused for one reason: a one-digit hour, 60 minutes or seconds, a full stop,
    // two millisecond digits, a trailing or doubled space, cue settings, two vertical tabs, or a
    // leading character.
    const char* bad[] = {
        "0:00:01,000 --> 00:00:02,000",      "00:60:00,000 --> 01:00:00,000", "00:00:60,000 --> 00:01:00,000",
        "00:00:01.000 --> 00:00:02.000",     "00:00:01,00 --> 00:00:02,000",  "00:00:01,000 --> 00:00:02,000 ",
        "00:00:01,000  --> 00:00:02,000",    "00:00:01,000 --> 00:00:02,000 X1:40",
        "00:00:01,000 --> 00:00:02,000\v\v",  // $ allows only one final line terminator
        "x00:00:01,000 --> 00:00:02,000",
    };
    for (const char* line : bad)
        EXPECT_EQ(problemsOf(line), std::vector<std::string>{"block 1: bad time line \"" + std::string(line) + "\""})
            << line;
    // \d is any decimal digit, as ICU reads it; such digits then read as no
    // number (0), so the line passes the pattern and fails the order test.
    EXPECT_EQ(problemsOf("\u0660\u0660:00:01,000 --> 00:00:0\u0662,000"),
              std::vector<std::string>{"block 1: start is not before end"});

    // What the writer makes at 100 hours and more has three hour digits, which
    // the checker's pattern refuses.
    const std::string hundredHours = SRT::make({caption(360000 * 30, 360000 * 30 + 30, "late")}, FrameRate{30, 1});
    // 360000 s at 30 fps is frame 10800000, and the caption lasts 30 frames, one second.
    EXPECT_EQ(hundredHours, "1\n100:00:00,000 --> 100:00:01,000\nlate\n\n");
    EXPECT_EQ(SRT::validate(hundredHours),
              std::vector<std::string>{"block 1: bad time line \"100:00:00,000 --> 100:00:01,000\""});
}

TEST(SRTValidate, LongHostileLinesAreCheckedInLinearTime) {
    // Two million digits with a colon after the first two. The line starts like a stamp but cannot
    // match, and the check must still return exactly one problem.
    std::string line(2'000'000, '0');
    line[2] = ':';
    const std::vector<std::string> problems = SRT::validate("1\n" + line + "\nA\n\n");
    ASSERT_EQ(problems.size(), 1u);
    // The problem quotes the whole line, so only its start is compared.
    EXPECT_TRUE(problems[0].starts_with("block 1: bad time line \"00:000"));
}

TEST(SRTValidate, WhatMakeWritesIsCanonical) {
    std::vector<Caption> captions;
    // Captions 40 frames apart and 35 frames long: none overlap, each has text, and all stay far
    // below 100 hours.
    for (int i = 0; i < 50; ++i) captions.push_back(caption(i * 40, i * 40 + 35, "Line " + std::to_string(i)));
    EXPECT_TRUE(SRT::validate(SRT::make(captions, FrameRate{30000, 1001})).empty());
}

}  // namespace
}  // namespace orv
