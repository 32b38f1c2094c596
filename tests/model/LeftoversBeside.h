#pragma once
// Files beside a project as killed and running saves leave them, with what
// may take one of them for the project's own leftover: of these only the
// dead save of that project, on this machine, is to go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/OwnedFile.h"
#include "tests/model/ModelTestSupport.h"

namespace orv::test {

struct LeftoverCase {
    enum class Kind { file, linkToFile, linkToFolder, folder };
    fs::path path;
    bool removed = false;
    std::string what;
    Kind kind = Kind::file;
};

// "<base>.tavo-orvanel-<pid>-<host>-0a1b2c3d.part", as a save by that owner names its working file.
inline std::string savedAsideName(const std::string& base, std::int64_t pid, const std::string& host) {
    return base + ".tavo-orvanel-" + OwnedFiles::text({pid, host}) + "-0a1b2c3d.part";
}

// Writes the table's files beside `project` (a file name in an existing
// folder; the project itself is left as it is) and, for the links among
// them, what they lead to in `elsewhere`. `wholeFolder`: the sweep takes
// every dead writer's file of the folder (a save's), not only the project's.
inline std::vector<LeftoverCase> plantBeside(const fs::path& project, const fs::path& elsewhere,
                                             bool wholeFolder = false) {
    using Kind = LeftoverCase::Kind;
    const fs::path folder = project.parent_path();
    const std::string own = "." + project.filename().string(), host = OwnedFiles::hostID();
    const std::string otherHost = host == "00000000" ? "00000001" : "00000000";
    const std::string another = "." + project.stem().string() + " 2" + project.extension().string();
    const std::int64_t live = ::getppid();
    auto dead = [&](const std::string& base) { return folder / savedAsideName(base, unusedProcessID(), host); };
    const std::vector<LeftoverCase> cases{
        {dead(own), true, "a killed save of this project"},
        {folder / savedAsideName(own, live, host), false, "a save still running"},
        {folder / savedAsideName(own, ::getpid(), host), false, "this run's own"},
        {folder / savedAsideName(own, unusedProcessID(), otherHost), false, "another machine's"},
        {dead(another), wholeFolder, "another project's"},
        {dead(own + ".bak"), wholeFolder, "of a file whose name begins the same"},
        {dead(own), false, "a link to a file", Kind::linkToFile},
        {dead(own), false, "a link to a folder", Kind::linkToFolder},
        {dead(own), false, "a folder", Kind::folder},
    };
    writeFile(elsewhere / "notes", "the user's own");
    for (const LeftoverCase& c : cases) switch (c.kind) {
            case Kind::file: writeFile(c.path, "half a project"); break;
            case Kind::linkToFile: fs::create_symlink(elsewhere / "notes", c.path); break;
            case Kind::linkToFolder: fs::create_directory_symlink(elsewhere, c.path); break;
            case Kind::folder: writeFile(c.path / "inside", "the user's own"); break;
        }
    return cases;
}

// Only the cases to be removed are gone; the project, links, what they lead
// to and what a folder holds are untouched.
inline void expectOnlyTheDeadSaveGone(const std::vector<LeftoverCase>& cases, const fs::path& project,
                                      const fs::path& elsewhere, const std::string& when) {
    for (const LeftoverCase& c : cases) {
        const bool link = c.kind == LeftoverCase::Kind::linkToFile || c.kind == LeftoverCase::Kind::linkToFolder;
        EXPECT_EQ(link ? fs::is_symlink(c.path) : fs::exists(c.path), !c.removed) << when << ": " << c.what;
        if (c.kind == LeftoverCase::Kind::folder) {
            EXPECT_TRUE(fs::exists(c.path / "inside")) << when;
        }
    }
    EXPECT_TRUE(fs::is_regular_file(project)) << when << ": the project itself";
    EXPECT_EQ(readFile(elsewhere / "notes"), "the user's own") << when;
}

}  // namespace orv::test
