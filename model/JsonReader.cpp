// The reader of the JSON coder: the file's text straight into values
// (TextReader), by the field lists of JsonFields.h. The tests hold a second
// reader of JSON trees (tests/model/JsonTree.cpp) that must accept, refuse
// and name faults alike.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "model/JsonFields.h"
#include "model/TextEncoding.h"
#include "model/ProjectJson.h"

namespace orv::json {

using nlohmann::json;
using Code = ProjectFileError::Code;
using detail::clipSource;
using detail::fail;
using detail::fields;
using detail::narrowed;
using detail::parsedEnum;
using detail::parsedUuid;
using detail::PathError;
using detail::wholeNumber;

namespace {

// ---------------------------------------------------------------- text

// Reads the file's text straight into values. Malformed JSON is a syntax
// error naming the byte where it was found. Every other fault names its key
// path, and which one is named does not depend on the order of keys in the
// text: in each object it is the first faulty or missing field in field-list
// order, where a repeated key counts once and its last value holds (as in a
// JSON tree).
class TextReader {
public:
    TextReader(const char* begin, const char* at, const char* end) : begin_(begin), at_(at), end_(end) {}

    void skipSpace() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }
    bool atEnd() const { return at_ == end_; }

    [[noreturn]] void syntax(const std::string& what) const { syntaxAt(at_, what); }
    [[noreturn]] void syntaxAt(const char* where, const std::string& what) const {
        throw PathError{Code::decoding, {},
                        "The data isn’t valid JSON: " + what + " at byte " + std::to_string(where - begin_) + ".",
                        true};
    }

    // ----- values

    void value(double& out) {
        const Number number = readNumber("a number");
        out = toDouble(number.text);
    }
    void value(std::int64_t& out) {
        const Number number = readNumber("a whole number");
        if (number.integral) {
            const auto result = std::from_chars(number.text.data(), number.text.data() + number.text.size(), out);
            if (result.ec != std::errc()) [[unlikely]] {
                toDouble(number.text);  // malformed when not even a double holds it
                fail(Code::decoding, "number out of range");
            }
            return;
        }
        // A whole number written with a fraction part ("5.0") is still a whole number.
        out = wholeNumber(toDouble(number.text));
    }
    void value(int& out) {
        std::int64_t v = 0;
        value(v);
        out = narrowed(v);
    }
    void value(bool& out) {
        if (literal("true")) out = true;
        else if (literal("false")) out = false;
        else mismatch("a bool");
    }
    void value(std::string& out) {
        if (peek() != '"') mismatch("a string");
        readString(out);
    }
    void value(Uuid& out) {
        if (peek() != '"') mismatch("a UUID string");
        std::string textValue;
        readString(textValue);
        out = parsedUuid(textValue);
    }
    void value(Date& out) { value(out.secondsSince2001); }
    template <class E>
        requires std::is_enum_v<E>
    void value(E& out) {
        if (peek() != '"') mismatch("a string");
        std::string textValue;
        readString(textValue);
        out = parsedEnum<E>(textValue);
    }
    template <class T> void value(std::vector<T>& out) { out = elements<T>(); }
    template <class T> void value(SharedList<T>& out) { out = SharedList<T>(elements<T>()); }
    void value(ClipList& out) { out = ClipList(elements<Clip>()); }
    template <class T> void value(Cow<T>& out) { value(out.edit()); }

    template <detail::Described T>
    void value(T& out) {
        Faults faults;
        object([&](std::string_view key) {
            Matcher matcher{*this, key, faults};
            fields(matcher, out);
            return matcher.matched;
        });
        if (faults.errors.empty()) {
            Missing missing{faults.seen};
            fields(missing, out);
        } else {
            FirstFault first{faults};
            fields(first, out);
            throw std::move(*first.fault);
        }
        detail::validate(out);
    }

