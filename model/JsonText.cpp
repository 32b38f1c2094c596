// Direct text coding of stored values: the same text as nlohmann's dump of
// encode() (sorted keys, "/" escaped) and the same acceptance and key paths as
// decode(), without building a JSON tree.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "model/JsonFields.h"
#include "model/ProjectJson.h"

namespace orv::json {

using Code = ProjectFileError::Code;
using detail::fail;
using detail::fields;
using detail::PathError;

namespace {

// ---------------------------------------------------------------- writing

// Hands its text to a sink in pieces of about a megabyte through one reused
// buffer: a single growing buffer would copy and re-fault tens of megabytes
// for a large project.
class TextWriter {
public:
    using Sink = std::function<void(std::string_view)>;
    TextWriter(bool pretty, const Sink& sink) : sink_(sink), pretty_(pretty) { out_.reserve(pieceSize + pieceSize / 8); }
    void finish() {
        if (!out_.empty()) sink_(out_);
        out_.clear();
    }

    void value(double v) {
        if (!std::isfinite(v)) fail(Code::encoding, "not a finite number");
        char buffer[64];
        // nlohmann's own shortest round-trip form, so the text matches its dump.
        char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, end);
    }
    void value(std::int64_t v) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, result.ptr);
    }
    void value(int v) { value(static_cast<std::int64_t>(v)); }
    void value(bool v) { out_ += v ? "true" : "false"; }
    void value(const std::string& v) {
        if (!detail::isValidUTF8(v)) fail(Code::encoding, "text is not valid UTF-8");
        string(v);
    }
    void value(const Uuid& v) {
        out_ += '"';
        out_ += v.text();
        out_ += '"';
    }
    void value(const Date& v) { value(v.secondsSince2001); }
    template <class E>
        requires std::is_enum_v<E>
    void value(E v) { string(text(v)); }
    template <class T> void value(const std::vector<T>& list) { array(list); }
    template <class T> void value(const SharedList<T>& list) { array(list); }
    template <class T> void value(const Cow<T>& shared) { value(*shared); }

    template <detail::Described T>
    void value(const T& v) {
        Members members{*this};
        fields(members, v);
        members.close();
    }

    // {"<case>": {"_0": payload}}
    void value(const ClipSource& v) {
        Members outer{*this};
        auto payload = [&](const char* name, const auto& content) {
            outer.key(name);
            Members inner{*this};
            try {
                inner("_0", content);
            } catch (PathError& e) {
                e.prefixKey(name);
                throw;
            }
            inner.close();
        };
        std::visit(
            [&](const auto& content) {
                using P = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<P, ClipSource::Media>) payload("media", content.id);
                else if constexpr (std::is_same_v<P, ClipSource::Nested>) payload("nested", content.id);
                else if constexpr (std::is_same_v<P, TitleSpec>) payload("title", content);
                else payload("color", content);
            },
            v.value);
        outer.close();
    }

private:
    // The members of one object, written in the order given (sorted by the field lists).
    class Members {
    public:
        explicit Members(TextWriter& writer) : writer_(writer) {
            writer_.out_ += '{';
            ++writer_.depth_;
        }
        void key(const char* name) {
            writer_.separator(first_);
            first_ = false;
            writer_.out_ += '"';
            writer_.out_ += name;
            writer_.out_ += writer_.pretty_ ? "\": " : "\":";
        }
        template <class T>
        void operator()(const char* name, const T& v) {
            key(name);
            try {
                writer_.value(v);
            } catch (PathError& e) {
                e.prefixKey(name);
                throw;
            }
        }
        template <class T>
        void operator()(const char* name, const std::optional<T>& v) {
            if (v) (*this)(name, *v);
        }
        void close() { writer_.close('}', first_); }

    private:
        TextWriter& writer_;
        bool first_ = true;
    };

    template <class List>
    void array(const List& list) {
        out_ += '[';
        ++depth_;
        bool first = true;
        std::size_t index = 0;
        for (const auto& item : list) {
            separator(first);
            first = false;
            try {
                value(item);
            } catch (PathError& e) {
                e.prefixIndex(index);
                throw;
            }
            ++index;
        }
        close(']', first);
    }

    void separator(bool first) {
        if (out_.size() >= pieceSize) {
            sink_(out_);
            out_.clear();
        }
        if (!first) out_ += ',';
        if (pretty_) newline(depth_);
    }
    void close(char bracket, bool empty) {
        --depth_;
        if (!empty && pretty_) newline(depth_);
        out_ += bracket;
    }
    void newline(int depth) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    // nlohmann's escaping (control characters, quote, backslash) plus "\/".
    void string(std::string_view text) {
        static constexpr char hex[] = "0123456789abcdef";
        out_ += '"';
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
            out_.append(text.data() + plain, i - plain);
            plain = i + 1;
            switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '/': out_ += "\\/"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xF];
            }
        }
        out_.append(text.data() + plain, text.size() - plain);
        out_ += '"';
    }

    static constexpr std::size_t pieceSize = 1 << 20;
    const Sink& sink_;
    std::string out_;
    bool pretty_;
    int depth_ = 0;
};

