#include "engine/LUT.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace orv {

LUT::ParseError LUT::ParseError::notCube() {
    return {Code::notCube, 0, "This is not a .cube LUT file (no LUT_3D_SIZE or LUT_1D_SIZE line)."};
}

LUT::ParseError LUT::ParseError::badSize() {
    return {Code::badSize, 0, "The LUT size is missing or not between 2 and 256."};
}

LUT::ParseError LUT::ParseError::badData(std::int64_t colourLines) {
    std::string message = "The LUT has the wrong number of color lines (";
    message.append(std::to_string(colourLines)).append(").");
    return {Code::badData, colourLines, message};
}

namespace {

// Length of the blank (tab or Unicode space separator) that starts `s`, or 0.
std::size_t leadingBlank(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 == ' ' || b0 == '\t') return 1;
    if (s.size() >= 2 && b0 == 0xC2 && static_cast<unsigned char>(s[1]) == 0xA0) return 2;  // U+00A0
    if (s.size() < 3) return 0;
    const auto b1 = static_cast<unsigned char>(s[1]);
    const auto b2 = static_cast<unsigned char>(s[2]);
    if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;                                  // U+1680
    if (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A && b2 >= 0x80)) return 3;                 // U+2000 ... U+200A
    if (b0 == 0xE2 && b1 == 0x80 && b2 == 0xAF) return 3;                                  // U+202F
    if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;                                  // U+205F
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;                                  // U+3000
    return 0;
}

// Length of the blank that ends `s`, or 0.
std::size_t trailingBlank(std::string_view s) {
    for (std::size_t length = 1; length <= 3 && length <= s.size(); ++length) {
        if (leadingBlank(s.substr(s.size() - length)) == length) return length;
    }
    return 0;
}

std::string_view trimBlanks(std::string_view s) {
    while (std::size_t n = leadingBlank(s)) s.remove_prefix(n);
    while (std::size_t n = trailingBlank(s)) s.remove_suffix(n);
    return s;
}

// Plain decimal: optional sign, digits with an optional fraction (or a
// fraction alone), optional exponent. The whole field must match.
bool isDecimal(std::string_view s) {
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t from) {
        std::size_t j = from;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        return j - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t whole = digitsFrom(i);
    i += whole;
    std::size_t fraction = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        fraction = digitsFrom(i);
        i += fraction;
    }
    if (whole == 0 && fraction == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t exponent = digitsFrom(i);
        if (exponent == 0) return false;
        i += exponent;
    }
    return i == s.size();
}

// A field as a finite 32-bit float. Anything else, including values that
// overflow the float range, is not a number: one table must not be able to put
// infinities or NaN into every graded pixel.
std::optional<float> number(std::string_view field) {
    if (!isDecimal(field)) return std::nullopt;
    if (field.front() == '+') field.remove_prefix(1);  // from_chars takes no plus sign
    float value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error == std::errc::result_out_of_range) {
        double wide = 0;
        std::from_chars(field.data(), field.data() + field.size(), wide);
        if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<float>::max()))) return std::nullopt;
        value = static_cast<float>(wide);  // underflow towards zero
    } else if (error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// A decimal integer with optional sign; 0 when absent, malformed or out of range.
std::int64_t sizeValue(std::string_view field) {
    bool negative = false;
    if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return 0;
    return negative ? -value : value;
}

bool keywordIs(std::string_view field, std::string_view keyword) {
    return field.size() == keyword.size() &&
           std::equal(field.begin(), field.end(), keyword.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

// Splits at runs of U+0020 only; a tab stays inside its field.
template <std::size_t Capacity>
std::size_t splitFields(std::string_view line, std::array<std::string_view, Capacity>& fields) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < line.size() && count < Capacity) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        fields[count++] = line.substr(start, i - start);
    }
    return count;
}

std::string_view trimSpacesAndQuotes(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '"')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '"')) s.remove_suffix(1);
    return s;
}

Float3 domainLine(const std::array<std::string_view, 5>& fields, float fallback) {
    Float3 result{};
    for (std::size_t c = 0; c < 3; ++c) result[c] = number(fields[c + 1]).value_or(fallback);
    return result;
}

// No accepted table holds more entries than this, so colour lines beyond it
// are only counted: a huge file of short lines cannot fill memory.
constexpr std::int64_t largestEntryCount =
    std::int64_t{LUT::maximumSize} * LUT::maximumSize * LUT::maximumSize;

// Lines whose first character after spaces and tabs can start a number: an
// upper bound on the colour lines (as a capacity hint only).
std::int64_t candidateColourLines(std::string_view text) {
    std::int64_t count = 0;
    bool lineStart = true;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            lineStart = true;
        } else if (lineStart && c != ' ' && c != '\t') {
            lineStart = false;
            if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') ++count;
        }
    }
    return count;
}

}  // namespace

