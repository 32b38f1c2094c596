/*
 * Converts between caption lists kept in sequence frames and SubRip text, and groups recognised
 * words into caption lines. Small string_view helpers split, trim and read decimal integers
 * without copying. SRT::seconds builds on them to read one time field, and both the tolerant
 * reader and the strict checker use it. make writes the canonical form that validate accepts.
 * Every frame/second conversion treats den/num as seconds per frame, and cueFrame keeps read cues
 * within what the time line can hold. CaptionBuilder measures words in grapheme clusters, packs
 * them greedily into lines, then trims overlaps between neighbouring lines.
 */
#include "engine/delivery/Captions.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/RenderPlan.h"
#include "model/Numeric.h"
#include "model/TextEncoding.h"

namespace orv {

namespace {

// Splits at every separator, keeping empty pieces: n separators give n + 1
// pieces ("" gives one empty piece).
std::vector<std::string_view> components(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) break;
        pieces.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    // The tail after the last separator is always pushed, which is why "a,,b" split on "," gives
    // "a", "" and "b".
    pieces.push_back(text.substr(from));
    return pieces;
}

std::vector<std::string_view> nonEmptyComponents(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces = components(text, separator);
    // Adjacent separators, and separators at either end, leave empty pieces that are dropped here:
    // "\n\na\n" split on "\n" gives just "a".
    std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
    return pieces;
}

std::string_view trim(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    // A text made only of these characters trims to empty; without this return, the substr below
    // would start at npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

constexpr std::string_view spacesAndTabs = " \t";
constexpr std::string_view spacesTabsAndLineBreaks = " \t\n\r";

// An optional sign, then ASCII digits only.
struct DecimalRead {
    bool isInteger = false;  // the text has that form
    std::optional<std::int64_t> value;  // none when it is no integer or does not fit 64 bits
};

DecimalRead readDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone sign, an empty text or any non-digit gives isInteger false, which SRT::seconds uses
    // to pass over such pieces rather than fail.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return {};
    std::int64_t value = 0;
    // Each digit does value = value × 10 − digit, so "123" runs 0, −1, −12, −123; either step
    // overflowing marks an integer too large for 64 bits.
    for (const char c : text) {
        // Accumulated negatively, so that the most negative value still fits.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value))
            return {true, std::nullopt};
    }
    if (negative) return {true, value};
    // Only 9223372036854775808 (with or without leading zeros) lands here: it fits when negated
    // but not as a positive value.
    if (value == std::numeric_limits<std::int64_t>::min()) return {true, std::nullopt};
    return {true, -value};
}

std::optional<std::int64_t> decimalInteger(std::string_view text) { return readDecimal(text).value; }

double framesToSeconds(std::int64_t frame, const FrameRate& rate) {
    // den/num is seconds per frame: frame 30 at 30000/1001 is 1001 × 30 / 30000 = 1.001 s.
    return static_cast<double>(rate.den) * static_cast<double>(frame) / static_cast<double>(rate.num);
}

std::int64_t secondsToFrames(double seconds, const FrameRate& rate) {
    // The inverse of framesToSeconds, rounded with halves away from zero: 0.5 s at 25/1 is 12.5,
    // so frame 13.
    return roundHalfAway(static_cast<double>(rate.num) * seconds / static_cast<double>(rate.den));
}

// The frame of a cue's time when a sequence's time line can hold it (its
// composition time, frame × den, fits 64 bits); none beyond, where the frame
// would saturate and the cue lose its length.
std::optional<std::int64_t> cueFrame(double seconds, const FrameRate& rate) {
    // Rounded as secondsToFrames does, but kept as a double so that a huge or NaN value is caught
    // before the cast below, which would be undefined for it.
    const double frames = std::round(static_cast<double>(rate.num) * seconds / static_cast<double>(rate.den));
    if (!(std::fabs(frames) < 0x1p63)) return std::nullopt;  // NaN too
    const auto frame = static_cast<std::int64_t>(frames);
    // The same check makes every cue unreadable at a rate the time line cannot use.
    if (!compositionTime(frame, rate)) return std::nullopt;
    return frame;
}

std::string stampOfMilliseconds(std::int64_t ms) {
    char text[64];
    // %02 sets only a minimum width and hours are not taken modulo 24: 3,723,004 ms gives
    // "01:02:03,004", and 360,000,000 ms gives "100:00:00,000".
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ",%03" PRId64, ms / 3'600'000,
                  ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

// ---------------------------------------------------------------- time line

// The checker's pattern, matched as ICU matches
// ^(\d{2}):([0-5]\d):([0-5]\d),(\d{3}) --> (\d{2}):([0-5]\d):([0-5]\d),(\d{3})$
// without options: \d is any Unicode decimal digit, and $ also matches before
// one line terminator that ends the text. A linear scan, so no line can make
// it backtrack.
class TimeLineMatcher {
public:
    explicit TimeLineMatcher(std::string_view line) : line_(line) {}

    bool matches() {
        // The steps run in order and each one advances at_, so the first failing step ends the
        // match and nothing is retried.
        return stamp() && literal(" --> ") && stamp() && atEnd();
    }

private:
    bool stamp() {
        return digit() && digit() && literal(":") && lowDigit() && digit() && literal(":") && lowDigit() && digit() &&
               literal(",") && digit() && digit() && digit();
    }

    bool literal(std::string_view text) {
        if (line_.substr(at_, text.size()) != text) return false;
        at_ += text.size();
        return true;
    }

    bool lowDigit() {
        // Tens of minutes and tens of seconds are checked as ASCII bytes, matching [0-5]; every
        // other digit position accepts any Unicode decimal digit through next().
        if (at_ >= line_.size() || line_[at_] < '0' || line_[at_] > '5') return false;
        ++at_;
        return true;
    }

    bool digit() {
        const std::optional<char32_t> c = next();
        // A bad UTF-8 sequence or the end of the line fails the digit.
        return c && QChar::isDigit(*c);
    }

    bool atEnd() {
        if (at_ == line_.size()) return true;
        const std::optional<char32_t> c = next();
        if (!c) return false;
        // These are the line terminators that $ accepts. CR LF counts as one, so a stamp followed
        // by "\r\n" still matches, but one followed by "\n\n" does not.
        const bool terminator = (*c >= 0x0A && *c <= 0x0D) || *c == 0x85 || *c == 0x2028 || *c == 0x2029;
        if (!terminator) return false;
        if (*c == '\r' && at_ < line_.size() && line_[at_] == '\n') ++at_;
        return at_ == line_.size();
    }

    // The next code point of well-formed UTF-8; none at the end or on a bad sequence.
    std::optional<char32_t> next() { return TextEncoding::nextCodePoint(line_, at_); }

    std::string_view line_;
    std::size_t at_ = 0;
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// ===================================================================== SRT

namespace SRT {

std::string stamp(double seconds) {
    // NaN and negative times become 0, so a stamp never starts with a minus sign.
    if (std::isnan(seconds) || seconds < 0) seconds = 0;
    // 0.0625 s is 62.5 ms and rounds to 63, giving "00:00:00,063".
    return stampOfMilliseconds(roundHalfAway(seconds * 1000));
}

std::string make(const std::vector<Caption>& captions, const FrameRate& rate) {
    // Pointers are sorted, not copies. stable_sort keeps captions with equal starts in their given
    // order, and the numbering follows the sorted order.
    std::vector<const Caption*> ordered;
    ordered.reserve(captions.size());
    for (const Caption& caption : captions) ordered.push_back(&caption);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Caption* a, const Caption* b) { return a->start < b->start; });
    std::string text;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const Caption& caption = *ordered[i];
        text += std::to_string(i + 1);
        text += '\n';
        text += stamp(framesToSeconds(caption.start, rate));
        text += " --> ";
        text += stamp(framesToSeconds(caption.end, rate));
        text += '\n';
        // Only the ends are trimmed; line breaks inside the text are written as they are.
        text += trim(caption.text, spacesTabsAndLineBreaks);
        text += "\n\n";
    }
    return text;
}

std::optional<double> seconds(std::string_view text) {
    // A full stop becomes a comma first, so "00:00:01.500" and "00:00:01,500" read alike.
    std::string field(trim(text, spacesAndTabs));
    std::replace(field.begin(), field.end(), '.', ',');
    // There must be exactly one non-empty piece on each side of the commas. "1,2,3" fails, while
    // "00:00:01,,500" still reads because its empty piece is dropped.
    const std::vector<std::string_view> parts = nonEmptyComponents(field, ",");
    if (parts.size() != 2) return std::nullopt;
    // The millisecond part may be any integer, not only three digits: ",5" is 5 ms and ",1500"
    // adds 1.5 s.
    const std::optional<std::int64_t> milliseconds = decimalInteger(parts[1]);
    if (!milliseconds) return std::nullopt;

    std::vector<std::int64_t> fields;
    // Pieces that are not integers are passed over, so "x:00:01:02" still gives three fields; a
    // sign is allowed, and no field is range-checked.
    for (std::string_view piece : nonEmptyComponents(parts[0], ":")) {
        const DecimalRead read = readDecimal(piece);
        if (!read.isInteger) continue;  // not a number: skipped
        if (!read.value) return std::nullopt;  // a number too large for 64 bits
        fields.push_back(*read.value);
    }
    if (fields.size() != 3) return std::nullopt;
    std::int64_t whole = 0;
    std::int64_t minutes = 0;
    std::int64_t hours = 0;
    // whole = h × 3600 + m × 60 + s, with every step checked for overflow: "01:02:03,004" gives
    // 3723 + 0.004.
    if (__builtin_mul_overflow(fields[0], 3600, &hours) || __builtin_mul_overflow(fields[1], 60, &minutes) ||
        __builtin_add_overflow(hours, minutes, &whole) || __builtin_add_overflow(whole, fields[2], &whole))
        return std::nullopt;
    return static_cast<double>(whole) + static_cast<double>(*milliseconds) / 1000.0;
}

Reading read(std::string_view text, const FrameRate& rate) {
    std::string unified;
    unified.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF becomes LF, so blocks split on blank lines for both kinds of line end; a lone CR
        // stays in the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        unified += text[i];
    }

