#include "tests/model/JsonTree.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/JsonFields.h"
#include "model/TextEncoding.h"

namespace orv::jsontree {

using nlohmann::json;
using Code = ProjectFileError::Code;
using orv::json::detail::clipSource;
using orv::json::detail::fail;
using orv::json::detail::fields;
using orv::json::detail::narrowed;
using orv::json::detail::parsedEnum;
using orv::json::detail::parsedUuid;
using orv::json::detail::PathError;
using orv::json::detail::wholeNumber;

namespace {

// Reads a JSON tree into values by the rules of the coder's text reader
// (model/JsonReader.cpp), naming the same fault with the same key path: a tree holds what a text parses to, in
// sorted keys, and a number that is not finite stands where the tree's text
// would hold null. A tree cannot be malformed; one holding text that is not
// UTF-8 has no text and is refused first, as a whole.
class TreeReader {
public:
    void value(const json& in, double& out) {
        if (!isNumber(in)) mismatch(in, "a number");
        out = in.get<double>();
    }
    void value(const json& in, std::int64_t& out) {
        if (!isNumber(in)) mismatch(in, "a whole number");
        if (in.is_number_unsigned()) {
            const auto v = in.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                fail(Code::decoding, "number out of range");
            out = static_cast<std::int64_t>(v);
            return;
        }
        if (in.is_number_integer()) {
            out = in.get<std::int64_t>();
            return;
        }
        out = wholeNumber(in.get<double>());
    }
    void value(const json& in, int& out) {
        std::int64_t v = 0;
        value(in, v);
        out = narrowed(v);
    }
    void value(const json& in, bool& out) {
        if (!in.is_boolean()) mismatch(in, "a bool");
        out = in.get<bool>();
    }
    void value(const json& in, std::string& out) {
        if (!in.is_string()) mismatch(in, "a string");
        out = in.get_ref<const std::string&>();
    }
    void value(const json& in, Uuid& out) {
        if (!in.is_string()) mismatch(in, "a UUID string");
        out = parsedUuid(in.get_ref<const std::string&>());
    }
    void value(const json& in, Date& out) { value(in, out.secondsSince2001); }
    template <class E>
        requires std::is_enum_v<E>
    void value(const json& in, E& out) {
        if (!in.is_string()) mismatch(in, "a string");
        out = parsedEnum<E>(in.get_ref<const std::string&>());
    }
    template <class T> void value(const json& in, std::vector<T>& out) { out = elements<T>(in); }
    template <class T> void value(const json& in, SharedList<T>& out) { out = SharedList<T>(elements<T>(in)); }
    void value(const json& in, ClipList& out) { out = ClipList(elements<Clip>(in)); }
    template <class T> void value(const json& in, Cow<T>& out) { value(in, out.edit()); }

    // Fields in field-list order: the first faulty or missing one is named.
    template <orv::json::detail::Described T>
    void value(const json& in, T& out) {
        if (!in.is_object()) mismatch(in, "an object");
        Member member{*this, in};
        fields(member, out);
        orv::json::detail::validate(out);
    }

    void value(const json& in, ClipSource& out) {
        if (!in.is_object()) mismatch(in, "an object");
        std::string_view found;
        int count = 0;
        for (std::string_view key : orv::json::detail::clipSourceCases)
            if (in.contains(key)) {
                found = key;
                ++count;
            }
        if (count != 1) fail(Code::decoding, orv::json::detail::clipSourceKeyCount);
        const json& payload = in.find(found).value();
        auto read = [&](auto& content) {
            if (!payload.is_object()) mismatch(payload, "an object");
            Member member{*this, payload};
            member("_0", content);
        };
        out = clipSource(found, read);
    }

private:
    // One field of an object: read, absent (optional fields) or missing.
    struct Member {
        TreeReader& reader;
        const json& object;
        template <class M>
        void operator()(const char* name, M& member) {
            const auto at = object.find(name);
            if (at == object.end()) {
                if constexpr (IsOptional<M>::value)
                    member.reset();
                else
                    throw PathError{Code::decoding, name, "key missing"};
                return;
            }
            try {
                read(at.value(), member);
            } catch (PathError& e) {
                e.prefixKey(name);
                throw;
            }
        }
        template <class M> void read(const json& in, M& member) { reader.value(in, member); }
        // Optional keys: null means absent.
        template <class M>
        void read(const json& in, std::optional<M>& member) {
            if (isNull(in)) {
                member.reset();
                return;
            }
            M v{};
            reader.value(in, v);
            member = std::move(v);
        }
    };
    template <class M> struct IsOptional : std::false_type {};
    template <class M> struct IsOptional<std::optional<M>> : std::true_type {};

    template <class T>
    std::vector<T> elements(const json& in) {
        if (!in.is_array()) mismatch(in, "an array");
        std::vector<T> out(in.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            try {
                value(in[i], out[i]);
            } catch (PathError& e) {
                e.prefixIndex(i);
                throw;
            }
        }
        return out;
    }

    static bool notFinite(const json& in) { return in.is_number_float() && !std::isfinite(in.get<double>()); }
    static bool isNull(const json& in) { return in.is_null() || notFinite(in); }
    static bool isNumber(const json& in) { return in.is_number() && !notFinite(in); }

    [[noreturn]] static void mismatch(const json& in, const char* expected) {
        const char* found = "a number";
        if (isNull(in)) found = "null";
        else if (in.is_string()) found = "a string";
        else if (in.is_object()) found = "an object";
        else if (in.is_array()) found = "an array";
        else if (in.is_boolean()) found = "a bool";
        fail(Code::decoding, std::string("expected ") + expected + ", found " + found);
    }
};

// Every text of a tree, keys included, is UTF-8: else it has no JSON text.
void checkTreeText(const json& value) {
    const auto bad = [](const std::string& text) { return !TextEncoding::isUTF8(text); };
    if (value.is_string() && bad(value.get_ref<const std::string&>())) {
        throw ProjectFileError(Code::decoding, "The data isn’t valid JSON: text is not valid UTF-8.");
    }
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (bad(key)) throw ProjectFileError(Code::decoding, "The data isn’t valid JSON: text is not valid UTF-8.");
            checkTreeText(member);
        }
    } else if (value.is_array()) {
        for (const json& element : value) checkTreeText(element);
    }
}

template <class T>
T decodeTree(const json& tree) {
    checkTreeText(tree);
    T value{};
    try {
        TreeReader().value(tree, value);
    } catch (PathError& e) {
        throw e.error();
    }
    return value;
}

}  // namespace

template <class T>
T decode(const json& value) {
    return decodeTree<T>(value);
}

#define ORV_JSON_TREE_READING(Type) template Type decode<Type>(const json&);
ORV_JSON_STORED_TYPES(ORV_JSON_TREE_READING)
#undef ORV_JSON_TREE_READING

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
    text = orv::json::detail::withoutBOM(text);
    try {
        orv::json::detail::checkSyntax(text);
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

}  // namespace orv::jsontree
