// The panel's thin widgets driven offscreen: toolbar, track headers, ruler,
// scroll bar, the follower, wheel and pinch over the canvas, drops and menus.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QUrl>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "widgets/TAScrollArea.h"
#include <QWheelEvent>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeZoom.h"
#include "tests/views/timeline/TimelineTestSupport.h"
#include "views/timeline/ClipContextMenu.h"
#include "views/timeline/RulerView.h"
#include "views/timeline/TimelineDrops.h"
#include "views/timeline/TimelineToolbar.h"
#include "views/timeline/TrackHeaders.h"
#include "widgets/OrbButton.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/ThemedLabel.h"

namespace orv {
namespace {

using namespace timelinetest;

// A project of `frames` frames: one colour clip on V1.
Project projectOf(std::int64_t frames) {
    // emptyProject comes from the shared test support; the clip is placed only for a positive
    // count, so projectOf(0) leaves V1 as that project built it.
    Project project = emptyProject();
    // The clip spans frames 0 to frames on V1, which puts the sequence's end at frames for the
    // tests that scrub, scroll or fit.
    if (frames > 0) project.active().video[0].clips = SharedList<Clip>{colourClip("A", 0, frames)};
    return project;
}

// Flattens a menu into its entries' texts with each separator as "-", so a whole menu and its
// order compare against one QStringList.
QStringList menuTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Searches only the menu's own actions, not submenus, and returns nullptr when no text matches
// exactly; callers that trigger the result rely on the entry being there.
QAction* actionNamed(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

using PanelWidgetsTest = PanelTest;

TEST_F(PanelWidgetsTest, ToolbarLightsExactlyTheCurrentTool) {
    showPanel(projectOf(0));
    TimelineToolbar& bar = *panel->toolbar();
    // The seven orbs sit in this order, and each help text starts with its tool's name, which ties
    // index 3 to Roll and index 6 to Trim below.
    const char* names[] = {"Select", "Blade", "Ripple", "Roll", "Slip", "Slide", "Trim"};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_TRUE(bar.toolOrbs()[i]->help().startsWith(QLatin1String(names[i])));
    // The click must change the model's tool, not merely light the orb.
    QTest::mouseClick(bar.toolOrbs()[3], Qt::LeftButton, {}, bar.toolOrbs()[3]->rect().center());
    EXPECT_EQ(model->tool(), Tool::roll);
    // Summing the bools checks that the orbs act as one choice: exactly one is on after the click.
    int lit = 0;
    for (OrbButton* orb : bar.toolOrbs()) lit += orb->isOn();
    EXPECT_EQ(lit, 1);
    EXPECT_TRUE(bar.toolOrbs()[3]->isOn());
    // The keyboard's tool change shows too.
    model->setTool(Tool::trim);
    // A tool set on the model directly, as the keyboard does, must relight the orbs with no click
    // involved.
    EXPECT_TRUE(bar.toolOrbs()[6]->isOn());
    EXPECT_FALSE(bar.toolOrbs()[3]->isOn());

    // Snapping starts on, and one click turns both the model's flag and the orb off.
    EXPECT_TRUE(bar.snappingOrb()->isOn());
    QTest::mouseClick(bar.snappingOrb(), Qt::LeftButton, {}, bar.snappingOrb()->rect().center());
    EXPECT_FALSE(model->snapping());
    EXPECT_FALSE(bar.snappingOrb()->isOn());
    // One click on the linked orb leaves the model reporting linked selection off.
    QTest::mouseClick(bar.linkedOrb(), Qt::LeftButton, {}, bar.linkedOrb()->rect().center());
    EXPECT_FALSE(model->linkedSelection());

    // The status label mirrors whatever status text the model holds.
    model->setStatus("Trim");
    EXPECT_EQ(bar.statusLabel()->text(), QStringLiteral("Trim"));
}

TEST_F(PanelWidgetsTest, ZoomSliderAndFit) {
    showPanel(projectOf(0));
    TimelineToolbar& bar = *panel->toolbar();
    // The slider works on the natural log of points per frame, so the default 3 sits at ln 3 ≈
    // 1.0986.
    EXPECT_NEAR(bar.zoomSlider()->value(), std::log(3.0), 1e-9);
    TASlider& slider = *bar.zoomSlider();
    // A click at the far left jumps to the slider's minimum, which maps to the zoom floor of 0.05
    // points per frame.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(0, slider.height() / 2));
    EXPECT_DOUBLE_EQ(model->pixelsPerFrame(), 0.05);
    // The far right maps to the ceiling of 40.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(slider.width() - 1, slider.height() / 2));
    EXPECT_DOUBLE_EQ(model->pixelsPerFrame(), 40);
    EXPECT_EQ(undoCount(), 0u);  // the zoom is no part of the document

    // Fit is checked from an 800-point view scrolled to 50: it must bring the scroll back to 0 and
    // choose a zoom near 25.333.
    panel->state().width = 800;
    panel->state().setScroll(50);
    QTest::mouseClick(bar.fitButton(), Qt::LeftButton, {}, bar.fitButton()->rect().center());
    EXPECT_NEAR(model->pixelsPerFrame(), 25.333, 0.001);
    EXPECT_EQ(panel->state().scroll(), 0);
}

TEST_F(PanelWidgetsTest, VisibleWidthFollowsThePanel) {
    showPanel(projectOf(0), true);  // compact: no toolbar to keep it wide
    const double before = panel->state().width;
    // The visible width follows the panel one for one: after this resize it is 400 points narrower
    // than before, within a point.
    panel->resize(1000, 400);
    QCoreApplication::processEvents();
    EXPECT_NEAR(before - panel->state().width, 400, 1);
    // At 200 wide the width bottoms out at 100, the same value timeline::visibleWidth(200) gives
    // in the geometry tests.
    panel->resize(200, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->state().width, 100);
}

TEST_F(PanelWidgetsTest, HeadersTargetsAndFlips) {
    showPanel(projectOf(100));
    TrackHeaders& headers = *panel->headers();
    // The rows run top to bottom as V2, V1, A1, A2. Video rows carry hide and lock; audio rows
    // carry mute, solo and lock.
    const auto layouts = headers.layouts();
    ASSERT_EQ(layouts.size(), 4u);
    EXPECT_EQ(layouts[0].row.ref, V2);
    EXPECT_EQ(layouts[3].row.ref, A2);
    EXPECT_EQ(layouts[1].buttons.size(), 2u);  // hide, lock
    EXPECT_EQ(layouts[2].buttons.size(), 3u);  // mute, solo, lock
    EXPECT_EQ(layouts[2].buttons[1].first, HeaderControl::solo);

    // Clicks the centre of the given control's rect in a row, or the row's target badge when no
    // control is given.
    auto click = [&](std::size_t row, std::optional<HeaderControl> control) {
        const QRectF r = control ? [&] {
            for (const auto& [c, rect] : layouts[row].buttons)
                if (c == *control) return rect;
            return QRectF();
        }()
                                 : layouts[row].badge;
        QTest::mouseClick(&headers, Qt::LeftButton, {}, r.center().toPoint());
    };
    click(0, std::nullopt);  // V2's badge
    // Targeting V2 sets the target video index to 1 and must leave the undo count at 0.
    EXPECT_EQ(model->targetVideo(), 1);
    EXPECT_EQ(undoCount(), 0u);

    // Hide on V1 sets the track's muted flag as one named undo step and swaps the button symbol;
    // the undo clears the flag again.
    click(1, HeaderControl::hide);  // V1
    EXPECT_TRUE(seq().video[0].muted);
    EXPECT_EQ(undoName(), "Hide Track");
    EXPECT_EQ(buttonLook(HeaderControl::hide, seq().video[0]).symbol, QStringLiteral("eye.slash.fill"));
    model->undo();
    EXPECT_FALSE(seq().video[0].muted);

    // Mute, solo and lock each record their own named undo step.
    click(2, HeaderControl::mute);
    EXPECT_EQ(undoName(), "Mute Track");
    click(3, HeaderControl::solo);
    EXPECT_EQ(undoName(), "Solo Track");
    EXPECT_TRUE(seq().audio[1].solo);
    click(3, HeaderControl::lock);
    EXPECT_EQ(undoName(), "Lock Track");
    EXPECT_TRUE(seq().audio[1].locked);
    EXPECT_EQ(buttonLook(HeaderControl::lock, seq().audio[1]).symbol, QStringLiteral("lock.fill"));

    // A press on a button released elsewhere does nothing.
    const std::size_t steps = undoCount();
    // The press is on V1's first button, but the release at (120, 200) is away from it, so no step
    // may be added.
    QTest::mousePress(&headers, Qt::LeftButton, {}, layouts[1].buttons[0].second.center().toPoint());
    QTest::mouseRelease(&headers, Qt::LeftButton, {}, QPoint(120, 200));
    EXPECT_EQ(undoCount(), steps);

    // A context request over V1's frame gives the track menu. At y 119, between the video and
    // audio rows, no menu is made at all.
    const auto menu = headers.makeContextMenu(layouts[1].frame.center());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTexts(*menu), (QStringList{"Add Video Track", "Add Audio Track", "Remove This Track (if empty)"}));
    EXPECT_FALSE(headers.makeContextMenu(QPointF(10, 119)));  // the gap
}

// Each header control is a Tab stop over the control, in the headers'
// order after the sequence picker and the rows; Space and Return click the
// ringed one.
// Space on the sequence picker opens its menu at the open sequence.
TEST_F(PanelWidgetsTest, TabReachesTheSequencePickerAndEveryHeaderControl) {
    showPanel(projectOf(100));
    // Keys are sent only after the window is active; the assertion stops the test there if
    // activation never comes.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    TrackHeaders& headers = *panel->headers();
    const auto layouts = headers.layouts();
    std::vector<std::pair<TrackRef, HeaderControl>> expected;
    std::vector<QRect> places;
    // Builds the expected Tab order from the layouts: for each row the target badge first, then
    // each button in layout order. Each control's rect is also converted to the headers' pixels to
    // check where its stop sits.
    for (const HeaderLayout& l : layouts) {
        expected.emplace_back(l.row.ref, HeaderControl::target);
        places.push_back(toPixels(&headers, l.badge));
        for (const auto& [control, rect] : l.buttons) {
            expected.emplace_back(l.row.ref, control);
            places.push_back(toPixels(&headers, rect));
        }
    }
    // There must be exactly one stop per badge and per button.
    ASSERT_EQ(headers.stops().size(), expected.size());

    SequenceCrumb* crumb = panel->crumb();
    // Focus with the Tab reason is what makes the crumb show its ring, the state the first Tab
    // moves on from.
    crumb->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ChromeFocus::showsRing(crumb));
    // The rows themselves are the stop between.
    QTest::keyClick(crumb, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel->rowsView());
    // Each further Tab must land on the next TrackHeaderStop. That stop must match the expected
    // track and control, sit exactly over its rect, show a ring and accept Space.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* stop = qobject_cast<TrackHeaderStop*>(QApplication::focusWidget());
        ASSERT_TRUE(stop);
        EXPECT_EQ(std::pair(stop->track(), stop->control()), expected[i]);
        EXPECT_EQ(stop->geometry(), places[i]);
        EXPECT_TRUE(ChromeFocus::showsRing(stop));
        EXPECT_TRUE(ChromeFocus::takesKey(stop, Qt::Key_Space, Qt::NoModifier));
    }

