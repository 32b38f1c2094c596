// The AUDIO and COLOR workspaces: a table loaded from a file grades the
// program frame through the real build and compositor, and both workspaces
// are grabbed with a real project in two themes at 100 % and 150 % (kept for
// a person to look at when ORV_PANELS_GALLERY names a folder).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "chromekit/ChromeZoom.h"
#include "model/AppFolders.h"
#include "registry/WorkspaceRegistry.h"
#include "views/panels/AudioColorRegistration.h"
#include "views/panels/AudioWorkspace.h"
#include "views/panels/ColorControls.h"
#include "views/panels/ColorWorkspace.h"
#include "views/panels/LUTLoading.h"
#include "views/panels/MixerPanel.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/TAZoomHost.h"

#include "tests/views/panels/AudioColorTestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using audiocolortest::PanelTest;
using audiocolortest::soundProject;

// A cube table of size 2 titled Invert. The grading test expects it to turn a channel's peak bin b
// into about 255 − b.
const std::string invert3D = "TITLE \"Invert\"\nLUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";

// The most frequent bin of a 256-bin histogram.
int peakBin(const std::vector<std::uint32_t>& histogram) {
    // max_element returns the first of equal maxima, so ties go to the lowest bin; an empty
    // histogram gives 0.
    return static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

class AudioColorWorkspacesTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        // Support files, including the LUTs folder, go inside the test's temporary folder, which
        // QTemporaryDir removes afterwards.
        AppFolders::baseOverride() = fs::path(folder_.filePath(QStringLiteral("Support")).toStdString());
    }
    fs::path cubeFile() {
        const fs::path file = fs::path(folder_.path().toStdString()) / "Invert.cube";
        // Rewrites the same table on each call.
        std::ofstream(file, std::ios::binary) << invert3D;
        return file;
    }
    // Measures the program frame until `accept` takes the scopes (60 s hang guard).
    bool measureUntil(EditorModel& m, const std::function<bool(const ScopeData&)>& accept) {
        // Each round runs the posted tasks, handles Qt events for up to 5 ms, recomputes the
        // scopes and offers them to `accept`. It returns false once 60 s pass.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            scheduler->runPosted();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m.updateScopes();
            if (m.scopes() && accept(*m.scopes())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    QTemporaryDir folder_;
};

TEST_F(AudioColorWorkspacesTest, aCubeFromAFileGradesTheProgramFrame) {
    auto made = soundProject();
    OrvSequence& s = made.project.active();
    s.width = 160;
    s.height = 90;
    // With channels 0.25 and 0.75, red peaks near 0.25 × 255 ≈ 64 and blue near 0.75 × 255 ≈ 191,
    // as checked below.
    s.video[0].clips.mut(0).source = ClipSource::color(RGBA{0.25, 0.5, 0.75, 1});
    EditorModel& m = make(made.project, true);
    m.setWorkspace(Workspace::color);
    scheduler->advance(0);

    int redBefore = 0;
    // An unmeasured frame has an all-zero histogram: the peak is bin 0 with a count of 0, so the
    // wait goes on until real counts arrive. The red peak is recorded on the way.
    ASSERT_TRUE(measureUntil(m, [&](const ScopeData& scopes) {
        redBefore = peakBin(scopes.histR);
        return scopes.histR[static_cast<std::size_t>(redBefore)] > 0;
    }));
    EXPECT_NEAR(redBefore, 64, 3);
    const int blueBefore = peakBin(m.scopes()->histB);
    EXPECT_NEAR(blueBefore, 191, 3);

    // Queues the file as the open panel's answer, so loadLUT gets it without a dialog.
    host->openPanelAnswers.push_back({cubeFile()});
    ColorControls::loadLUT(m, made.picture);
    // The grade records the table under the app's LUTs folder, not at the path that was picked.
    ASSERT_EQ(m.seq().clip(made.picture)->grade->lutPath, (AppFolders::sub("LUTs") / "Invert.cube").string());
    // Advancing by the rebuild delay lets the queued rebuild run with the new grade.
    scheduler->advance(EditorModel::editRebuildDelay);
    // Waits until the red peak moves above the middle, that is, until the graded frame arrives.
    // Then red should sit near 255 − 64 = 191 and blue near 255 − 191 = 64.
    ASSERT_TRUE(measureUntil(m, [](const ScopeData& scopes) { return peakBin(scopes.histR) > 128; }));
    EXPECT_NEAR(peakBin(m.scopes()->histR), 255 - redBefore, 3);
    EXPECT_NEAR(peakBin(m.scopes()->histB), 255 - blueBefore, 3);
}

// A project for looking at: three graded and plain picture clips, sound on
// every audio track with settings, levels on the meters, a LUT on the shot.
Project galleryProject(const audiocolortest::SoundProject& made, const fs::path& lut) {
    // Works on a copy, so the caller's project is untouched.
    Project project = made.project;
    OrvSequence& s = project.active();
    Clip& shot = s.video[0].clips.mut(0);
    ColorGrade& grade = shot.grade.edit();
    grade.exposure = 0.4;
    grade.contrast = 0.15;
    grade.saturation = 1.2;
    grade.temperature = -0.1;
    grade.lift = {0.2, -0.1, -0.05};
    grade.gamma = {-0.3, 0.35, 0.1};
    grade.gain = {0.05, 0.12, 0.2};
    grade.master.points = {{0, 0.04}, {0.35, 0.3}, {0.7, 0.78}, {1, 1}};
    grade.lutPath = lut.string();
    grade.lutAmount = 0.75;
    Clip& music = s.audio[1].clips.mut(0);
    AudioFX& fx = music.audio.edit();
    fx.gainDB = -4.5;
    fx.pan = -0.2;
    fx.fadeIn = 45;
    fx.eqOn = true;
    fx.eq = {3, 2, 0.5, -1, -2, 0, 1.5, 3, 4, 2};
    fx.compOn = true;
    fx.volumeKeys.set(10, -12);
    Clip voice;
    voice.name = "Voice";
    voice.start = 20;
    voice.duration = 120;
    // A third audio track gets a Voice clip, so every audio track holds sound.
    s.audio[2].clips.push_back(voice);
    s.audio[0].volumeDB = -6;
    s.audio[1].pan = 0.35;
    s.audio[1].solo = true;
    s.audio[2].muted = true;
    s.masterDB = -1.5;
    return project;
}

TEST_F(AudioColorWorkspacesTest, workspacesInTwoThemesAtTwoZooms) {
    const auto made = soundProject();
    // The invert table is written under this name before the model is built, so the file exists
    // when the build reads it.
    const fs::path lut = AppFolders::sub("LUTs") / "Teal Orange.cube";
    std::ofstream(lut, std::ios::binary) << invert3D;
    EditorModel& m = makeBuilt(galleryProject(made, lut));
    m.setSelection({made.picture, made.music});
    m.setPlayheadValue(60);
    const OrvSequence s = m.seq();
    // Meter levels are keyed by track id; values above 1 are included.
    m.setMeters({{s.audio[0].id, LevelPair{0.5f, 0.45f}}, {s.audio[1].id, LevelPair{0.9f, 1.05f}}});
    m.setMasterMeter({0.8f, 0.95f});

    const QString gallery = qEnvironmentVariable("ORV_PANELS_GALLERY");
    QImage firstTheme;
    // Two themes times two zooms times two workspaces gives eight grabs.
    for (const char* theme : {"cobalt-gunmetal", "rose-gold"}) {
        TAVOSettings::shared().setThemeID(QLatin1String(theme));
        for (const double zoom : {1.0, 1.5}) {
            TAVOSettings::shared().setZoom(zoom);
            for (int which = 0; which < 2; ++which) {
                QWidget* workspace = which == 0 ? static_cast<QWidget*>(new AudioWorkspace(m))
                                                : static_cast<QWidget*>(new ColorWorkspace(m));
                // The workspace is laid out at 1400×820 points, while the root gets that size
                // times the zoom, e.g. 2100×1230 at 150 %.
                TAVOThemeRoot root(new TAZoomHost({1400, 820}, workspace));
                root.resize(static_cast<int>(1400 * zoom), static_cast<int>(820 * zoom));
                root.show();
                // Lets the show and layout take effect before the grab.
                QCoreApplication::processEvents();
                const QImage image = root.grab().toImage();
                // Names such as "color-rose-gold-150" are used for the saved file and the failure
                // messages.
                const QString name = QStringLiteral("%1-%2-%3")
                                         .arg(which == 0 ? QStringLiteral("audio") : QStringLiteral("color"))
                                         .arg(QLatin1String(theme))
                                         .arg(std::lround(zoom * 100));
                if (!gallery.isEmpty()) image.save(gallery + QLatin1Char('/') + name + QStringLiteral(".png"));
                EXPECT_EQ(image.width(), static_cast<int>(1400 * zoom)) << name.toStdString();
                EXPECT_EQ(chromeZoom(workspace), zoom) << name.toStdString();
                if (which == 0) {
                    const auto* audio = static_cast<AudioWorkspace*>(workspace);
                    // The mixer may be narrower than its maximum, but never wider than the maximum
                    // times the zoom.
                    EXPECT_LE(audio->mixer()->width(), std::lround(MixerPanel::maximumWidthPt * zoom));
                    EXPECT_EQ(audio->timeline()->height(), std::lround(AudioWorkspace::timelineHeightPt * zoom));
                } else {
                    const auto* color = static_cast<ColorWorkspace*>(workspace);
                    EXPECT_EQ(color->controls()->height(), std::lround(ColorControls::heightPt * zoom));
                    EXPECT_EQ(color->scopes()->width(), std::lround(ColorWorkspace::scopesWidthPt * zoom));
                    EXPECT_GE(color->viewer()->width(), std::lround(ColorWorkspace::viewerMinimumWidthPt * zoom));
                    // Only the COLOR grab at 100 % is compared. The first theme's downscaled image
                    // is kept, and the second must differ from it.
                    if (zoom == 1.0) {
                        const QImage small = image.scaled(350, 205);
                        if (firstTheme.isNull()) firstTheme = small;
                        else EXPECT_NE(firstTheme, small);
                    }
                }
            }
        }
    }
}

TEST_F(AudioColorWorkspacesTest, registrationPlugsBothWorkspaces) {
    EditorModel& m = make(soundProject().project);
    // Starts from an empty registry, so only what registration adds is plugged, and edit stays
    // unplugged.
    WorkspaceRegistry::clear();
    registerAudioAndColorWorkspaces();
    EXPECT_FALSE(WorkspaceRegistry::isPlugged(Workspace::edit));
    ASSERT_TRUE(WorkspaceRegistry::isPlugged(Workspace::audio));
    ASSERT_TRUE(WorkspaceRegistry::isPlugged(Workspace::color));
    // Each factory builds a new widget for the model, held by a unique_ptr.
    const std::unique_ptr<QWidget> audio(WorkspaceRegistry::factory(Workspace::audio)(m));
    const std::unique_ptr<QWidget> color(WorkspaceRegistry::factory(Workspace::color)(m));
    EXPECT_TRUE(dynamic_cast<AudioWorkspace*>(audio.get()));
    EXPECT_TRUE(dynamic_cast<ColorWorkspace*>(color.get()));
    // Empties the registry again so later tests start clean.
    WorkspaceRegistry::clear();
}

}  // namespace
}  // namespace orv
