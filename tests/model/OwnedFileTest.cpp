// Files written aside: the one name form that carries the writing process
// and its machine, which names a later run may take for a dead process's
// leftovers and remove, and which it must leave alone (its own, a live
// process's, another machine's, anything not named by us).
#include "model/OwnedFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "model/Uuid.h"
#include "tests/model/LeftoversBeside.h"
#include "tests/model/ModelTestSupport.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Picks whichever of two fixed eight-digit IDs differs from this machine's host ID. Names built
// with it therefore always carry a foreign machine, whatever machine runs the tests.
std::string otherHost() { return OwnedFiles::hostID() == "00000000" ? "00000001" : "00000000"; }

// "<base>.tavo-orvanel-<pid>-<host>-0a1b2c3d<suffix>", as a run with that owner names its files.
std::string named(const std::string& base, const std::string& pid, const std::string& host,
                  const std::string& suffix = ".part") {
    // The suffix defaults to ".part"; passing "" or an odd suffix builds the malformed names the
    // parser must refuse. The eight hex digits before the suffix fill the random-part slot, which
    // the parser requires but does not read.
    return base + ".tavo-orvanel-" + pid + "-" + host + "-0a1b2c3d" + suffix;
}

}  // namespace

// processIsGone answers true only when the number names one process that the system reports as
// absent. Anything it cannot tell, and any number that addresses several processes, counts as
// present, so no file is deleted on doubt.
TEST(OwnedFiles, TheOwnerCheckTellsOnlyAGoneProcess) {
    const std::int64_t dead = test::unusedProcessID();
    struct Case {
        std::int64_t pid;
        bool gone;
    };
    // The cases 0, -1 and a negated pid would make a signal address a process group or every
    // process, so they must never count as gone. The two largest values lie beyond what pid_t
    // holds and must not wrap into a real pid.
    for (const Case& c : {Case{dead, true}, Case{::getpid(), false}, Case{::getppid(), false},
                          Case{1, false},  // alive, whether or not we may signal it
                          Case{0, false}, Case{-1, false}, Case{-dead, false},  // groups, never one process
                          Case{std::int64_t(std::numeric_limits<pid_t>::max()) + 1, false},
                          Case{std::numeric_limits<std::int64_t>::max(), false}})
        EXPECT_EQ(OwnedFiles::processIsGone(c.pid), c.gone) << c.pid;

    // What the system answers, whoever runs the tests (as root every signal is
    // allowed, so only a probe shows a process we may not signal).
    struct Answer {
        int error;
        bool gone;
    };
    // The probe is passed where the system would be asked and returns a chosen error number. 0
    // (exists) and EPERM (exists, not ours to signal) keep the file, EINVAL keeps it as unknown,
    // and only ESRCH reports the process gone.
    for (const Answer& a : {Answer{0, false}, Answer{ESRCH, true}, Answer{EPERM, false}, Answer{EINVAL, false}}) {
        std::vector<std::int64_t> probed;
        const auto probe = [&](std::int64_t pid) {
            probed.push_back(pid);
            return a.error;
        };
        EXPECT_EQ(OwnedFiles::processIsGone(4242, probe), a.gone) << a.error;
        // 4242 is an ordinary positive pid other than this one, so the probe must be asked exactly
        // once, with that number.
        EXPECT_EQ(probed, std::vector<std::int64_t>{4242}) << a.error;
        // This process, 0 and negative numbers are answered false before any probe; the size check
        // after the loop shows the probe's list still holds only 4242.
        for (const std::int64_t never : {std::int64_t(::getpid()), std::int64_t(0), std::int64_t(-4242)})
            EXPECT_FALSE(OwnedFiles::processIsGone(never, probe)) << never << " answered " << a.error;
        EXPECT_EQ(probed.size(), 1u) << "this process and groups are never probed";
    }

    // isGone takes an Owner of pid and host, and only an owner on this machine can be probed. The
    // same dead pid under otherHost() therefore stays not gone, and self() is never gone.
    EXPECT_TRUE(OwnedFiles::isGone({dead, OwnedFiles::hostID()}));
    EXPECT_FALSE(OwnedFiles::isGone({dead, otherHost()})) << "another machine's process cannot be probed here";
    EXPECT_FALSE(OwnedFiles::isGone(OwnedFiles::self()));
}

