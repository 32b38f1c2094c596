// The writer of the JSON coder: one encoder walks a value by the field lists
// of JsonFields.h into an output, which is the file's text (byte for byte as
// nlohmann dumps the same tree, keys sorted, "/" escaped) or nothing (the
// checks before a streamed write).
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/JsonFields.h"
#include "model/TextEncoding.h"
#include "model/ProjectJson.h"

namespace orv::json {

using Code = ProjectFileError::Code;
using detail::fail;
using detail::fields;
using detail::PathError;

namespace {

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
    void value(const ClipList& list) {
        out_.beginArray();
        for (const ClipList::Entry e : list.entries()) {
            out_.element();
            try {
                if (const Clip* plain = e.plain())
                    value(*plain);
                else
                    value(e.clip());
            } catch (PathError& error) {
                error.prefixIndex(e.index());
                throw;
            }
        }
        out_.endArray();
    }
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

#define ORV_JSON_WRITING(Type) \
    template std::string encodeText<Type>(const Type&, bool); \
    template void encodeText<Type>(const Type&, bool, const std::function<void(std::string_view)>&);
ORV_JSON_STORED_TYPES(ORV_JSON_WRITING)
#undef ORV_JSON_WRITING

}  // namespace orv::json