    Reading reading;
    std::int64_t blocks = 0;  // not blank
    for (std::string_view block : components(unified, "\n\n")) {
        // Pieces holding only spaces, tabs and line breaks are neither read nor counted, so extra
        // empty lines between blocks never count as skipped cues.
        if (trim(block, spacesTabsAndLineBreaks).empty()) continue;
        ++blocks;
        const std::vector<std::string_view> lines = nonEmptyComponents(block, "\n");
        // The first line holding "-->" is the time line. Lines before it, such as the cue number,
        // are ignored, and every later non-empty line is caption text.
        const auto timeLine = std::find_if(lines.begin(), lines.end(),
                                           [](std::string_view line) { return line.find("-->") != std::string_view::npos; });
        if (timeLine == lines.end()) continue;
        const std::vector<std::string_view> sides = components(*timeLine, "-->");
        // A second "-->" on the line makes three sides, and the block is skipped.
        if (sides.size() != 2) continue;
        const std::optional<double> start = seconds(sides[0]);
        if (!start) continue;
        // Only the first space-separated word after the arrow is read as the end time, which
        // leaves out any cue settings after it.
        const std::vector<std::string_view> endWords = nonEmptyComponents(sides[1], " ");
        const std::optional<double> end = seconds(endWords.empty() ? std::string_view() : endWords.front());
        if (!end) continue;

        Caption caption;
        for (auto line = timeLine + 1; line != lines.end(); ++line) {
            if (line != timeLine + 1) caption.text += '\n';
            caption.text += *line;
        }
        const std::optional<std::int64_t> first = cueFrame(*start, rate);
        const std::optional<std::int64_t> last = cueFrame(*end, rate);
        // first + 1 must fit the time line as well, because the end may be raised to it below.
        if (!first || !last || !compositionTime(addSaturating(*first, 1), rate)) continue;
        caption.start = *first;
        // An end at or before the start is raised to start + 1: a cue from 1.0 s to 1.0 s at 25/1
        // becomes frames 25 to 26.
        caption.end = std::max(*first + 1, *last);
        reading.captions.push_back(std::move(caption));
    }
    // Each counted block either gave a caption or was skipped, so the difference is the skip
    // count.
    reading.skippedCues = blocks - static_cast<std::int64_t>(reading.captions.size());
    return reading;
}

