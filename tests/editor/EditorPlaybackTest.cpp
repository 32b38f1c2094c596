// Program and Source playback on the controller: the playhead's limits, play
// and stop, J/K/L, reverse stepping on the manual clock, the observers and
// the Source viewer.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/PlaybackMath.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/ProbeFixtures.h"

using namespace orv;
using namespace orv::testing;

namespace {

using EditorPlayback = EditorTest;

// One frame's duration at 30 fps, so each advance by it is one tick of the manual clock.
constexpr double frame30 = 1.0 / 30;

TEST_F(EditorPlayback, ThePlayheadStaysWithinTheSequenceAndOnePastItsEnd) {
    EditorModel& m = make(projectWithClip(100));
    // The focus is put on the source first to show that setting the program playhead brings it
    // back to the program.
    m.setFocus(ViewerFocus::source);
    m.setPlayhead(-5);
    EXPECT_EQ(m.playhead(), 0);
    EXPECT_EQ(m.focus(), ViewerFocus::program);
    // Values are clamped to the range 0 through the duration, so 110 on a 100-frame sequence gives
    // 100, one past the last frame.
    m.setPlayhead(110);
    EXPECT_EQ(m.playhead(), 100);
    m.setPlayhead(42);
    EXPECT_EQ(m.playhead(), 42);

    model.reset();
    EditorModel& empty = make(projectWithClip(0));
    // With a duration of 0, every value is held at 0.
    for (std::int64_t frame : {-3, 0, 7}) {
        empty.setPlayhead(frame);
        EXPECT_EQ(empty.playhead(), 0);
    }
}

TEST_F(EditorPlayback, PlayingForwardFromTheLastFrameStartsOver) {
    EditorModel& m = make(projectWithClip(100));
    // Playing from 98 starts there; only the last frame, 99, or the position one past it, 100,
    // rewinds to 0.
    m.setPlayhead(98);
    m.play(1);
    EXPECT_EQ(m.playhead(), 98);
    EXPECT_EQ(m.playRate(), 1.0f);
    EXPECT_EQ(m.player().rate(), 1.0f);
    m.stop();
    for (std::int64_t frame : {99, 100}) {
        m.setPlayhead(frame);
        m.play(1);
        EXPECT_EQ(m.playhead(), 0);
        m.stop();
    }
}

TEST_F(EditorPlayback, JklShuttlesAndStops) {
    EditorModel& m = make(projectWithClip(100));
    m.setPlayhead(50);
    std::vector<float> rates;
    for (int i = 0; i < 5; ++i) {
        m.jkl(U'l');
        rates.push_back(m.playRate());
    }
    // Each L doubles the forward rate up to 8, where it stays.
    EXPECT_EQ(rates, (std::vector<float>{1, 2, 4, 8, 8}));
    m.jkl(U'j');
    EXPECT_EQ(m.playRate(), -1.0f);
    EXPECT_EQ(m.player().rate(), 0.0f);  // backwards by stepping, the player paused
    // A second J doubles the reverse rate to -2, and K stops playback from either direction.
    m.jkl(U'j');
    EXPECT_EQ(m.playRate(), -2.0f);
    m.jkl(U'k');
    EXPECT_EQ(m.playRate(), 0.0f);
    m.togglePlay();
    EXPECT_EQ(m.playRate(), 1.0f);
    m.togglePlay();
    EXPECT_EQ(m.playRate(), 0.0f);
}

TEST_F(EditorPlayback, ReversePlaySteps_OneTickPerFrame_AndStopsAtTheStart) {
    struct Case {
        float rate;
        std::int64_t from;
        std::vector<std::int64_t> ticks;  // the playhead after each tick
    };
    // Each tick moves the playhead by the rate in frames and stops at 0: -8 from 20 goes 12, 4,
    // then 0 rather than -4, and -2 from 3 goes 1, then 0.
    for (const Case& c : {Case{-1, 2, {1, 0}}, Case{-2, 3, {1, 0}}, Case{-8, 20, {12, 4, 0}}}) {
        SCOPED_TRACE(c.rate);
        EditorModel& m = make(projectWithClip(100));
        m.setPlayhead(c.from);
        m.play(c.rate);
        // play does not step at once; the first move waits for a tick.
        EXPECT_EQ(m.playhead(), c.from);
        for (std::int64_t expected : c.ticks) {
            scheduler->advance(frame30);
            EXPECT_EQ(m.playhead(), expected);
        }
        EXPECT_EQ(m.playRate(), 0.0f);  // stopped at frame 0
        scheduler->advance(1);
        EXPECT_EQ(m.playhead(), 0);
    }

    // A forward play drops the stepping at once.
    EditorModel& m = make(projectWithClip(100));
    m.setPlayhead(50);
    m.play(-1);
    m.play(1);
    scheduler->advance(1);
    // A second of clock time leaves the playhead at 50, so no reverse step ran after play(1).
    EXPECT_EQ(m.playhead(), 50);
}

TEST_F(EditorPlayback, StopClearsTheMetersAndRefreshesTheScopesShortlyAfter) {
    Project project = projectWithClip(100);
    const Uuid a1 = project.active().audio[0].id;
    builder->stems[a1] = Mixer::Stem{{}, {0.5f}, {0.25f}};
    EditorModel& m = makeBuilt(project);
    m.play(1);
    scheduler->advance(0.04);  // one meter tick at time 0
    EXPECT_EQ(m.meters().at(a1), (LevelPair{0.5f, 0.25f}));
    EXPECT_EQ(m.masterMeter(), (LevelPair{0.5f, 0.25f}));

    m.setWorkspace(Workspace::color);
    m.stop();
    EXPECT_TRUE(m.meters().empty());
    EXPECT_EQ(m.masterMeter(), LevelPair{});
    // No retry is counted at stop itself; the refresh runs on a later tick.
    EXPECT_EQ(m.scopeRetries(), 0);
    scheduler->advance(0.05);  // the refresh finds no frame and asks for a retry 0.3 s later
    scheduler->advance(0.3);
    EXPECT_EQ(m.scopeRetries(), 1);
}

TEST_F(EditorPlayback, TheObserversMoveThePlayheadsOnlyWhilePlaying) {
    EditorModel& m = make(projectWithClip(100));
    m.setPlayhead(10);
    // MediaTime(45, 30) is frame 45 at 30 fps.
    m.programTimeObserved(media::MediaTime(45, 30));
    EXPECT_EQ(m.playhead(), 10);  // stopped: the set value stays

    m.play(1);
    m.programTimeObserved(media::MediaTime(45, 30));
    EXPECT_EQ(m.playhead(), 45);
    EXPECT_EQ(m.playRate(), 1.0f);
    m.player().pause();  // the player reached the end by itself
    m.programTimeObserved(media::MediaTime(60, 30));
    // A paused player still moves the playhead to the observed frame, but the play rate drops to
    // 0.
    EXPECT_EQ(m.playhead(), 60);
    EXPECT_EQ(m.playRate(), 0.0f);

    m.sourceTimeObserved(media::MediaTime(3, 1));
    EXPECT_EQ(m.sourcePlayhead(), 0);  // the source player is not running
}

class EditorSource : public EditorPlayback {
protected:
    fixtures::TempFolder folder;