    // Exactly one known case key; other keys are ignored. The keys are counted
    // before any payload is read, as a tree decoder does.
    void value(ClipSource& out) {
        // As in a JSON tree, a repeated key counts once and its last value holds.
        const char* payloads[std::size(detail::clipSourceCases)] = {};
        object([&](std::string_view key) {
            for (std::size_t i = 0; i < std::size(detail::clipSourceCases); ++i)
                if (key == detail::clipSourceCases[i]) {
                    payloads[i] = at_;
                    skipValue();
                    return true;
                }
            return false;
        });
        std::string_view found;
        const char* payload = nullptr;
        int count = 0;
        for (std::size_t i = 0; i < std::size(detail::clipSourceCases); ++i)
            if (payloads[i]) {
                found = detail::clipSourceCases[i];
                payload = payloads[i];
                ++count;
            }
        if (count != 1) fail(Code::decoding, detail::clipSourceKeyCount);
        TextReader inner(begin_, payload, end_);
        auto read = [&](auto& content) { inner.payload(content); };
        out = clipSource(found, read);
    }

    // Any value, checked for well-formedness and dropped. Iterative, so deep
    // nesting in an unknown key cannot exhaust the stack.
    void skipValue() {
        std::vector<char> closers;
        for (;;) {
            skipSpace();
            const char c = peek();
            bool scalar = true;
            if (c == '{' || c == '[') {
                ++at_;
                skipSpace();
                if (peek() == (c == '{' ? '}' : ']')) {
                    ++at_;
                } else {
                    closers.push_back(c == '{' ? '}' : ']');
                    if (c == '{') skipKey();
                    scalar = false;
                }
            } else if (c == '"') {
                skipString();
            } else if (!literal("true") && !literal("false") && !literal("null")) {
                const Number number = readNumber(nullptr);
                if (!number.integral || number.text.size() > 18) toDouble(number.text);
            }
            if (!scalar) continue;
            // After a value: close finished containers, or go on to the next member.
            for (;;) {
                if (closers.empty()) return;
                skipSpace();
                const char d = peek();
                if (d == ',') {
                    ++at_;
                    if (closers.back() == '}') skipKey();
                    break;
                }
                if (d != closers.back()) syntax("expected ',' or '" + std::string(1, closers.back()) + "'");
                ++at_;
                closers.pop_back();
            }
        }
    }

private:
    struct Number {
        std::string_view text;
        bool integral = true;
    };

    // The faults met in one object, by field-list index: the last occurrence
    // of a key decides, as in a JSON tree.
    struct Faults {
        std::uint64_t seen = 0;
        std::vector<std::pair<int, PathError>> errors;  // empty on the happy path
        void record(int index, PathError error) {
            clear(index);
            errors.emplace_back(index, std::move(error));
        }
        void clear(int index) {
            if (!errors.empty()) std::erase_if(errors, [&](const auto& e) { return e.first == index; });
        }
        const PathError* at(int index) const {
            for (const auto& [i, error] : errors)
                if (i == index) return &error;
            return nullptr;
        }
    };

    // Matches one key of the text against the field list and reads its value.
    struct Matcher {
        TextReader& reader;
        std::string_view key;
        Faults& faults;
        bool matched = false;
        int index = 0;

        // Called for every field and every key: the comparison stays inline,
        // the reading (with its fault handling) is one call per key.
        template <std::size_t N, class M>
        [[gnu::always_inline]] void operator()(const char (&name)[N], M& member) {
            const int at = index++;
            if (matched || key.size() != N - 1 || std::memcmp(key.data(), name, N - 1) != 0) return;
            matched = true;
            faults.seen |= std::uint64_t{1} << at;
            readField(name, at, member);
        }
        template <class M>
        void readField(const char* name, int at, M& member) {
            const char* start = reader.at_;
            try {
                read(member);
                if (!faults.errors.empty()) [[unlikely]] faults.clear(at);
            } catch (PathError& e) {
                if (e.syntax) throw;
                e.prefixKey(name);
                faults.record(at, std::move(e));
                // Go on past the faulty value: a later field, or a later copy
                // of this key, may decide which fault is named.
                reader.at_ = start;
                reader.skipValue();
            }
        }
        template <class M> void read(M& member) { reader.value(member); }
        // Optional keys: null means absent.
        template <class M>
        void read(std::optional<M>& member) {
            if (reader.literal("null")) {
                member.reset();
                return;
            }
            M v{};
            reader.value(v);
            member = std::move(v);
        }
    };