    // Looks up a stop by track and control, so keys can be sent straight to it without walking the
    // Tab chain.
    const auto stopFor = [&](TrackRef ref, HeaderControl control) -> TrackHeaderStop* {
        for (TrackHeaderStop* stop : headers.stops())
            if (stop->track() == ref && stop->control() == control) return stop;
        return nullptr;
    };
    TrackHeaderStop* hide = stopFor(V1, HeaderControl::hide);
    ASSERT_TRUE(hide);
    hide->setFocus(Qt::TabFocusReason);
    // Space on the hide stop flips V1 like a click and names the same undo step; Return then flips
    // it back.
    QTest::keyClick(hide, Qt::Key_Space);
    EXPECT_TRUE(seq().video[0].muted);
    EXPECT_EQ(undoName(), "Hide Track");
    ASSERT_EQ(QApplication::focusWidget(), hide);  // the flip keeps the stop and its ring
    EXPECT_TRUE(ChromeFocus::showsRing(hide));
    QTest::keyClick(hide, Qt::Key_Return);
    EXPECT_FALSE(seq().video[0].muted);
    TrackHeaderStop* badge = stopFor(V2, HeaderControl::target);
    ASSERT_TRUE(badge);
    // Space on V2's badge stop targets V2, the same result as the mouse path.
    badge->setFocus(Qt::TabFocusReason);
    QTest::keyClick(badge, Qt::Key_Space);
    EXPECT_EQ(model->targetVideo(), 1);

