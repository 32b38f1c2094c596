// The self-test's tally, fixtures and sandbox, without running the groups.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

#include "engine/RenderContext.h"
#include "model/AppFolders.h"
#include "tools/selftest/OrvSelfTest.h"
#include "widgets/TAVOSettings.h"

namespace orv {
namespace {

// Tests the self-test harness without running its groups: the CTest tally with its result line,
// exit status and exception handling, the list and printf-style text helpers, the OrvSelfTest
// fixture sequences and pixel reads, and the Sandbox that swaps in a throwaway folder and restores
// theme and zoom. The tally tests either set counts directly or call run, runNamed and skip in
// turn, then read the captured stdout. The sandbox tests point TAVOSettings at a per-test INI file
// before opening a Sandbox, so open sees the state that close must bring back.
TEST(SelfTestTally, ResultLineForEveryMixOfCounts) {
    struct Row {
        std::int64_t passed, failed, skipped;
        const char* line;
        int status;
    };
    // Status is 0 whenever failed is zero, with or without skips, and 1 once any check failed;
    // skipped appears in the line only when it is nonzero.
    for (const Row& row : {Row{57, 0, 0, "RESULT: ALL 57 CHECKS PASSED", 0},
                           Row{55, 0, 2, "RESULT: ALL 55 CHECKS PASSED (2 skipped)", 0},
                           Row{54, 3, 0, "RESULT: 3 CHECK(S) FAILED, 54 passed", 1},
                           Row{52, 3, 2, "RESULT: 3 CHECK(S) FAILED, 52 passed, 2 skipped", 1}}) {
        // The counts are set on the fields directly, so resultLine and status are read without
        // running any check.
        CTest t;
        t.passed = row.passed;
        t.failed = row.failed;
        t.skipped = row.skipped;
        EXPECT_EQ(t.resultLine(), row.line);
        EXPECT_EQ(t.status(), row.status);
    }
}

TEST(SelfTestTally, ThrowingCheckFailsUnderItsOwnNameAndTheRunGoesOn) {
    CTest t;
    // Each check prints its own line as it runs, so the capture has to start before the first
    // call.
    testing::internal::CaptureStdout();
    // A std::exception here and a thrown int on the next line each count as one failure under the
    // check's own name, and the later checks still run: 2 failed, 1 passed, 1 skipped.
    t.run("first", []() -> bool { throw std::runtime_error("boom"); });
    t.runNamed("fallback", []() -> std::pair<bool, std::string> { throw 1; });
    t.run("second", [] { return true; });
    t.skip("no device");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "FAIL  first\nFAIL  fallback\nPASS  second\nSKIP  no device\n");
    EXPECT_EQ(t.failed, 2);
    EXPECT_EQ(t.passed, 1);
    EXPECT_EQ(t.skipped, 1);
}

TEST(SelfTestTally, ListsAreBracketedWithCommaAndBlank) {
    // Elements are joined by a comma and a blank inside brackets; an empty container gives just
    // the brackets.
    EXPECT_EQ(selftest::list(std::array<int, 3>{100, 0, 100}), "[100, 0, 100]");
    EXPECT_EQ(selftest::list(std::vector<std::int64_t>{}), "[]");
    // 2.25 is exact in binary, so the tie rounds to even as printf does and gives 2.2, not 2.3.
    EXPECT_EQ(selftest::format("%.1f s", 2.25), "2.2 s");
}

TEST(SelfTestFixtures, BaseSequencesDifferInIdsOnly) {
    // Two calls build the same timeline with fresh ids for the sequence, its track, its clips and
    // their links, while the media ids stay shared; the sequence runs 300 frames.
    const OrvSequence one = OrvSelfTest::base(), two = OrvSelfTest::base();
    EXPECT_NE(one.id, two.id);
    EXPECT_NE(one.video[0].id, two.video[0].id);
    EXPECT_NE(one.video[0].clips[0].id, two.video[0].clips[0].id);
    EXPECT_NE(one.video[0].clips[0].linkID, two.video[0].clips[0].linkID);
    EXPECT_EQ(*one.video[0].clips[1].source.mediaID(), OrvSelfTest::mediaB());
    EXPECT_EQ(*two.video[0].clips[1].source.mediaID(), OrvSelfTest::mediaB());
    EXPECT_EQ(one.duration(), 300);
}

TEST(SelfTestFixtures, LookupAndLayout) {
    const OrvSequence s = OrvSelfTest::base();
    const TrackRef V1{TrackKind::video, 0}, V2{TrackKind::video, 1}, A1{TrackKind::audio, 0};
    // Case counts: "b" is the sound at 100 on A1, not the picture "B".
    const Uuid b = OrvSelfTest::id(s, "b");
    EXPECT_EQ(s.locate(b)->track, A1);
    EXPECT_EQ(s.clip(b)->start, 100);
    EXPECT_NE(b, OrvSelfTest::id(s, "B"));
    // Picture and sound get the same three rows, starting at 0, 100 and 200; V2 has no clips at
    // all.
    const OrvSelfTest::Layout expected{{0, 100, 0}, {100, 100, 50}, {200, 100, 0}};
    EXPECT_EQ(OrvSelfTest::layout(s, V1), expected);
    EXPECT_EQ(OrvSelfTest::layout(s, A1), expected);
    EXPECT_TRUE(OrvSelfTest::layout(s, V2).empty());
}

TEST(SelfTestFixtures, PixelGrabIsRgbaFromTheTopRowPremultiplied) {
    // Each solid is cropped to one pixel, and the crop at x = 1 puts blue to the right of red, so
    // the composite is 2 × 1 and its bytes come in RGBA order, red pixel first.
    const image::Image red = FrameRenderer::solidColor({1, 0, 0, 1}).cropped(image::Rect::make(0, 0, 1, 1));
    const image::Image blue =
        FrameRenderer::solidColor({0, 0, 1, 1}).cropped(image::Rect::make(1, 0, 1, 1));
    const OrvSelfTest::PixelGrab grab = OrvSelfTest::pixels(red.over(blue));
    EXPECT_EQ(grab.w, 2);
    EXPECT_EQ(grab.h, 1);
    EXPECT_EQ(grab.d, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));