    // After an object without faulty values: the first required key that was
    // not there, in field-list order; absent optional keys mean absent fields.
    struct Missing {
        std::uint64_t seen;
        int index = 0;
        template <class M>
        [[gnu::always_inline]] void operator()(const char* name, M&) {
            if (!(seen & (std::uint64_t{1} << index++))) [[unlikely]] missing(name);
        }
        template <class M>
        [[gnu::always_inline]] void operator()(const char*, std::optional<M>& member) {
            if (!(seen & (std::uint64_t{1} << index++))) member.reset();
        }
        [[noreturn]] static void missing(const char* name) { throw PathError{Code::decoding, name, "key missing"}; }
    };

    // After an object with faulty values: the first field, in field-list
    // order, that is faulty or required and missing.
    struct FirstFault {
        const Faults& faults;
        std::optional<PathError> fault = std::nullopt;
        int index = 0;
        template <class M>
        void operator()(const char* name, M&) {
            const int at = index++;
            if (fault) return;
            if (const PathError* error = faults.at(at)) fault = *error;
            else if (!(faults.seen & (std::uint64_t{1} << at)) && !IsOptional<M>::value)
                fault = PathError{Code::decoding, name, "key missing"};
        }
    };
    template <class M> struct IsOptional : std::false_type {};
    template <class M> struct IsOptional<std::optional<M>> : std::true_type {};

    char peek() {
        skipSpace();
        return at_ < end_ ? *at_ : '\0';
    }

    bool literal(std::string_view word) {
        skipSpace();
        if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0)
            return false;
        at_ += word.size();
        return true;
    }

    [[noreturn]] void mismatch(const char* expected) {
        std::string found;
        switch (peek()) {
        case '"': found = "a string"; break;
        case '{': found = "an object"; break;
        case '[': found = "an array"; break;
        case 't':
        case 'f': found = "a bool"; break;
        case 'n': found = "null"; break;
        case '-':
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            found = "a number";
            break;
        default: syntax("unexpected character");
        }
        // The value must still be well-formed JSON.
        skipValue();
        fail(Code::decoding, std::string("expected ") + expected + ", found " + found);
    }

    // Calls member(key) for every key of an object; member reads the value and
    // returns true, or returns false to have it skipped.
    template <class Member>
    void object(Member member) {
        if (peek() != '{') mismatch("an object");
        ++at_;
        if (peek() == '}') {
            ++at_;
            return;
        }
        std::string scratch;
        for (;;) {
            if (peek() != '"') syntax("expected a key");
            const std::string_view key = readKey(scratch);
            if (peek() != ':') syntax("expected ':'");
            ++at_;
            skipSpace();
            if (!member(key)) skipValue();
            const char next = peek();
            if (next != '}' && next != ',') syntax("expected ',' or '}'");
            ++at_;
            if (next == '}') return;
        }
    }

    // Elements in order: the first faulty one is the first in the text.
    template <class T>
    std::vector<T> elements() {
        if (peek() != '[') mismatch("an array");
        ++at_;
        std::vector<T> out;
        if (peek() == ']') {
            ++at_;
            return out;
        }
        for (;;) {
            out.emplace_back();
            try {
                value(out.back());
            } catch (PathError& e) {
                e.prefixIndex(out.size() - 1);
                throw;
            }
            const char next = peek();
            if (next != ']' && next != ',') syntax("expected ',' or ']'");
            ++at_;
            if (next == ']') return out;
        }
    }

    // {"_0": payload, ...}
    template <class T>
    void payload(T& out) {
        Faults faults;
        object([&](std::string_view key) {
            if (key != "_0") return false;
            Matcher matcher{*this, key, faults};
            matcher("_0", out);
            return true;
        });
        if (const PathError* error = faults.at(0)) throw *error;
        if (!faults.seen) throw PathError{Code::decoding, "_0", "key missing"};
    }

