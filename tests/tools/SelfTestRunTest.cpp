// The executable's "--selftest" end to end: a full run passes every check, a
// sabotaged run fails exactly the sabotaged ones, and both leave the user's
// settings and folders as they were.
#include "tests/NoSessionBus.h"
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

namespace orv {
namespace {

// Runs the built executable with --selftest, alone and together with --sabotage, and checks its
// stdout line by line. Each test gets a throwaway home: the fixture makes tmp, config/TAVO and
// data under a temporary folder and points TMPDIR and the XDG config and data variables there, so
// the child uses the settings file that the test seeds before the run and reads afterward. run
// waits with no limit, keeps the exit code only after a normal exit and splits stdout into
// non-empty lines. linesStartingWith then picks out the PASS, FAIL, SKIP and header lines that the
// tests compare.
struct RunResult {
    // Stays -1 when waiting fails or the process did not exit normally, so an exit code of 0 is
    // only ever one the child really returned.
    int exitCode = -1;
    std::vector<std::string> lines;
};

class SelfTestRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // These folders must exist before the run: the seeded settings file goes under
        // config/TAVO, and the emptiness checks afterward read tmp and data.
        for (const char* sub : {"tmp", "config/TAVO", "data"}) std::filesystem::create_directories(path(sub));
    }

    std::filesystem::path path(const char* sub) const { return std::filesystem::path(home.path().toStdString()) / sub; }
    // Lies under the folder that XDG_CONFIG_HOME gives the child, so seeding and reading this file
    // reaches the executable's own settings.
    QString settingsFile() const { return QString::fromStdString((path("config/TAVO") / "Orvanel.conf").string()); }

    RunResult run(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Temporary files, config and data all land under home;
        // std::filesystem::temp_directory_path follows TMPDIR on POSIX, so the child's sandbox
        // folder is made inside tmp.
        environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(path("tmp").string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(path("config").string()));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(path("data").string()));
        // The offscreen platform lets the GUI executable start with no display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        test::withoutSessionBus(environment);
        QProcess process;
        process.setProcessEnvironment(environment);
        // Stderr goes straight to the test's own output; only stdout is kept for parsing.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // ORV_EXECUTABLE has to be a string-literal macro, because QStringLiteral only takes a
        // literal.
        process.start(QStringLiteral(ORV_EXECUTABLE), arguments);
        RunResult result;
        // A timeout of -1 waits without limit; a crash or a failure to start returns the default
        // result, with exit code -1 and no lines.
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return result;
        result.exitCode = process.exitCode();
        // Empty pieces are dropped, including the one after the final newline, so lines.back() is
        // the last line actually printed.
        for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
            if (!line.isEmpty()) result.lines.push_back(line.toStdString());
        return result;
    }

    // Nothing was left in the temporary folder or the user's data folder.
    void expectNothingLeftBehind() const {
        // Both folders must be empty after the run, which shows the sandbox was removed and
        // nothing was written into the user's data folder.
        EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
        EXPECT_TRUE(std::filesystem::is_empty(path("data")));
    }

    QTemporaryDir home;
};

