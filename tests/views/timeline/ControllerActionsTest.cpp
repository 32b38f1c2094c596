// The panel's controls that call the controller's actions: toolbar, sequence
// switcher, header and ruler menus, double click on a nested clip, drops and
// the clip menu, each checked by the timeline it leaves and its undo step.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "tests/views/timeline/TimelineTestSupport.h"
#include "views/timeline/RulerView.h"
#include "views/timeline/TimelineToolbar.h"
#include "views/timeline/TrackHeaders.h"
#include "widgets/OrbButton.h"

namespace orv {
namespace {

using namespace timelinetest;

// Walks the menu's actions depth-first, descending into each submenu, and returns the first action
// whose text matches exactly; nullptr when nothing in the tree matches.
QAction* actionNamed(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
        // Recursing here lets tests find an item by its text alone, without knowing which submenu
        // holds it.
        if (action->menu())
            if (QAction* inner = actionNamed(*action->menu(), text)) return inner;
    }
    return nullptr;
}

// Looks the item up by its visible text and fires it as a user would. A missing item fails the
// test with that text.
void trigger(const QMenu& menu, const char* text) {
    QAction* action = actionNamed(menu, QString::fromUtf8(text));
    // ASSERT_NE in a void helper returns from the helper on failure, so trigger() is skipped but
    // the calling test carries on.
    ASSERT_NE(action, nullptr) << text;
    action->trigger();
}

// Clicks the left button at the button's centre, so the press lands inside its hit area.
void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

// V1: A 0-100 and B 100-200, a cut at 100; each with its sound on A1.
Project cutProject(const MediaItem& item) {
    // Each picture clip gets a fresh linkID. Its sound is a copy of it, so the pair shares that
    // linkID.
    Project project = emptyProject();
    project.media.push_back(item);
    OrvSequence& s = project.active();
    std::vector<Clip> pictures, sounds;
    for (auto [name, start] : {std::pair{"A", 0}, std::pair{"B", 100}}) {
        Clip picture = mediaClip(item, name, start, 100);
        picture.linkID = Uuid::make();
        Clip sound = picture;
        // The copy needs its own id. Otherwise picture and sound would be the same clip to
        // anything that looks clips up by id.
        sound.id = Uuid::make();
        pictures.push_back(picture);
        sounds.push_back(sound);
    }
    // Fills the active sequence's first video and first audio track. Later tests call these V1 and
    // A1.
    s.video[0].clips = SharedList<Clip>(pictures);
    s.audio[0].clips = SharedList<Clip>(sounds);
    return project;
}

class ControllerActionsTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        item = movieItem("movie.mov");
        item.hasAudio = true;
    }
    MediaItem item;
};

TEST_F(ControllerActionsTest, ToolbarBladeAllAndMarker) {
    showPanel(cutProject(item));
    TimelineToolbar& bar = *panel->toolbar();
    // Frame 50 is inside A (0-100). Blading all tracks splits A into 0-50 and 50-100 on both V1
    // and A1, so each track goes from 2 clips to 3.
    model->setPlayhead(50);
    click(bar.bladeAllOrb());
    EXPECT_EQ(undoName(), "Blade");
    EXPECT_EQ(seq().video[0].clips.size(), 3u);
    EXPECT_EQ(seq().audio[0].clips.size(), 3u);
    click(bar.markerOrb());
    EXPECT_EQ(undoName(), "Add Marker");
    ASSERT_EQ(seq().markers.size(), 1u);
    EXPECT_EQ(seq().markers[0].frame, 50);
    const std::size_t steps = undoCount();
    // A second marker at the same frame records no undo step, so the count stays the same.
    click(bar.markerOrb());  // a marker is already there
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(ControllerActionsTest, ToolbarInsertWithoutSourceAlerts) {
    showPanel(cutProject(item));
    click(panel->toolbar()->insertOrb());
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "Nothing to edit in");
    // Overwrite with no source records nothing either. The count of 0 covers both buttons.
    click(panel->toolbar()->overwriteOrb());
    EXPECT_EQ(undoCount(), 0u);
}

TEST_F(ControllerActionsTest, SequenceSwitcherOpensSequences) {
    Project project = cutProject(item);
    OrvSequence second;
    second.name = "Second";
    project.sequences.push_back(second);
    showPanel(std::move(project));
    // The playhead is moved away from 0 so that reopening the open sequence can be seen resetting
    // it.
    model->setPlayhead(150);
    const auto menu = panel->crumb()->makeMenu();
    std::vector<std::string> texts;
    for (const QAction* a : menu->actions()) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    // The open sequence carries a check mark, and a separator comes before the command for a new
    // sequence.
    EXPECT_EQ(texts, (std::vector<std::string>{"✓ Main", "Second", "-", "New Sequence…"}));
    trigger(*menu, "✓ Main");  // the open one starts again at frame 0
    EXPECT_EQ(model->playhead(), 0);
    trigger(*menu, "Second");
    EXPECT_EQ(seq().name, "Second");
    // Switching sequences is not an edit, so it leaves no undo step.
    EXPECT_EQ(undoCount(), 0u);
    // The headers and rows follow the open sequence.
    EXPECT_TRUE(panel->timelineGeometry() == TLGeometry::make(second, model->pixelsPerFrame(), 0));
}