// Walks a value for what cannot be written (numbers that are not finite, text
// that is not UTF-8), with the writer's key paths, so a streamed write can be
// refused before any of it reaches the sink.
class EncodabilityCheck {
public:
    void value(double v) {
        if (!std::isfinite(v)) fail(Code::encoding, "not a finite number");
    }
    void value(const std::string& v) {
        if (!detail::isValidUTF8(v)) fail(Code::encoding, "text is not valid UTF-8");
    }
    void value(const Date& v) { value(v.secondsSince2001); }
    template <class T>
        requires std::is_enum_v<T> || std::is_integral_v<T> || std::is_same_v<T, Uuid>
    void value(const T&) {}
    template <class T> void value(const std::vector<T>& list) { elements(list); }
    template <class T> void value(const SharedList<T>& list) { elements(list); }
    template <class T> void value(const Cow<T>& shared) { value(*shared); }
    template <detail::Described T>
    void value(const T& v) {
        fields(*this, v);
    }
    void value(const ClipSource& v) {
        auto payload = [&](const char* name, const auto& content) {
            try {
                value(content);
            } catch (PathError& e) {
                e.prefixKey("_0");
                e.prefixKey(name);
                throw;
            }
        };
        if (const auto* title = v.titleSpec()) payload("title", *title);
        else if (const auto* color = v.colorValue()) payload("color", *color);
    }

    template <class T>
    void operator()(const char* name, const T& v) {
        try {
            value(v);
        } catch (PathError& e) {
            e.prefixKey(name);
            throw;
        }
    }
    template <class T>
    void operator()(const char* name, const std::optional<T>& v) {
        if (v) (*this)(name, *v);
    }

private:
    template <class List>
    void elements(const List& list) {
        std::size_t index = 0;
        for (const auto& item : list) {
            try {
                value(item);
            } catch (PathError& e) {
                e.prefixIndex(index);
                throw;
            }
            ++index;
        }
    }
};

// ---------------------------------------------------------------- reading

class TextReader {
public:
    TextReader(const char* begin, const char* at, const char* end) : begin_(begin), at_(at), end_(end) {}

    void skipSpace() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }
    bool atEnd() const { return at_ == end_; }
    const char* position() const { return at_; }

    [[noreturn]] void syntax(const std::string& what) const {
        fail(Code::decoding,
             "The data isn’t valid JSON: " + what + " at byte " + std::to_string(at_ - begin_) + ".");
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
            if (result.ec != std::errc()) fail(Code::decoding, "number out of range");
            return;
        }
        // A whole number written with a fraction part ("5.0") is still a whole number.
        const double v = toDouble(number.text);
        constexpr double limit = 9223372036854775808.0;  // 2^63
        if (v >= limit || v < -limit) fail(Code::decoding, "number out of range");
        if (std::trunc(v) != v) {
            char buffer[64];
            char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
            fail(Code::decoding, "expected a whole number, found " + std::string(buffer, end));
        }
        out = static_cast<std::int64_t>(v);
    }
    void value(int& out) {
        std::int64_t v = 0;
        value(v);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            fail(Code::decoding, "number out of range");
        out = static_cast<int>(v);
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
        auto id = Uuid::parse(textValue);
        if (!id) fail(Code::decoding, "not a valid UUID: " + nlohmann::json(textValue).dump());
        out = *id;
    }
    void value(Date& out) { value(out.secondsSince2001); }
    template <class E>
        requires std::is_enum_v<E>
    void value(E& out) {
        if (peek() != '"') mismatch("a string");
        std::string textValue;
        readString(textValue);
        auto v = fromText<E>(textValue);
        if (!v) fail(Code::decoding, "unrecognised value " + nlohmann::json(textValue).dump());
        out = *v;
    }
    template <class T> void value(std::vector<T>& out) { out = elements<T>(); }
    template <class T> void value(SharedList<T>& out) { out = SharedList<T>(elements<T>()); }
    template <class T>
    void value(Cow<T>& out) {
        T v{};
        value(v);
        out = std::move(v);
    }

    template <detail::Described T>
    void value(T& out) {
        std::uint64_t seen = 0;
        object([&](std::string_view key) {
            Matcher matcher{*this, key, seen};
            fields(matcher, out);
            return matcher.matched;
        });
        Missing missing{seen};
        fields(missing, out);
        detail::validate(out);
    }

    // Exactly one known case key; other keys are ignored. The keys are counted
    // before any payload is read, as the tree decoder does.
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
        auto read = [&](auto& content) {
            try {
                inner.payload(content);
            } catch (PathError& e) {
                e.prefixKey(found);
                throw;
            }
        };
        if (found == "media" || found == "nested") {
            Uuid id;
            read(id);
            out = found == "media" ? ClipSource::media(id) : ClipSource::nested(id);
        } else if (found == "title") {
            TitleSpec spec;
            read(spec);
            out = ClipSource::title(std::move(spec));
        } else {
            RGBA color;
            read(color);
            out = ClipSource::color(color);
        }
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
                readNumber(nullptr);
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

    // Matches one key of the text against the field list and reads its value.
    struct Matcher {
        TextReader& reader;
        std::string_view key;
        std::uint64_t& seen;
        bool matched = false;
        int index = 0;

        template <std::size_t N, class M>
        void operator()(const char (&name)[N], M& member) {
            const int at = index++;
            if (matched || key.size() != N - 1 || std::memcmp(key.data(), name, N - 1) != 0) return;
            matched = true;
            seen |= std::uint64_t{1} << at;
            try {
                read(member);
            } catch (PathError& e) {
                e.prefixKey(name);
                throw;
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

    // After an object: the first required key that was not there, in field-list order.
    struct Missing {
        std::uint64_t seen;
        int index = 0;
        template <class M>
        void operator()(const char* name, M&) {
            if (!(seen & (std::uint64_t{1} << index++))) throw PathError{Code::decoding, name, "key missing"};
        }
        template <class M>
        void operator()(const char*, std::optional<M>& member) {
            if (!(seen & (std::uint64_t{1} << index++))) member.reset();
        }
    };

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
        // The value must still be well-formed JSON, as for the tree decoder.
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
        bool found = false;
        object([&](std::string_view key) {
            if (key != "_0") return false;
            try {
                value(out);
            } catch (PathError& e) {
                e.prefixKey("_0");
                throw;
            }
            found = true;
            return true;
        });
        if (!found) throw PathError{Code::decoding, "_0", "key missing"};
    }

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

    static double toDouble(std::string_view text) {
        double v = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
        if (result.ec == std::errc::result_out_of_range) {
            // Underflow reads as the nearest representable value, as strtod gives.
            v = std::strtod(std::string(text).c_str(), nullptr);
        }
        if (!std::isfinite(v)) fail(Code::decoding, "number out of range");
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
                appendUTF8(out, code);
                break;
            }
            default: --at_; syntax("invalid escape");
            }
        }
        if (high && !detail::isValidUTF8(out)) syntax("text is not valid UTF-8");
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

    static void appendUTF8(std::string& out, std::uint32_t code) {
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
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    const char* begin_;
    const char* at_;
    const char* end_;
};

}  // namespace