std::vector<Caption> parse(std::string_view text, const FrameRate& rate) { return read(text, rate).captions; }

std::vector<std::string> validate(std::string_view text) {
    std::vector<std::string> problems;
    std::int64_t number = 1;
    double previousEnd = -1.0;
    for (std::string_view block : components(text, "\n\n")) {
        if (trim(block, spacesTabsAndLineBreaks).empty()) continue;
        const std::string name = "block " + std::to_string(number);
        // Lines keep their empty pieces here, so an empty third line still counts as a line and is
        // reported as "no text", not as a short block.
        const std::vector<std::string_view> lines = components(block, "\n");
        if (lines.size() < 3) {
            problems.push_back(name + ": fewer than 3 lines");
            // Numbers are expected by position among non-blank blocks, so a short block still uses
            // up its number.
            ++number;
            continue;
        }
        // A missing or non-integer number gives an empty optional, which never equals the expected
        // number.
        if (decimalInteger(lines[0]) != number) problems.push_back(name + ": number is " + quoted(lines[0]));

        if (!TimeLineMatcher(lines[1]).matches()) {
            problems.push_back(name + ": bad time line " + quoted(lines[1]));
        } else {
            const std::vector<std::string_view> sides = components(lines[1], " --> ");
            // A line that passed the matcher can still fail seconds(), for instance with non-ASCII
            // digits; such a side counts as 0.
            const double start = seconds(sides[0]).value_or(0);
            const double end = seconds(sides[1]).value_or(0);
            if (end <= start) problems.push_back(name + ": start is not before end");
            // previousEnd starts at −1, so the first block never overlaps. The 1e-9 margin
            // tolerates tiny floating-point differences between the two times.
            if (start < previousEnd - 1e-9) problems.push_back(name + ": overlaps the previous caption");
            // Only a block with a good time line moves previousEnd; a bad block is left out of the
            // next block's overlap check.
            previousEnd = end;
        }

        if (trim(lines[2], spacesAndTabs).empty()) problems.push_back(name + ": no text");
        ++number;
    }
    // A trailing "\n\n" leaves an empty last piece that the loop skips, so this check looks only
    // at the final byte.
    if (!text.empty() && text.back() != '\n') problems.push_back("file does not end with a line break");
    return problems;
}

}  // namespace SRT

