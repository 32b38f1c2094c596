/*
 * Checks how planLaunch turns an argument list into a LaunchPlan, and how sortOpenedFiles and
 * fileUrl treat the files that plan yields. The dispatch table settles which mode wins. A
 * self-test beats every other mode, a sample is tried before perf, each of those two needs the
 * entry after it as a folder, and only the first occurrence of an option is looked at. A
 * screenshot run keeps its output and every later entry for itself. An interactive plan collects
 * the entries that are not options as files, keeping their raw bytes.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "shell/CommandLine.h"

namespace orv {

// Lets GoogleTest print a LaunchMode by name in failure messages; the table is indexed by the
// enumerator's integer value, so its order has to follow LaunchMode's declaration order.
void PrintTo(LaunchMode mode, std::ostream* os) {
    constexpr const char* names[] = {"interactive", "selfTest", "makeSample", "perf"};
    *os << names[static_cast<int>(mode)];
}

namespace {

using Path = std::filesystem::path;
using Paths = std::vector<Path>;

// Puts a program path in front, as argv would have it, so the listed entries are just what a user
// typed.
QStringList args(std::initializer_list<const char*> list) {
    QStringList out{QStringLiteral("/usr/bin/orvanel")};
    for (const char* a : list) out.append(QString::fromUtf8(a));
    return out;
}

// One dispatch row: a label for the failure trace, the arguments, the expected mode and the
// expected folder in UTF-8, where an empty string means no folder.
struct DispatchCase {
    const char* what;
    QStringList arguments;
    LaunchMode mode;
    const char* folder;
};

TEST(CommandLine, WhichModeWinsAndWhichFolderIsTaken) {
    using M = LaunchMode;
    // Example: {"--perf", "A", "--make-sample"} tries the sample first and finds no entry after
    // it, so perf wins with folder "A"; with "B" after the sample, the sample would win with "B".
    const DispatchCase cases[] = {
        {"no arguments", args({}), M::interactive, ""},
        {"self-test", args({"--selftest"}), M::selfTest, ""},
        {"self-test with sabotage", args({"--selftest", "--sabotage"}), M::selfTest, ""},
        {"sabotage first", args({"--sabotage", "--selftest"}), M::selfTest, ""},
        {"sabotage alone is ignored", args({"--sabotage"}), M::interactive, ""},
        {"sample", args({"--make-sample", "/tmp/s"}), M::makeSample, "/tmp/s"},
        {"perf", args({"--perf", "/tmp/p"}), M::perf, "/tmp/p"},
        {"sample is tried before perf", args({"--perf", "A", "--make-sample", "B"}), M::makeSample, "B"},
        {"sample without folder falls to perf", args({"--perf", "A", "--make-sample"}), M::perf, "A"},
        {"self-test beats a sample", args({"--make-sample", "A", "--selftest"}), M::selfTest, ""},
        {"self-test beats perf", args({"--perf", "--selftest"}), M::selfTest, ""},
        {"sample alone opens the editor", args({"--make-sample"}), M::interactive, ""},
        {"perf alone opens the editor", args({"--perf"}), M::interactive, ""},
        {"the entry after an option is a folder", args({"--make-sample", "--perf"}), M::makeSample, "--perf"},
        {"a trailing sample is ignored, perf takes it as its folder", args({"--perf", "--make-sample"}), M::perf,
         "--make-sample"},
        {"only the first sample counts", args({"--make-sample", "A", "--make-sample", "B"}), M::makeSample, "A"},
        {"a second trailing sample is never looked at", args({"--make-sample", "A", "--make-sample"}),
         M::makeSample, "A"},
        {"the program path takes part", {QStringLiteral("--selftest")}, M::selfTest, ""},
        {"an empty list", {}, M::interactive, ""},
        {"exact spelling only", args({"--SELFTEST", "-selftest", "--selftest=1"}), M::interactive, ""},
        {"folder kept as given", args({"--make-sample", "rel/dir "}), M::makeSample, "rel/dir "},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        const LaunchPlan plan = planLaunch(c.arguments);
        EXPECT_EQ(plan.mode, c.mode);
        EXPECT_EQ(plan.folder, QString::fromUtf8(c.folder));
        // Tool modes never carry a screenshot or files; interactive rows leave those fields to the
        // tests below.
        if (c.mode != LaunchMode::interactive) {
            EXPECT_FALSE(plan.screenshot);
            EXPECT_TRUE(plan.files.empty());
        }
    }
}

// The entry after "--screenshot" is the output, and every later entry, options included, goes to
// the run untouched.
TEST(CommandLine, ScreenshotRunTakesEverythingAfterItsOutput) {
    const LaunchPlan plan = planLaunch(args({"--screenshot", "/tmp/out.jpg", "color", "/p/a.orvanel"}));
    EXPECT_EQ(plan.mode, LaunchMode::interactive);
    ASSERT_TRUE(plan.screenshot);
    EXPECT_EQ(plan.screenshot->output, QStringLiteral("/tmp/out.jpg"));
    EXPECT_EQ(plan.screenshot->args, (QStringList{QStringLiteral("color"), QStringLiteral("/p/a.orvanel")}));
    EXPECT_TRUE(plan.files.empty());  // the run stages its own project
    // A screenshot run quits without asking about unsaved changes.
    EXPECT_TRUE(plan.quitsWithoutQuestion());

    const LaunchPlan bare = planLaunch(args({"--screenshot", "/tmp/out.jpg"}));
    ASSERT_TRUE(bare.screenshot);
    EXPECT_TRUE(bare.screenshot->args.isEmpty());

    // The first "--screenshot" counts; what follows is its business.
    const LaunchPlan twice = planLaunch(args({"--screenshot", "a.jpg", "--screenshot", "b.jpg"}));
    ASSERT_TRUE(twice.screenshot);
    EXPECT_EQ(twice.screenshot->output, QStringLiteral("a.jpg"));
    // The second "--screenshot" is only an argument of the first run.
    EXPECT_EQ(twice.screenshot->args, (QStringList{QStringLiteral("--screenshot"), QStringLiteral("b.jpg")}));
}

// A self-test or perf run drops the screenshot request entirely, so its plan carries no
// screenshot.
TEST(CommandLine, ToolModesRunBeforeAnyScreenshot) {
    EXPECT_EQ(planLaunch(args({"--screenshot", "o.jpg", "--selftest"})).mode, LaunchMode::selfTest);
    const LaunchPlan plan = planLaunch(args({"--screenshot", "o.jpg", "--perf", "P"}));
    EXPECT_EQ(plan.mode, LaunchMode::perf);
    EXPECT_EQ(plan.folder, QStringLiteral("P"));
    EXPECT_FALSE(plan.screenshot);
}

// With no entry after it, "--screenshot" is dropped: no screenshot, the other entries stay files
// and quitting still asks.
TEST(CommandLine, BareScreenshotIsANormalEditorThatAsksBeforeQuitting) {
    const LaunchPlan plan = planLaunch(args({"a.orvanel", "--screenshot"}));
    EXPECT_EQ(plan.mode, LaunchMode::interactive);
    EXPECT_FALSE(plan.screenshot);
    EXPECT_FALSE(plan.quitsWithoutQuestion());
    EXPECT_EQ(plan.files, Paths{"a.orvanel"});
    EXPECT_FALSE(planLaunch(args({})).quitsWithoutQuestion());
}

// Every entry starting with "-" is skipped, and so is the empty string; a "--perf" with no folder
// leaves the plan interactive and is still no file.
TEST(CommandLine, FileArgumentsAreTheEntriesThatAreNoOptions) {
    const LaunchPlan plan =
        planLaunch(args({"/m/clip.mov", "--sabotage", "/p/one.orvanel", "-platform-like", "", "song.wav", "--perf"}));
    EXPECT_EQ(plan.mode, LaunchMode::interactive);
    EXPECT_EQ(plan.files, (Paths{"/m/clip.mov", "/p/one.orvanel", "song.wav"}));
    // The program path is never a file to open.
    EXPECT_TRUE(planLaunch({QStringLiteral("orvanel")}).files.empty());
}

// A file name is the bytes the system gave: one that is not UTF-8 reaches the
// editor as it is, not as text with a replacement character in it.
TEST(CommandLine, FileNamesKeepTheirBytes) {
    const char* const argv[] = {"/usr/bin/orvanel", "/m/Caf\xE9.png", "-platform-like", "/p/\xFF\xFE.orvanel", "--perf"};
    // The argc/argv overload takes the bytes themselves, so bytes that are not valid UTF-8 reach
    // the paths unchanged.
    const LaunchPlan plan = planLaunch(5, argv);
    EXPECT_EQ(plan.mode, LaunchMode::interactive);
    EXPECT_EQ(plan.files, (Paths{"/m/Caf\xE9.png", "/p/\xFF\xFE.orvanel"}));
    // Sorting works on the path bytes, so a project whose name is not UTF-8 is still found by its
    // extension.
    const OpenedFiles files = sortOpenedFiles(plan.files);
    EXPECT_EQ(files.project, Path("/p/\xFF\xFE.orvanel"));
    EXPECT_EQ(files.imports, Paths{"/m/Caf\xE9.png"});
    // Decoded arguments are encoded back as file names: UTF-8 here.
    EXPECT_EQ(planLaunch(args({"Caf\u00E9.png"})).files, Paths{"Caf\xC3\xA9.png"});
}

// The first path whose last extension is exactly ".orvanel" (case-sensitive) is opened, later
// projects are dropped, and every other path is imported in order.
TEST(CommandLine, OpenedFilesOpenTheFirstProjectAndImportTheRest) {
    struct Case {
        const char* what;
        Paths paths;
        std::optional<Path> project;
        Paths imports;
    };
    // Builds one path from text to keep the table short.
    const auto s = [](const char* t) { return Path(t); };
    const Case cases[] = {
        {"nothing", {}, std::nullopt, {}},
        {"one project", {s("/p/a.orvanel")}, s("/p/a.orvanel"), {}},
        {"two projects: the second is neither opened nor imported", {s("/p/a.orvanel"), s("/p/b.orvanel")},
         s("/p/a.orvanel"), {}},
        {"project and movie, any order", {s("/m/x.mov"), s("/p/a.orvanel"), s("/m/y.wav")}, s("/p/a.orvanel"),
         {s("/m/x.mov"), s("/m/y.wav")}},
        {"capital extension is imported", {s("/p/A.ORVANEL"), s("/p/b.Orvanel")}, std::nullopt,
         {s("/p/A.ORVANEL"), s("/p/b.Orvanel")}},
        {"extension is the last one", {s("/p/a.orvanel.bak"), s("/p/b.tar.orvanel")}, s("/p/b.tar.orvanel"),
         {s("/p/a.orvanel.bak")}},
        {"a dotted folder is not the extension", {s("/p/x.orvanel/clip")}, std::nullopt, {s("/p/x.orvanel/clip")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenedFiles files = sortOpenedFiles(c.paths);
        // nullopt means there is no project to open.
        EXPECT_EQ(files.project, c.project);
        EXPECT_EQ(files.imports, c.imports);
    }
}

TEST(CommandLine, PathsBecomeFileUrlsAgainstTheWorkingFolder) {
    // A relative path is joined to the working folder given as the second argument; an absolute
    // path ignores it.
    EXPECT_EQ(fileUrl(QStringLiteral("out"), QStringLiteral("/home/u")), QUrl(QStringLiteral("file:///home/u/out")));
    EXPECT_EQ(fileUrl(QStringLiteral("/abs/f.orvanel"), QStringLiteral("/home/u")),
              QUrl(QStringLiteral("file:///abs/f.orvanel")));
    // Whatever follows the option is a path, even one that looks like an option.
    EXPECT_EQ(fileUrl(QStringLiteral("--perf"), QStringLiteral("/w")).toLocalFile(), QStringLiteral("/w/--perf"));
    // A space and "#" come back unchanged from toLocalFile, so neither is lost in the URL.
    EXPECT_EQ(fileUrl(QStringLiteral("a b#c.mov"), QStringLiteral("/w")).toLocalFile(), QStringLiteral("/w/a b#c.mov"));
}

}  // namespace
}  // namespace orv