    // Space on the crumb opens its menu as the active popup, with the open sequence's entry
    // highlighted. The check uses endsWith because that entry's text carries a check mark before
    // the name.
    crumb->setFocus(Qt::TabFocusReason);
    QTest::keyClick(crumb, Qt::Key_Space);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->activeAction());
    EXPECT_TRUE(menu->activeAction()->text().endsWith(QString::fromStdString(seq().name)));
    // Closes the popup so it does not outlive the test.
    menu->close();
}

TEST_F(PanelWidgetsTest, TargetBadgesAreFilledWithTheClipColours) {
    showPanel(projectOf(100));
    // A2 becomes the target audio track, and events are processed so the change is painted before
    // the grab.
    model->setTargetAudio(1);
    QCoreApplication::processEvents();
    TrackHeaders& headers = *panel->headers();
    const QImage image = panel->grab().toImage();  // over the glass, as shown
    const QPoint origin = headers.mapTo(panel.get(), QPoint(0, 0));
    const auto layouts = headers.layouts();
    // Samples a pixel 3 across and 11 down inside a row's badge. The offset by origin is needed
    // because the image covers the whole panel, not just the headers.
    auto badgeColour = [&](std::size_t row) {
        return QColor(image.pixel(origin + layouts[row].badge.topLeft().toPoint() + QPoint(3, 11)));
    };
    EXPECT_LT(std::abs(badgeColour(1).blue() - OV::clipVideo().blue()), 12);  // V1 is the target video track
    EXPECT_LT(std::abs(badgeColour(3).green() - OV::clipAudio().green()), 12);  // A2 the target audio track
    // Untargeted badges stay dark, below 90 in the channel their clip colour would raise.
    EXPECT_LT(badgeColour(0).blue(), 90);  // V2: dark
    EXPECT_LT(badgeColour(2).green(), 90);
}