    // White at half alpha is stored premultiplied, so all four bytes sit at 0.5 × 255 = 127.5,
    // within 1 of 128.
    const OrvSelfTest::PixelGrab half =
        OrvSelfTest::pixels(FrameRenderer::solidColor({1, 1, 1, 0.5}).cropped(image::Rect::make(0, 0, 1, 1)));
    ASSERT_EQ(half.d.size(), 4u);
    for (const std::uint8_t byte : half.d) EXPECT_NEAR(byte, 128, 1);

    // Top row first: a 1 x 2 picture, red above green.
    const image::Image top = FrameRenderer::solidColor({1, 0, 0, 1}).cropped(image::Rect::make(0, 1, 1, 1));
    // The crop at y = 1 lies above the one at y = 0, so image rects count upward while pixels
    // returns the top row first.
    const image::Image bottom = FrameRenderer::solidColor({0, 1, 0, 1}).cropped(image::Rect::make(0, 0, 1, 1));
    const OrvSelfTest::PixelGrab column = OrvSelfTest::pixels(top.over(bottom));
    EXPECT_EQ(OrvSelfTest::sample(column, 0, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(OrvSelfTest::sample(column, 0, 1), (std::array<int, 3>{0, 255, 0}));
    // A row past the picture's height samples as -1 in each channel instead of failing, and an
    // empty image grabs as width 0.
    EXPECT_EQ(OrvSelfTest::sample(column, 0, 2), (std::array<int, 3>{-1, -1, -1}));
    EXPECT_EQ(OrvSelfTest::pixels(image::Image{}).w, 0);
}

// Gives each test a Qt application and points the shared settings at an INI file in a fresh
// temporary folder, so the tests write there instead of to the user's store.
class SelfTestSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        // Only one application may exist per process, so it is made once and then reused; argc and
        // argv are static because Qt keeps referring to them while the application lives.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "tools_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        // The folder member is created before SetUp runs; if it could not be made, the test stops
        // here.
        ASSERT_TRUE(settingsFolder.isValid());
        TAVOSettings::shared().setStore(
            std::make_unique<QSettings>(settingsFolder.filePath("Orvanel.conf"), QSettings::IniFormat));
    }
    QTemporaryDir settingsFolder;
};

TEST_F(SelfTestSandbox, RestoresSettingsAndRemovesItsFolder) {
    TAVOSettings& settings = TAVOSettings::shared();
    // The theme is set and the zoom removed before open, so this is exactly the state close must
    // bring back.
    settings.setThemeID(QStringLiteral("lavender-pearl"));
    settings.remove(TAVOSettings::zoomKey);

    // open places its folder in the system temp directory, named by the fixed prefix plus 36
    // characters, redirects AppFolders into it and leaves an Autosave subfolder ready.
    OrvSelfTest::Sandbox sandbox = OrvSelfTest::Sandbox::open();
    const std::filesystem::path folder = sandbox.folder();
    EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path());
    EXPECT_EQ(folder.filename().string().rfind("tavo-orvanel-selftest-", 0), 0u);
    EXPECT_EQ(folder.filename().string().size(), std::string("tavo-orvanel-selftest-").size() + 36);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(AppFolders::support(), folder / "Support");
    EXPECT_TRUE(std::filesystem::is_directory(AppFolders::sub("Autosave")));

    // What the theme and zoom checks leave behind.
    settings.setThemeID(QStringLiteral("rose-gold"));
    settings.setZoom(1.3);
    // close restores the theme, removes the zoom that was absent at open, deletes the folder and
    // clears the folder override.
    sandbox.close();

    EXPECT_EQ(settings.storedTheme(), QStringLiteral("lavender-pearl"));
    EXPECT_FALSE(settings.storedZoom().has_value());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(AppFolders::baseOverride().has_value());
}

TEST_F(SelfTestSandbox, AbsentThemeStaysAbsentAndAStoredZoomComesBack) {
    TAVOSettings& settings = TAVOSettings::shared();
    // A key missing at open is removed again by close, while the stored zoom of 1.15 is written
    // back over the 2.0 set inside.
    settings.remove(TAVOSettings::themeKey);
    settings.setZoom(1.15);
    OrvSelfTest::Sandbox sandbox = OrvSelfTest::Sandbox::open();
    settings.setThemeID(QStringLiteral("rose-gold"));
    settings.setZoom(2.0);
    sandbox.close();
    EXPECT_FALSE(settings.storedTheme().has_value());
    EXPECT_EQ(settings.storedZoom(), std::optional<double>(1.15));
}

}  // namespace
}  // namespace orv
