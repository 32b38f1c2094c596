#pragma once
// Captions as text: SubRip files (write, read, check) and caption lines made
// from the timed words of a transcription. Captions live in sequence frames,
// SubRip in milliseconds; every conversion goes through the sequence's rate.
// Stateless and pure: every function may be called from any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/Project.h"

namespace orv {

// One recognised word: the recogniser's text (punctuation attached when it
// gives any), start and duration in seconds from the start of the sound file.
struct TimedWord {
    std::string text;
    double start = 0;
    double duration = 0;
    friend bool operator==(const TimedWord&, const TimedWord&) = default;
};

namespace SRT {

// "HH:MM:SS,mmm" of a time in seconds, rounded to whole milliseconds (halves
// away from zero); negative and NaN count as 0, hours take as many digits as
// they need (100:00:00,000). +infinity saturates at the largest millisecond count.
std::string stamp(double seconds);

// Canonical SubRip text: one block per caption in ascending start order
// (stable), numbered from 1, line feeds only, the text trimmed of spaces, tabs
// and line breaks at both ends; every block ends with an empty line. No
// captions give the empty text.
std::string make(const std::vector<Caption>& captions, const FrameRate& rate);

// A time field "H:M:S,ms" (or "H:M:S.ms"): spaces and tabs around it are
// ignored, non-numeric pieces between colons are skipped, fields are not
// range-checked, and the part after the comma counts milliseconds ("1.5" is
// 1.005 s). None when malformed or when a field or the sum overflows 64 bits.
std::optional<double> seconds(std::string_view text);

// What the reader makes of a file: its captions, and how many of its blocks
// (text between empty lines, blank ones aside) it could not read and skipped.
struct Reading {
    std::vector<Caption> captions;
    std::int64_t skippedCues = 0;
    friend bool operator==(const Reading&, const Reading&) = default;
};

// Tolerant reader: CR LF or LF line ends, numbering of any kind, a full stop
// before the milliseconds and cue settings after the end time. Blocks it
// cannot read are skipped and counted; the rest keep the file's order (not
// sorted, not checked for overlaps). Each caption gets a new id and lasts at
// least a frame. A cue timed beyond what the sequence's time line can hold
// (frame × den past 64 bits) is unreadable, as is every cue at a rate the
// time line cannot use.
Reading read(std::string_view text, const FrameRate& rate);
// read()'s captions alone.
std::vector<Caption> parse(std::string_view text, const FrameRate& rate);

// Strict checker of the canonical form: the text exactly as it arrives (line
// feeds only; carriage returns are content). Problem texts in block order,
// "block N: ..." then "file does not end with a line break"; empty when canonical.
std::vector<std::string> validate(std::string_view text);

}  // namespace SRT

namespace CaptionBuilder {

// A pause longer than this always starts a new line (seconds).
inline constexpr double maxPauseSeconds = 0.7;
// The last word of a line is held at least this long (seconds).
inline constexpr double minLastWordSeconds = 0.2;

// User-perceived characters (extended grapheme clusters) of UTF-8 text.
std::int64_t characterCount(std::string_view text);

// Groups words (in time order) greedily into lines of at most maxChars
// characters (words plus one space per gap) and maxSeconds from the first
// word's start to the new word's end, breaking at pauses above 0.7 s; a single
// longer word makes a line of its own. Each line becomes a caption with a new
// id, frames at `rate` plus `offset`; then each line that a later one starts
// inside is cut back to that start (keeping at least one frame). A comparison
// with a NaN never breaks a line; a NaN duration counts as 0.2 s.
std::vector<Caption> lines(std::span<const TimedWord> words, const FrameRate& rate, std::int64_t offset,
                           std::int64_t maxChars, double maxSeconds);

}  // namespace CaptionBuilder

}  // namespace orv