TEST(TrackHeaderRules, LongNamesShrinkBeforeTheyAreCut) {
    // The shrunken sizes are fractions of 11: 8.8 is 0.8 × 11 and 6.6 is 0.6 × 11.
    EXPECT_EQ(nameSize(30), 11);
    EXPECT_EQ(nameSize(44), 11);
    EXPECT_DOUBLE_EQ(nameSize(55), 8.8);
    EXPECT_DOUBLE_EQ(nameSize(500), 6.6);
}

TEST_F(PanelWidgetsTest, RulerScrubsWithSnapping) {
    showPanel(projectOf(400));
    // Puts clip B at frame 35 on V2 as one edit, giving a clip edge near the click for snapping to
    // catch.
    model->editSeq("Clip", false, false,
                   [](OrvSequence& s) { s.video[1].clips = SharedList<Clip>{colourClip("B", 35, 10)}; });
    RulerView& ruler = *panel->ruler();
    // At 3 points per frame and scroll 0, x 100 is frame 33.3. Snapping pulls it to B's start at
    // 35; without snapping it rounds to 33.
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(100, 13));
    EXPECT_EQ(model->playhead(), 35);
    model->setSnapping(false);
    QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(100, 13));
    EXPECT_EQ(model->playhead(), 33);
    // A drag keeps scrubbing; beyond the end the controller clamps.
    QTest::mousePress(&ruler, Qt::LeftButton, {}, QPoint(10, 13));
    QTest::mouseMove(&ruler, QPoint(1300, 13));
    QTest::mouseRelease(&ruler, Qt::LeftButton, {}, QPoint(1300, 13));
    EXPECT_EQ(model->playhead(), 400);

    // The ruler's menu is built directly, without a click, and holds just the two marker entries.
    const auto menu = ruler.makeContextMenu();
    EXPECT_EQ(menuTexts(*menu), (QStringList{"Add Marker at Playhead (M)", "Remove Marker at Playhead"}));
}