    // The text of a JSON number.
    Number readNumber(const char* expected) {
        skipSpace();
        const char* start = at_;
        auto digit = [&] { return at_ < end_ && *at_ >= '0' && *at_ <= '9'; };
        if (at_ < end_ && *at_ == '-') ++at_;
        if (at_ < end_ && *at_ == '0') {
            ++at_;
        } else if (digit()) {
            while (digit()) ++at_;
        } else {
            at_ = start;
            if (expected) mismatch(expected);
            syntax("unexpected character");
        }
        Number number;
        if (at_ < end_ && *at_ == '.') {
            number.integral = false;
            ++at_;
            if (!digit()) syntax("expected a digit");
            while (digit()) ++at_;
        }
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            number.integral = false;
            ++at_;
            if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (!digit()) syntax("expected a digit");
            while (digit()) ++at_;
        }
        number.text = std::string_view(start, static_cast<std::size_t>(at_ - start));
        return number;
    }

    // The value of a number's text. One that no double can hold (1e400) is
    // refused as malformed wherever it stands, so a JSON tree can hold every
    // text this reader accepts.
    double toDouble(std::string_view text) const {
        double v = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
        if (result.ec == std::errc::result_out_of_range) [[unlikely]] {
            // Underflow reads as the nearest representable value, as strtod gives.
            v = std::strtod(std::string(text).c_str(), nullptr);
        }
        if (!std::isfinite(v)) [[unlikely]] syntaxAt(text.data(), "number out of range");
        return v;
    }

    // A key as a view: into the text when it has no escapes, else into scratch.
    std::string_view readKey(std::string& scratch) {
        const char* start = at_ + 1;
        const char* scan = start;
        while (scan < end_ && *scan != '"' && *scan != '\\' && static_cast<unsigned char>(*scan) >= 0x20 &&
               static_cast<unsigned char>(*scan) < 0x80)
            ++scan;
        if (scan < end_ && *scan == '"') {
            at_ = scan + 1;
            return std::string_view(start, static_cast<std::size_t>(scan - start));
        }
        readString(scratch);
        return scratch;
    }

    void skipKey() {
        skipSpace();
        if (peek() != '"') syntax("expected a key");
        skipString();
        if (peek() != ':') syntax("expected ':'");
        ++at_;
    }

    void skipString() {
        std::string ignored;
        readString(ignored);
    }

    void readString(std::string& out) {
        out.clear();
        ++at_;  // the opening quote
        bool high = false;
        const char* opening = at_ - 1;
        for (;;) {
            const char* run = at_;
            while (at_ < end_ && *at_ != '"' && *at_ != '\\' && static_cast<unsigned char>(*at_) >= 0x20) {
                high |= static_cast<unsigned char>(*at_) >= 0x80;
                ++at_;
            }
            out.append(run, at_);
            if (at_ == end_) syntax("unterminated string");
            const char c = *at_++;
            if (c == '"') break;
            if (c != '\\') {
                --at_;
                syntax("control character in a string");
            }
            if (at_ == end_) syntax("unterminated string");
            switch (*at_++) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t code = hex4();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') syntax("unpaired surrogate");
                    at_ += 2;
                    const std::uint32_t low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) syntax("unpaired surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    syntax("unpaired surrogate");
                }
                TextEncoding::appendUTF8(out, code);
                break;
            }
            default: --at_; syntax("invalid escape");
            }
        }
        if (high && !TextEncoding::isUTF8(out)) syntaxAt(opening, "text is not valid UTF-8");
    }

    std::uint32_t hex4() {
        if (end_ - at_ < 4) syntax("invalid \\u escape");
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *at_++;
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else syntax("invalid \\u escape");
        }
        return code;
    }

    const char* begin_;
    const char* at_;
    const char* end_;
};

}  // namespace

std::string_view detail::withoutBOM(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

void detail::checkSyntax(std::string_view text) {
    TextReader reader(text.data(), text.data(), text.data() + text.size());
    reader.skipValue();
    reader.skipSpace();
    if (!reader.atEnd()) reader.syntax("unexpected text after the value");
}

template <class T>
T decodeText(std::string_view text) {
    text = detail::withoutBOM(text);
    TextReader reader(text.data(), text.data(), text.data() + text.size());
    T value{};
    try {
        reader.value(value);
        reader.skipSpace();
        if (!reader.atEnd()) reader.syntax("unexpected text after the value");
    } catch (PathError& e) {
        // Malformed JSON anywhere in the text is named before any other fault,
        // as a reader that parses the whole text first would name it.
        if (!e.syntax) {
            try {
                detail::checkSyntax(text);
            } catch (PathError& syntaxError) {
                throw syntaxError.error();
            }
        }
        throw e.error();
    }
    return value;
}

#define ORV_JSON_READING(Type) template Type decodeText<Type>(std::string_view);
ORV_JSON_STORED_TYPES(ORV_JSON_READING)
#undef ORV_JSON_READING

}  // namespace orv::json