TEST_F(ControllerActionsTest, HeaderMenuAddsAndRemovesTracks) {
    showPanel(cutProject(item));
    TrackHeaders& headers = *panel->headers();
    // Finds the header showing the given track and opens its context menu at that header's centre.
    // Returns an empty pointer if no header shows the track.
    auto menuAt = [&](TrackRef ref) {
        for (const HeaderLayout& l : headers.layouts())
            if (l.row.ref == ref) return headers.makeContextMenu(l.frame.center());
        return std::unique_ptr<QMenu>();
    };
    trigger(*menuAt(V1), "Add Video Track");
    EXPECT_EQ(undoName(), "Add Track");
    // cutProject's sequence has two video tracks, so adding one makes three and names it V3.
    ASSERT_EQ(seq().video.size(), 3u);
    EXPECT_EQ(seq().video[2].name, "V3");
    // Video rows are laid out with the highest track on top, so the new V3 is the first layout.
    EXPECT_EQ(headers.layouts().front().row.ref, (TrackRef{TrackKind::video, 2}));  // the new top row
    trigger(*menuAt(A2), "Add Audio Track");
    EXPECT_EQ(seq().audio.back().name, "A3");

    const std::size_t steps = undoCount();
    // V1 holds A and B, so the command does nothing and records no step.
    trigger(*menuAt(V1), "Remove This Track (if empty)");  // it holds clips
    EXPECT_EQ(undoCount(), steps);
    trigger(*menuAt(TrackRef{TrackKind::video, 2}), "Remove This Track (if empty)");
    EXPECT_EQ(undoName(), "Remove Track");
    EXPECT_EQ(seq().video.size(), 2u);
}

TEST_F(ControllerActionsTest, RulerMenuMarkers) {
    showPanel(cutProject(item));
    model->setPlayhead(100);
    // The menu is built once and reused after the edit below. Its actions read the playhead and
    // markers at the time they are triggered.
    const auto menu = panel->ruler()->makeContextMenu();
    trigger(*menu, "Add Marker at Playhead (M)");
    EXPECT_EQ(undoName(), "Add Marker");
    // Replaces the marker added at frame 100 with markers at 99, 101 and 102 around the playhead.
    model->editSeq("Markers", false, false, [](OrvSequence& s) {
        s.markers = {Marker{Uuid::make(), 99, "a", 0}, Marker{Uuid::make(), 101, "b", 0}, Marker{Uuid::make(), 102, "c", 0}};
    });
    // With the playhead at 100, the markers at 99 and 101 are removed and the one at 102 is kept.
    trigger(*menu, "Remove Marker at Playhead");
    EXPECT_EQ(undoName(), "Remove Marker");
    ASSERT_EQ(seq().markers.size(), 1u);
    EXPECT_EQ(seq().markers[0].frame, 102);
}

TEST_F(ControllerActionsTest, DoubleClickOpensANestedSequence) {
    Project project = cutProject(item);
    OrvSequence inner;
    inner.name = "Inner";
    project.sequences.push_back(inner);
    Clip nested;
    nested.name = "Inner";
    nested.source = ClipSource::nested(inner.id);
    nested.start = 300;
    nested.duration = 100;
    project.active().video[1].clips = SharedList<Clip>{nested};
    showPanel(std::move(project));
    // At the panel's zoom, 3 pixels make one frame: 1050 / 3 = 350, which is inside the nested
    // clip (300-400) on V2.
    const QPoint at(1050, 29);  // V2, frame 350
    // A click, then a double click and a closing release, give the canvas a full double-click
    // sequence at the same point.
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, at);
    // Double-clicking a nested clip makes its sequence the open one.
    EXPECT_EQ(seq().name, "Inner");
}

TEST_F(ControllerActionsTest, DroppingABinItemOnASecondVideoRow) {
    Project project = cutProject(item);
    MediaItem clipItem = movieItem("interview.mov", "/nonexistent/interview.mov");
    clipItem.duration = 2;  // 60 frames
    clipItem.hasAudio = true;
    project.media.push_back(clipItem);
    showPanel(std::move(project));
    // Target audio index 1 is A2, so the dropped item's sound is expected on audio[1].
    model->setTargetAudio(1);
    model->setPlayhead(198);
    QMimeData data;
    // A bin item travels as its media id in the drag's text.
    data.setText(QString::fromStdString(clipItem.id.text()));
    const QPoint at(585, 29);  // V2 at frame 195, 3 frames from the playhead
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&canvas(), &enter);
    // The drop is only delivered after the canvas accepts the drag enter, as with a real drag.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&canvas(), &drop);
    // The drop clears the row highlight that the drag enter turned on.
    EXPECT_FALSE(canvas().dropHighlight());
    EXPECT_EQ(undoName(), "Add “interview.mov”");
    ASSERT_EQ(seq().video[1].clips.size(), 1u);
    EXPECT_EQ(seq().video[1].clips[0].start, 198);  // snapped to the playhead
    EXPECT_EQ(seq().video[1].clips[0].duration, 60);
    ASSERT_EQ(seq().audio[1].clips.size(), 1u);  // the sound on the target audio track
    EXPECT_EQ(seq().audio[1].clips[0].start, 198);
}