LUT LUT::parse(std::string_view text) {
    LUT table;
    std::int64_t size = 0;
    std::int64_t colourLines = 0;
    // Room for the lines that can be colour lines (never for what a size line
    // merely claims), so a large table is not copied while it grows.
    table.data.reserve(static_cast<std::size_t>(std::min(candidateColourLines(text), largestEntryCount)));

    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = position;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view line = trimBlanks(text.substr(position, end - position));
        position = end + 1;
        if (line.empty() || line.front() == '#') continue;

        std::array<std::string_view, 5> fields{};
        const std::size_t count = splitFields(line, fields);
        const std::string_view keyword = fields[0];
        if (keywordIs(keyword, "TITLE")) {
            table.title = std::string(trimSpacesAndQuotes(line.substr(5)));
        } else if (keywordIs(keyword, "LUT_3D_SIZE") || keywordIs(keyword, "LUT_1D_SIZE")) {
            size = count >= 2 ? sizeValue(fields[1]) : 0;
            table.is3D = keywordIs(keyword, "LUT_3D_SIZE");
        } else if (keywordIs(keyword, "DOMAIN_MIN")) {
            if (count >= 4) table.domainMin = domainLine(fields, 0);
        } else if (keywordIs(keyword, "DOMAIN_MAX")) {
            if (count >= 4) table.domainMax = domainLine(fields, 1);
        } else if (count >= 3) {
            const auto r = number(fields[0]);
            const auto g = number(fields[1]);
            const auto b = number(fields[2]);
            if (r && g && b) {
                if (colourLines < largestEntryCount) table.data.push_back({*r, *g, *b});
                ++colourLines;
            }
        }
    }

    if (size == 0) throw table.data.empty() ? ParseError::notCube() : ParseError::badSize();
    if (size < minimumSize || size > maximumSize) throw ParseError::badSize();
    const std::int64_t expected = table.is3D ? size * size * size : size;
    if (colourLines != expected) throw ParseError::badData(colourLines);
    table.size = static_cast<int>(size);
    return table;
}

namespace {

struct AxisPosition {
    int index = 0;        // lower lattice index, 0 ... N - 2
    double fraction = 0;  // p - index
    double position = 0;  // p
};

AxisPosition axisPosition(double c, float low, float high, int size) {
    double n = (c - static_cast<double>(low)) / (static_cast<double>(high) - static_cast<double>(low));
    if (!(n > 0)) n = 0;  // also NaN
    if (n > 1) n = 1;
    AxisPosition axis;
    axis.position = n * (size - 1);
    axis.index = std::min(static_cast<int>(axis.position), size - 2);
    axis.fraction = axis.position - axis.index;
    return axis;
}

}  // namespace

Color LUT::apply(const Color& colour) const {
    if (size < minimumSize) return colour;
    const std::size_t n = static_cast<std::size_t>(size);
    if (data.size() != (is3D ? n * n * n : n)) return colour;

    std::array<AxisPosition, 3> axes;
    for (std::size_t c = 0; c < 3; ++c) axes[c] = axisPosition(colour[c], domainMin[c], domainMax[c], size);

    Color out{};
    if (!is3D) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double a = data[static_cast<std::size_t>(axes[c].index)][c];
            const double b = data[static_cast<std::size_t>(axes[c].index) + 1][c];
            out[c] = (axes[c].position - axes[c].index) * (b - a) + a;
        }
        return out;
    }

    const std::size_t r0 = static_cast<std::size_t>(axes[0].index);
    const std::size_t g0 = static_cast<std::size_t>(axes[1].index);
    const std::size_t b0 = static_cast<std::size_t>(axes[2].index);
    const auto entry = [&](std::size_t r, std::size_t g, std::size_t b) -> const Float3& {
        return data[r + g * n + b * n * n];
    };
    const double fr = axes[0].fraction, fg = axes[1].fraction, fb = axes[2].fraction;
    for (std::size_t c = 0; c < 3; ++c) {
        // Red first for the four green-blue pairs, then green per blue layer, then blue.
        const auto alongRed = [&](std::size_t g, std::size_t b) {
            const double a = entry(r0, g, b)[c];
            const double e = entry(r0 + 1, g, b)[c];
            return a + (e - a) * fr;
        };
        const double e00 = alongRed(g0, b0), e10 = alongRed(g0 + 1, b0);
        const double e01 = alongRed(g0, b0 + 1), e11 = alongRed(g0 + 1, b0 + 1);
        const double layer0 = e00 + (e10 - e00) * fg;
        const double layer1 = e01 + (e11 - e01) * fg;
        out[c] = layer0 + (layer1 - layer0) * fb;
    }
    return out;
}

}  // namespace orv