// =========================================================== CaptionBuilder

namespace CaptionBuilder {

std::int64_t characterCount(std::string_view text) {
    if (text.empty()) return 0;
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Each boundary after the start closes one grapheme cluster, so "e" followed by a combining
    // acute accent counts 1, and "héllo" counts 5.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::int64_t count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

std::vector<Caption> lines(std::span<const TimedWord> words, const FrameRate& rate, std::int64_t offset,
                           std::int64_t maxChars, double maxSeconds) {
    std::vector<Caption> captions;
    std::size_t first = 0;       // the pending words are words[first ..< next]
    std::int64_t pendingLength = 0;  // sum over the pending words of (characters + 1)

    // Turns words[first ..< end] into one caption. The text is joined by single spaces. It starts
    // at the first word and ends at the last word's start plus its duration, held to at least
    // minLastWordSeconds and never before start + 1 frame.
    auto emit = [&](std::size_t end) {
        const TimedWord& head = words[first];
        const TimedWord& last = words[end - 1];
        Caption caption;
        for (std::size_t i = first; i < end; ++i) {
            if (i != first) caption.text += ' ';
            caption.text += words[i].text;
        }
        const std::int64_t startFrame = secondsToFrames(head.start, rate);
        const double held = std::isnan(last.duration) ? minLastWordSeconds : std::max(last.duration, minLastWordSeconds);
        // At 25/1 with offset 100, a head at 1.0 s and a last word at 2.0 s lasting 0.1 s (held to
        // 0.2 s) give frames 25 to 55, stored as 125 to 155.
        const std::int64_t endFrame = std::max(addSaturating(startFrame, 1), secondsToFrames(last.start + held, rate));
        caption.start = addSaturating(offset, startFrame);
        caption.end = addSaturating(offset, endFrame);
        captions.push_back(std::move(caption));
    };

    for (std::size_t i = 0; i < words.size(); ++i) {
        const TimedWord& word = words[i];
        const std::int64_t characters = characterCount(word.text);
        // The first pending word is never tested, so a line always takes at least one word,
        // however long.
        if (i > first) {
            const TimedWord& head = words[first];
            const TimedWord& last = words[i - 1];
            // pendingLength already holds one space per pending word, so this is the joined
            // length: "Hello" then "world" gives 6 + 5 = 11.
            const std::int64_t length = addSaturating(pendingLength, characters);
            const double span = word.start + word.duration - head.start;
            const double pause = word.start - (last.start + last.duration);
            // All three comparisons are false for NaN, so a NaN time never breaks a line.
            if (length > maxChars || span > maxSeconds || pause > maxPauseSeconds) {
                emit(i);
                first = i;
                // The new word becomes the head, and its length is added below like any other
                // word's.
                pendingLength = 0;
            }
        }
        pendingLength = addSaturating(pendingLength, addSaturating(characters, 1));
    }
    // Empty input skips this call and gives no captions.
    if (first < words.size()) emit(words.size());

    // A line whose held end runs into the next line's start is cut back to that start, but never
    // below one frame. A later line that starts at or before an earlier one's start therefore
    // still overlaps it.
    for (std::size_t i = 1; i < captions.size(); ++i) {
        Caption& previous = captions[i - 1];
        if (captions[i].start < previous.end)
            previous.end = std::max(captions[i].start, addSaturating(previous.start, 1));
    }
    return captions;
}

}  // namespace CaptionBuilder

}  // namespace orv
