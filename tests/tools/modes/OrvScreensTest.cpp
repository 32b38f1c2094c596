// The screenshot mode's rules (workspace names, the fitting zoom, its line)
// and the real executable under Xvfb in each workspace: a JPEG of the
// reported size that is not one flat colour.
#include "tools/modes/OrvScreens.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>

#include "engine/GuiTestSupport.h"
#include "model/ProjectFile.h"
#include "tests/tools/modes/ModeProcess.h"
#include "tools/media/Synthetic.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotRules, WorkspaceNamesIgnoreCaseAndDefaultToEdit) {
    // Case differences still map to the right workspace, while the unknown "colour" and the empty
    // name fall back to edit.
    const std::vector<std::pair<QString, Workspace>> cases{
        {"color", Workspace::color}, {"Color", Workspace::color},       {"AUDIO", Workspace::audio},
        {"captions", Workspace::captions}, {"Deliver", Workspace::deliver}, {"edit", Workspace::edit},
        {"colour", Workspace::edit}, {"", Workspace::edit}};
    for (const auto& [name, workspace] : cases) EXPECT_EQ(OrvScreens::workspaceNamed(name), workspace) << name.toStdString();
}

TEST(ScreenshotRules, ZoomFitsTheSequenceWithinItsLimits) {
    // The zoom is 1250 divided by the frame count, kept between 0.5 and 12. For 600 frames that
    // gives about 2.08. For 30 frames it would be 41.7, so it is clamped to 12. Zero frames also
    // gives 12. From 2500 frames on, the result is 0.5.
    EXPECT_DOUBLE_EQ(OrvScreens::fittingZoom(600), 1250.0 / 600);
    EXPECT_DOUBLE_EQ(OrvScreens::fittingZoom(30), 12);
    EXPECT_DOUBLE_EQ(OrvScreens::fittingZoom(0), 12);
    EXPECT_DOUBLE_EQ(OrvScreens::fittingZoom(2500), 0.5);
    EXPECT_DOUBLE_EQ(OrvScreens::fittingZoom(100000), 0.5);
    // The separator is the multiplication sign, not the letter x, hence fromUtf8.
    EXPECT_EQ(OrvScreens::capturedLine("/tmp/a.jpg", 1920, 1080), QString::fromUtf8("Screenshot: /tmp/a.jpg 1920×1080"));
}

// A project whose first video track holds three clips of a small movie.
fs::path smallProject(const fs::path& folder) {
    Synthetic::VideoSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.frames = 150;
    spec.label = "SHOT";
    spec.hue = 0.58;
    const fs::path movie = folder / "Shot.mp4";
    Synthetic::movie(spec, movie, true);
    Project p = Project::makeNew();
    p.name = "Screens";
    MediaItem item;
    item.name = "Shot";
    item.path = movie.string();
    item.duration = 5;
    item.width = 320;
    item.height = 180;
    item.nominalFPS = 30;
    item.hasVideo = item.hasAudio = true;
    p.media.push_back(item);
    std::vector<Clip> clips;
    // Three clips at frames 0, 100 and 200, each 100 frames long from source frame 20, so each
    // reads frames 20 to 120 of the 150.
    for (int i = 0; i < 3; ++i) {
        Clip c;
        c.source = ClipSource::media(item.id);
        c.name = "Shot";
        c.start = i * 100;
        c.duration = 100;
        c.sourceIn = 20;
        c.sourceLimit = 150;
        clips.push_back(c);
    }
    // Replaces the first video track's clips with the three built here.
    p.active().video[0].clips = SharedList<Clip>(clips);
    const fs::path file = folder / "Screens.orvanel";
    ProjectFile::save(p, file);
    return file;
}

// Each parameter is a workspace name as given on the command line, in mixed case.
class Screenshot : public ::testing::TestWithParam<const char*> {};

TEST_P(Screenshot, CapturesTheWindowInTheWorkspace) {
    // With underXvfb the helper starts xvfb-run, so without it the test cannot run.
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty()) GTEST_SKIP() << "xvfb-run is missing";
    guitest::ensureGuiApplication();
    const fs::path folder = fs::temp_directory_path() / ("orv-shot-" + std::to_string(::getpid()) + "-" + GetParam());
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path project = smallProject(folder);
    const QString out = QString::fromStdString((folder / "shot.jpg").string());

    const modetest::Finished run = modetest::runOrvanel(
        {"--screenshot", out, GetParam(), QString::fromStdString(project.string())}, folder / "home", true, 300'000);
    ASSERT_EQ(run.status, 0) << run.lines.join('\n').toStdString() << run.errors.toStdString();
    ASSERT_FALSE(run.lines.isEmpty()) << run.errors.toStdString();
    const QRegularExpressionMatch line =
        QRegularExpression(QString::fromUtf8("^Screenshot: (.+) (\\d+)×(\\d+)$")).match(run.lines.last());
    ASSERT_TRUE(line.hasMatch()) << run.lines.last().toStdString();
    EXPECT_EQ(line.captured(1), out);
    // The file must load as a JPEG whose size equals the one printed.
    const QImage image(out, "JPEG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), line.captured(2).toInt());
    EXPECT_EQ(image.height(), line.captured(3).toInt());
    EXPECT_GT(image.width(), 900);
    // Not blank: the picture holds more than a handful of distinct colours.
    QSet<QRgb> colours;
    // Samples every seventh pixel in both directions.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 50);
    // The autosave session was closed on the way out.
    std::error_code none;
    // With the error_code overload, a missing Autosave folder gives an empty loop, which passes.
    for (const auto& entry : fs::directory_iterator(folder / "home/.local/share/TAVO Orvanel/Autosave", none))
        EXPECT_FALSE(entry.path().filename().string().starts_with("session")) << entry.path();
    fs::remove_all(folder);
}

// Five instances, one per workspace, with names in mixed case.
INSTANTIATE_TEST_SUITE_P(Workspaces, Screenshot, ::testing::Values("EDIT", "color", "Audio", "CAPTIONS", "deliver"));

}  // namespace
}  // namespace orv
