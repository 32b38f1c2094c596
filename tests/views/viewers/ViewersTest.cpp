// The Source and Program viewers, the transport and the scopes panel over a
// real controller (manual scheduler, silent players): what they show for the
// controller's state and which controller calls their gestures make.
#include <gtest/gtest.h>

#include <QTest>

#include <thread>

#include "engine/AudioCache.h"
#include "engine/delivery/ThumbCache.h"
#include "registry/WorkspaceRegistry.h"
#include "tests/engine/ProbeFixtures.h"
#include "tests/views/viewers/ViewersTestSupport.h"
#include "views/viewers/PlayerView.h"
#include "views/viewers/RegisterViewers.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/ScopesPanel.h"
#include "views/viewers/ScrubBar.h"
#include "views/viewers/SourceViewer.h"
#include "views/viewers/TransportBar.h"
#include "views/viewers/ViewerScreen.h"
#include "views/viewers/WaveformStrip.h"
#include "widgets/LCDTime.h"
#include "widgets/OrbButton.h"
#include "widgets/PillButton.h"
#include "widgets/TAAnodizedPill.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/ThemedLabel.h"

using namespace orv;
using namespace orv::viewerstest;
using orv::testing::projectWithClip;

namespace {

class Viewers : public ViewerTest {
protected:
    // The controller over a 100-frame sequence at `rate` with `item` among its media.
    EditorModel& makeWith(const MediaItem& item, FrameRate rate = {25, 1}) {
        // The clip fills the 100-frame sequence, and `item` is appended after whatever media
        // `projectWithClip` already put in the project.
        Project project = projectWithClip(100, rate);
        project.media.push_back(item);
        return makeBuilt(project);
    }
};

// Resizes before showing, so the first layout already runs at the test size, which defaults to 640
// by 480.
void showAt(QWidget& widget, QSize size = {640, 480}) {
    widget.resize(size);
    widget.show();
}

// Builds a video media item with the given path and duration in seconds. Every other field keeps
// its default, so width, height and audio stay unset.
MediaItem movieItem(std::string path, double seconds) {
    MediaItem item;
    item.name = "Interview.mov";
    item.kind = MediaKind::video;
    item.path = std::move(path);
    item.duration = seconds;
    item.hasVideo = true;
    return item;
}

// The frame the scrub bar reports for a press at bar point x (zoom 1).
QPointF onBar(const ScrubBar& bar, double x) { return bar.barRect().topLeft() + QPointF(x, 4); }

// ---- Source viewer ----

TEST_F(Viewers, SourceWithoutAnItem) {
    // No media is loaded into the Source side, so every check below describes the empty state.
    EditorModel& m = makeBuilt();
    SourceViewer viewer(m);
    showAt(viewer);
    EXPECT_EQ(viewer.nameLabel()->text(), "Double-click a clip in the bin");
    EXPECT_FALSE(viewer.timecode()->isVisible());
    EXPECT_EQ(viewer.picture()->mode(), SourcePicture::Mode::placeholder);
    EXPECT_FALSE(viewer.scrubBar()->isVisible());
    EXPECT_TRUE(viewer.transport()->isVisible());
    // The three edit buttons stay visible and enabled even with nothing loaded. Pressing one then
    // raises an alert instead of editing, as `EditButtonsPlaceTheMarkedSourceOrSayThereIsNone`
    // shows.
    for (PillButton* button : {viewer.insertButton(), viewer.overwriteButton(), viewer.appendButton()})
        EXPECT_TRUE(button->isVisible() && button->isEnabled());
    EXPECT_EQ(viewer.insertButton()->help(), "Insert (,): opens room on every track and drops the marked part in");
    EXPECT_EQ(viewer.overwriteButton()->help(), "Overwrite (.): replaces what is on the timeline");
    EXPECT_EQ(viewer.appendButton()->help(), "Append (E): adds it after the last clip");
    EXPECT_TRUE(viewer.overwriteButton()->prominent());
    EXPECT_FALSE(viewer.insertButton()->prominent());
    EXPECT_FALSE(viewer.readout()->isVisible());
    // The viewer's picture surface is bound to the controller's source player, not the program
    // player.
    EXPECT_EQ(viewer.screen()->surface()->player(), &m.sourcePlayer());
}

TEST_F(Viewers, SourceReadoutTitleAndScrubBarFollowTheController) {
    // Ten seconds at the default 25 fps gives the source 250 frames. The path need not exist,
    // because only the item's fields are read here.
    const MediaItem item = movieItem("/nonexistent/interview.mov", 10);
    EditorModel& m = makeWith(item);
    SourceViewer viewer(m);
    showAt(viewer);
    // Loading the item switches the title to its name and the picture to surface mode.
    m.loadSource(item.id);
    EXPECT_EQ(viewer.nameLabel()->text(), "Interview.mov");
    EXPECT_TRUE(viewer.timecode()->isVisible());
    EXPECT_EQ(viewer.picture()->mode(), SourcePicture::Mode::surface);
    EXPECT_FALSE(viewer.readout()->isVisible());  // neither mark set

    m.setSourcePlayhead(60);
    // Frame 60 at 25 fps is 2 seconds and 10 frames.
    EXPECT_EQ(viewer.timecode()->text(), "00:00:02:10");
    // Playhead 60 over the 250-frame length, with no in or out mark and no markers.
    EXPECT_EQ(viewer.scrubBar()->state(), (ScrubState{60, 250, std::nullopt, std::nullopt, {}}));
    m.setSourceIn(50);
    EXPECT_TRUE(viewer.readout()->isVisible());
    // With only the in mark at 50, the length runs to the end of the source: 250 − 50 = 200
    // frames, which is 8 seconds.
    EXPECT_EQ(viewer.readout()->text(), QString::fromUtf8("In 00:00:02:00   Out —   Length 00:00:08:00"));
    m.setSourceIn(std::nullopt);
    m.setSourceOut(50);
    // With only the out mark at 50, the length runs from frame 0: 50 frames, which is 2 seconds.
    EXPECT_EQ(viewer.readout()->text(), QString::fromUtf8("In —   Out 00:00:02:00   Length 00:00:02:00"));
    EXPECT_EQ(viewer.scrubBar()->state().markOut, 50);
    m.setSourceOut(std::nullopt);
    // Once both marks are cleared again, the readout hides.
    EXPECT_FALSE(viewer.readout()->isVisible());
    keepForViewing(grabImage(viewer), QStringLiteral("source-viewer-marked"));
}

TEST_F(Viewers, SourceScrubAndPictureClicksGoThroughTheController) {
    const MediaItem item = movieItem("/nonexistent/interview.mov", 10);
    EditorModel& m = makeWith(item);
    SourceViewer viewer(m);
    showAt(viewer);
    m.loadSource(item.id);
    // Focus is moved away first, so the press below must be what brings it back to the Source
    // viewer.
    m.setFocus(ViewerFocus::program);
    EXPECT_FALSE(viewer.screen()->isFocused());

    ScrubBar& bar = *viewer.scrubBar();
    const double w = bar.barRect().width();
    // Half the bar's width over 250 frames lands on frame 125. The same press also moves focus to
    // the source side.
    sendMouse(bar, QEvent::MouseButtonPress, onBar(bar, w / 2));
    EXPECT_EQ(m.sourcePlayhead(), 125);
    EXPECT_EQ(m.focus(), ViewerFocus::source);
    EXPECT_TRUE(viewer.screen()->isFocused());
    sendMouse(bar, QEvent::MouseMove, onBar(bar, w * 3));  // past the end: the controller clamps
    // 249 is the last frame of the 250-frame source.
    EXPECT_EQ(m.sourcePlayhead(), 249);
    sendMouse(bar, QEvent::MouseMove, onBar(bar, -w));
    EXPECT_EQ(m.sourcePlayhead(), 0);
    // The release carries no button, which ends the drag, so the later move no longer seeks.
    sendMouse(bar, QEvent::MouseButtonRelease, onBar(bar, -w), Qt::NoButton);
    sendMouse(bar, QEvent::MouseMove, onBar(bar, w / 2), Qt::NoButton);  // released: nothing
    EXPECT_EQ(m.sourcePlayhead(), 0);

    m.setFocus(ViewerFocus::program);
    // The playhead is set first so the check below can show that a click on the picture leaves it
    // where it was.
    m.setSourcePlayheadValue(40);
    clickCentre(*viewer.screen());
    EXPECT_EQ(m.focus(), ViewerFocus::source);
    EXPECT_EQ(m.sourcePlayhead(), 40);  // focus only
}

TEST_F(Viewers, SourcePictureShowsThePosterOnceItArrives) {
    fixtures::TempFolder folder;
    MediaItem still;
    still.name = "Still.png";
    still.kind = MediaKind::image;
    still.path = folder.file("still.png");
    still.width = 160;
    still.height = 90;
    still.hasVideo = true;
    // A 160 by 90 solid red image is written to disk, so the poster's colour can be checked at the
    // picture's centre.
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(QColor(230, 40, 40));
    ASSERT_TRUE(picture.save(QString::fromStdString(still.path)));
    EditorModel& m = makeWith(still, {30, 1});
    SourceViewer viewer(m);
    showAt(viewer);
    m.loadSource(still.id);
    EXPECT_EQ(viewer.picture()->mode(), SourcePicture::Mode::poster);
    // The picture is in poster mode, but no poster image is loaded yet.
    EXPECT_FALSE(viewer.picture()->poster());
    const QPoint middle = viewer.picture()->rect().center();
    EXPECT_EQ(grabImage(*viewer.picture()).pixelColor(middle), QColor(Qt::black));  // black until it arrives

    std::atomic<bool> made = false;
    // The poster is requested directly from the shared thumbnail cache. The flag is atomic because
    // the callback is not assumed to run on the test thread.
    ThumbCache::shared().request(still, [&] { made = true; });
    ASSERT_TRUE(pumpUntil([&] { return made.load(); }));
    // Bumping the thumbs version makes the picture read the cache again; only then does the poster
    // appear.
    m.setThumbsVersion(m.thumbsVersion() + 1);
    ASSERT_TRUE(viewer.picture()->poster());
    // A tolerance of 12 allows for scaling and colour conversion between the saved image and the
    // drawn one.
    EXPECT_TRUE(near(grabImage(*viewer.picture()).pixelColor(middle), QColor(230, 40, 40), 12));
    keepForViewing(grabImage(viewer), QStringLiteral("source-viewer-poster"));
}

TEST_F(Viewers, WaveformReadsCachedPeaksOnlyAndRedrawsWhenTheyArrive) {
    fixtures::TempFolder folder;
    MediaItem sound;
    sound.name = "Tone.wav";
    sound.kind = MediaKind::audio;
    sound.path = folder.file("tone.wav");
    sound.duration = 1.0 / 3;
    sound.hasAudio = true;
    fixtures::Movie tone;
    // A one-third-second WAV with 24-bit PCM sound and no picture, written to the item's path.
    tone.container = media::ContainerFormat::wav;
    tone.picture = false;
    tone.sound = true;
    tone.soundCodec = media::AudioCodec::pcm24;
    fixtures::writeMovie(sound.path, tone);
    EditorModel& m = makeWith(sound, {30, 1});
    SourceViewer viewer(m);
    showAt(viewer);
    m.loadSource(sound.id);
    EXPECT_EQ(viewer.picture()->mode(), SourcePicture::Mode::waveform);
    WaveformStrip* strip = viewer.picture()->waveform();
    ASSERT_TRUE(strip);
    EXPECT_FALSE(strip->peaks());  // drawing never decodes
    // Neither the strip nor the shared cache holds peaks until someone computes them.
    EXPECT_FALSE(AudioCache::shared().cachedPeaks(sound.path));
    // The strip is inset 20 px from each edge of the picture.
    EXPECT_EQ(strip->geometry(), viewer.picture()->rect().adjusted(20, 20, -20, -20));

    // Peaks are computed on another thread and the thread is joined, so they are already in the
    // cache when the version is bumped.
    std::thread background([&] { AudioCache::shared().peaks(sound); });  // as the controller does
    background.join();
    m.setThumbsVersion(m.thumbsVersion() + 1);
    ASSERT_TRUE(strip->peaks());
    // The strip shows the very peaks the shared cache now returns.
    EXPECT_EQ(strip->peaks(), AudioCache::shared().peaks(sound));
    const QImage shot = grabImage(*viewer.picture());
    keepForViewing(grabImage(viewer), QStringLiteral("source-viewer-waveform"));
    const QPoint middle = viewer.picture()->rect().center();
    EXPECT_TRUE(near(shot.pixelColor(middle), OV::clipAudio(), 12));
    // y = 10 lies inside the 20 px inset, above the strip.
    EXPECT_EQ(shot.pixelColor(middle.x(), 10), QColor(Qt::black));  // the inset, black
}

// ---- Program viewer ----

TEST_F(Viewers, ProgramTitleRowLabelAndPlaceholder) {
    // Each case gives a rate, a sequence length in frames, and the title-row label expected for a
    // 1280 by 720 sequence.
    struct Case {
        FrameRate rate;
        std::int64_t frames;
        const char* label;
    };
    const std::vector<Case> cases = {
        {{30000, 1001}, 100, "1280×720 · 29.97 fps"},
        {{25, 1}, 0, "1280×720 · 25 fps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Project project = projectWithClip(c.frames, c.rate);
        project.active().width = 1280;
        project.active().height = 720;
        // The build is finished by hand with `finishBuild(0)`, so the viewer is made over a
        // controller that has finished building.
        EditorModel& m = make(project);
        finishBuild(0);
        auto viewer = std::make_unique<ProgramViewer>(m, true);  // goes before its controller
        showAt(*viewer);
        EXPECT_EQ(viewer->nameLabel()->text(), "Sequence 1");
        EXPECT_EQ(viewer->sizeLabel()->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(viewer->timecode()->text(), "00:00:00:00");
        EXPECT_EQ(viewer->timecode()->toolTip(), "Timeline position");
        // The placeholder shows only for the empty sequence.
        EXPECT_EQ(viewer->placeholder()->isVisible(), c.frames == 0);
        // An empty sequence still gives the scrub bar a length of 1.
        EXPECT_EQ(viewer->scrubBar()->state().length, std::max<std::int64_t>(c.frames, 1));
        EXPECT_FALSE(viewer->badge()->isVisible());
        EXPECT_EQ(viewer->screen()->surface()->player(), &m.player());
        keepForViewing(grabImage(*viewer), QStringLiteral("program-viewer-%1").arg(c.frames));
        // The viewer is destroyed before the fixture's controller, and both are reset so the next
        // case starts fresh.
        viewer.reset();
        model.reset();
    }
}

// A very long sequence name gives way first, down to what it keeps;
// only then does the size and rate text beside it.
TEST_F(Viewers, ProgramHeadingGivesAVeryLongNameWayBeforeTheSize) {
    Project project = projectWithClip(100, {30000, 1001});
    std::string name;
    while (name.size() < 140) name += "Harbour festival cut, final grade with the new titles and sound mix, ";
    name.resize(140);
    project.active().name = name;
    EditorModel& m = make(project);
    finishBuild(0);
    auto viewer = std::make_unique<ProgramViewer>(m, true);  // goes before its controller
    const QWidget* title = viewer->nameLabel();
    const QWidget* size = viewer->sizeLabel();
    const auto showAtWidth = [&](int width) {
        showAt(*viewer, {width, 400});
        // Several event passes let queued layout requests run before any widths are read.
        for (int pass = 0; pass < 4; ++pass) QCoreApplication::processEvents();
    };
    // Wide enough for what the name keeps and the size: the name alone gives way.
    showAtWidth(700);
    EXPECT_LT(title->width(), title->sizeHint().width());
    const int kept = static_cast<int>(ProgramViewer::nameKeptPt);
    // At 700 px the name is narrower than it asks for, yet still wider than the minimum it keeps.
    EXPECT_GT(title->width(), kept);
    EXPECT_EQ(size->width(), size->sizeHint().width()) << "the size text gave way before the name";
    keepForViewing(grabImage(*viewer), QStringLiteral("program-viewer-long-name-700"));
    // Narrower than any row the main window gives it: the name keeps what it
    // keeps and the size text gives way.
    showAtWidth(340);
    // At 340 px the name sits exactly at `nameKeptPt`, and only the size text shrinks below its
    // hint.
    EXPECT_EQ(title->width(), kept);
    EXPECT_LT(size->width(), size->sizeHint().width());
    EXPECT_GT(size->width(), 0);
    keepForViewing(grabImage(*viewer), QStringLiteral("program-viewer-long-name-340"));
    viewer.reset();
}

TEST_F(Viewers, ProgramShuttleBadgeFollowsThePlayRate) {
    EditorModel& m = makeBuilt();
    ProgramViewer viewer(m, true);
    viewer.show();
    // Each rate is paired with the badge text it should show, or with no text when the badge must
    // hide. Rates 1, −1 and 0 show no badge.
    const std::vector<std::pair<float, std::optional<const char*>>> cases = {
        {1, std::nullopt}, {2, "2×"}, {-1, std::nullopt}, {-8, "◀ 8×"}, {0, std::nullopt}, {4, "4×"}};
    for (const auto& [rate, text] : cases) {
        SCOPED_TRACE(rate);
        m.setPlayRate(rate);
        EXPECT_EQ(viewer.badge()->isVisible(), text.has_value());
        if (text) {
            EXPECT_EQ(viewer.badge()->text(), QString::fromUtf8(*text));
        }
    }
    // One L while playing forwards at normal speed; J while playing backwards at -4.
    m.stop();
    // From a stop, the first L starts forward play and the second doubles it to 2×.
    m.jkl(U'l');
    m.jkl(U'l');
    EXPECT_EQ(viewer.badge()->text(), QString::fromUtf8("2×"));
    m.stop();
    // The playhead is moved off frame 0 so backward play has room to run.
    m.setPlayhead(50);
    // From a stop, four J presses end at −8, which the badge shows as a backward arrow and 8×.
    m.jkl(U'j');
    m.jkl(U'j');
    m.jkl(U'j');
    m.jkl(U'j');
    EXPECT_EQ(viewer.badge()->text(), QString::fromUtf8("◀ 8×"));
    m.stop();
}

TEST_F(Viewers, ProgramScrubBarMarkersMarksAndGestures) {
    Project project = projectWithClip(100);
    // The duplicate 10 is kept on purpose. The scrub bar's state keeps the markers as stored, in
    // order and with duplicates.
    for (std::int64_t frame : {40, 10, 10}) {
        Marker marker;
        marker.frame = frame;
        project.active().markers.push_back(marker);
    }
    project.active().width = 320;
    project.active().height = 180;
    EditorModel& m = makeReal(project);
    ProgramViewer viewer(m, false);  // the marks show whatever the layout says
    showAt(viewer);
    m.setMarkIn(20);
    m.setMarkOut(30);
    // Playhead 0, length 100, the marks 20 and 30, and the three markers.
    EXPECT_EQ(viewer.scrubBar()->state(), (ScrubState{0, 100, 20, 30, {40, 10, 10}}));

    m.setFocus(ViewerFocus::source);
    // Playback is started so the press can be seen to stop it.
    m.play(1);
    ScrubBar& bar = *viewer.scrubBar();
    const double w = bar.barRect().width();
    sendMouse(bar, QEvent::MouseButtonPress, onBar(bar, w / 4));
    // A quarter of the bar's width over 100 frames is frame 25.
    EXPECT_EQ(m.playhead(), 25);
    EXPECT_EQ(m.playRate(), 0);  // scrubbing stops playback
    EXPECT_EQ(m.focus(), ViewerFocus::program);
    sendMouse(bar, QEvent::MouseMove, onBar(bar, w * 2));
    EXPECT_EQ(m.playhead(), 100);  // the sequence's duration at most
    sendMouse(bar, QEvent::MouseButtonRelease, onBar(bar, w * 2), Qt::NoButton);
    // The timecode shows the final playhead after the drag past the end.
    EXPECT_EQ(viewer.timecode()->text(), "00:00:03:10");

    m.setFocus(ViewerFocus::source);
    m.play(1);
    clickCentre(*viewer.screen());
    EXPECT_EQ(m.focus(), ViewerFocus::program);
    EXPECT_EQ(m.playRate(), 1.0f);  // focus only: no stop, no seek
    // Playback had been started at the end (frame 100), and the playhead now reads 0.
    EXPECT_EQ(m.playhead(), 0);     // play from the end started over
    m.stop();
}

TEST_F(Viewers, FocusRingMovesBetweenTheViewers) {
    EditorModel& m = makeBuilt();
    QWidget window;
    auto* source = new SourceViewer(m, &window);
    auto* program = new ProgramViewer(m, true, &window);
    source->setGeometry(0, 0, 480, 400);
    program->setGeometry(480, 0, 480, 400);
    window.resize(960, 400);
    window.show();
    // The program viewer starts with the focus ring.
    EXPECT_TRUE(program->screen()->isFocused());
    EXPECT_FALSE(source->screen()->isFocused());
    clickCentre(*source->screen());
    EXPECT_TRUE(source->screen()->isFocused());
    EXPECT_FALSE(program->screen()->isFocused());
    // 2 pt of accent inside the focused picture, 1 pt of faint white in the other.
    const QImage shot = grabImage(window);
    keepForViewing(shot, QStringLiteral("viewers-focus"));
    // Sample points sit 1 px in from each picture's left edge at half its height, which is inside
    // the ring.
    const QPoint sourceEdge = source->screen()->mapTo(&window, QPoint(1, source->screen()->height() / 2));
    const QPoint programEdge = program->screen()->mapTo(&window, QPoint(1, program->screen()->height() / 2));
    EXPECT_TRUE(near(shot.pixelColor(sourceEdge), TAVOKitHost::theme().accent, 30));
    // The program viewer is unfocused, so its edge must not be near the accent colour.
    EXPECT_FALSE(near(shot.pixelColor(programEdge), TAVOKitHost::theme().accent, 30));
    clickCentre(*program->screen());
    EXPECT_EQ(m.focus(), ViewerFocus::program);
}

// ---- Transport ----

TEST_F(Viewers, ProgramTransportDrivesTheController) {
    EditorModel& m = makeReal(smallProject(100));
    // `false` builds the program-side transport; the Source test below passes `true`.
    TransportBar bar(m, false);
    bar.show();
    const auto press = [&](TransportAction action) { QTest::mouseClick(bar.button(action), Qt::LeftButton); };
    OrbButton* playStop = bar.button(TransportAction::playStop);
    // While stopped, the play/stop orb shows the play symbol and is off.
    EXPECT_EQ(playStop->symbol(), "play.fill");
    EXPECT_FALSE(playStop->isOn());

    press(TransportAction::goToEnd);
    // Go to end lands on the sequence's duration, 100, not on its last frame.
    EXPECT_EQ(m.playhead(), 100);
    press(TransportAction::goToStart);
    EXPECT_EQ(m.playhead(), 0);
    m.setFocus(ViewerFocus::source);
    // Pressing any program transport button also takes the focus back to the program side.
    press(TransportAction::frameForward);
    EXPECT_EQ(m.playhead(), 1);
    EXPECT_EQ(m.focus(), ViewerFocus::program);
    press(TransportAction::frameBack);
    EXPECT_EQ(m.playhead(), 0);

    press(TransportAction::playStop);
    EXPECT_EQ(m.playRate(), 1.0f);
    EXPECT_EQ(playStop->symbol(), "pause.fill");
    EXPECT_TRUE(playStop->isOn());
    press(TransportAction::playForward);
    // Pressing play-forward while already playing at 1 raises the rate to 2.
    EXPECT_EQ(m.playRate(), 2.0f);
    press(TransportAction::playStop);
    EXPECT_EQ(m.playRate(), 0.0f);
    EXPECT_EQ(playStop->symbol(), "play.fill");
    m.setPlayhead(50);
    press(TransportAction::playBackward);
    EXPECT_EQ(m.playRate(), -1.0f);
    EXPECT_EQ(playStop->symbol(), "pause.fill");  // backwards is playing too
    m.stop();
    EXPECT_EQ(playStop->symbol(), "play.fill");  // follows the controller's rate

    // Each button's tooltip and orb size must match its entry in the shared button table.
    for (std::size_t i = 0; i < Transport::buttons().size(); ++i) {
        const TransportButton& spec = Transport::buttons()[i];
        EXPECT_EQ(bar.button(spec.action)->toolTip(), spec.help);
        EXPECT_EQ(bar.button(spec.action)->orbSize(), spec.size);
    }
    // The three mark buttons stand right of the seven others, after the spacer.
    bar.resize(600, bar.sizeHint().height());
    // `right()` equal to `width − 1` means the clear-marks button sits flush with the bar's right
    // edge.
    EXPECT_EQ(bar.button(TransportAction::clearMarks)->geometry().right(), bar.width() - 1);
    // More than 10 px lies between the last of the seven buttons and the first mark button.
    EXPECT_GT(bar.button(TransportAction::markIn)->x() - bar.button(TransportAction::goToEnd)->geometry().right(), 10);
}

TEST_F(Viewers, SourceTransportDrivesTheSourcePlayer) {
    fixtures::TempFolder folder;
    // Ten thirtieths of a second at 30 fps is 10 frames, numbered 0 to 9.
    const MediaItem item = movieItem(folder.file("movie.mp4"), 10.0 / 30);
    fixtures::writeMovie(item.path, fixtures::Movie{});
    EditorModel& m = makeWith(item, {30, 1});
    TransportBar bar(m, true);
    bar.show();
    const auto press = [&](TransportAction action) { QTest::mouseClick(bar.button(action), Qt::LeftButton); };
    m.loadSource(item.id);
    m.setFocus(ViewerFocus::program);

    press(TransportAction::goToEnd);  // 2^61 − 1 clamps to the last frame
    // Pressing a source transport button moves the focus to the Source side.
    EXPECT_EQ(m.sourcePlayhead(), 9);
    EXPECT_EQ(m.focus(), ViewerFocus::source);
    press(TransportAction::goToStart);
    EXPECT_EQ(m.sourcePlayhead(), 0);
    m.setFocus(ViewerFocus::program);
    press(TransportAction::frameForward);
    EXPECT_EQ(m.sourcePlayhead(), 1);
    // Only the source playhead moves; the program playhead stays at 0.
    EXPECT_EQ(m.playhead(), 0);
    EXPECT_EQ(m.focus(), ViewerFocus::source);

    OrbButton* playStop = bar.button(TransportAction::playStop);
    press(TransportAction::playStop);
    EXPECT_EQ(m.sourcePlayer().rate(), 1.0f);
    // Source play drives only the source player; the program rate stays 0.
    EXPECT_EQ(m.playRate(), 0.0f);
    EXPECT_EQ(playStop->symbol(), "pause.fill");
    press(TransportAction::playForward);
    EXPECT_EQ(m.sourcePlayer().rate(), 2.0f);
    press(TransportAction::playStop);
    EXPECT_EQ(m.sourcePlayer().rate(), 0.0f);
    EXPECT_EQ(playStop->symbol(), "play.fill");
}

// ---- Scopes ----

ScopeData solidGrey() {
    // 32 by 18 pixels with every byte, alpha included, set to 128: a flat mid-grey frame.
    std::vector<std::uint8_t> rgba(32 * 18 * 4, 128);
    return ScopeData::measure(rgba, 32, 18, 16);
}

TEST_F(Viewers, ScopesPanelPicksKindsAndShowsTheLatestMeasurement) {
    EditorModel& m = makeBuilt();
    ScopesPanel panel(m);
    panel.resize(420, 300);
    panel.show();
    EXPECT_EQ(panel.kind(), ScopeKind::waveform);
    EXPECT_FALSE(panel.view()->data());
    // The kind picker keeps a fixed width of 260.
    EXPECT_EQ(panel.picker()->width(), 260);
    keepForViewing(grabImage(panel), QStringLiteral("scopes-empty"));

    QTest::mouseClick(panel.picker()->segment(1), Qt::LeftButton);
    EXPECT_EQ(panel.kind(), ScopeKind::vector);
    // The controller's scope data stays empty, because picking a kind measures nothing.
    EXPECT_FALSE(m.scopes());  // the choice stays in the panel

    const ScopeData data = solidGrey();
    m.setScopes(data);
    // The panel's view shows the measurement the controller was given.
    EXPECT_EQ(panel.view()->data(), data);
    for (const ScopeKind kind : scopeKinds) {
        // The picker's segment index is taken to equal the kind's numeric value.
        QTest::mouseClick(panel.picker()->segment(static_cast<int>(kind)), Qt::LeftButton);
        EXPECT_EQ(panel.kind(), kind);
        keepForViewing(grabImage(panel), QStringLiteral("scopes-") + scopeKindText(kind));
    }
}

TEST_F(Viewers, ScopeViewDrawsTheCentreCellAndTheEmptyText) {
    // No controller is made in this test, so the application is ensured directly before building
    // widgets.
    ensureApplication();
    ScopeView empty(ScopeKind::vector, std::nullopt);
    empty.resize(300, 200);
    const QImage blank = grabImage(empty);
    ScopeView filled(ScopeKind::vector, solidGrey());
    filled.resize(300, 200);
    const QImage shot = grabImage(filled);
    // The centre cell of a grey frame: hue 0 at full opacity, where the empty view is dark.
    const std::vector<ScopeCell> cells = VectorscopeGeometry::of(300, 200).cells(solidGrey());
    ASSERT_EQ(cells.size(), 1u);
    // Rounding the cell's top-left corner up gives the first whole pixel inside the cell.
    const QPoint cell(static_cast<int>(std::ceil(cells[0].rect.left())), static_cast<int>(std::ceil(cells[0].rect.top())));
    ASSERT_LE(cell.x() + 1, cells[0].rect.right());  // a pixel wholly inside
    EXPECT_TRUE(near(shot.pixelColor(cell), QColor::fromHsvF(0, 0.6f, 1.0f), 20));
    // The empty view says so in its middle and draws no graticule.
    const int dark = blank.pixelColor(cell + QPoint(0, 40)).lightness();
    bool text = false;
    // Along row 100, between x = 100 and 199, at least one pixel must be more than 40 lighter than
    // the baseline; that is the empty text.
    for (int x = 100; x < 200; ++x) text = text || blank.pixelColor(x, 100).lightness() > dark + 40;
    EXPECT_TRUE(text);
    EXPECT_LT(dark, 60);
}

// ---- Mark and edit buttons ----

TEST_F(Viewers, MarkButtonsMarkTheirSide) {
    fixtures::TempFolder folder;
    const MediaItem item = movieItem(folder.file("movie.mp4"), 10.0 / 30);
    fixtures::writeMovie(item.path, fixtures::Movie{});
    EditorModel& m = makeWith(item, {30, 1});
    TransportBar program(m, false);
    TransportBar source(m, true);
    // Clicks go straight to a bar's buttons; neither bar is shown.
    const auto press = [](TransportBar& bar, TransportAction action) {
        QTest::mouseClick(bar.button(action), Qt::LeftButton);
    };
    m.setPlayhead(10);
    m.loadSource(item.id);  // the Source viewer has the focus now
    // The program bar marks the program side even while the Source viewer has the focus.
    press(program, TransportAction::markIn);
    EXPECT_EQ(m.markIn(), 10);
    EXPECT_EQ(m.sourceIn(), std::nullopt);
    m.setPlayhead(20);
    press(program, TransportAction::markOut);
    // Mark out records one past the playhead: 20 becomes 21.
    EXPECT_EQ(m.markOut(), 21);

    m.setSourcePlayhead(3);
    m.setFocus(ViewerFocus::program);
    press(source, TransportAction::markIn);
    EXPECT_EQ(m.sourceIn(), 3);
    m.setSourcePlayhead(6);
    press(source, TransportAction::markOut);
    // The source side follows the same rule: 6 becomes 7.
    EXPECT_EQ(m.sourceOut(), 7);
    EXPECT_EQ(m.markIn(), 10);  // the program's marks stay
    // Clearing the source marks leaves the program's marks untouched, and the reverse holds for
    // the program clear below.
    press(source, TransportAction::clearMarks);
    EXPECT_FALSE(m.sourceIn() || m.sourceOut());
    EXPECT_EQ(m.markIn(), 10);
    press(program, TransportAction::clearMarks);
    EXPECT_FALSE(m.markIn() || m.markOut());
}

TEST_F(Viewers, EditButtonsPlaceTheMarkedSourceOrSayThereIsNone) {
    fixtures::TempFolder folder;
    const MediaItem item = movieItem(folder.file("movie.mp4"), 10.0 / 30);
    fixtures::writeMovie(item.path, fixtures::Movie{});
    EditorModel& m = makeWith(item, {30, 1});
    SourceViewer viewer(m);
    showAt(viewer);
    QTest::mouseClick(viewer.insertButton(), Qt::LeftButton);
    // With nothing loaded, pressing Insert raises an alert rather than editing. The alert is
    // cleared so the later check can see that no edit raised a new one.
    ASSERT_TRUE(m.alert());
    EXPECT_EQ(m.alert()->title, "Nothing to edit in");
    m.setAlert(std::nullopt);

    m.loadSource(item.id);
    m.setSourceIn(2);
    m.setSourceOut(6);
    struct Case {
        PillButton* button;
        const char* step;
    };
    for (const Case& c : {Case{viewer.insertButton(), "Insert"}, Case{viewer.overwriteButton(), "Overwrite"},
                          Case{viewer.appendButton(), "Append"}}) {
        SCOPED_TRACE(c.step);
        // The clips on the first video track are counted before each edit, and every button must
        // add to them.
        const std::size_t before = m.project().active().video[0].clips.size();
        QTest::mouseClick(c.button, Qt::LeftButton);
        // Each edit reports its own name as the status.
        EXPECT_EQ(m.status(), c.step);
        EXPECT_GT(m.project().active().video[0].clips.size(), before);
    }
    EXPECT_FALSE(m.alert());
}

// ---- Registration ----

TEST_F(Viewers, RegistrationPutsBothViewersInTheEditLayout) {
    // The registry is cleared first, so only what `registerViewers` plugs in is present. It is
    // cleared again at the end so later tests start empty.
    WorkspaceRegistry::clear();
    registerViewers();
    EditorModel& m = make(smallProject(10));
    const auto made = [&](EditPanel panel) {
        const WorkspaceRegistry::Factory& f = WorkspaceRegistry::factory(panel);
        // An empty factory yields a null widget, so a missing registration fails the cast checks
        // instead of crashing.
        return std::unique_ptr<QWidget>(f ? f(m) : nullptr);
    };
    EXPECT_NE(qobject_cast<SourceViewer*>(made(EditPanel::sourceViewer).get()), nullptr);
    const std::unique_ptr<QWidget> program = made(EditPanel::programViewer);
    ASSERT_NE(qobject_cast<ProgramViewer*>(program.get()), nullptr);
    // The program viewer that the registry makes shows its marks.
    EXPECT_TRUE(static_cast<ProgramViewer*>(program.get())->showMarks());
    for (const EditPanel other : {EditPanel::mediaBin, EditPanel::inspector, EditPanel::timeline})
        EXPECT_FALSE(WorkspaceRegistry::isPlugged(other));
    WorkspaceRegistry::clear();
}

}  // namespace