std::vector<std::string> linesStartingWith(const RunResult& result, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : result.lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

TEST_F(SelfTestRun, FullRunPassesEveryCheckAndRestoresTheSettings) {
    {
        QSettings settings(settingsFile(), QSettings::NativeFormat);
        // The block closes the QSettings object before the run, so the value is written to disk by
        // the time the child starts.
        settings.setValue(QStringLiteral("tavo.theme"), QStringLiteral("midnight-black"));
    }
    const RunResult result = run({QStringLiteral("--selftest")});
    // Each FAIL line becomes its own test failure, which names the broken check before the count
    // checks below.
    for (const std::string& line : linesStartingWith(result, "FAIL")) ADD_FAILURE() << line;
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_GE(result.lines.size(), 3u);
    EXPECT_EQ(result.lines.front(), "TAVO Orvanel self-test");
    // 137 is the full number of checks; together with 137 PASS lines and no SKIP lines, every
    // check ran and passed.
    EXPECT_EQ(result.lines.back(), "RESULT: ALL 137 CHECKS PASSED");
    // The timing line comes just before the result line.
    EXPECT_EQ(result.lines[result.lines.size() - 2].rfind("Time: ", 0), 0u);
    EXPECT_EQ(linesStartingWith(result, "PASS  ").size(), 137u);
    EXPECT_TRUE(linesStartingWith(result, "SKIP").empty());
    const std::vector<std::string> headers{
        "== Exact time base",
        "== Edit operations give exact timelines",
        "== J / L cuts, nesting, paste attributes, linked blade",
        "== Transitions render the expected pixels",
        "== Color grade renders the expected pixels",
        "== Scopes",
        "== Audio mix levels",
        "== Export: duration, size, frame rate and A/V sync (read back with FFmpeg)",
        "== Captions: SRT format and speech recognition",
        "== Save, reopen, autosave, recovery, archive",
        "== Undo and redo",
        "== Themes and interface zoom",
        "== Built-in Help"};
    // Comparing whole vectors checks that there are thirteen group headers, that they come in this
    // order and that no others appear.
    EXPECT_EQ(linesStartingWith(result, "== "), headers);

    QSettings settings(settingsFile(), QSettings::NativeFormat);
    // The seeded theme comes back even though the theme checks change it, and the zoom key, absent
    // before the run, is not left behind.
    EXPECT_EQ(settings.value(QStringLiteral("tavo.theme")).toString(), QStringLiteral("midnight-black"));
    EXPECT_FALSE(settings.contains(QStringLiteral("tavo.zoom")));
    expectNothingLeftBehind();
}

TEST_F(SelfTestRun, SabotageFailsExactlyTheSabotagedChecks) {
    {
        QSettings settings(settingsFile(), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("tavo.zoom"), 1.15);
    }
    // The option may come first.
    const RunResult result = run({QStringLiteral("--sabotage"), QStringLiteral("--selftest")});
    // Exit code 1 means at least one check failed, matching the status the tally gives once failed
    // is nonzero.
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_GE(result.lines.size(), 2u);
    // Index 1 holds the banner printed right after the title line.
    EXPECT_EQ(result.lines[1],
              "(SABOTAGE MODE: some expected values are deliberately wrong — this run MUST report failures)");
    // The names of the sabotaged checks, up to the values they print.
    const std::vector<std::string> expected{
        "timecode 01:02:03:07",
        "keyframes: straight lines between keys, held outside",
        "blade at 50: A splits into 0+50 (src 0) and 50+50 (src 50)",
        "ripple trim B's end −20: B 80 long, C moves to 180 (picture and sound)",
        "ripple trim B's start +10: B stays at 100, source In 60, 90 long; C moves to 190",
        "roll A|B by +10: A 110 long, B starts at 110 / source 60, C untouched",
        "slip B +7: same place and length, source In 57 (sound too)",
        "slide B +15: A 115 long, B at 115, C starts 215 with 85 frames (source 15)",
        "trim A's end: +5 refused (B is there), −10 leaves a gap",
        "insert X (30) at 150: B is cut, X goes in, everything after moves 30 later",
        "overwrite X (30) at 150: replaces B's middle, length unchanged, sound untouched",
        "append puts X at 300",
        "lift B: B and its sound go, gap stays",
        "ripple delete B: C moves up to 100 (sound too)",
        "extract 50–150: 100 frames removed from every track",
        "close gap pulls C back to 100",
        "move C 30 earlier: overwrites the end of B",
        "200% speed: 50 frames use 100 source frames; at most 500 long",
        "speed ramp 100%→300%: 200 source frames over 100, 75 used by halfway",
        "snapping: 103 snaps to 100, 110 does not",
        "J-cut: B's sound starts 15 frames early; pictures untouched",
        "L-cut: A's sound runs 15 frames into B",
        "nest A+B: one 200-frame nested clip (picture + sound, linked) replaces them",
        "paste attributes copies only what was chosen (transform + color, not sound)",
        "blade tool on C cuts its sound too",
        "crossfade halfway: (200,0,0) + (0,0,200) → (100,0,100)  got ",
        "dip to black at 25%: A at half brightness (100,0,0)",
        "wipe left at 25%: right quarter is B, the rest A",
        "push left at 50%: A's green right half is now on the left, B fills the right",
        "crossfade of 10 frames on the cut at 30 runs 25–35 (A alone before, B alone after)",
        "reframe to 9:16 (fill) gives a 36×64 picture from 64×36",
        "exposure +1 stop on middle gray (128) → 176 by the math",
        "saturation 0 → gray with Rec. 709 luma (82)",
        "invert LUT: (200,50,50) → (55,205,205)",
        "waveform: left half black (0), right half white (255)",
        "vectorscope: black and white sit in the center (no color)",
        "one clip: a −6 dB tone plays at −6.0 dB",
        "master −6 dB → −12.0 dB",
        "volume keyframe −20 dB → −26.0 dB after the key",
        "compressor 3:1 at −18 dB: a −6 dB tone comes out near −14 dB (got ",
        "200% speed: the 1 kHz tone plays at 2 kHz (",
        // 12 or 13 beats are expected then; the detector finds 11 in the 6-second track.
        "beat detection: 120 BPM → a beat every 0.50 s (",
        "the flash frame lands at 2.00 s (timeline frame 60)",
        "Instagram / TikTok 9:16: 1080×1920, 3.50 s",
        "the format check catches backwards times, overlaps and wrong numbering (",
        "words become lines, breaking at the pause (",
        "(equality really compares the contents)",
        "relink finds 3 moved files by name and length",
        "autosave writes a recovery copy that reads back identical",
        "3 undo steps (a slider drag counts once)",
        "six themes: ",
        "interface zoom stays between 85% and 200%"};
    // The failures must match the expected list in number, 52, and in order.
    const std::vector<std::string> failures = linesStartingWith(result, "FAIL  ");
    ASSERT_EQ(failures.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(failures[i].substr(6, expected[i].size()), expected[i]) << failures[i];
    // 52 failed plus 85 passed gives the same 137 checks as the full run, with none skipped.
    EXPECT_EQ(result.lines.back(), "RESULT: 52 CHECK(S) FAILED, 85 passed");

    QSettings settings(settingsFile(), QSettings::NativeFormat);
    // The theme was absent before the run and stays absent after it, and the seeded zoom of 1.15
    // is restored even though sabotage changed the order of the arguments.
    EXPECT_FALSE(settings.contains(QStringLiteral("tavo.theme")));
    EXPECT_EQ(settings.value(QStringLiteral("tavo.zoom")).toDouble(), 1.15);
    expectNothingLeftBehind();
}

}  // namespace
}  // namespace orv