TEST_F(PanelWidgetsTest, ScrollBarDrag) {
    showPanel(projectOf(3000));
    panel->state().width = 900;  // 300 frames of 3300
    TimelineScrollBar& bar = *panel->scrollBar();
    bar.repaint();
    // Scroll counts frames. With 3300 frames of content and 300 visible, the far right gives the
    // largest scroll, 3300 − 300 = 3000.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(bar.width() - 1, 4));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(bar.width() - 1, 4));
    EXPECT_NEAR(panel->state().scroll(), 3000, 1e-6);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(0, 4));
    EXPECT_EQ(panel->state().scroll(), 0);
    // The middle of the bar maps to about 1500. The tolerance is one pixel's worth of frames, 3000
    // divided by the bar's width.
    QTest::mouseMove(&bar, QPoint(bar.width() / 2, 4));
    EXPECT_NEAR(panel->state().scroll(), 1500, 3000.0 / bar.width() + 1e-6);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, 4));
}

TEST_F(PanelWidgetsTest, RowsScrollWithTheirOwnIndicator) {
    Project project = emptyProject();
    // The extra audio tracks make the rows taller than the panel, so the rows' own vertical bar
    // must show with a non-zero range.
    for (int i = 3; i <= 8; ++i)
        project.active().audio.push_back(Track::make(TrackKind::audio, "A" + std::to_string(i)));
    showPanel(project);  // 8 tracks: 426 points of rows in a 400-point panel
    QScrollArea& rows = *panel->rowsView();
    auto* bar = qobject_cast<TAScrollBar*>(rows.verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 0);
    // Pressing at the bottom of the track jumps to the maximum; a press at the top returns to 0
    // before any release.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 1));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 1));
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 0));
    EXPECT_EQ(bar->value(), 0);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 0));
}

TEST_F(PanelWidgetsTest, FollowerScrollsOnlyWhilePlaying) {
    showPanel(projectOf(3000));
    panel->state().width = 900;
    // At rate 0 a playhead at 600, well right of the 300-frame view, leaves the scroll at 0.
    model->setPlayheadValue(600);
    EXPECT_EQ(panel->state().scroll(), 0);  // stopped: the view stays
    model->setPlayRate(1);
    model->setPlayheadValue(276);
    EXPECT_EQ(panel->state().scroll(), 0);
    // While playing, 277 is the first frame past the follower's edge at 276, and the scroll jumps
    // to 247, thirty frames behind the playhead. The jump back to 10 then clamps the scroll at 0.
    model->setPlayheadValue(277);
    EXPECT_EQ(panel->state().scroll(), 247);
    model->setPlayheadValue(10);
    EXPECT_EQ(panel->state().scroll(), 0);
    model->setPlayRate(0);
}