    // The still's path does not exist; loading it needs no file, because the source player is left
    // empty.
    static MediaItem picture() {
        MediaItem item;
        item.name = "Still";
        item.kind = MediaKind::image;
        item.path = "/nonexistent/still.png";
        item.width = 640;
        item.height = 480;
        item.hasVideo = true;
        return item;
    }
    MediaItem movie() {
        MediaItem item;
        item.name = "Movie";
        item.kind = MediaKind::video;
        item.path = folder.file("movie.mp4");
        item.duration = 10.0 / 30;
        item.hasVideo = true;
        // The fixture movie is written only when absent, so later calls in the same folder reuse
        // it.
        if (!std::filesystem::exists(item.path)) fixtures::writeMovie(item.path, fixtures::Movie{});
        return item;
    }
    // Returns the path of the first segment on the first track of the player's current
    // composition, or an empty string when any of these is missing.
    static std::string playingPath(media::Player& player) {
        auto item = player.currentItem();
        if (!item || !item->composition() || item->composition()->tracks().empty()) return {};
        const auto& segments = item->composition()->tracks().front().segments();
        return segments.empty() ? std::string() : segments.front().path;
    }
};

TEST_F(EditorSource, APictureLastsFiveSecondsAndEmptiesTheSourcePlayer) {
    Project project = projectWithClip(100, {30000, 1001});
    const MediaItem still = picture();
    project.media.push_back(still);
    EditorModel& m = make(project);
    // Source marks set before loadSource are cleared by it.
    m.setSourceIn(3);
    m.setSourceOut(9);
    m.loadSource(still.id);
    EXPECT_EQ(m.sourceMediaID(), still.id);
    EXPECT_EQ(m.selectedMediaID(), still.id);
    EXPECT_FALSE(m.sourceIn() || m.sourceOut());
    EXPECT_EQ(m.focus(), ViewerFocus::source);
    EXPECT_EQ(m.player().currentItem(), nullptr);
    EXPECT_EQ(m.sourcePlayer().currentItem(), nullptr);
    // Five seconds at 30000/1001 is 149.85 frames, given as 150.
    EXPECT_EQ(m.sourceLimit(still), 150);

    m.setSourcePlayhead(1000);
    // Unlike the program playhead, the source playhead is held at the last frame, 149, rather than
    // one past it, and step cannot move it further.
    EXPECT_EQ(m.sourcePlayhead(), 149);
    m.step(1);
    EXPECT_EQ(m.sourcePlayhead(), 149);
    m.setSourcePlayhead(-4);
    EXPECT_EQ(m.sourcePlayhead(), 0);
    m.step(-1);
    EXPECT_EQ(m.sourcePlayhead(), 0);
    m.step(7);
    EXPECT_EQ(m.sourcePlayhead(), 7);
    EXPECT_EQ(m.focus(), ViewerFocus::source);

    m.loadSource(Uuid::make());  // unknown: nothing changes
    EXPECT_EQ(m.sourceMediaID(), still.id);
}

TEST_F(EditorSource, WithoutSourceMediaTheTransportActsOnTheProgram) {
    EditorModel& m = make(projectWithClip(100));
    m.setFocus(ViewerFocus::source);
    m.setSourcePlayhead(12);
    EXPECT_EQ(m.sourcePlayhead(), 0);
    EXPECT_EQ(m.focus(), ViewerFocus::source);
    m.togglePlay();
    EXPECT_EQ(m.playRate(), 1.0f);
    m.jkl(U'k');
    EXPECT_EQ(m.playRate(), 0.0f);
    m.setFocus(ViewerFocus::source);
    // With nothing in the source, step moves the program playhead from 0 to 5 and hands the focus
    // to the program.
    m.step(5);
    EXPECT_EQ(m.playhead(), 5);
    EXPECT_EQ(m.focus(), ViewerFocus::program);
}

TEST_F(EditorSource, AMovieOpensItsProxyOnlyWhenTheProxyFileExists) {
    MediaItem item = movie();
    item.proxyPath = folder.file("missing-proxy.mov");
    Project project = projectWithClip(100);
    project.media.push_back(item);
    EditorModel& m = make(project);
    m.loadSource(item.id);
    // The proxy path is set but no file exists there, so the original plays; 10 frames is the
    // movie's length at 30 fps.
    EXPECT_EQ(playingPath(m.sourcePlayer()), item.path);
    EXPECT_EQ(m.sourceLimit(item), 10);

    std::filesystem::copy_file(item.path, *item.proxyPath);
    // The proxy is chosen at load time, so the item is loaded again after the copy and after
    // proxies are turned off.
    m.loadSource(item.id);
    EXPECT_EQ(playingPath(m.sourcePlayer()), *item.proxyPath);
    m.setUseProxies(false);
    m.loadSource(item.id);
    EXPECT_EQ(playingPath(m.sourcePlayer()), item.path);

    m.jkl(U'l');
    m.jkl(U'l');
    // The two L presses shuttle only the source player, up to rate 2.
    EXPECT_EQ(m.sourcePlayer().rate(), 2.0f);
    EXPECT_EQ(m.playRate(), 0.0f);  // the program is untouched
    m.sourceTimeObserved(media::MediaTime(4, 30));
    EXPECT_EQ(m.sourcePlayhead(), 4);
    m.jkl(U'k');
    EXPECT_EQ(m.sourcePlayer().rate(), 0.0f);
    m.togglePlay();
    EXPECT_EQ(m.sourcePlayer().rate(), 1.0f);
    m.setSourcePlayhead(3);
    // Setting the source playhead pauses the source player.
    EXPECT_EQ(m.sourcePlayer().rate(), 0.0f);
}

}  // namespace
