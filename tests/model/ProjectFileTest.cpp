/*
 * Checks how project files are loaded and saved. save writes the coded project into a working file
 * beside the target and moves it into place, filling in each media item's path relative to the
 * file's folder. load reads and decodes the file, falls back to the relative path when a stored
 * path no longer exists, and refuses bad input with an error code and message. The tests cover the
 * written text, the format tag, every refusal, that a failed save leaves the previous file and no
 * working file behind, and that a save sweeps dead saves' leftovers from its folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

#include "model/OwnedFile.h"
#include "model/ProjectFile.h"
#include "model/ProjectJson.h"
#include "tests/model/JsonTree.h"
#include "tests/model/ModelTestSupport.h"

using namespace orv;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Loads the file expecting a ProjectFileError and returns its code, copying the message when
// asked. If the load succeeds it records a failure and returns encoding, a code no caller here
// expects from load, so the caller's check fails too.
ProjectFileError::Code loadErrorCode(const fs::path& file, std::string* message = nullptr) {
    try {
        ProjectFile::load(file);
    } catch (const ProjectFileError& error) {
        if (message) *message = error.what();
        return error.code();
    }
    ADD_FAILURE() << "loaded " << file;
    return ProjectFileError::Code::encoding;
}

// The project as load would see it: relative paths freshly computed for `file`.
Project expectedAfterSave(const Project& project, const fs::path& file) {
    // save fills in relative paths for the file it writes, so a loaded project equals the given
    // one only after the same computation.
    return ProjectFile::withRelativePaths(project, file);
}

// Counts the entries directly in the folder, without recursion. A count of one after a failed save
// shows no working file was left beside the target.
std::size_t entryCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

// One save and load takes richProject through encoding and decoding; the result must equal the
// saved project with relative paths computed for this file.
TEST(ProjectFile, SaveThenLoadGivesTheSameProject) {
    test::TempFolder temp;
    const fs::path file = temp.path / "Rich.orvanel";
    const Project project = test::richProject();
    ProjectFile::save(project, file);
    const Project loaded = ProjectFile::load(file);
    EXPECT_EQ(loaded, expectedAfterSave(project, file));
    // Only relativePath differs from the project saved; the rest is identical.
    Project withoutRelative = loaded;
    // Copying back each original relativePath by index leaves any other difference visible to the
    // comparison below.
    for (std::size_t i = 0; i < withoutRelative.media.size(); ++i)
        withoutRelative.media.mut(i).relativePath = project.media[i].relativePath;
    EXPECT_EQ(withoutRelative, project);
    EXPECT_EQ(loaded.media[0].relativePath, std::nullopt);  // "/footage" shares only "/" with the temp folder
}

TEST(ProjectFile, WrittenText) {
    test::TempFolder temp;
    const fs::path file = temp.path / "p.orvanel";
    Project project = test::richProject();
    // A tag that is not the current one is still written as the project holds it.
    project.format = "tavo-orvanel-7";  // written as held
    ProjectFile::save(project, file);
    const std::string text = test::readFile(file);

    // Every "/" escaped; pretty-printed; no null; the tag unchanged.
    for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1))
        ASSERT_EQ(text[at - 1], '\\') << text.substr(at - 20, 40);
    EXPECT_NE(text.find("\"path\": \"\\/footage\\/day 1\\/movie.mov\""), std::string::npos);
    // rfind at position 0 tests for a prefix: the text opens with "{", a newline and a two-space
    // indent before the first key.
    EXPECT_EQ(text.rfind("{\n  \"activeSequenceID\": ", 0), 0u);
    // No "null" appears: values that are absent are left out instead of being written as null.
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_NE(text.find("\"format\": \"tavo-orvanel-7\""), std::string::npos);

    // Keys sorted at every level, and the text is exactly the coded project.
    const Json parsed = Json::parse(text);
    // Comparing the parsed text with the encoder's tree shows the file holds exactly the coded
    // project after relative paths.
    EXPECT_EQ(parsed, orv::jsontree::encode(expectedAfterSave(project, file)));
    const std::string keys[] = {"\"activeSequenceID\"", "\"bins\"", "\"created\"", "\"format\"", "\"id\"",
                                "\"media\"", "\"name\"", "\"sequences\""};
    // Searching for "\n  " plus the key finds only top-level members, indented two spaces. Each
    // key in the alphabetical list must appear later than the one before.
    std::size_t last = 0;
    for (const auto& key : keys) {
        const std::size_t at = text.find("\n  " + key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

TEST(ProjectFile, BothSlashFormsRead) {
    test::TempFolder temp;
    const Project project = test::richProject();
    // Starting from the escaped text, the loop drops each backslash that directly precedes a
    // slash, giving the same document in the plain form JSON also allows.
    const std::string escaped = orv::jsontree::writeText(orv::jsontree::encode(project), true);
    std::string plain;
    for (std::size_t i = 0; i < escaped.size(); ++i)
        if (!(escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == '/')) plain.push_back(escaped[i]);
    ASSERT_EQ(plain.find("\\/"), std::string::npos);
    test::writeFile(temp.path / "escaped.orvanel", escaped);
    test::writeFile(temp.path / "plain.orvanel", plain);
    // Both files are written directly rather than by save, so no relative paths are filled in and
    // each load must equal richProject as it is.
    EXPECT_EQ(ProjectFile::load(temp.path / "escaped.orvanel"), project);
    EXPECT_EQ(ProjectFile::load(temp.path / "plain.orvanel"), project);
}

TEST(ProjectFile, FormatTag) {
    test::TempFolder temp;
    struct Case { const char* format; bool loads; };
    // Any tag beginning "tavo-orvanel-" loads, even with nothing after the dash. The prefix is
    // compared with case, and a missing dash or another name is refused as corruptFile with one
    // fixed message.
    const Case cases[] = {{"tavo-orvanel-1", true}, {"tavo-orvanel-2", true}, {"tavo-orvanel-", true},
                          {"tavo-orvanel", false},  {"Tavo-orvanel-1", false}, {"other-1", false}, {"", false}};
    for (const auto& c : cases) {
        Json j = orv::jsontree::encode(test::richProject());
        j["format"] = c.format;
        const fs::path file = temp.path / "tag.orvanel";
        test::writeFile(file, j.dump());
        if (c.loads) {
            EXPECT_EQ(ProjectFile::load(file).format, c.format);
        } else {
            std::string message;
            EXPECT_EQ(loadErrorCode(file, &message), ProjectFileError::Code::corruptFile) << c.format;
            EXPECT_EQ(message, "The file “tag.orvanel” couldn’t be opened because it isn’t in the correct format.");
        }
    }
    // Shape is checked before the tag: a foreign file of another shape is a decoding error.
    Json j = orv::jsontree::encode(test::richProject());
    j["format"] = "other-1";
    j.erase("bins");
    test::writeFile(temp.path / "shape.orvanel", j.dump());
    EXPECT_EQ(loadErrorCode(temp.path / "shape.orvanel"), ProjectFileError::Code::decoding);
}

TEST(ProjectFile, LoadFailures) {
    test::TempFolder temp;
    std::string message;
    // A missing file and a folder both fail at reading, before any decoding is tried.
    EXPECT_EQ(loadErrorCode(temp.path / "missing.orvanel", &message), ProjectFileError::Code::fileRead);
    EXPECT_EQ(message, "The file “missing.orvanel” couldn’t be opened because there is no such file.");
    EXPECT_EQ(loadErrorCode(temp.path), ProjectFileError::Code::fileRead);  // a folder

    test::writeFile(temp.path / "junk.orvanel", "not json at all");
    EXPECT_EQ(loadErrorCode(temp.path / "junk.orvanel"), ProjectFileError::Code::decoding);

    Json j = orv::jsontree::encode(test::richProject());
    // Removing one nested key makes the message give its full path, array indexes included, after
    // the file name.
    j["sequences"][0]["video"][1]["clips"][1].erase("label");
    test::writeFile(temp.path / "nolabel.orvanel", j.dump());
    EXPECT_EQ(loadErrorCode(temp.path / "nolabel.orvanel", &message), ProjectFileError::Code::decoding);
    EXPECT_EQ(message, "The file “nolabel.orvanel” couldn’t be read: sequences[0].video[1].clips[1].label: key missing");
}

TEST(ProjectFile, Relative) {
    // relative gives the path from base to path after standardising both, or nullopt when they
    // share nothing but the root or path is empty. For example, "/Users/Me/a.mov" and
    // "/Users/me/Project" share only "/Users", because names compare with case, so it climbs two
    // levels: "../../Me/a.mov".
    struct Case { const char* path; const char* base; std::optional<std::string> expected; };
    const Case cases[] = {
        {"/Users/me/Media/a.mov", "/Users/me/Project", "../Media/a.mov"},         // beside
        {"/Users/me/Project/Media/a.mov", "/Users/me/Project", "Media/a.mov"},     // inside
        {"/Volumes/Disk/a.mov", "/Users/me/Project", std::nullopt},              // another top-level folder
        {"/Users/me/Project", "/Users/me/Project", ""},                          // the base itself
        {"/Users/me", "/Users/me/Project", ".."},                                 // the base's parent
        {"/Users/me/./Project/x/../a.mov", "/Users/me/Project/", "a.mov"},        // standardised first
        {"/Users/Me/a.mov", "/Users/me/Project", "../../Me/a.mov"},               // case-sensitive
        {"", "/Users/me", std::nullopt},
        {"/a.mov", "/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectFile::relative(c.path, c.base), c.expected) << c.path;
}

TEST(ProjectFile, Standardized) {
    // standardized resolves "." and "..", collapses repeated slashes, drops a trailing slash and
    // ignores ".." at the root. A relative path keeps a leading ".." it cannot resolve.
    EXPECT_EQ(ProjectFile::standardized("/a/./b/../c"), "/a/c");
    EXPECT_EQ(ProjectFile::standardized("/../a//b/"), "/a/b");
    EXPECT_EQ(ProjectFile::standardized("/"), "/");
    EXPECT_EQ(ProjectFile::standardized("a/../../b"), "../b");
}

TEST(ProjectFile, WithRelativePathsReplacesOldValues) {
    Project project = Project::makeNew();
    MediaItem near, far;
    near.path = "/home/me/Media/a.mov";
    far.path = "/mnt/disk/b.mov";
    far.relativePath = "stale/b.mov";
    project.media = SharedList<MediaItem>{near, far};
    // The base is the file's folder, /home/me/Project, so the near item becomes "../Media/a.mov".
    // The far item shares only the root, so its stale value is replaced by nullopt, not kept.
    const Project copy = ProjectFile::withRelativePaths(project, "/home/me/Project/p.orvanel");
    EXPECT_EQ(copy.media[0].relativePath, "../Media/a.mov");
    EXPECT_EQ(copy.media[1].relativePath, std::nullopt);
    EXPECT_EQ(project.media[1].relativePath, "stale/b.mov");  // the original is untouched
}

TEST(ProjectFile, MovedProjectFolderFindsItsMedia) {
    test::TempFolder temp;
    const fs::path folder = temp.path / "Work" / "Film";
    test::writeFile(folder / "Media" / "a.mov", "a");
    test::writeFile(folder / "Media" / "b.wav", "b");
    test::writeFile(temp.path / "Work" / "Shared" / "c.png", "c");  // beside the project folder

    Project project = Project::makeNew();
    MediaItem a, b, c, gone;
    a.path = (folder / "Media" / "a.mov").string();
    b.path = (folder / "Media" / "b.wav").string();
    c.path = (temp.path / "Work" / "Shared" / "c.png").string();
    gone.path = (folder / "Media" / "gone.mov").string();
    project.media = SharedList<MediaItem>{a, b, c, gone};
    // The first save stores a, b and gone as "Media/…" relative to the Film folder, and c as
    // "../Shared/c.png".
    ProjectFile::save(project, folder / "Film.orvanel");
    // Keep b at its absolute path, and also place a copy where its relative path will point.
    test::writeFile(temp.path / "b.wav", "b");
    // b now lies outside the project. From Work/Film its relative path is "../../b.wav", which
    // after the moves below resolves to this same copy, and the second save records it.
    b.path = (temp.path / "b.wav").string();
    project.media.set(1, b);
    ProjectFile::save(project, folder / "Film.orvanel");

    const fs::path moved = temp.path / "Elsewhere" / "Film Moved";
    fs::create_directories(moved.parent_path());
    // Work moves under Elsewhere, Film is renamed "Film Moved" and Shared moves up beside it. The
    // absolute paths of a, c and gone no longer exist, while the relative paths of a and c, read
    // from the new folder, still reach Media and ../Shared.
    fs::rename(temp.path / "Work", temp.path / "Elsewhere" / "Work");
    fs::rename(temp.path / "Elsewhere" / "Work" / "Film", moved);
    fs::rename(temp.path / "Elsewhere" / "Work" / "Shared", temp.path / "Elsewhere" / "Shared");

    // load keeps a stored path that still exists and otherwise tries the relative path; an item
    // found by neither way keeps its stored path.
    const Project loaded = ProjectFile::load(moved / "Film.orvanel");
    EXPECT_EQ(loaded.media[0].path, (moved / "Media" / "a.mov").string());
    EXPECT_EQ(loaded.media[0].relativePath, "Media/a.mov");
    EXPECT_EQ(loaded.media[1].path, b.path);  // still exists where it was: kept
    EXPECT_EQ(loaded.media[2].path, (temp.path / "Elsewhere" / "Shared" / "c.png").string());
    EXPECT_EQ(loaded.media[2].relativePath, "../Shared/c.png");
    EXPECT_EQ(loaded.media[3].path, gone.path);  // offline: unchanged
}

TEST(ProjectFile, UnencodableProjectLeavesThePreviousFile) {
    test::TempFolder temp;
    const fs::path file = temp.path / "p.orvanel";
    Project project = test::richProject();
    ProjectFile::save(project, file);
    const std::string before = test::readFile(file);
    // NaN and infinity have no JSON form, so encoding refuses each one and names the field; both
    // attempts save over the same good file.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        project.sequences[0].masterDB = bad;
        try {
            ProjectFile::save(project, file);
            ADD_FAILURE() << "saved " << bad;
        } catch (const ProjectFileError& error) {
            EXPECT_EQ(error.code(), ProjectFileError::Code::encoding);
            EXPECT_NE(std::string(error.what()).find("sequences[0].masterDB"), std::string::npos) << error.what();
        }
    }
    // After both refusals the file is byte for byte the first save, and the folder holds only that
    // file.
    EXPECT_EQ(test::readFile(file), before);
    EXPECT_EQ(entryCount(temp.path), 1u);  // no temporary file left
}

TEST(ProjectFile, WriteFailures) {
    test::TempFolder temp;
    try {
        // A missing parent folder fails with fileWrite.
        ProjectFile::save(test::richProject(), temp.path / "no such folder" / "p.orvanel");
        ADD_FAILURE();
    } catch (const ProjectFileError& error) {
        EXPECT_EQ(error.code(), ProjectFileError::Code::fileWrite);
    }
    // A folder in the way of the file: the rename fails and nothing is left behind.
    fs::create_directories(temp.path / "busy.orvanel" / "inside");
    // Afterwards the folder busy.orvanel is the only entry, so the working file made for this save
    // was removed.
    EXPECT_THROW(ProjectFile::save(test::richProject(), temp.path / "busy.orvanel"), ProjectFileError);
    EXPECT_EQ(entryCount(temp.path), 1u);
}

TEST(ProjectFile, SaveKeepsThePermissionsOfTheFileItReplaces) {
    test::TempFolder temp;
    const fs::path file = temp.path / "p.orvanel";
    ProjectFile::save(test::richProject(), file);
    // The replacing file gets the old file's mode, 0640 here, rather than the mode of a newly made
    // file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ProjectFile::save(test::richProject(), file);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// save refuses what load would refuse, naming the same problem, and writes nothing.
TEST(ProjectFile, SaveRefusesWhatLoadRefuses) {
    // Each case spoils a project in memory and names the same value as a JSON pointer into a coded
    // project. The message from save and the message from load can then be compared for one
    // problem.
    test::TempFolder temp;
    const fs::path file = temp.path / "p.orvanel";
    ProjectFile::save(test::richProject(), file);
    const std::string before = test::readFile(file);
    struct Case { std::function<void(Project&)> spoil; std::string pointer; Json value; std::string problem; };
    const Case cases[] = {
        {[](Project& p) { p.sequences.clear(); }, "/sequences", Json::array(), "sequences: a project needs at least one sequence"},
        {[](Project& p) { p.sequences[1].width = 0; }, "/sequences/1/width", 0, "sequences[1].width: must be at least 1, found 0"},
        {[](Project& p) { p.sequences[0].height = 0; }, "/sequences/0/height", 0, "sequences[0].height: must be at least 1, found 0"},
        {[](Project& p) { p.sequences[0].rate = {0, 1}; }, "/sequences/0/rate/num", 0, "sequences[0].rate.num: must be at least 1, found 0"},
        {[](Project& p) { p.sequences[1].rate.den = 0; }, "/sequences/1/rate/den", 0, "sequences[1].rate.den: must be at least 1, found 0"},
    };
    for (const auto& c : cases) {
        Project project = test::richProject();
        c.spoil(project);
        std::string saveMessage;
        try {
            ProjectFile::save(project, file);
            ADD_FAILURE() << c.problem;
        } catch (const ProjectFileError& error) {
            EXPECT_EQ(error.code(), ProjectFileError::Code::encoding) << c.problem;
            saveMessage = error.what();
        }
        // save wraps the problem in a message naming the target file; load below gives the same
        // problem after "couldn’t be read:".
        EXPECT_EQ(saveMessage, "The project couldn’t be saved as “p.orvanel” because a value can’t be written (" +
                                   c.problem + ").");
        EXPECT_EQ(test::readFile(file), before) << c.problem;

        // load names the same problem for such a file.
        Json j = orv::jsontree::encode(test::richProject());
        // The bad value is written into an otherwise good coded project, bypassing save's check,
        // to show that load refuses such a file with decoding and the same problem text.
        j.at(Json::json_pointer(c.pointer)) = c.value;
        const fs::path written = temp.path / "written.orvanel";
        test::writeFile(written, j.dump());
        std::string loadMessage;
        EXPECT_EQ(loadErrorCode(written, &loadMessage), ProjectFileError::Code::decoding);
        EXPECT_EQ(loadMessage, "The file “written.orvanel” couldn’t be read: " + c.problem);
        // The file is removed so that the folder count at the end sees only the target.
        fs::remove(written);
    }
    Project foreign = test::richProject();
    foreign.format = "other-1";
    // A foreign format tag is refused by save as well, leaving the previous file as it was.
    EXPECT_THROW(ProjectFile::save(foreign, file), ProjectFileError);
    EXPECT_EQ(test::readFile(file), before);
    EXPECT_EQ(entryCount(temp.path), 1u);  // no temporary file left
}

// save gives the project exactly as it wrote it: relative paths filled in.
TEST(ProjectFile, SaveReturnsTheProjectAsWritten) {
    test::TempFolder temp;
    const fs::path file = temp.path / "Film" / "Film.orvanel";
    fs::create_directories(file.parent_path());
    Project project = test::richProject();
    MediaItem beside;
    beside.path = (temp.path / "Film" / "Media" / "a.mov").string();
    project.media.push_back(beside);
    // save returns the project with relative paths filled in for its file, equal to what load
    // reads back.
    const Project written = ProjectFile::save(project, file);
    EXPECT_EQ(written, ProjectFile::load(file));
    // The pushed item sits at index 3, after the three items richProject holds. It lies in
    // Film/Media, so its relative path is "Media/a.mov".
    EXPECT_EQ(written.media[3].relativePath, "Media/a.mov");
    EXPECT_EQ(project.media[3].relativePath, std::nullopt);  // the project given is unchanged
}

// A save killed mid-way leaves its temporary file; the next save into that
// folder removes it, but never a temporary of a live writer, of this run or
// of another machine, nor a file not named by us.
TEST(ProjectFile, SaveRemovesWhatDeadSavesLeftInTheFolder) {
    test::TempFolder temp;
    const fs::path file = temp.path / "p.orvanel";
    // Builds names in the form of a save's working file: the hidden target name, the owner text
    // and a fixed random part, ending in ".part".
    auto temporary = [&](const std::string& target, std::int64_t pid, const std::string& host) {
        return temp.path / ("." + target + ".tavo-orvanel-" + OwnedFiles::text({pid, host}) + "-0123abcd.part");
    };
    const std::string host = OwnedFiles::hostID(), otherHost = host == "00000000" ? "00000001" : "00000000";
    const fs::path dead = temporary("p.orvanel", test::unusedProcessID(), host);
    // A dead save of another file in the same folder goes too, so the sweep covers the whole
    // folder, not only p.orvanel's names.
    const fs::path deadOfOtherFile = temporary("q.orvanel", test::unusedProcessID(), host);
    const fs::path live = temporary("p.orvanel", ::getppid(), host);
    const fs::path own = temporary("p.orvanel", ::getpid(), host);
    const fs::path otherMachine = temporary("p.orvanel", test::unusedProcessID(), otherHost);
    // "notapid" does not parse as an owner, so this file is not treated as ours.
    const fs::path unrelated = temp.path / ".p.orvanel.tavo-orvanel-notapid.part";
    for (const auto& leftover : {dead, deadOfOtherFile, live, own, otherMachine, unrelated})
        test::writeFile(leftover, "half a project");

    ProjectFile::save(test::richProject(), file);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(deadOfOtherFile));
    for (const auto& kept : {live, own, otherMachine, unrelated}) EXPECT_TRUE(fs::exists(kept)) << kept;
    // After sweeping, the save still writes its own file correctly.
    EXPECT_EQ(ProjectFile::load(file), ProjectFile::withRelativePaths(test::richProject(), file));
}

namespace {

// Calls visit(pointer, key) for every member of every object in `value`.
void forEachMember(const Json& value, const std::string& pointer,
                   const std::function<void(const std::string&, const std::string&)>& visit) {
    // Recurses through objects and arrays, calling visit with each member's parent pointer before
    // descending into it. Array elements get an index segment but no visit, and scalars end the
    // walk.
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            visit(pointer, key);
            forEachMember(member, pointer + "/" + key, visit);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) forEachMember(value[i], pointer + "/" + std::to_string(i), visit);
    }
}

}  // namespace

// A file written by hand from the file format's key table, every optional key
// present somewhere: it loads, writes back exactly these keys and values, and
// leaving out any key fails the read unless the table calls it optional.
TEST(ProjectFile, StoredKeysFollowTheKeyTable) {
    // ORV_MODEL_GOLDEN_DIR names the folder holding the hand-written file.
    const fs::path golden = fs::path(ORV_MODEL_GOLDEN_DIR) / "EveryKey.orvanel";
    const std::string text = test::readFile(golden);
    ASSERT_FALSE(text.empty()) << golden;
    const Project project = ProjectFile::load(golden);
    const Json expected = Json::parse(text);
    // Encoding the loaded project must give back the parsed file exactly, so no key is added,
    // dropped or changed on the way.
    EXPECT_EQ(orv::jsontree::encode(project), expected);

    // Keys are matched by name alone, wherever they appear in the tree.
    const std::set<std::string> optionalKeys = {"sourceLimit", "linkID", "transitionIn", "relativePath", "proxyPath",
                                                "reversedPath", "rampTo", "kenBurns", "lutPath"};
    int checked = 0;
    forEachMember(expected, "", [&](const std::string& pointer, const std::string& key) {
        // Each visit works on a fresh copy with one member removed from its parent object, which
        // pointer locates.
        Json without = expected;
        without.at(Json::json_pointer(pointer.empty() ? "" : pointer)).erase(key);
        bool loads = true;
        try {
            // Decoding the text directly, with no file involved, means only a ProjectFileError
            // from the decoder counts as a refusal.
            orv::json::decodeText<Project>(without.dump());
        } catch (const ProjectFileError&) {
            loads = false;
        }
        EXPECT_EQ(loads, optionalKeys.contains(key)) << pointer << "/" << key;
        ++checked;
    });
    // More than 250 visits show the walk reached the nested objects rather than stopping at the
    // top level.
    EXPECT_GT(checked, 250);
}