// ownerOf accepts only the form built by named(): a non-empty base, ".tavo-orvanel-", a decimal
// pid without a leading zero within pid range, eight lower-case hex host digits, an eight-digit
// random part, and a suffix like those in the first cases. Anything else yields nullopt, so the
// file is left alone.
TEST(OwnedFiles, TheOwnerIsReadOnlyFromNamesOfTheOneForm) {
    const std::string host = OwnedFiles::hostID();
    ASSERT_EQ(host.size(), 8u);
    ASSERT_EQ(host.find_first_not_of("0123456789abcdef"), std::string::npos) << host;
    const std::string uuid = Uuid::make().text();
    using Owner = OwnedFiles::Owner;
    struct Case {
        std::string name;
        std::optional<Owner> owner;
    };
    const std::vector<Case> cases{
        {named(".Film.orvanel", "4242", host), Owner{4242, host}},
        {named(".0123456789abcdef.f32", "4242", host), Owner{4242, host}},
        {named("A-proxy", "4242", host, ".part.mov"), Owner{4242, host}},
        {named("tavo-orvanel-mix-" + uuid, "4242", host, ".caf"), Owner{4242, host}},
        {named(".out.wav", "4242", "0f0e0d0c"), Owner{4242, "0f0e0d0c"}},  // another machine's
        // Not of the form: left alone whatever they hold.
        {named("", "4242", host), std::nullopt},                    // no base
        {named(".a", "4242", host, ""), std::nullopt},              // no suffix
        {named(".a", "4242", host, ".a.b.c"), std::nullopt},        // three extensions
        {named(".a", "4242", host, ".PART"), std::nullopt},
        {named(".a", "4242", host, ".part-1"), std::nullopt},
        {named(".a", "4242", "0F0E0D0C"), std::nullopt},            // we write lower case
        {named(".a", "4242", "0f0e0d"), std::nullopt},
        {".a.tavo-orvanel-4242-" + host + ".part", std::nullopt},  // no random part
        {".a.tavo-orvanel-4242-" + host + "-0a1b2c.part", std::nullopt},
        {named(".a", "0", host), std::nullopt},                     // 0 addresses a process group
        {named(".a", "-1", host), std::nullopt},
        {named(".a", "04242", host), std::nullopt},                 // we never write a leading zero
        {named(".a", "2147483648", host), std::nullopt},            // beyond a pid
        {named(".a", "99999999999", host), std::nullopt},
        {named(".a", "42x", host), std::nullopt},
        {named(".a", "", host), std::nullopt},
        {"tavo-orvanel-mix-4242-" + uuid + ".caf", std::nullopt},  // no owner in that form
        {".cut.mov.part", std::nullopt},                            // a user's own file
        {"session-4242-" + host + ".lock", std::nullopt},
    };
    // Each name is parsed on its own, and the message prints the name so a failing case can be
    // told apart.
    for (const Case& c : cases) EXPECT_EQ(OwnedFiles::ownerOf(c.name), c.owner) << c.name;

    // The names this process makes carry it, and are new each time.
    const std::string made = OwnedFiles::name(".Film.orvanel", ".part");
    EXPECT_TRUE(made.starts_with(".Film.orvanel.tavo-orvanel-" + OwnedFiles::text(OwnedFiles::self()) + "-")) << made;
    EXPECT_EQ(OwnedFiles::ownerOf(made), OwnedFiles::self());
    EXPECT_NE(OwnedFiles::name(".Film.orvanel", ".part"), made);
    // text() writes an owner as "<pid>-<host>", the same two fields named() joins with a dash, and
    // parse reads that text back to an equal owner.
    EXPECT_EQ(OwnedFiles::parse(OwnedFiles::text(OwnedFiles::self())), OwnedFiles::self());

    // A base near the length limit is shortened on a character boundary.
    std::string longBase = ".";
    // Each é is two UTF-8 bytes, so the base is 1 + 250 = 251 bytes. With the marker, owner,
    // random part and suffix the name would pass 255 bytes, which forces a cut.
    for (int i = 0; i < 125; ++i) longBase += "\xC3\xA9";  // é: 250 bytes
    const std::string shortened = OwnedFiles::name(longBase, ".part");
    EXPECT_LE(shortened.size(), 255u);
    const std::size_t mark = shortened.find(".tavo-orvanel-");
    ASSERT_NE(mark, std::string::npos);
    // mark counts the leading dot plus the kept base bytes, so mark - 1 is the number of kept
    // bytes. An even count means no é was split; for example, 100 kept characters give mark 201,
    // and (201 - 1) % 2 == 0.
    EXPECT_EQ((mark - 1) % 2, 0u) << "whole characters only";
    EXPECT_EQ(OwnedFiles::ownerOf(shortened), OwnedFiles::self());
}