// A file from the desktop is imported first, then placed where it was dropped.
TEST_F(ControllerActionsTest, DroppingAFileImportsItAndPlacesIt) {
    showPanel(cutProject(item));
    model->setPlayhead(198);
    // A real PNG is written to a temporary folder, so the import has an actual file to read.
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString still = files.filePath(QStringLiteral("still.png"));
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(still));
    QMimeData data;
    // URLs rather than text mark this as a file from outside the bin.
    data.setUrls({QUrl::fromLocalFile(still)});
    const QPoint at(585, 29);  // V2 at frame 195, 3 frames from the playhead
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&canvas(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&canvas(), &drop);
    // The import runs as a queued job, and its result is posted back. Only after both run is the
    // clip placed.
    jobQueue->runAll();
    scheduler->runPosted();
    // Two media items: the project's movie plus the imported still, named after its file without
    // the extension.
    ASSERT_EQ(model->project().media.size(), 2u);
    EXPECT_EQ(model->project().media.back().name, "still");
    ASSERT_EQ(seq().video[1].clips.size(), 1u);
    EXPECT_EQ(seq().video[1].clips[0].start, 198);
}

TEST_F(ControllerActionsTest, ClipMenuClipboardAndDeletes) {
    showPanel(cutProject(item));
    // One menu serves every step below; each action works on the selection and marks at the time
    // it is triggered.
    const auto menu = canvas().makeContextMenu();
    // Cut with nothing selected but In before Out lifts the range.
    model->setMarkIn(20);
    model->setMarkOut(40);
    trigger(*menu, "Cut");
    EXPECT_EQ(undoName(), "Lift");
    // With no selection, Cut lifts the In-Out range 20-40 and leaves a gap, so A now ends at 20.
    EXPECT_EQ(seq().video[0].clips[0].end(), 20);

    // Selects the last clip on V1, which is B.
    model->setSelection({seq().video[0].clips.back().id});
    trigger(*menu, "Copy");
    EXPECT_EQ(model->status(), "Copied 1 clip");
    // Frame 400 is past every clip, which end at 200.
    model->setPlayhead(400);
    trigger(*menu, "Paste at Playhead");
    EXPECT_EQ(undoName(), "Paste");
    model->setSelection({seq().video[0].clips[0].id});
    trigger(*menu, "Ripple Delete");
    EXPECT_EQ(undoName(), "Ripple Delete");
    // Only checks that the item exists and can be triggered; no resulting change is asserted.
    trigger(*menu, "Delete (leave gap)");  // nothing selected any more and no marks
}

TEST_F(ControllerActionsTest, ClipMenuTransitionsSplitEditsNestingFreeze) {
    showPanel(cutProject(item));
    const auto menu = canvas().makeContextMenu();
    // Frame 97 is next to the cut at 100, so the transition lands on B's start, clips[1].
    model->setPlayhead(97);
    trigger(*menu, "Dip to Color");
    EXPECT_EQ(undoName(), "Add Dip to Color");
    ASSERT_TRUE(seq().video[0].clips[1].transitionIn);
    EXPECT_EQ(seq().video[0].clips[1].transitionIn->kind, TransitionKind::dipToColor);

    model->setSelection({seq().video[0].clips[1].id});
    trigger(*menu, "J-Cut (sound leads by ½ s)");
    EXPECT_EQ(undoName(), "J-Cut");
    // B's sound moves from 100 to 85, leading the picture by 15 frames.
    EXPECT_EQ(seq().audio[0].clips[1].start, 85);  // 15 frames, whatever the rate

    // Frame 500 is past every clip, so a freeze frame has no source and raises an alert.
    model->setPlayhead(500);
    trigger(*menu, "Freeze Frame at Playhead");
    ASSERT_TRUE(model->alert());
    EXPECT_EQ(model->alert()->title, "No clip under the playhead");

    model->setSelection({seq().video[0].clips[0].id});
    trigger(*menu, "Nest Selected Clips");
    EXPECT_EQ(undoName(), "Nest Clips");
    // Nesting adds the new nested sequence to the project, taking it from 1 sequence to 2.
    EXPECT_EQ(model->project().sequences.size(), 2u);
}

}  // namespace
}  // namespace orv
