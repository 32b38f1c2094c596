/*
 * Tests of Archiver::collect, which copies a project's media and the colour tables its clips use
 * into a new "<name> (Archive)" folder under a destination, beside a rewritten project file. Each
 * test writes source files under the fixture's temporary folder, collects a project built from
 * them into "out", and checks the names made, the copied contents, the progress reports and the
 * project read back with ProjectFile::load. The temporary folder is the only state the helpers
 * share.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/Archiver.h"
#include "model/ProjectFile.h"
#include "tests/model/ModelTestSupport.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

class ArchiverTest : public ::testing::Test {
protected:
    // Returns the path it wrote, so a call can be passed straight to item().
    fs::path source(const std::string& relative, const std::string& contents = "data") {
        const fs::path file = temp.path / "source" / relative;
        test::writeFile(file, contents);
        return file;
    }
    // Only the name and path are set; every other member keeps its MediaItem default.
    MediaItem item(const fs::path& path) {
        MediaItem media;
        media.name = path.filename().string();
        media.path = path.string();
        return media;
    }
    // Starts from Project::makeNew because the tests index project.sequences[0] and its tracks
    // without adding them.
    Project projectWith(std::vector<MediaItem> media, const std::string& name = "Film") {
        Project project = Project::makeNew();
        project.name = name;
        project.media = SharedList<MediaItem>(std::move(media));
        return project;
    }
    // A set, so the comparisons do not depend on the order the directory lists its entries in.
    std::set<std::string> names(const fs::path& folder) {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
        return out;
    }
    // Not created here; collect is given it as it is.
    fs::path destination() const { return temp.path / "out"; }

    test::TempFolder temp;
};

}  // namespace

// Separators, tabs and control bytes each become '-', so "Tab\there\x01\x7f" gives "Tab-here--";
// an empty name gives "Untitled Project"; non-ASCII text is kept.
TEST_F(ArchiverTest, FolderNames) {
    struct Case { std::string name; std::string folder; };
    const Case cases[] = {
        {"Film", "Film (Archive)"},
        {"A/B: C", "A-B- C (Archive)"},
        {"Tab\there\x01\x7f", "Tab-here-- (Archive)"},
        {"", "Untitled Project (Archive)"},
        {"Café ★", "Café ★ (Archive)"},
    };
    for (const auto& c : cases) {
        const fs::path file = Archiver::collect(projectWith({}, c.name), destination());
        EXPECT_EQ(file.parent_path(), destination() / c.folder) << c.name;
        // Dropping the 10 characters of " (Archive)" leaves the project file's stem, e.g. "Film
        // (Archive)" gives "Film.orvanel".
        EXPECT_EQ(file.filename(), c.folder.substr(0, c.folder.size() - 10) + ".orvanel");
        EXPECT_TRUE(fs::is_directory(destination() / c.folder / "Media"));
        // With no graded clip there is no LUTs folder at all.
        EXPECT_FALSE(fs::exists(destination() / c.folder / "LUTs"));
    }
}

// Numbering starts at 2, and any existing entry of that name, even a plain file, pushes it on.
TEST_F(ArchiverTest, ArchivingTwiceNumbersTheFolder) {
    const Project project = projectWith({});
    EXPECT_EQ(Archiver::collect(project, destination()).parent_path().filename(), "Film (Archive)");
    EXPECT_EQ(Archiver::collect(project, destination()).parent_path().filename(), "Film (Archive 2)");
    test::writeFile(destination() / "Film (Archive 3)", "a file, not a folder, still takes the name");
    EXPECT_EQ(Archiver::collect(project, destination()).parent_path().filename(), "Film (Archive 4)");
}

// Clashing names are numbered in order, whatever their case: "CLIP.MOV" keeps its own case as
// "CLIP 3.MOV", and "readme" with no extension becomes "readme 2.".
TEST_F(ArchiverTest, CopiedFilesGetUniqueNames) {
    Project project = projectWith({
        item(source("day1/clip.mov", "one")),
        item(source("day2/clip.mov", "two")),
        item(source("day3/CLIP.MOV", "three")),
        item(source("notes/README", "r1")),
        item(source("more/readme", "r2")),
        item(source("x/look.cube", "media named like the table")),
    });
    ColorGrade grade;
    grade.lutPath = source("luts/look.cube", "table").string();
    auto clip = test::mediaClip(project.media[0].id, 0, 10);
    clip.grade = grade;
    project.sequences[0].video[0].clips.push_back(clip);

    const fs::path file = Archiver::collect(project, destination());
    const fs::path archive = file.parent_path();
    EXPECT_EQ(names(archive / "Media"),
              (std::set<std::string>{"clip.mov", "clip 2.mov", "CLIP 3.MOV", "README", "readme 2.", "look.cube"}));
    // The table is renamed although the LUTs folder held nothing else, because a media file
    // already took "look.cube" in Media.
    EXPECT_EQ(names(archive / "LUTs"), (std::set<std::string>{"look 2.cube"}));
    EXPECT_EQ(test::readFile(archive / "Media" / "CLIP 3.MOV"), "three");
    EXPECT_EQ(test::readFile(archive / "LUTs" / "look 2.cube"), "table");
}

// Three items give reports at 1/3 and 3/3: the missing second file counts toward the total but
// reports nothing.
TEST_F(ArchiverTest, ProgressCountsEveryItemButReportsOnlyCopiedOnes) {
    std::vector<double> reports;
    const Project three = projectWith({item(source("a.mov")), item(temp.path / "missing.mov"), item(source("c.mov"))});
    Archiver::collect(three, destination(), [&](double fraction) { reports.push_back(fraction); });
    EXPECT_EQ(reports, (std::vector<double>{1.0 / 3.0, 1.0}));

    reports.clear();
    // A project with no media reports nothing, not even 1.0.
    Archiver::collect(projectWith({}), destination(), [&](double fraction) { reports.push_back(fraction); });
    EXPECT_TRUE(reports.empty());
}

// A folder, a device file and an empty path are all skipped without error, and their paths are
// kept as given.
TEST_F(ArchiverTest, OnlyRegularFilesAreCopied) {
    fs::create_directories(temp.path / "source" / "folder.mov");
    const Project project = projectWith({item(temp.path / "source" / "folder.mov"), item("/dev/zero"), item("")});
    std::vector<double> reports;
    const Project archived = ProjectFile::load(
        Archiver::collect(project, destination(), [&](double fraction) { reports.push_back(fraction); }));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(names(destination() / "Film (Archive)" / "Media").empty());
    for (std::size_t i = 0; i < project.media.size(); ++i) EXPECT_EQ(archived.media[i].path, project.media[i].path);
}

// One table used in two sequences and on both video and audio tracks is copied once, and a table
// no clip uses is left behind.
TEST_F(ArchiverTest, TablesAreSharedAndOnlyUsedOnesCopied) {
    Project project = projectWith({item(source("a.mov"))});
    const std::string table = source("looks/film.cube", "LUT").string();
    source("looks/unused.cube");
    OrvSequence second = OrvSequence::make("Second", 1280, 720, {25, 1});
    // Each call makes a 10-frame clip of the one media item with its grade set to the given table
    // path.
    auto graded = [&](const std::optional<std::string>& lutPath, std::int64_t start) {
        Clip clip = test::mediaClip(project.media[0].id, start, 10);
        clip.grade.edit().lutPath = lutPath;
        return clip;
    };
    project.sequences[0].video[1].clips.push_back(graded(table, 0));
    project.sequences[0].audio[0].clips.push_back(graded(std::string(), 0));
    second.video[0].clips.push_back(graded("/no/such/table.cube", 0));
    second.audio[2].clips.push_back(graded(table, 20));
    project.sequences.push_back(second);

    const fs::path file = Archiver::collect(project, destination());
    const fs::path archive = file.parent_path();
    EXPECT_EQ(names(archive / "LUTs"), (std::set<std::string>{"film.cube"}));
    const Project archived = ProjectFile::load(file);
    const std::string copied = (archive / "LUTs" / "film.cube").string();
    EXPECT_EQ(archived.sequences[0].video[1].clips[0].grade->lutPath, copied);
    EXPECT_EQ(archived.sequences[1].audio[2].clips[0].grade->lutPath, copied);
    // An empty table path and a table that does not exist are both kept as they were.
    EXPECT_EQ(archived.sequences[0].audio[0].clips[0].grade->lutPath, std::string());
    EXPECT_EQ(archived.sequences[1].video[0].clips[0].grade->lutPath, "/no/such/table.cube");
    EXPECT_EQ(project.sequences[0].video[1].clips[0].grade->lutPath, table);  // the project given is unchanged
}

// Only media paths change: sequences and the project id read back equal to the original's.
TEST_F(ArchiverTest, ArchivedProjectPointsIntoTheArchive) {
    MediaItem movie = item(source("shoot/a.mov", "movie"));
    movie.proxyPath = "/proxies/a-proxy.mov";
    const MediaItem offline = item(temp.path / "gone.wav");
    const Project project = projectWith({movie, offline});
    const fs::path file = Archiver::collect(project, destination());
    const fs::path archive = file.parent_path();
    const Project archived = ProjectFile::load(file);

    EXPECT_EQ(archived.sequences, project.sequences);
    EXPECT_EQ(archived.id, project.id);
    EXPECT_EQ(archived.media[0].path, (archive / "Media" / "a.mov").string());
    // The relative path is what lets a moved archive find its media again.
    EXPECT_EQ(archived.media[0].relativePath, "Media/a.mov");
    // A proxy path is left pointing at its old place.
    EXPECT_EQ(archived.media[0].proxyPath, "/proxies/a-proxy.mov");  // proxies are not archived
    EXPECT_EQ(archived.media[1].path, offline.path);

    // Moved elsewhere, the archive still finds its media.
    const fs::path moved = temp.path / "moved";
    // The whole archive folder moves, so the project file and its Media folder stay together.
    fs::rename(archive, moved);
    EXPECT_EQ(ProjectFile::load(moved / "Film.orvanel").media[0].path, (moved / "Media" / "a.mov").string());
}

// A plain file where the destination folder should be makes collect throw an ArchiveError whose
// message names the archive folder in curly quotes and which carries an error code.
TEST_F(ArchiverTest, FailuresNameTheFile) {
    test::writeFile(destination(), "a file where the destination folder should be");
    try {
        Archiver::collect(projectWith({item(source("a.mov"))}), destination());
        FAIL();
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what()).find("“Film (Archive)”"), std::string::npos) << error.what();
        EXPECT_TRUE(error.error());
    }
}