// removeLeftovers looks at the files directly in one folder and removes those whose name parses to
// an owner on this machine that is gone, returning how many it removed. Only the first three cases
// fit all of that.
TEST(OwnedFiles, LeftoversOfDeadProcessesOnThisMachineGoAndNothingElse) {
    test::TempFolder temp;
    const std::string host = OwnedFiles::hostID();
    const std::string dead = std::to_string(test::unusedProcessID());
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases{
        {named(".Film.orvanel", dead, host), true},
        {named("tavo-orvanel-mix-" + Uuid::make().text(), dead, host, ".caf"), true},
        {named("A-proxy", dead, host, ".part.mov"), true},
        {OwnedFiles::name(".Film.orvanel", ".part"), false},                  // this run's own
        {named(".Film.orvanel", std::to_string(::getppid()), host), false},  // a process that still runs
        {named(".Film.orvanel", dead, otherHost()), false},                   // another machine's
        {named(".Film.orvanel", "0", host), false},
        {"tavo-orvanel-mix-" + dead + "-" + Uuid::make().text() + ".caf", false},
        {"Film.orvanel", false},
    };
    // Every case is a regular file holding the same text, so only its name decides whether it
    // goes.
    for (const Case& c : cases) test::writeFile(temp.path / c.name, "half written");
    // A folder and a link under a dead process's name are never ours to remove.
    fs::create_directories(temp.path / named(".folder", dead, host) / "inside");
    test::writeFile(temp.path / "target", "kept");
    // The link points at a file that must be kept; removing either the link or its target would
    // show in the checks below.
    fs::create_symlink(temp.path / "target", temp.path / named(".link", dead, host));

    // Exactly the three cases marked removed are counted. The folder and the link are skipped
    // although their names parse to the dead owner.
    EXPECT_EQ(OwnedFiles::removeLeftovers(temp.path), 3u);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(temp.path / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(temp.path / named(".folder", dead, host) / "inside"));
    EXPECT_TRUE(fs::is_symlink(temp.path / named(".link", dead, host)));
    EXPECT_EQ(test::readFile(temp.path / "target"), "kept");
    // A folder that does not exist is swept as empty: zero removed and no exception.
    EXPECT_EQ(OwnedFiles::removeLeftovers(temp.path / "no such folder"), 0u);
}

