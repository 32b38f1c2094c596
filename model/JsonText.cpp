// The one JSON coder of stored values (project files, autosave records, cache
// keys). The field lists and checks of JsonFields.h drive one encoder, whose
// output is the file's text, a JSON tree or nothing (a check before a
// streamed write), and one text reader. The tree forms of ProjectJson.h are
// derived from these: decoding a tree reads its text, and parsing text checks
// it with the same reader first, so both routes accept, refuse and name
// faults alike.
#include <charconv>
#include <climits>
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
#include "model/TextEncoding.h"

namespace orv::json {

using nlohmann::json;
using Code = ProjectFileError::Code;
using detail::fail;
using detail::fields;
using detail::PathError;

namespace {

// ---------------------------------------------------------------- writing

// The file's text: sorted keys as the field lists give them, "/" escaped,
// pretty (two-space indent) or compact, exactly as nlohmann dumps the same
// tree. Hands its text to a sink in pieces of about a megabyte through one
// reused buffer: a single growing buffer would copy and re-fault tens of
// megabytes for a large project.
class TextOutput {
public:
    using Sink = std::function<void(std::string_view)>;
    TextOutput(bool pretty, const Sink& sink) : sink_(sink), pretty_(pretty) { out_.reserve(pieceSize + pieceSize / 8); }
    void finish() {
        if (!out_.empty()) sink_(out_);
        out_.clear();
    }

    void beginObject() { open('{'); }
    void key(const char* name) {
        separator();
        out_ += '"';
        out_ += name;
        out_ += pretty_ ? "\": " : "\":";
    }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void element() { separator(); }
    void endArray() { close(']'); }

    void number(double v) {
        char buffer[64];
        // nlohmann's own shortest round-trip form, so the text matches its dump.
        char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, end);
    }
    void integer(std::int64_t v) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, result.ptr);
    }
    void boolean(bool v) { out_ += v ? "true" : "false"; }
    void uuid(const Uuid& v) {
        out_ += '"';
        out_ += v.text();
        out_ += '"';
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

private:
    void open(char bracket) {
        out_ += bracket;
        empty_[++depth_] = true;
    }
    void close(char bracket) {
        const bool empty = empty_[depth_--];
        if (!empty && pretty_) newline();
        out_ += bracket;
    }
    void separator() {
        if (out_.size() >= pieceSize) {
            sink_(out_);
            out_.clear();
        }
        if (!empty_[depth_]) out_ += ',';
        empty_[depth_] = false;
        if (pretty_) newline();
    }
    void newline() {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }

    static constexpr std::size_t pieceSize = 1 << 20;
    static constexpr int maxDepth = 32;  // the stored types nest about ten deep
    const Sink& sink_;
    std::string out_;
    bool pretty_;
    int depth_ = 0;
    bool empty_[maxDepth + 1] = {};
};

// A JSON tree of the same content (cache keys, tests).
class TreeOutput {
public:
    json take() { return std::move(root_); }

    void beginObject() { open(json::object()); }
    void key(const char* name) { key_ = name; }  // field names are literals
    void endObject() { open_.pop_back(); }
    void beginArray() { open(json::array()); }
    void element() {}
    void endArray() { open_.pop_back(); }
    void number(double v) { slot() = v; }
    void integer(std::int64_t v) { slot() = v; }
    void boolean(bool v) { slot() = v; }
    void uuid(const Uuid& v) { slot() = v.text(); }
    void string(std::string_view text) { slot() = std::string(text); }

private:
    // Where the next value goes. Containers are only appended to while no
    // deeper value is open, so the pointers on the stack stay valid.
    json& slot() {
        if (open_.empty()) return root_;
        json& container = *open_.back();
        if (container.is_array()) return container.emplace_back();
        return container[key_];
    }
    void open(json empty) {
        json& at = slot();
        at = std::move(empty);
        open_.push_back(&at);
    }

    json root_;
    std::vector<json*> open_;
    const char* key_ = "";
};

// Writes nothing: the encoder's checks alone, so a streamed write is refused
// before any of it reaches the sink.
struct NoOutput {
    void beginObject() {}
    void key(const char*) {}
    void endObject() {}
    void beginArray() {}
    void element() {}
    void endArray() {}
    void number(double) {}
    void integer(std::int64_t) {}
    void boolean(bool) {}
    void uuid(const Uuid&) {}
    void string(std::string_view) {}
};

// Walks a value by its field lists into an output. With `checks`, refuses
// what cannot be written (numbers that are not finite, text that is not
// UTF-8) and what cannot be read back (the checks of JsonFields.h), naming
// the key path; a second walk over a value already checked skips them.
template <class Out, bool checks>
class Encoder {
public:
    explicit Encoder(Out& out) : out_(out) {}

    void value(double v) {
        if (checks && !std::isfinite(v)) fail(Code::encoding, "not a finite number");
        out_.number(v);
    }
    void value(std::int64_t v) { out_.integer(v); }
    void value(int v) { out_.integer(v); }
    void value(bool v) { out_.boolean(v); }
    void value(const std::string& v) {
        if (checks && !TextEncoding::isUTF8(v)) fail(Code::encoding, "text is not valid UTF-8");
        out_.string(v);
    }
    void value(const Uuid& v) { out_.uuid(v); }
    void value(const Date& v) { value(v.secondsSince2001); }
    template <class E>
        requires std::is_enum_v<E>
    void value(E v) { out_.string(text(v)); }
    template <class T> void value(const std::vector<T>& list) { array(list); }
    template <class T> void value(const SharedList<T>& list) { array(list); }
    template <class T> void value(const Cow<T>& shared) { value(*shared); }