template <class T>
void encodeText(const T& value, bool pretty, const std::function<void(std::string_view)>& sink) {
    try {
        EncodabilityCheck().value(value);
        TextWriter writer(pretty, sink);
        writer.value(value);
        writer.finish();
    } catch (PathError& e) {
        throw e.error();
    }
}

template <class T>
std::string encodeText(const T& value, bool pretty) {
    std::string text;
    encodeText(value, pretty, [&](std::string_view piece) { text += piece; });
    return text;
}

template <class T>
T decodeText(std::string_view text) {
    // A byte-order mark is skipped, as nlohmann's parser does.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    TextReader reader(text.data(), text.data(), text.data() + text.size());
    T value{};
    try {
        reader.value(value);
        reader.skipSpace();
        if (!reader.atEnd()) reader.syntax("unexpected text after the value");
    } catch (PathError& e) {
        throw e.error();
    }
    return value;
}

#define ORV_JSON_TEXT(Type) \
    template std::string encodeText<Type>(const Type&, bool); \
    template void encodeText<Type>(const Type&, bool, const std::function<void(std::string_view)>&); \
    template Type decodeText<Type>(std::string_view);

ORV_JSON_TEXT(Project)
ORV_JSON_TEXT(AutosaveRecord)
ORV_JSON_TEXT(OrvSequence)
ORV_JSON_TEXT(FrameRate)
ORV_JSON_TEXT(Track)
ORV_JSON_TEXT(TrackRef)
ORV_JSON_TEXT(Clip)
ORV_JSON_TEXT(ClipSource)
ORV_JSON_TEXT(MediaItem)
ORV_JSON_TEXT(Marker)
ORV_JSON_TEXT(Caption)
ORV_JSON_TEXT(CaptionStyle)
ORV_JSON_TEXT(SpeedSettings)
ORV_JSON_TEXT(Transform)
ORV_JSON_TEXT(KenBurns)
ORV_JSON_TEXT(AudioFX)
ORV_JSON_TEXT(KeyTrack)
ORV_JSON_TEXT(Keyframe)
ORV_JSON_TEXT(Transition)
ORV_JSON_TEXT(TitleSpec)
ORV_JSON_TEXT(RGBA)
ORV_JSON_TEXT(ColorGrade)
ORV_JSON_TEXT(ColorWheel)
ORV_JSON_TEXT(ToneCurve)
ORV_JSON_TEXT(CurvePoint)
ORV_JSON_TEXT(Date)
ORV_JSON_TEXT(Uuid)

#undef ORV_JSON_TEXT

}  // namespace orv::json
