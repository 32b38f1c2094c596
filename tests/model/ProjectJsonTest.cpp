/*
 * Tests the project JSON coding through two routes that must agree. The tree route works over
 * nlohmann::json values with jsontree encode and decode, parseText and writeText. The text route
 * streams with json::encodeText and decodeText. Most tests take a fresh tree of the rich test
 * project, change one value at a JSON pointer, and check the exact ProjectFileError message, which
 * names the faulty field as a dotted path with bracketed indexes. The helpers run each damaged
 * input through both decoders and fail when their messages differ, so one expected message pins
 * down both routes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "model/ProjectJson.h"
#include "tests/model/JsonTree.h"
#include "tests/model/ModelTestSupport.h"

using namespace orv;
using Json = nlohmann::json;

namespace {

// A new tree on every call, so each case can damage its own copy without leaking into the next
// case.
Json richJSON() { return orv::jsontree::encode(test::richProject()); }

// The decoding error message of `decode`, or "" when it decodes.
template <class Decode>
std::string messageOf(Decode decode) {
    // Returning "" on success lets a case table use "" to mean "decodes". Any exception other than
    // ProjectFileError escapes and fails the test, and a ProjectFileError whose code is not
    // decoding is flagged by the check in the catch.
    try {
        decode();
        return "";
    } catch (const ProjectFileError& error) {
        EXPECT_EQ(error.code(), ProjectFileError::Code::decoding);
        return error.what();
    }
}

// The decoding error message for `value`, or "" when it decodes. The tree
// decoder and the text decoder must agree on every case.
std::string decodeError(const Json& value) {
    const std::string tree = messageOf([&] { orv::jsontree::decode<Project>(value); });
    // dump(1) writes indented text, so this route also has to skip white space between tokens;
    // decodeBoth uses the compact dump.
    const std::string text = messageOf([&] { orv::json::decodeText<Project>(value.dump(1)); });
    // Only the tree's message is returned. Because this equality is checked on every call,
    // comparing that one message against a table also pins the text route.
    EXPECT_EQ(tree, text);
    return tree;
}

// Both decoders give the same project.
Project decodeBoth(const Json& value) {
    Project tree = orv::jsontree::decode<Project>(value);
    // The two projects must be equal field for field under Project's operator==, not merely both
    // decode without error.
    EXPECT_EQ(tree, orv::json::decodeText<Project>(value.dump()));
    return tree;
}

// The first clip of the first video track of the first sequence, written as a pointer; error
// messages spell the same place as "sequences[0].video[0].clips[0]".
const char* mainClip = "/sequences/0/video/0/clips/0";

}  // namespace

TEST(ProjectJson, RichProjectRoundTrips) {
    const Project project = test::richProject();
    const Json encoded = orv::jsontree::encode(project);
    // The project must survive tree encoding, then parsing and writing in both layouts of
    // writeText (pretty when true, compact when false).
    EXPECT_EQ(orv::jsontree::decode<Project>(encoded), project);
    // Through the text form as well, both layouts.
    EXPECT_EQ(orv::jsontree::decode<Project>(orv::jsontree::parseText(orv::jsontree::writeText(encoded, true))), project);
    EXPECT_EQ(orv::jsontree::decode<Project>(orv::jsontree::parseText(orv::jsontree::writeText(encoded, false))), project);
}

TEST(ProjectJson, TextCodingMatchesTheTreeForm) {
    const Project project = test::richProject();
    for (bool pretty : {true, false}) {
        const std::string text = orv::json::encodeText(project, pretty);
        // The streamed text must be byte-identical to the tree written out, not merely equivalent
        // JSON, in both layouts.
        EXPECT_EQ(text, orv::jsontree::writeText(orv::jsontree::encode(project), pretty));
        EXPECT_EQ(orv::json::decodeText<Project>(text), project);
    }
    // Edge values of the writer: empty containers, escapes, extreme numbers.
    Clip clip;
    // The name mixes a tab, a quote, a slash, a backslash, a NUL byte, the control byte 0x1f, DEL
    // and multibyte characters. The NUL is appended as its own std::string because a char literal
    // would end at it.
    clip.name = std::string("tab\t quote\" slash/ back\\ nul", 27) + std::string(1, '\0') + "\x1f\x7f é ★";
    // Emptying the EQ bands and the master curve points makes the writer emit empty arrays.
    clip.audio.edit().eq.clear();
    clip.grade.edit().master.points.clear();
    // Negative zero, a huge value, the smallest subnormal double, and a whole-valued double far
    // beyond 2^53 test how numbers are formatted.
    clip.transform.x = -0.0;
    clip.transform.y = 1e300;
    clip.transform.scale = 5e-324;
    clip.transform.rotation = 123456789012345678.0;
    // Both 64-bit extremes must be written as exact integers, not through a double.
    clip.start = std::numeric_limits<std::int64_t>::min();
    clip.duration = std::numeric_limits<std::int64_t>::max();
    for (bool pretty : {true, false}) {
        const std::string text = orv::json::encodeText(clip, pretty);
        EXPECT_EQ(text, orv::jsontree::writeText(orv::jsontree::encode(clip), pretty));
        EXPECT_EQ(orv::json::decodeText<Clip>(text), clip);
    }
    // A sequence with an empty name and minimal size and rate must still be written the same way
    // by both routes.
    const OrvSequence empty = OrvSequence::make("", 1, 1, {1, 1});
    EXPECT_EQ(orv::json::encodeText(empty, true), orv::jsontree::writeText(orv::jsontree::encode(empty), true));
}

TEST(ProjectJson, EncodedForm) {
    const Project project = test::richProject();
    const Json j = orv::jsontree::encode(project);
    const Json clip = j.at(Json::json_pointer(mainClip));
    EXPECT_EQ(j.at("id"), project.id.text());
    // The creation date is stored as a bare number of seconds, compared here as a double.
    EXPECT_EQ(j.at("created").get<double>(), project.created.secondsSince2001);
    // A media source is an object with a single case key whose payload holds the media id under
    // "_0".
    EXPECT_EQ(clip.at("source"), (Json{{"media", {{"_0", project.media[0].id.text()}}}}));
    // Enumerations are written as their display texts, such as "Fill" and "Dip to Color", not as
    // numbers.
    EXPECT_EQ(clip.at("transform").at("fit"), "Fill");
    EXPECT_EQ(clip.at("transitionIn").at("kind"), "Dip to Color");
    EXPECT_EQ(clip.at("label"), 7);
    const Json title = j.at(Json::json_pointer("/sequences/0/video/1/clips/0/source"));
    EXPECT_EQ(title.size(), 1u);
    // The title payload carries 10 keys, one for each TitleSpec field listed in the defaults test.
    EXPECT_EQ(title.at("title").at("_0").size(), 10u);
    EXPECT_EQ(title.at("title").at("_0").at("style"), "End Credits (roll)");

    // Absent optional fields leave their keys out, never null.
    const Json plain = j.at(Json::json_pointer("/sequences/0/video/1/clips/1"));
    // The second clip on the second video track has none of these optional fields set, so none of
    // their keys may appear.
    for (const char* key : {"sourceLimit", "linkID", "transitionIn"}) EXPECT_FALSE(plain.contains(key)) << key;
    EXPECT_FALSE(plain.at("transform").contains("kenBurns"));
    EXPECT_FALSE(plain.at("grade").contains("lutPath"));
    EXPECT_FALSE(plain.at("speed").contains("rampTo"));
    const Json picture = j.at(Json::json_pointer("/media/2"));
    for (const char* key : {"relativePath", "proxyPath", "reversedPath"}) EXPECT_FALSE(picture.contains(key)) << key;
    // A stricter sweep: the compact text contains no "null" anywhere, which also assumes that no
    // string in the rich project contains those letters.
    EXPECT_EQ(orv::jsontree::writeText(j, false).find("null"), std::string::npos);
}

TEST(ProjectJson, EncodingIsCanonical) {
    ColorGrade a, b;
    a.master.points.push_back({0.5, 0.5});
    b.master.points.push_back({0.5, 0.5});
    // Two grades built the same way must write identical compact text; then changing one field
    // must change the tree.
    EXPECT_EQ(orv::jsontree::writeText(orv::jsontree::encode(a), false), orv::jsontree::writeText(orv::jsontree::encode(b), false));
    b.lutAmount = 0.5;
    EXPECT_NE(orv::jsontree::encode(a), orv::jsontree::encode(b));
}

// Each case puts a NaN or infinity into one double field, and both encoders must refuse it with an
// encoding error naming that field's path.
TEST(ProjectJson, NonFiniteNumbersCannotBeEncoded) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case { std::function<void(Project&)> spoil; std::string message; };
    const Case cases[] = {
        {[&](Project& p) { p.sequences[0].masterDB = nan; }, "sequences[0].masterDB: not a finite number"},
        {[&](Project& p) { p.sequences[0].video[0].clips.mut(0).grade.edit().red.points[1].y = inf; },
         "sequences[0].video[0].clips[0].grade.red.points[1].y: not a finite number"},
        {[&](Project& p) {
             // The title clip's source is replaced by a title whose size is negative infinity, so
             // the path runs through source.title._0.size.
             TitleSpec spec;
             spec.size = -inf;
             p.sequences[0].video[1].clips.mut(0).source = ClipSource::title(spec);
         },
         "sequences[0].video[1].clips[0].source.title._0.size: not a finite number"},
        {[&](Project& p) { p.created.secondsSince2001 = nan; }, "created: not a finite number"},
        {[&](Project& p) { p.sequences[0].video[0].clips.mut(0).speed.rampTo = nan; },
         "sequences[0].video[0].clips[0].speed.rampTo: not a finite number"},
    };
    for (const auto& c : cases) {
        Project project = test::richProject();
        c.spoil(project);
        for (bool text : {false, true}) {
            int pieces = 0;
            try {
                // The third argument is a sink that receives the text in pieces; counting those
                // pieces shows whether any output escaped before the error.
                if (text) orv::json::encodeText(project, true, [&](std::string_view) { ++pieces; });
                else orv::jsontree::encode(project);
                // Reaching this line means the encoder did not throw.
                ADD_FAILURE() << c.message;
            } catch (const ProjectFileError& error) {
                EXPECT_EQ(error.code(), ProjectFileError::Code::encoding);
                EXPECT_EQ(error.what(), c.message);
            }
            // With zero pieces, the whole value was checked before the first piece reached the
            // sink.
            EXPECT_EQ(pieces, 0);  // refused before any text is handed on
        }
    }
}

// The byte 0xff never occurs in valid UTF-8, so both encoders must refuse the path with an
// encoding error.
TEST(ProjectJson, TextThatIsNotUTF8CannotBeEncoded) {
    MediaItem item;
    item.path = "/media/bad\xff.mov";
    for (bool text : {false, true}) {
        try {
            // Calling size() on both results gives the two branches of the conditional one common
            // type, a size, so the expression compiles.
            text ? orv::json::encodeText(item, false).size() : orv::jsontree::encode(item).size();
            ADD_FAILURE();
        } catch (const ProjectFileError& error) {
            EXPECT_EQ(error.code(), ProjectFileError::Code::encoding);
            EXPECT_STREQ(error.what(), "path: text is not valid UTF-8");
        }
    }
}

// Each case erases one required key at some depth, and both decoders must report "key missing"
// with the full dotted path.
TEST(ProjectJson, RequiredKeysMissingFailWithTheirPath) {
    struct Case { std::string pointer; std::string message; };
    const Case cases[] = {
        {std::string(mainClip) + "/label", "sequences[0].video[0].clips[0].label: key missing"},
        {"/media/1/bin", "media[1].bin: key missing"},
        {"/sequences/1/rate/den", "sequences[1].rate.den: key missing"},
        {std::string(mainClip) + "/grade/master/points/1/y", "sequences[0].video[0].clips[0].grade.master.points[1].y: key missing"},
        {std::string(mainClip) + "/audio/volumeKeys/keys/0/frame", "sequences[0].video[0].clips[0].audio.volumeKeys.keys[0].frame: key missing"},
        {std::string(mainClip) + "/transitionIn/direction", "sequences[0].video[0].clips[0].transitionIn.direction: key missing"},
        {"/sequences/0/video/1/clips/0/source/title/_0/fadeFrames", "sequences[0].video[1].clips[0].source.title._0.fadeFrames: key missing"},
        {"/sequences/0/captionStyle/box", "sequences[0].captionStyle.box: key missing"},
        {"/sequences/0/captions/1/text", "sequences[0].captions[1].text: key missing"},
        {"/created", "created: key missing"},
    };
    for (const auto& c : cases) {
        Json j = richJSON();
        const Json::json_pointer pointer(c.pointer);
        // The last pointer segment is erased from its parent object; for example, "/created"
        // erases "created" from the root.
        j.at(pointer.parent_pointer()).erase(pointer.back());
        EXPECT_EQ(decodeError(j), c.message) << c.pointer;
    }
}

// Each optional key, whether erased or set to null, must decode to the same project, and that
// project must differ from the rich one.
TEST(ProjectJson, OptionalKeysMayBeMissingOrNull) {
    const std::string pointers[] = {
        std::string(mainClip) + "/linkID",       std::string(mainClip) + "/sourceLimit",
        std::string(mainClip) + "/transitionIn", std::string(mainClip) + "/speed/rampTo",
        std::string(mainClip) + "/transform/kenBurns", std::string(mainClip) + "/grade/lutPath",
        "/media/0/relativePath", "/media/0/proxyPath", "/media/0/reversedPath",
    };
    for (const auto& text : pointers) {
        const Json::json_pointer pointer(text);
        Json missing = richJSON();
        missing.at(pointer.parent_pointer()).erase(pointer.back());
        Json null = richJSON();
        null.at(pointer) = nullptr;
        const Project a = decodeBoth(missing);
        EXPECT_EQ(a, decodeBoth(null)) << text;
        // Guards against listing a field that the rich project already leaves empty, which would
        // make the test pass without effect.
        EXPECT_NE(a, test::richProject()) << text;  // the field really became absent
    }
    Json j = richJSON();
    j.at(Json::json_pointer(mainClip)).erase("linkID");
    // An absent linkID decodes to an empty optional, which tests false.
    EXPECT_FALSE(decodeBoth(j).sequences[0].video[0].clips[0].linkID);
}

// Unknown keys at the root, in a clip, in a nested wheel, in media, and inside deeply nested
// arrays and objects must all be skipped without changing the project.
TEST(ProjectJson, UnknownKeysAreIgnored) {
    Json j = richJSON();
    j["futureFeature"] = {{"a", 1}};
    j.at(Json::json_pointer(mainClip))["extra"] = "x";
    j.at(Json::json_pointer(std::string(mainClip) + "/grade/lift"))["hue"] = 3;
    j.at(Json::json_pointer("/media/0"))["rating"] = nullptr;
    j.at(Json::json_pointer("/sequences/1"))["deep"] = Json::parse(std::string(500, '[') + std::string(500, ']'));
    j.at(Json::json_pointer("/sequences/0/captionStyle"))["nested"] = {{"a", {1, "x/y", {{"b", nullptr}}, true, -2.5e-3}}, {"e", Json::object()}};
    EXPECT_EQ(decodeBoth(j), test::richProject());
    // Nesting far deeper than any stack could recurse through.
    const std::string text = orv::json::encodeText(test::richProject(), false);
    // The compact project text loses its opening brace, and a member "deep" holding a million
    // nested arrays is put in front of it; only the text decoder reads this input.
    const std::string deep = "{\"deep\":" + std::string(1000000, '[') + std::string(1000000, ']') + "," + text.substr(1);
    EXPECT_EQ(orv::json::decodeText<Project>(deep), test::richProject());
}

// Each case puts a value of the wrong kind or range at one field; the message tells fractions,
// type mismatches, ranges, enumeration texts and UUIDs apart.
TEST(ProjectJson, WrongValuesFailWithTheirPath) {
    struct Case { std::string pointer; Json value; std::string message; };
    const std::string clip = mainClip;
    const Case cases[] = {
        {clip + "/start", 1.5, "sequences[0].video[0].clips[0].start: expected a whole number, found 1.5"},
        {clip + "/start", "0", "sequences[0].video[0].clips[0].start: expected a whole number, found a string"},
        {clip + "/start", Json::parse("9223372036854775808"), "sequences[0].video[0].clips[0].start: number out of range"},
        {clip + "/start", 1e19, "sequences[0].video[0].clips[0].start: number out of range"},
        {clip + "/enabled", 1, "sequences[0].video[0].clips[0].enabled: expected a bool, found a number"},
        {clip + "/name", nullptr, "sequences[0].video[0].clips[0].name: expected a string, found null"},
        {clip + "/transitionIn/kind", "dip to color", "sequences[0].video[0].clips[0].transitionIn.kind: unrecognised value \"dip to color\""},
        {"/sequences/0/video/0/kind", "Video", "sequences[0].video[0].kind: unrecognised value \"Video\""},
        {"/id", "not-a-uuid", "id: not a valid UUID: \"not-a-uuid\""},
        {clip + "/linkID", "1234", "sequences[0].video[0].clips[0].linkID: not a valid UUID: \"1234\""},
        {"/sequences/0/markers", Json::object(), "sequences[0].markers: expected an array, found an object"},
        {"/sequences/0/audio/1", 5, "sequences[0].audio[1]: expected an object, found a number"},
        {"/sequences/0/masterDB", "0", "sequences[0].masterDB: expected a number, found a string"},
    };
    for (const auto& c : cases) {
        Json j = richJSON();
        // at() requires the pointer's target to already exist, so each case replaces a value
        // present in the rich project.
        j.at(Json::json_pointer(c.pointer)) = c.value;
        EXPECT_EQ(decodeError(j), c.message) << c.pointer;
    }
}

// Values a tree can hold that its text writes differently: numbers that are
// not finite (written as null), whole numbers beyond 64 bits, and text that
// is not UTF-8 (no text at all). A tree decodes as its text would.
TEST(ProjectJson, TreesDecodeAsTheirText) {
    // Every damaged tree here is decoded both directly and through its dump, so the tree decoder
    // must treat NaN and infinity as null, and must check ranges the way the text parser does.
    const std::string clip = mainClip;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { std::string pointer; Json value; std::string message; };
    const Case cases[] = {
        {"/sequences/0/masterDB", nan, "sequences[0].masterDB: expected a number, found null"},
        {clip + "/start", std::numeric_limits<double>::infinity(), "sequences[0].video[0].clips[0].start: expected a whole number, found null"},
        {clip + "/start", std::numeric_limits<std::uint64_t>::max(), "sequences[0].video[0].clips[0].start: number out of range"},
        {clip + "/start", 1e19, "sequences[0].video[0].clips[0].start: number out of range"},
        {clip + "/start", 2.5, "sequences[0].video[0].clips[0].start: expected a whole number, found 2.5"},
        {clip + "/speed/rampTo", nan, ""},  // an optional value written as null is absent
        {"/sequences/0/rate/num", std::uint64_t{30}, ""},
    };
    for (const auto& c : cases) {
        Json j = richJSON();
        j[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(decodeError(j), c.message) << c.pointer;
    }
    const Json rampless = [&] {
        Json j = richJSON();
        j[Json::json_pointer(clip + "/speed/rampTo")] = nan;
        return j;
    }();
    // A NaN in the optional ramp field decodes as an absent ramp.
    EXPECT_FALSE(orv::jsontree::decode<Project>(rampless).sequences[0].video[0].clips[0].speed.rampTo);

    const std::string broken = "\xc3\x28";
    // A broken string fails the whole tree with the JSON-validity message, even under a key the
    // decoder would otherwise skip.
    for (const std::string& pointer : {clip + "/name", clip + "/unknownKey"}) {
        Json j = richJSON();
        j[Json::json_pointer(pointer)] = broken;
        EXPECT_EQ(messageOf([&] { orv::jsontree::decode<Project>(j); }), "The data isn’t valid JSON: text is not valid UTF-8.")
            << pointer;
    }
    Json badKey = richJSON();
    // The broken text is used as a key at the root, not as a value, and must fail the same way.
    badKey[broken] = 1;
    EXPECT_EQ(messageOf([&] { orv::jsontree::decode<Project>(badKey); }), "The data isn’t valid JSON: text is not valid UTF-8.");
}

TEST(ProjectJson, NumbersThatAreStillValid) {
    Json j = richJSON();
    // 2.0 is accepted for an integer field, and the integer 3 is accepted for a double field.
    j.at(Json::json_pointer(std::string(mainClip) + "/start")) = 2.0;  // a whole number with a fraction part
    j.at(Json::json_pointer("/sequences/0/masterDB")) = 3;             // a whole double without one
    const Project project = decodeBoth(j);
    EXPECT_EQ(project.sequences[0].video[0].clips[0].start, 2);
    EXPECT_EQ(project.sequences[0].masterDB, 3.0);
}

// A clip source must hold exactly one recognised case key. "picture" is unknown and so counts as
// zero keys, like the empty object. Once there is one key, its payload is decoded and can fail on
// its own.
TEST(ProjectJson, ClipSourceNeedsExactlyOneKnownKey) {
    const std::string id = Uuid::make().text();
    struct Case { Json source; std::string message; };
    const Case cases[] = {
        {{{"media", {{"_0", id}}}, {"nested", {{"_0", id}}}}, "source: Invalid number of keys found, expected one."},
        {Json::object(), "source: Invalid number of keys found, expected one."},
        {{{"picture", {{"_0", id}}}}, "source: Invalid number of keys found, expected one."},
        {{{"title", Json::object()}}, "source.title._0: key missing"},
        {{{"color", {{"_0", {{"r", 1}, {"g", 1}, {"b", 1}}}}}}, "source.color._0.a: key missing"},
        {{{"nested", {{"_0", 7}}}}, "source.nested._0: expected a UUID string, found a number"},
    };
    for (const auto& c : cases) {
        // A default clip's encoding serves as an otherwise valid base, with only the source
        // replaced.
        Json clip = orv::jsontree::encode(Clip{});
        clip["source"] = c.source;
        for (bool text : {false, true}) {
            try {
                text ? orv::json::decodeText<Clip>(clip.dump()) : orv::jsontree::decode<Clip>(clip);
                ADD_FAILURE() << c.source.dump();
            } catch (const ProjectFileError& error) {
                EXPECT_EQ(error.what(), c.message) << c.source.dump();
            }
        }
    }
    Json clip = orv::jsontree::encode(Clip{});
    // Alongside one known key, the extra "_1" in the payload and the unknown sibling key are
    // ignored.
    clip["source"] = {{"media", {{"_0", id}, {"_1", 2}}}, {"unknown", 1}};
    EXPECT_EQ(orv::jsontree::decode<Clip>(clip).source, ClipSource::media(*Uuid::parse(id)));
    EXPECT_EQ(orv::json::decodeText<Clip>(clip.dump()).source, ClipSource::media(*Uuid::parse(id)));
    // A repeated key counts once, its last value holding, as in a JSON tree.
    const std::string other = Uuid::make().text();
    // Raw text is needed for a repeated key, because a JSON tree cannot hold two "media" entries.
    const std::string repeated = R"({"media":{"_0":")" + id + R"("},"media":{"_0":")" + other + R"("}})";
    EXPECT_EQ(orv::json::decodeText<ClipSource>(repeated), ClipSource::media(*Uuid::parse(other)));
    EXPECT_EQ(orv::jsontree::decode<ClipSource>(orv::jsontree::parseText(repeated)), ClipSource::media(*Uuid::parse(other)));
    // Two known keys are refused before their (broken) payloads are looked at.
    clip["source"] = {{"media", {{"_0", "bad"}}}, {"title", 1}};
    EXPECT_THROW(
        try { orv::json::decodeText<Clip>(clip.dump()); } catch (const ProjectFileError& error) {
            EXPECT_STREQ(error.what(), "source: Invalid number of keys found, expected one.");
            throw;
        },
        ProjectFileError);
    // The whole project read names the full path.
    Json j = richJSON();
    // A "nested" key is added next to the clip's existing source key, giving two known keys deep
    // inside a full project.
    j.at(Json::json_pointer(std::string(mainClip) + "/source"))["nested"] = {{"_0", id}};
    EXPECT_EQ(decodeError(j), "sequences[0].video[0].clips[0].source: Invalid number of keys found, expected one.");
}

// Values every part of the editor divides by or relies on are refused.
TEST(ProjectJson, UnusableProjectsAreRefused) {
    // The cases are an empty sequence list, and a rate part, width or height of zero or below;
    // each is refused with a "must be at least 1" or "at least one sequence" message.
    struct Case { std::string pointer; Json value; std::string message; };
    const Case cases[] = {
        {"/sequences", Json::array(), "sequences: a project needs at least one sequence"},
        {"/sequences/1/rate/num", 0, "sequences[1].rate.num: must be at least 1, found 0"},
        {"/sequences/0/rate/den", -1, "sequences[0].rate.den: must be at least 1, found -1"},
        {"/sequences/0/width", 0, "sequences[0].width: must be at least 1, found 0"},
        {"/sequences/1/height", -1080, "sequences[1].height: must be at least 1, found -1080"},
    };
    for (const auto& c : cases) {
        Json j = richJSON();
        j.at(Json::json_pointer(c.pointer)) = c.value;
        EXPECT_EQ(decodeError(j), c.message) << c.pointer;
    }
}

TEST(ProjectJson, SlashesAreEscapedInWrittenText) {
    const Json value = {{"path", "/a/b"}, {"n", 1.5}, {"quote", "x\\/y"}};
    const std::string text = orv::jsontree::writeText(value, false);
    // The output escapes each "/" as "\/", and its keys come out sorted ("n", "path", "quote")
    // rather than in insertion order, as a default nlohmann::json object stores them.
    EXPECT_EQ(text, R"({"n":1.5,"path":"\/a\/b","quote":"x\\\/y"})");
    EXPECT_EQ(orv::jsontree::parseText(text), value);
    // The reader accepts slashes both escaped and plain, giving the same value.
    EXPECT_EQ(orv::jsontree::parseText(R"({"n":1.5,"path":"/a/b","quote":"x\\/y"})"), value);
}

TEST(ProjectJson, MalformedTextIsADecodingError) {
    // The compact text of the rich project is valid; most bad texts below drop its closing brace
    // and then append a member with one defect.
    const std::string good = orv::json::encodeText(test::richProject(), false);
    const std::string texts[] = {
        "", "{", "{\"a\":}", "[1,]", "\"\xff\"", "nul",
        good + "x",                                            // text after the value
        good.substr(0, good.size() / 2),                       // cut short
        good.substr(0, good.size() - 1) + ",\"x\":01}",       // leading zero
        good.substr(0, good.size() - 1) + ",\"x\":\"\\ud800\"}",  // lone surrogate
        good.substr(0, good.size() - 1) + ",\"x\":\"a\tb\"}",     // raw control character
        good.substr(0, good.size() - 1) + ",\"x\":[1 2]}",
        good.substr(0, good.size() - 1) + ",\"x\":tru}",
        good.substr(0, good.size() - 1) + ",\"x\":\"\xc3\x28\"}",  // broken UTF-8
    };
    for (const auto& text : texts) {
        for (bool tree : {true, false}) {
            try {
                // Each text runs through both routes, and either must fail with the decoding code
                // rather than any other exception or error code.
                tree ? orv::jsontree::decode<Project>(orv::jsontree::parseText(text)) : orv::json::decodeText<Project>(text);
                ADD_FAILURE() << text.substr(0, 40) << (tree ? " (tree)" : " (text)");
            } catch (const ProjectFileError& error) {
                EXPECT_EQ(error.code(), ProjectFileError::Code::decoding);
            }
        }
    }
    // A byte-order mark and surrounding white space are fine.
    EXPECT_EQ(orv::json::decodeText<Project>("\xEF\xBB\xBF \n" + good + "\n"), test::richProject());
    // Text re-serialised by nlohmann, with its own spacing and escaping, still decodes to the rich
    // project.
    EXPECT_EQ(orv::json::decodeText<Project>(orv::jsontree::parseText(good).dump()), test::richProject());
}

TEST(ProjectJson, TrackRefHasAJSONForm) {
    const TrackRef ref{TrackKind::audio, 2};
    // A TrackRef is written as the kind's text and a plain integer index.
    EXPECT_EQ(orv::jsontree::encode(ref), (Json{{"kind", "audio"}, {"index", 2}}));
    EXPECT_EQ(orv::jsontree::decode<TrackRef>(orv::jsontree::encode(ref)), ref);
}

namespace {

// The object's members written in reverse key order, so that a reader going
// through the text meets them in the opposite order to the field lists.
std::string reversedText(const Json& object) {
    std::string out = "{";
    // A default nlohmann object iterates in sorted key order, so rbegin yields the keys in
    // descending order.
    for (auto it = object.rbegin(); it != object.rend(); ++it) {
        if (out.size() > 1) out += ',';
        // Dumping the key as a JSON string adds the quotes and escapes it.
        out += Json(it.key()).dump() + ":" + it.value().dump();
    }
    return out + "}";
}

// The message of both routes for one text: read straight, and parsed into a
// tree that is then decoded. They must agree.
std::string errorOfText(const std::string& text) {
    // Both routes decode a Clip here, so error paths begin at the clip's own fields.
    const std::string direct = messageOf([&] { orv::json::decodeText<Clip>(text); });
    const std::string tree = messageOf([&] { orv::jsontree::decode<Clip>(orv::jsontree::parseText(text)); });
    EXPECT_EQ(direct, tree) << text.substr(0, 80);
    return direct;
}

}  // namespace

// Whatever the order of keys in a text with several faults, both routes name
// the first faulty field in the order of the stored fields; malformed JSON
// anywhere is named before any of them.
TEST(ProjectJson, BothRoutesNameTheSameFault) {
    Json clip = orv::jsontree::encode(Clip{});
    clip["duration"] = "long";
    clip["start"] = "early";
    // In the reversed text "start" comes before "duration", yet "duration" is named, so faults are
    // reported in field order, not text order.
    EXPECT_EQ(errorOfText(reversedText(clip)), "duration: expected a whole number, found a string");
    clip.erase("audio");
    // Once "audio" is missing, it is named ahead of the still-faulty duration and start.
    EXPECT_EQ(errorOfText(reversedText(clip)), "audio: key missing");

    // A repeated key counts once: its last value decides.
    Json good = orv::jsontree::encode(Clip{});
    std::string twice = good.dump();
    // A bad label placed first is overridden by the good label later in the text, so the clip
    // decodes.
    twice.insert(1, R"("label":"bad",)");
    EXPECT_EQ(errorOfText(twice), "");
    twice = good.dump();
    // A bad label placed last is the value that holds, so it is the one reported.
    twice.insert(twice.size() - 1, R"(,"label":"bad")");
    EXPECT_EQ(errorOfText(twice), "label: expected a whole number, found a string");

    // Malformed JSON after a faulty value is named first.
    const std::string faultyThenBroken = reversedText(clip) + "x";
    // Although the text also has faulty fields, the trailing "x" makes the validity message win;
    // rfind with position 0 tests only the prefix, because the byte offset varies.
    EXPECT_EQ(errorOfText(faultyThenBroken).rfind("The data isn’t valid JSON: unexpected text after the value at byte ", 0), 0u);
}

// A number that no double holds is malformed for both routes, wherever it
// stands, and never escapes as another kind of exception.
TEST(ProjectJson, NumbersBeyondTheDoubleRangeAreMalformed) {
    // Each literal is beyond the double range, so parsing fails before any decoding, whether the
    // literal stands alone, in an array or in an object.
    for (const char* text : {"1e400", "-1e400", "[1, 2e999]", "{\"a\": 1e400}"}) {
        try {
            orv::jsontree::parseText(text);
            ADD_FAILURE() << text;
        } catch (const ProjectFileError& error) {
            EXPECT_EQ(error.code(), ProjectFileError::Code::decoding);
            EXPECT_NE(std::string(error.what()).find("number out of range"), std::string::npos) << error.what();
        }
    }
    Json clip = orv::jsontree::encode(Clip{});
    std::string text = clip.dump();
    // A 1 followed by 400 zeros is 10^400, which is above the largest double just as 1e400 is.
    const std::string huge = "1" + std::string(400, '0');
    for (const std::string& number : {std::string("1e400"), huge}) {
        for (const char* key : {"\"start\":", "\"unknownKey\":"}) {
            std::string bad = text;
            // The member goes right after "{", so the number starts at byte 1 + key length:
            // "\"start\":" has 8 characters, giving byte 9, and "\"unknownKey\":" gives byte 14.
            bad.insert(1, std::string(key) + number + ",");
            EXPECT_EQ(errorOfText(bad), "The data isn’t valid JSON: number out of range at byte " +
                                            std::to_string(1 + std::string(key).size()) + ".");
        }
    }
    EXPECT_EQ(orv::jsontree::parseText("1e-400"), Json(0.0));  // underflow reads as zero
}