    template <detail::Described T>
    void value(const T& v) {
        out_.beginObject();
        fields(*this, v);
        out_.endObject();
        if constexpr (checks) {
            try {
                detail::validate(v);
            } catch (PathError& e) {
                e.code = Code::encoding;
                throw;
            }
        }
    }

    // {"<case>": {"_0": payload}}
    void value(const ClipSource& v) {
        auto payload = [&](const char* name, const auto& content) {
            out_.beginObject();
            out_.key(name);
            out_.beginObject();
            try {
                (*this)("_0", content);
            } catch (PathError& e) {
                e.prefixKey(name);
                throw;
            }
            out_.endObject();
            out_.endObject();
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
    }

    // One member of an object; optional members are left out when absent.
    template <class T>
    void operator()(const char* name, const T& v) {
        out_.key(name);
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
    void array(const List& list) {
        out_.beginArray();
        std::size_t index = 0;
        for (const auto& item : list) {
            out_.element();
            try {
                value(item);
            } catch (PathError& e) {
                e.prefixIndex(index);
                throw;
            }
            ++index;
        }
        out_.endArray();
    }

    Out& out_;
};

// ---------------------------------------------------------------- reading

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
        if (!id) fail(Code::decoding, "not a valid UUID: " + json(textValue).dump());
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
        if (!v) fail(Code::decoding, "unrecognised value " + json(textValue).dump());
        out = *v;
    }
    template <class T> void value(std::vector<T>& out) { out = elements<T>(); }
    template <class T> void value(SharedList<T>& out) { out = SharedList<T>(elements<T>()); }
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
                appendUTF8(out, code);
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

// A leading byte-order mark is skipped, as JSON parsers commonly do.
std::string_view withoutBOM(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// Checks that `text` is one well-formed JSON value; throws the syntax error.
void checkSyntax(std::string_view text) {
    TextReader reader(text.data(), text.data(), text.data() + text.size());
    reader.skipValue();
    reader.skipSpace();
    if (!reader.atEnd()) reader.syntax("unexpected text after the value");
}

}  // namespace

template <class T>
T decodeText(std::string_view text) {
    text = withoutBOM(text);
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
                checkSyntax(text);
            } catch (PathError& syntaxError) {
                throw syntaxError.error();
            }
        }
        throw e.error();
    }
    return value;
}

namespace {

template <class T>
json encodeTree(const T& value) {
    TreeOutput out;
    try {
        Encoder<TreeOutput, true>(out).value(value);
    } catch (PathError& e) {
        throw e.error();
    }
    return out.take();
}

}  // namespace

template <class T>
void encodeText(const T& value, bool pretty, const std::function<void(std::string_view)>& sink) {
    try {
        NoOutput none;
        Encoder<NoOutput, true>(none).value(value);
        TextOutput out(pretty, sink);
        Encoder<TextOutput, false>(out).value(value);
        out.finish();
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

// The tree forms, derived from the text coder.
#define ORV_JSON_CODING(Type) \
    template std::string encodeText<Type>(const Type&, bool); \
    template void encodeText<Type>(const Type&, bool, const std::function<void(std::string_view)>&); \
    template Type decodeText<Type>(std::string_view); \
    json encode(const Type& value) { return encodeTree(value); } \
    template <> Type decode<Type>(const json& value) { return decodeText<Type>(treeText(value)); }

namespace {
// A tree's text for the reader; a tree holding text that is not UTF-8 cannot be read.
std::string treeText(const json& value) {
    try {
        return value.dump();
    } catch (const json::exception&) {
        throw ProjectFileError(Code::decoding, "The data isn’t valid JSON: text is not valid UTF-8.");
    }
}
}  // namespace

ORV_JSON_CODING(Project)
ORV_JSON_CODING(AutosaveRecord)
ORV_JSON_CODING(OrvSequence)
ORV_JSON_CODING(FrameRate)
ORV_JSON_CODING(Track)
ORV_JSON_CODING(TrackRef)
ORV_JSON_CODING(Clip)
ORV_JSON_CODING(ClipSource)
ORV_JSON_CODING(MediaItem)
ORV_JSON_CODING(Marker)
ORV_JSON_CODING(Caption)
ORV_JSON_CODING(CaptionStyle)
ORV_JSON_CODING(SpeedSettings)
ORV_JSON_CODING(Transform)
ORV_JSON_CODING(KenBurns)
ORV_JSON_CODING(AudioFX)
ORV_JSON_CODING(KeyTrack)
ORV_JSON_CODING(Keyframe)
ORV_JSON_CODING(Transition)
ORV_JSON_CODING(TitleSpec)
ORV_JSON_CODING(RGBA)
ORV_JSON_CODING(ColorGrade)
ORV_JSON_CODING(ColorWheel)
ORV_JSON_CODING(ToneCurve)
ORV_JSON_CODING(CurvePoint)
ORV_JSON_CODING(Date)
ORV_JSON_CODING(Uuid)

#undef ORV_JSON_CODING

std::string writeText(const json& value, bool pretty) {
    std::string text;
    try {
        text = value.dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
        throw ProjectFileError(Code::encoding, "A text of the project is not valid UTF-8.");
    }
    // Outside strings JSON text has no "/" (numbers, literals and punctuation
    // never hold one), so every "/" here lies inside a string.
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '/') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

json parseText(std::string_view text) {
    text = withoutBOM(text);
    try {
        checkSyntax(text);
    } catch (PathError& e) {
        throw e.error();
    }
    // The text is well-formed and every number fits a double, so the parser
    // has nothing left to refuse; its exceptions are caught all the same.
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        throw ProjectFileError(Code::decoding, std::string("The data isn’t valid JSON (") + e.what() + ").");
    }
}

}  // namespace orv::json
