/*
 * Converts the model's values to and from nlohmann::json and JSON text. Encoding goes through enc
 * overloads and decoding through read overloads. Types that detail::fields describes are written
 * and read key by key through ObjectWriter and ObjectReader, lists element by element, and
 * ClipSource as a one-key object naming its case. Errors start as PathError deep inside a value,
 * and as they unwind each enclosing key and list index is prefixed, so the message names where the
 * problem lies. encodePublic and decodePublic then rethrow e.error() behind the encode and decode
 * entry points that ORV_JSON_CODING defines, and writeText and parseText turn json into text and
 * back.
 */
#include "model/ProjectJson.h"

#include <cmath>
#include <limits>
#include <utility>

#include "model/JsonFields.h"

namespace orv::json {

using nlohmann::json;
using Code = ProjectFileError::Code;
using detail::fail;
using detail::PathError;
using detail::fields;

namespace detail {

// Accepts only well-formed UTF-8: one to four bytes per code point, no overlong forms, no
// surrogate values and nothing above U+10FFFF. Example: "é" as C3 A9 gives extra 1 and code 0x03,
// then (0x03 << 6) | 0x29 = 0xE9, at least the 0x80 minimum; C0 80 decodes to 0, below 0x80, and
// is refused.
bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t code = 0, minimum = 0;
        // The lead byte sets the number of continuation bytes, its payload bits and the smallest
        // code point that length may carry; a lone continuation byte (80 to BF) or a lead from F8
        // up matches no pattern and fails.
        if ((c & 0xE0) == 0xC0) { extra = 1; code = c & 0x1F; minimum = 0x80; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; code = c & 0x0F; minimum = 0x800; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; code = c & 0x07; minimum = 0x10000; }
        else return false;
        // Only n - i - 1 bytes follow the lead, so this refuses a sequence cut off by the end of
        // the text, such as a lone C3 as the last byte.
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace detail

namespace {

// ---------------------------------------------------------------- encoding

json enc(double value) {
    // JSON has no form for NaN or infinity, so such a value stops the encoding with its key path
    // instead of being written.
    if (!std::isfinite(value)) fail(Code::encoding, "not a finite number");
    return value;
}
json enc(std::int64_t value) { return value; }
json enc(int value) { return value; }
json enc(bool value) { return value; }
json enc(const std::string& value) {
    // Every string is checked as it is encoded, before any text exists; writeText's strict dump
    // checks the whole output again.
    if (!detail::isValidUTF8(value)) fail(Code::encoding, "text is not valid UTF-8");
    return value;
}
// UUIDs, dates and enums are written in text or number form: the Uuid's text, the Date's seconds
// through the finite-number check, and the enum's name from its EnumTexts table.
json enc(const Uuid& value) { return value.text(); }
json enc(const Date& value) { return enc(value.secondsSince2001); }
json enc(const json& value) { return value; }
template <class E>
    requires std::is_enum_v<E>
json enc(E value) { return std::string(text(value)); }
json enc(const ClipSource& value);
template <detail::Described T> json enc(const T& value);

// A failure inside an element gets that element's position, counted from 0, added to its path
// before travelling on to the list's key.
template <class List>
json encList(const List& list) {
    json out = json::array();
    std::size_t index = 0;
    for (const auto& item : list) {
        try {
            out.push_back(enc(item));
        } catch (PathError& e) {
            e.prefixIndex(index);
            throw;
        }
        ++index;
    }
    return out;
}
// Vectors and SharedLists share the array form; a Cow is written as the value it holds.
template <class T> json enc(const std::vector<T>& list) { return encList(list); }
template <class T> json enc(const SharedList<T>& list) { return encList(list); }
template <class T> json enc(const Cow<T>& shared) { return enc(*shared); }

// Collects one object's keys as detail::fields calls it with each key and value; object_t is
// nlohmann's default std::map, so keys come out sorted whatever order fields uses.
class ObjectWriter {
public:
    template <class T>
    void operator()(const char* key, const T& value) {
        // A failure in the value gets this key in front of its path, and each enclosing object's
        // key follows as the error passes up.
        try {
            object_.emplace(key, enc(value));
        } catch (PathError& e) {
            e.prefixKey(key);
            throw;
        }
    }
    // Optional fields: left out when absent.
    template <class T>
    void operator()(const char* key, const std::optional<T>& value) {
        // Overload resolution picks this for std::optional members, so an absent value writes no
        // key at all rather than null.
        if (value) (*this)(key, *value);
    }
    json take() { return json(std::move(object_)); }

private:
    json::object_t object_;
};

// Each type that detail::fields describes becomes one JSON object.
template <detail::Described T>
json enc(const T& value) {
    ObjectWriter writer;
    fields(writer, value);
    return writer.take();
}

// {"<case>": {"_0": payload}}
json enc(const ClipSource& value) {
    ObjectWriter outer;
    // An error inside the payload gets "_0" from the inner writer and then the case name, so its
    // path runs case name, "_0", then the payload's own keys.
    auto payload = [&](const char* name, const auto& content) {
        ObjectWriter inner;
        try {
            inner("_0", content);
        } catch (PathError& e) {
            e.prefixKey(name);
            throw;
        }
        outer(name, inner.take());
    };
    std::visit(
        [&](const auto& content) {
            using P = std::decay_t<decltype(content)>;
            // media and nested store only the id, title the whole TitleSpec; every other
            // alternative is written under "color".
            if constexpr (std::is_same_v<P, ClipSource::Media>) payload("media", content.id);
            else if constexpr (std::is_same_v<P, ClipSource::Nested>) payload("nested", content.id);
            else if constexpr (std::is_same_v<P, TitleSpec>) payload("title", content);
            else payload("color", content);
        },
        value.value);
    return outer.take();
}
// ---------------------------------------------------------------- decoding

std::string typeName(const json& value) {
    // Names the JSON kind found, for mismatch messages; the three number kinds all read as "a
    // number".
    switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "a bool";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return "a number";
    default: return "an unexpected value";
    }
}

// Declared [[noreturn]] so read overloads can end a switch or branch on it without returning a
// value.
[[noreturn]] void mismatch(const char* expected, const json& found) {
    fail(Code::decoding, std::string("expected ") + expected + ", found " + typeName(found));
}

void read(const json& j, double& out) {
    if (!j.is_number()) mismatch("a number", j);
    out = j.get<double>();
    // Only finite doubles are accepted, matching what enc(double) lets through.
    if (!std::isfinite(out)) fail(Code::decoding, "number out of range");
}

void read(const json& j, std::int64_t& out) {
    switch (j.type()) {
    case json::value_t::number_integer: out = j.get<std::int64_t>(); return;
    // The parser holds non-negative integers as number_unsigned, so most whole numbers from text
    // take this path; a value above INT64_MAX is refused rather than wrapped.
    case json::value_t::number_unsigned: {
        const auto value = j.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(Code::decoding, "number out of range");
        out = static_cast<std::int64_t>(value);
        return;
    }
    case json::value_t::number_float: {
        // A whole number written with a fraction part ("5.0") is still a whole number.
        const double value = j.get<double>();
        // 2^63 is exact as a double while INT64_MAX is not, so the range test uses it: -2^63 up to
        // just below 2^63 converts without overflow. Example: 5.0 reads as 5, 5.5 fails as not
        // whole, 1e19 fails as out of range.
        constexpr double limit = 9223372036854775808.0;  // 2^63
        if (!std::isfinite(value) || value >= limit || value < -limit) fail(Code::decoding, "number out of range");
        if (std::trunc(value) != value) fail(Code::decoding, "expected a whole number, found " + j.dump());
        out = static_cast<std::int64_t>(value);
        return;
    }
    default: mismatch("a whole number", j);
    }
}

void read(const json& j, int& out) {
    // Read as 64-bit first so all its checks apply, then narrowed only when it fits int.
    std::int64_t value = 0;
    read(j, value);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        fail(Code::decoding, "number out of range");
    out = static_cast<int>(value);
}

void read(const json& j, bool& out) {
    if (!j.is_boolean()) mismatch("a bool", j);
    out = j.get<bool>();
}

void read(const json& j, std::string& out) {
    if (!j.is_string()) mismatch("a string", j);
    out = j.get_ref<const std::string&>();
}

void read(const json& j, Uuid& out) {
    if (!j.is_string()) mismatch("a UUID string", j);
    auto id = Uuid::parse(j.get_ref<const std::string&>());
    // A string that Uuid::parse refuses fails with the string quoted in the message.
    if (!id) fail(Code::decoding, "not a valid UUID: " + j.dump());
    out = *id;
}

void read(const json& j, Date& out) { read(j, out.secondsSince2001); }

template <class E>
    requires std::is_enum_v<E>
void read(const json& j, E& out) {
    if (!j.is_string()) mismatch("a string", j);
    // Enums are matched by their EnumTexts name; an unknown name is refused, never defaulted.
    auto value = fromText<E>(j.get_ref<const std::string&>());
    if (!value) fail(Code::decoding, "unrecognised value " + j.dump());
    out = *value;
}

void read(const json& j, ClipSource& out);
template <detail::Described T> void read(const json& j, T& out);

template <class T>
std::vector<T> readElements(const json& j) {
    if (!j.is_array()) mismatch("an array", j);
    // The result is sized first and each element is read into its default-made slot, so T must be
    // default-constructible; a failing element's index joins the error's path.
    std::vector<T> out(j.size());
    std::size_t index = 0;
    for (const auto& element : j) {
        try {
            read(element, out[index]);
        } catch (PathError& e) {
            e.prefixIndex(index);
            throw;
        }
        ++index;
    }
    return out;
}
// Lists and Cow values are built from a fully read value and assigned last, so a failure leaves
// out untouched.
template <class T> void read(const json& j, std::vector<T>& out) { out = readElements<T>(j); }
template <class T> void read(const json& j, SharedList<T>& out) { out = SharedList<T>(readElements<T>(j)); }
template <class T>
void read(const json& j, Cow<T>& out) {
    T value{};
    read(j, value);
    out = std::move(value);
}

// Reads the keys that detail::fields asks for from one JSON object; keys it never asks for are
// ignored.
class ObjectReader {
public:
    explicit ObjectReader(const json& j) : object_(j) {
        if (!j.is_object()) mismatch("an object", j);
    }
    template <class T>
    void operator()(const char* key, T& out) {
        const auto found = object_.find(key);
        // The missing-key error is thrown outside the try below, so its path holds the key only
        // once.
        if (found == object_.end()) throw PathError{Code::decoding, key, "key missing"};
        try {
            read(*found, out);
        } catch (PathError& e) {
            e.prefixKey(key);
            throw;
        }
    }
    // Optional keys: missing and null both mean absent.
    template <class T>
    void operator()(const char* key, std::optional<T>& out) {
        const auto found = object_.find(key);
        // Missing and null both reset out, so a decoded optional never keeps an earlier value.
        if (found == object_.end() || found->is_null()) {
            out.reset();
            return;
        }
        // The value is read into a temporary and moved into out only after it is read without
        // error.
        T value{};
        try {
            read(*found, value);
        } catch (PathError& e) {
            e.prefixKey(key);
            throw;
        }
        out = std::move(value);
    }

private:
    const json& object_;
};

template <detail::Described T>
void read(const json& j, T& out) {
    ObjectReader reader{j};
    fields(reader, out);
    // detail::validate runs only after every field has been read, so it sees the whole object.
    detail::validate(out);
}

// Exactly one known case key; other keys are ignored.
void read(const json& j, ClipSource& out) {
    if (!j.is_object()) mismatch("an object", j);
    std::string_view found;
    // count covers every name from detail::clipSourceCases present in the object: none, or two
    // such as "media" and "title" together, fails.
    int count = 0;
    for (const auto name : detail::clipSourceCases)
        if (j.contains(name)) {
            found = name;
            ++count;
        }
    if (count != 1) fail(Code::decoding, detail::clipSourceKeyCount);
    const std::string key(found);
    auto payload = [&](auto& content) {
        try {
            // The case's value must be an object with a "_0" key; a failure gets "_0" and then the
            // case name in its path.
            ObjectReader{j.at(key)}("_0", content);
        } catch (PathError& e) {
            e.prefixKey(key);
            throw;
        }
    };
    // media and nested both hold a bare Uuid and differ only in the factory used; any other case
    // name is read as an RGBA colour.
    if (found == "media" || found == "nested") {
        Uuid id;
        payload(id);
        out = found == "media" ? ClipSource::media(id) : ClipSource::nested(id);
    } else if (found == "title") {
        TitleSpec spec;
        payload(spec);
        out = ClipSource::title(std::move(spec));
    } else {
        RGBA color;
        payload(color);
        out = ClipSource::color(color);
    }
}

// The public entry points rethrow e.error(), so callers catch the error type and not PathError,
// with the key path in the message.
template <class T>
json encodePublic(const T& value) {
    try {
        return enc(value);
    } catch (PathError& e) {
        throw e.error();
    }
}

template <class T>
T decodePublic(const json& j) {
    T value{};
    try {
        read(j, value);
    } catch (PathError& e) {
        throw e.error();
    }
    return value;
}

}  // namespace

// Each listed type gets an encode overload and a decode<Type> specialisation, both going through
// encodePublic and decodePublic.
#define ORV_JSON_CODING(Type) \
    json encode(const Type& value) { return encodePublic(value); } \
    template <> Type decode<Type>(const json& value) { return decodePublic<Type>(value); }

ORV_JSON_CODING(Project)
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
ORV_JSON_CODING(AutosaveRecord)

#undef ORV_JSON_CODING

std::string writeText(const json& value, bool pretty) {
    std::string text;
    try {
        // Indent 2 when pretty, -1 for a single line; ensure_ascii false leaves non-ASCII text as
        // UTF-8 bytes, and the strict handler throws on invalid UTF-8 instead of replacing it.
        text = value.dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::strict);
    } catch (const json::type_error&) {
        throw ProjectFileError(Code::encoding, "A text of the project is not valid UTF-8.");
    }
    // Outside strings JSON text has no "/" (numbers, literals and punctuation
    // never hold one), so every "/" here lies inside a string.
    std::string out;
    // Reserves about three percent extra for added backslashes; more are handled by the string's
    // normal growth.
    out.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        // Each "/" becomes "\/", a valid JSON escape that parsers read back as "/": "/a/b" is
        // written "\/a\/b".
        if (c == '/') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

json parseText(std::string_view text) {
    try {
        // Only parse_error is caught and turned into a decoding error; the library's message is
        // kept inside the text.
        return json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        throw ProjectFileError(Code::decoding, std::string("The data isn’t valid JSON (") + e.what() + ").");
    }
}

}  // namespace orv::json