// Sends one wheel event at (100, 30) with both pixel and angle deltas and no scroll phase. The
// event starts unaccepted, so accepted tells whether the widget kept it rather than passing it on
// to its parent.
void sendWheel(QWidget& w, QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers mods, bool* accepted) {
    const QPointF pos(100, 30);
    QWheelEvent event(pos, w.mapToGlobal(pos), pixelDelta, angleDelta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    event.setAccepted(false);
    QCoreApplication::sendEvent(&w, &event);
    if (accepted) *accepted = event.isAccepted();
}

TEST_F(PanelWidgetsTest, WheelAndPinchOverTheCanvas) {
    showPanel(projectOf(3000));
    panel->state().setScroll(100);
    bool accepted = false;
    // A pixel delta of −30 at 3 points per frame is 10 frames, moving the scroll from 100 to 110.
    sendWheel(canvas(), QPoint(-30, 0), QPoint(-120, 0), {}, &accepted);  // trackpad sideways
    EXPECT_TRUE(accepted);
    EXPECT_EQ(panel->state().scroll(), 110);
    // An angle delta of 120 is one line; those 12 points are 4 frames, taking the scroll from 110
    // to 106.
    sendWheel(canvas(), {}, QPoint(0, 120), Qt::ShiftModifier, &accepted);  // one line with Shift: 12 points
    EXPECT_EQ(panel->state().scroll(), 106);
    // Alt with an upward line zooms by 1.1, from 3 to 3.3 in floating point.
    sendWheel(canvas(), {}, QPoint(0, 120), Qt::AltModifier, &accepted);
    EXPECT_DOUBLE_EQ(model->pixelsPerFrame(), 3.3000000000000003);
    EXPECT_EQ(panel->state().scroll(), 106);  // zooming keeps the left edge
    // A plain vertical wheel is not the timeline's: it goes on to the rows' scroll view.
    sendWheel(canvas(), {}, QPoint(0, -120), {}, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(panel->state().scroll(), 106);

    // A native pinch of 0.5 scales the zoom by 1.5, so 3.3 × 1.5 = 4.95, just as pinchedZoom(3,
    // 0.5) gives 4.5 in the geometry tests.
    const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, device, 1, QPointF(50, 50), QPointF(50, 50),
                              canvas().mapToGlobal(QPointF(50, 50)), 0.5, QPointF());
    QCoreApplication::sendEvent(&canvas(), &pinch);
    EXPECT_NEAR(model->pixelsPerFrame(), 4.95, 1e-9);
}

TEST_F(PanelWidgetsTest, APlayheadMoveRedrawsOnlyWhatItTouches) {
    Project project = projectOf(0);
    project.active().video[0].clips = SharedList<Clip>{colourClip("A", 0, 100), colourClip("B", 100, 200)};
    project.active().audio[0].clips = SharedList<Clip>{colourClip("S", 20, 250)};
    showPanel(std::move(project));
    auto shot = [&] {
        QCoreApplication::processEvents();
        return panel->screen()->grabWindow(panel->winId()).toImage();
    };
    // The first shot paints the playhead at 30. The move to 210 then repaints only around the old
    // and new positions.
    model->setPlayhead(30);
    shot();
    model->setPlayhead(210);  // the strips it leaves and enters
    const QImage partial = shot();
    canvas().update();  // everything
    const QImage full = shot();
    ASSERT_FALSE(full.isNull());
    // The partial repaint must leave exactly the pixels a full repaint gives, so no trace of the
    // old playhead survives.
    EXPECT_EQ(partial, full);
}

// ---- Drops ---------------------------------------------------------------

TEST(TimelineDrops, WhatADragCarries) {
    // dropContent takes the project because a text drop counts only when it names one of the
    // project's media items.
    timelinetest::ensureApplication();
    Project project = emptyProject();
    const MediaItem item = movieItem();
    project.media.push_back(item);
    QMimeData tile;
    // The id is padded with spaces and a newline, so surrounding whitespace must be trimmed before
    // the lookup.
    tile.setText(QString::fromStdString("  " + item.id.text() + "\n"));
    EXPECT_EQ(dropContent(tile, project).mediaID, item.id);
    QMimeData stranger;
    // A well-formed id that is not among the project's media gives an empty drop, as plain words
    // do.
    stranger.setText(QString::fromStdString(Uuid::make().text()));
    EXPECT_TRUE(dropContent(stranger, project).empty());
    QMimeData words;
    words.setText(QStringLiteral("hello"));
    EXPECT_TRUE(dropContent(words, project).empty());
    QMimeData files;
    // With URLs present, the first local file wins over the remote URL, the later local file and
    // even a valid media id in the text.
    files.setUrls({QUrl(QStringLiteral("https://example.com/a.mov")), QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/b.mov"))});
    files.setText(QString::fromStdString(item.id.text()));
    const DropContent content = dropContent(files, project);
    EXPECT_EQ(content.file, std::filesystem::path("/tmp/a.mov"));  // the first local file only
    EXPECT_FALSE(content.mediaID);
    QMimeData remote;
    // Remote URLs alone carry nothing.
    remote.setUrls({QUrl(QStringLiteral("https://example.com/a.mov"))});
    EXPECT_TRUE(dropContent(remote, project).empty());
}

TEST(TimelineDrops, WhereADropLands) {
    const OrvSequence seq;
    // At 3 points per frame and scroll 0, x 300 is frame 100. The track index comes from the row
    // under y, and y 119 lies between the video and audio rows, so neither track is set.
    const TLGeometry geo = TLGeometry::make(seq, 3, 0);
    const auto none = [](std::int64_t f) { return f; };
    EXPECT_EQ(dropPlacement(geo, {300, 29}, none), (DropPlacement{100, 1, std::nullopt}));  // V2
    EXPECT_EQ(dropPlacement(geo, {300, 180}, none), (DropPlacement{100, std::nullopt, 1}));  // A2
    EXPECT_EQ(dropPlacement(geo, {300, 119}, none), (DropPlacement{100, std::nullopt, std::nullopt}));  // the gap
    // An x left of the start clamps the frame to 0.
    EXPECT_EQ(dropPlacement(geo, {-30, 29}, none).frame, 0);
    // The last argument is applied to the frame; here it returns 104 for any input, and that
    // result is where the drop lands.
    EXPECT_EQ(dropPlacement(geo, {301, 29}, [](std::int64_t) { return 104; }).frame, 104);
}

TEST_F(PanelWidgetsTest, DragsAreRefusedUnlessTheyCarryMedia) {
    Project project = projectOf(100);
    const MediaItem item = movieItem();
    project.media.push_back(item);
    showPanel(std::move(project));
    auto enter = [&](QMimeData& data) {
        // A drag enter at (300, 29) over the canvas. Acceptance and the drop highlight both depend
        // on whether the data names a project media item.
        QDragEnterEvent event(QPoint(300, 29), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&canvas(), &event);
        return event.isAccepted();
    };
    QMimeData words;
    words.setText(QStringLiteral("not a media id"));
    EXPECT_FALSE(enter(words));
    EXPECT_FALSE(canvas().dropHighlight());
    QMimeData tile;
    tile.setText(QString::fromStdString(item.id.text()));
    EXPECT_TRUE(enter(tile));
    EXPECT_TRUE(canvas().dropHighlight());
    // Leaving clears the highlight that the accepted enter set.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&canvas(), &leave);
    EXPECT_FALSE(canvas().dropHighlight());
}

// ---- Clip menu -------------------------------------------------------------

TEST_F(PanelWidgetsTest, ClipMenuItemsInOrder) {
    showPanel(projectOf(100));
    // The separators appear as "-" through menuTexts, and the transition entry carries a submenu
    // of six kinds.
    const auto menu = canvas().makeContextMenu();
    EXPECT_EQ(menuTexts(*menu),
              (QStringList{"Cut", "Copy", "Paste at Playhead", "Paste Attributes…", "-", "Delete (leave gap)",
                           "Ripple Delete", "-", "Enable / Disable Clip", "Link", "Unlink", "Nest Selected Clips", "-",
                           "Add Transition at Nearest Cut", "J-Cut (sound leads by ½ s)", "L-Cut (sound runs on by ½ s)",
                           "Freeze Frame at Playhead"}));
    QAction* transitions = actionNamed(*menu, QStringLiteral("Add Transition at Nearest Cut"));
    ASSERT_TRUE(transitions && transitions->menu());
    EXPECT_EQ(menuTexts(*transitions->menu()),
              (QStringList{"Crossfade", "Dip to Color", "Wipe", "Push", "Zoom Through", "Slide Over"}));
    // Paste Attributes opens a sheet on the model instead of acting at once.
    actionNamed(*menu, QStringLiteral("Paste Attributes…"))->trigger();
    EXPECT_EQ(model->sheet(), SheetKind::pasteAttributes);
}

TEST_F(PanelWidgetsTest, EnableDisableTogglesEachClipAsItsOwnStep) {
    Project project = projectOf(0);
    Clip on = colourClip("on", 0, 50);
    Clip off = colourClip("off", 50, 50);
    off.enabled = false;
    Clip locked = colourClip("locked", 0, 50);
    project.active().video[0].clips = SharedList<Clip>{on, off};
    project.active().video[1].clips = SharedList<Clip>{locked};
    project.active().video[1].locked = true;
    showPanel(std::move(project));
    // Three clips are selected: one already disabled, and one on a locked V2.
    model->setSelection({on.id, off.id, locked.id});
    const auto menu = canvas().makeContextMenu();
    // Each selected clip flips on its own, as three undo steps of the same name. On goes off, off
    // goes on, and the locked one flips too.
    actionNamed(*menu, QStringLiteral("Enable / Disable Clip"))->trigger();
    EXPECT_FALSE(seq().clip(on.id)->enabled);
    EXPECT_TRUE(seq().clip(off.id)->enabled);
    EXPECT_FALSE(seq().clip(locked.id)->enabled);  // locked tracks are not spared
    EXPECT_EQ(undoCount(), 3u);
    EXPECT_EQ(undoName(), "Enable / Disable");
    EXPECT_TRUE(model->dirty());
    model->undo();  // only the last clip toggled comes back
    EXPECT_EQ(undoCount(), 2u);

    // The menu built earlier is reused, so the action reads the selection when triggered; with
    // nothing selected it adds no step.
    model->setSelection({});
    actionNamed(*menu, QStringLiteral("Enable / Disable Clip"))->trigger();
    EXPECT_EQ(undoCount(), 2u);
}

TEST_F(PanelWidgetsTest, LinkAndUnlinkTheSelection) {
    Project project = projectOf(0);
    Clip a = colourClip("a", 0, 50);
    Clip b = colourClip("b", 0, 50);
    project.active().video[0].clips = SharedList<Clip>{a};
    project.active().audio[0].clips = SharedList<Clip>{b};
    showPanel(std::move(project));
    model->setSelection({a.id, b.id});
    const auto menu = canvas().makeContextMenu();
    // Link gives both clips one shared link id as a single named step.
    actionNamed(*menu, QStringLiteral("Link"))->trigger();
    EXPECT_EQ(undoName(), "Link");
    ASSERT_TRUE(seq().clip(a.id)->linkID);
    EXPECT_EQ(seq().clip(a.id)->linkID, seq().clip(b.id)->linkID);
    // Unlink with only a selected also clears the id on its partner b.
    model->setSelection({a.id});
    actionNamed(*menu, QStringLiteral("Unlink"))->trigger();
    EXPECT_EQ(undoName(), "Unlink");
    EXPECT_FALSE(seq().clip(b.id)->linkID);  // the partner loses it too
}

TEST_F(PanelWidgetsTest, SequenceCrumbMenu) {
    showPanel(projectOf(0));
    const auto menu = panel->crumb()->makeMenu();
    // The open sequence is marked by a check mark in its entry's text, and the separator is
    // followed by the entry that opens the new-sequence sheet.
    EXPECT_EQ(menuTexts(*menu), (QStringList{"✓ Main", "-", "New Sequence…"}));
    actionNamed(*menu, QStringLiteral("New Sequence…"))->trigger();
    EXPECT_EQ(model->sheet(), SheetKind::newSequence);
}

}  // namespace
}  // namespace orv