// removeLeftoversOf narrows the sweep to working files named after one given file. The helpers
// plant leftovers beside the project and elsewhere, then check that only the dead save went, so
// one file is counted.
TEST(OwnedFiles, AFilesLeftoversAreTheWorkingFilesNamedForItOfDeadProcesses) {
    test::TempFolder temp;
    const fs::path project = temp.path / "Films" / "Film.orvanel", elsewhere = temp.path / "Elsewhere";
    test::writeFile(project, "{}");
    const std::vector<test::LeftoverCase> cases = test::plantBeside(project, elsewhere);
    EXPECT_EQ(OwnedFiles::removeLeftoversOf(project), 1u);
    test::expectOnlyTheDeadSaveGone(cases, project, elsewhere, "swept");

    // A name too long for the owner to follow it whole: the working files
    // carry it shortened as OwnedFile::beside shortens it, and only so.
    const fs::path longer = temp.path / "Long" / (std::string(240, 'x') + ".orvanel");
    test::writeFile(longer, "{}");
    const std::string tail = test::savedAsideName("", test::unusedProcessID(), OwnedFiles::hostID());
    const std::string hidden = "." + longer.filename().string();
    // cut keeps 255 - tail.size() bytes of the hidden name, as beside cuts it, so it is this
    // file's leftover. cutShorter keeps one byte fewer, a name this file's writer never makes, so
    // it must stay although its owner is just as dead.
    const fs::path cut = longer.parent_path() / (hidden.substr(0, 255 - tail.size()) + tail);
    const fs::path cutShorter = longer.parent_path() / (hidden.substr(0, 254 - tail.size()) + tail);
    test::writeFile(cut, "half a project");
    test::writeFile(cutShorter, "another file's");
    EXPECT_EQ(OwnedFiles::removeLeftoversOf(longer), 1u);
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_TRUE(fs::exists(cutShorter));
    // The project file itself is never treated as a leftover.
    EXPECT_TRUE(fs::exists(longer));
}

// removeLeftoversOfDeadRuns sweeps the folder TMPDIR names, the support base and the support
// subfolders listed here. It looks one level deep in each and follows no link.
TEST(OwnedFiles, ALaunchSweepsTheTemporaryFolderAndEverySupportFolder) {
    test::TempFolder temp;
    const std::string host = OwnedFiles::hostID();
    const std::string dead = std::to_string(test::unusedProcessID());
    const std::string live = std::to_string(::getppid());
    const fs::path tmp = temp.path / "tmp", support = temp.path / "Support";
    const std::vector<fs::path> folders{tmp, support, support / "Audio Cache", support / "Mix Cache",
                                        support / "Proxies", support / "Autosave"};
    for (const fs::path& folder : folders) {
        // Each folder gets one dead and one live leftover, so a folder the sweep misses fails one
        // check and a folder swept too eagerly fails the other.
        test::writeFile(folder / named(".x", dead, host), "left by a killed run");
        test::writeFile(folder / named(".x", live, host), "being written");
    }
    // A folder below a support subfolder is not looked into, so this dead name survives.
    test::writeFile(support / "Mix Cache" / "deeper" / named(".x", dead, host), "not looked into");
    // Links in the support folder to a folder and to a file elsewhere: neither is followed.
    const fs::path outside = temp.path / "Outside";
    const fs::path outsideFile = outside / named("notes", dead, host);
    test::writeFile(outsideFile, "the user's own, elsewhere");
    // The directory link makes Outside look like a support subfolder, and the file link carries a
    // dead owner's name; neither a link nor its target may go.
    fs::create_directory_symlink(outside, support / "Elsewhere");
    fs::create_symlink(outsideFile, support / named(".linked", dead, host));

    // TMPDIR is saved and restored, and the base override reset, so later tests in this process
    // see the real folders. If TMPDIR was unset before, it is unset again rather than set to
    // empty.
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved ? saved : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    AppFolders::baseOverride() = support;
    OwnedFiles::removeLeftoversOfDeadRuns();
    AppFolders::baseOverride().reset();
    saved ? ::setenv("TMPDIR", previous.c_str(), 1) : ::unsetenv("TMPDIR");

    for (const fs::path& folder : folders) {
        EXPECT_FALSE(fs::exists(folder / named(".x", dead, host))) << folder;
        EXPECT_TRUE(fs::exists(folder / named(".x", live, host))) << folder;
    }
    EXPECT_TRUE(fs::exists(support / "Mix Cache" / "deeper" / named(".x", dead, host)));
    EXPECT_EQ(test::readFile(outsideFile), "the user's own, elsewhere");
    EXPECT_TRUE(fs::is_symlink(support / "Elsewhere"));
    EXPECT_TRUE(fs::is_symlink(support / named(".linked", dead, host)));
}

