// The controller with the real composition builder and player: a build is
// installed at the playhead, keeps a running rate across rebuilds, and the
// scopes measure the program frame at 320 pixels wide.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "engine/AudioCache.h"
#include "tests/CrossfadeWithoutSpareFootage.h"
#include "tests/editor/EditorTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

using EditorRealBuild = EditorTest;

// Lets the delay pass, then runs posted work until a new build is installed
// (the build runs on the build thread; 60 s hang guard).
void awaitInstall(EditorModel& model, ManualScheduler& scheduler, double delay) {
    const CompositionBuild* before = model.build();
    scheduler.advance(delay);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (model.build() == before && std::chrono::steady_clock::now() < deadline)
        scheduler.waitForPost(std::chrono::milliseconds(20));
    ASSERT_NE(model.build(), before);
}

TEST_F(EditorRealBuild, InstallsAtThePlayheadAndKeepsARunningRate) {
    EditorModel& m = make(projectWithClip(60), true);
    m.setPlayhead(20);
    awaitInstall(m, *scheduler, 0);
    ASSERT_NE(m.build(), nullptr);
    EXPECT_EQ(m.build()->duration, 60);
    const auto first = m.player().currentItem();
    ASSERT_TRUE(first);
    EXPECT_EQ(m.player().currentTime(), media::MediaTime(20, 30));
    EXPECT_EQ(m.player().rate(), 0.0f);

    m.player().setRate(2);
    m.editSeq("Trim", false, true, [](OrvSequence& s) { s.trim(s.video[0].clips[0].id, TrimEdge::tail, -30, false); });
    awaitInstall(m, *scheduler, EditorModel::editRebuildDelay);
    EXPECT_EQ(m.build()->duration, 30);
    EXPECT_NE(m.player().currentItem(), first);
    EXPECT_EQ(m.player().rate(), 2.0f);
    EXPECT_EQ(m.player().currentTime(), media::MediaTime(20, 30));
}

TEST_F(EditorRealBuild, ScopesMeasureTheProgramFrameThreeHundredTwentyWide) {
    EditorModel& m = make(projectWithClip(30), true);  // 1920 x 1080, pure red
    awaitInstall(m, *scheduler, 0);
    m.setWorkspace(Workspace::color);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m.scopes() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m.updateScopes();
    }
    ASSERT_TRUE(m.scopes());
    const ScopeData& scopes = *m.scopes();
    EXPECT_EQ(scopes.width, 320);
    EXPECT_EQ(scopes.waveCols, 240);
    EXPECT_EQ(scopes.histR[255], 320u * 180u);
    EXPECT_EQ(scopes.histG[0], 320u * 180u);

    // With no new frame the last one is measured again.
    m.setScopes(std::nullopt);
    m.updateScopes();
    ASSERT_TRUE(m.scopes());
    EXPECT_EQ(m.scopes()->histR[255], 320u * 180u);
}

// An edit of a sound clip replaces its track's stem: once the new build is
// installed and the player has let the old one go, the old stem file is gone;
// the new one stays while it plays.
TEST_F(EditorRealBuild, AnInstalledBuildLetsTheStemItReplacedGo) {
    const std::filesystem::path folder = processFolder() / "replaced-stem";
    std::filesystem::create_directories(folder);
    MediaItem tone;
    tone.name = "tone.wav";
    tone.kind = MediaKind::audio;
    tone.path = (folder / "tone.wav").string();
    tone.duration = 1;
    tone.hasAudio = true;
    {
        std::vector<float> mono(48000, 0.25f);
        const auto bytes = *AudioCache::wavData(mono, 48000);
        std::ofstream(tone.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Project project = projectWithClip(30);
    project.media.push_back(tone);
    Clip sound;
    sound.source = ClipSource::media(tone.id);
    sound.duration = 30;
    sound.sourceLimit = 30;
    project.active().audio[0].clips.push_back(sound);
    const Uuid track = project.active().audio[0].id;

    EditorModel& m = make(std::move(project), true);
    awaitInstall(m, *scheduler, 0);
    if (m.build()->stems.empty()) awaitInstall(m, *scheduler, 0);  // after the quick picture, the whole build
    ASSERT_EQ(m.build()->stems.count(track), 1u);
    const std::filesystem::path first = m.build()->stems.at(track).url;
    ASSERT_TRUE(std::filesystem::exists(first));

    m.updateClip(sound.id, "Clip Gain", false, true, [](Clip& c) { c.audio.edit().gainDB = -6; });
    awaitInstall(m, *scheduler, EditorModel::editRebuildDelay);
    ASSERT_EQ(m.build()->stems.count(track), 1u);
    const std::filesystem::path second = m.build()->stems.at(track).url;
    EXPECT_NE(second, first);
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_FALSE(std::filesystem::exists(first));
}

// The Program viewer's picture: the colour that fills the scopes' frame, or
// none when no frame comes (30 s hang guard).
std::optional<RGBA> programColour(EditorModel& m) {
    m.setWorkspace(Workspace::color);
    m.setScopes(std::nullopt);
    // The player hands out black until the installed item's first frame is
    // drawn; the colour is read once a picture is there (or at the deadline).
    const auto black = [](const ScopeData& scopes) {
        const std::uint32_t all = std::accumulate(scopes.histR.begin(), scopes.histR.end(), 0u);
        return scopes.histR[0] == all && scopes.histG[0] == all && scopes.histB[0] == all;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!m.scopes() || black(*m.scopes())) && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m.updateScopes();
    }
    if (!m.scopes()) return std::nullopt;
    const std::uint32_t all = std::accumulate(m.scopes()->histR.begin(), m.scopes()->histR.end(), 0u);
    const auto full = [&](const auto& histogram) { return histogram[255] == all ? 1.0 : 0.0; };
    return RGBA{full(m.scopes()->histR), full(m.scopes()->histG), full(m.scopes()->histB), 1};
}

// A large sequence of alternating red and blue clips: the picture at the
// playhead is on screen while the whole build is still running.
TEST_F(EditorRealBuild, ALargeSequenceShowsThePlayheadsFrameBeforeItsWholeBuildEnds) {
    Project project = projectWithClip(0);
    std::vector<Clip> clips;
    for (std::int64_t i = 0; i < 2500; ++i) {
        Clip clip;
        clip.source = ClipSource::color(i % 2 ? RGBA{0, 0, 1, 1} : RGBA{1, 0, 0, 1});
        clip.start = i * 10;
        clip.duration = 10;
        clips.push_back(clip);
    }
    project.active().video[0].clips = SharedList<Clip>(std::move(clips));

    // The whole build waits until the test lets it go (or it is cancelled).
    auto release = std::make_shared<std::atomic<bool>>(false);
    EditorServices services;
    services.host = host;
    services.scheduler = scheduler;
    services.playerOptions.silent = true;
    services.playerOptions.hostClock = clock;
    services.builder = [release](const Project& p, const OrvSequence& s, const BuildOptions& o,
                                 const BuildCancelCheck& cancelled) {
        while (!o.region && !release->load() && !cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return CompositionBuilder::build(p, s, o, cancelled);
    };
    model = std::make_unique<EditorModel>(std::move(project), std::move(services));
    EditorModel& m = *model;
    m.setPlayhead(12'355);  // clip 1235: blue

    awaitInstall(m, *scheduler, 0);
    ASSERT_NE(m.build(), nullptr);
    EXPECT_LT(m.build()->plan->entries.size(), 100u);  // the quick picture
    EXPECT_EQ(m.player().currentTime(), media::MediaTime(12'355, 30));
    EXPECT_EQ(programColour(m), (RGBA{0, 0, 1, 1}));

    release->store(true);
    awaitInstall(m, *scheduler, 0);
    EXPECT_EQ(m.build()->plan->entries.size(), 2500u);
    EXPECT_EQ(programColour(m), (RGBA{0, 0, 1, 1}));
}

// The centre pixel of the picture the player shows at `frame` once its seek
// has landed there: red, green, blue (-1 when no such picture comes; 30 s hang guard).
std::array<int, 3> programPixelAt(EditorModel& m, media::PlayerItemVideoOutput& output, std::int64_t frame) {
    m.setPlayhead(frame);
    const media::MediaTime wanted(frame, 30);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        media::MediaTime shown = media::MediaTime::invalid();
        const std::optional<media::PixelBuffer> picture =
            output.copyPixelBufferForItemTime(m.player().currentItem()->currentTime(), &shown);
        if (picture && shown == wanted) {
            const std::uint8_t* px = picture->row(picture->height / 2) + 4 * (picture->width / 2);
            return {px[2], px[1], px[0]};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {-1, -1, -1};
}

// A 10-frame crossfade where neither clip has spare footage (the red clip
// ends on its file's last frame, the blue one starts on its file's first),
// stepped through frame by frame in the Program viewer: every frame mixes
// both pictures, the blue share rises, and the picture never sinks to black.
TEST_F(EditorRealBuild, TheProgramViewerShowsACrossfadeWithoutSpareFootageMixedInEveryFrame) {
    const std::filesystem::path folder = processFolder() / "crossfade-without-handles";
    std::filesystem::create_directories(folder);
    const auto [red, blue] = crossfadeMovies(folder);
    Project project = projectWithClip(0);
    project.media = SharedList<MediaItem>{red, blue};
    layCrossfade(project.active(), red, blue);
    EditorModel& m = make(std::move(project), true);
    awaitInstall(m, *scheduler, 0);
    const auto output = std::make_shared<media::PlayerItemVideoOutput>();
    m.player().currentItem()->addOutput(output);

    expectCrossfadeMixedInEveryFrame([&](std::int64_t frame) {
        const auto [r, g, b] = programPixelAt(m, *output, frame);
        return std::pair{r, b};
    });
}

}  // namespace