// beside creates a hidden working file in the target's folder. The object removes that file when
// destroyed, unless moveOver has already moved it onto the target.
TEST(OwnedFile, IsMadeExclusivelyAndGoesUnlessMovedIntoPlace) {
    test::TempFolder temp;
    const fs::path target = temp.path / "Film.orvanel";
    fs::path dropped;
    {
        OwnedFile file = OwnedFile::beside(target);
        dropped = file.path();
        EXPECT_EQ(dropped.parent_path(), temp.path);
        EXPECT_TRUE(dropped.filename().string().starts_with(".Film.orvanel.tavo-orvanel-"));
        EXPECT_TRUE(dropped.filename().string().ends_with(".part"));
        EXPECT_EQ(OwnedFiles::ownerOf(dropped.filename().string()), OwnedFiles::self());
        file.append(std::string_view("never placed"));
        EXPECT_TRUE(fs::exists(dropped));
    }
    // Leaving the scope without moveOver removed the written file.
    EXPECT_FALSE(fs::exists(dropped));

    test::writeFile(target, "the earlier file");
    {
        OwnedFile file = OwnedFile::beside(target);
        file.append(std::string_view("the new file"));
        file.sync();
        // moveOver replaces the existing target and leaves the descriptor at -1, so the destructor
        // has nothing left to remove.
        file.moveOver(target);
        EXPECT_EQ(file.descriptor(), -1);
    }
    EXPECT_EQ(test::readFile(target), "the new file");
    // Only the target remains: no working file and no copy of the earlier file.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path), fs::directory_iterator()), 1);

    // A working file keeps the finished file's extension last.
    const OwnedFile working = OwnedFile::workingFor(temp.path / "A-proxy.mov");
    const std::string name = working.path().filename().string();
    EXPECT_TRUE(name.starts_with("A-proxy.tavo-orvanel-") && name.ends_with(".part.mov")) << name;
    EXPECT_EQ(OwnedFiles::ownerOf(name), OwnedFiles::self());

    // A working file in a missing folder fails at creation with a system_error, not later at a
    // write.
    EXPECT_THROW(OwnedFile::beside(temp.path / "no such folder" / "x"), std::system_error);
}

// temporary makes a file in TMPDIR named by the prefix, a fresh UUID, the owner part and the
// suffix. The prefix is 17 characters, so the 36-character UUID spans 17 to 53, and the
// 14-character ".tavo-orvanel-" marker begins at 53.
TEST(OwnedFile, AJobsFileInTheTemporaryFolderIsPrivateAndNamedByPrefixAndUUID) {
    test::TempFolder temp;
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved ? saved : "";
    ::setenv("TMPDIR", temp.path.c_str(), 1);
    {
        const OwnedFile mix = OwnedFile::temporary("tavo-orvanel-mix-", ".caf");
        const std::string name = mix.path().filename().string();
        EXPECT_EQ(mix.path().parent_path(), temp.path);
        ASSERT_TRUE(name.starts_with("tavo-orvanel-mix-")) << name;
        EXPECT_TRUE(Uuid::parse(name.substr(17, 36))) << name;
        EXPECT_EQ(name.substr(53, 14), ".tavo-orvanel-") << name;
        EXPECT_TRUE(name.ends_with(".caf"));
        EXPECT_EQ(OwnedFiles::ownerOf(name), OwnedFiles::self());
        struct stat info {};
        ASSERT_EQ(::stat(mix.path().c_str(), &info), 0);
        // Only the owner may read or write the file.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    saved ? ::setenv("TMPDIR", previous.c_str(), 1) : ::unsetenv("TMPDIR");
    // Once the object is destroyed, its file is gone and the folder is empty again.
    EXPECT_TRUE(fs::is_empty(temp.path));
}
