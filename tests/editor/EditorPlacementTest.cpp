// Placement edits: the three-point table, Insert / Overwrite / Append, media
// drops and the freeze frame, checked on the resulting timeline and undo name.
#include <gtest/gtest.h>

#include "tests/editor/ActionTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

// Each test builds its model with make from a project made here, so the bin holds only the items
// passed in and each keeps the id the tests later pass to loadSource or setSelectedMediaID.
class EditorPlacement : public ActionTest {
protected:
    // An empty default sequence (V1-V3, A1-A3 at 30/1) and a 10-second movie
    // with sound (300 frames) in the bin.
    Project projectWith(std::vector<MediaItem> items) {
        Project p = EditorModel::defaultProject();
        for (MediaItem& item : items) p.media.push_back(item);
        return p;
    }

    MediaItem movie = movieItem("Interview.mov", 10);
};

// One row of the three-point table: si and so are the source In and Out, pi and po the program In
// and Out, and an empty optional leaves that mark unset.
struct ThreePointCase {
    const char* what;
    std::optional<std::int64_t> si, so, pi, po;
    std::int64_t playhead;
    // Each expected string reads timeline start-end@source In; in the first row the 30-frame
    // program range 200-230 wins because it is shorter than the 60-frame source range 100-160.
    std::string expected;  // V1 (and A1) after Overwrite on empty tracks
};

// Worked rows: program range 0-90 with source Out 120 backtimes the source to 120 - 90 = 30;
// program Out 300 with 60 source frames puts the clip at 240; a backtimed source In of 50 - 90 =
// -40 is held at the file's first frame while the length stays 90; source In 400, past the
// 300-frame file, becomes frame 299, one frame long.
TEST_F(EditorPlacement, ThreePointTableWithItsClamping) {
    const std::vector<ThreePointCase> cases = {
        // The eight rows of the table.
        {"all four marks: the shorter range at In", 100, 160, 200, 230, 50, "200-230@100"},
        {"source In and Out, no program range: at the playhead", 100, 160, {}, {}, 50, "50-110@100"},
        {"program range and source In", 100, {}, 10, 50, 0, "10-50@100"},
        {"program range and source Out: backtimed source", {}, 120, 0, 90, 0, "0-90@30"},
        {"program range alone: from the first frame", {}, {}, 20, 50, 0, "20-50@0"},
        {"source In alone: to the end of the file", 100, {}, {}, {}, 7, "7-207@100"},
        {"source Out alone: from the first frame", {}, 120, {}, {}, 7, "7-127@0"},
        {"no marks: the whole file", {}, {}, {}, {}, 7, "7-307@0"},
        // Where the point comes from and the clamping.
        {"program Out alone: the material ends at Out", 100, 160, {}, 300, 0, "240-300@100"},
        {"program In alone: at In", 100, 160, 40, {}, 0, "40-100@100"},
        {"source In beyond the end: the last frame, 1 long", 400, {}, {}, {}, 0, "0-1@299"},
        {"source Out beyond the end: held to the file", 100, 500, {}, {}, 0, "0-200@100"},
        {"backtimed before the start: placed at 0", 100, 160, {}, 20, 0, "0-60@100"},
        {"backtimed source before the file: from its first frame", {}, 50, 0, 90, 0, "0-90@0"},
        {"program range longer than the file: the file's length", {}, {}, 0, 400, 0, "0-300@0"},
        {"Out before In in the source: one frame", 160, 100, {}, {}, 0, "0-1@160"},
    };
    // make rebuilds the model for every row, so no marks, clips or undo steps carry over from the
    // previous case.
    for (const ThreePointCase& c : cases) {
        SCOPED_TRACE(c.what);
        make(projectWith({movie}));
        // The source is loaded before the marks are set, since loading an item clears the source
        // In and Out.
        model->loadSource(movie.id);
        model->setSourceIn(c.si);
        model->setSourceOut(c.so);
        model->setMarkIn(c.pi);
        model->setMarkOut(c.po);
        // The playhead decides the position only when neither program mark is set, as in the rows
        // that start at 50 or 7.
        model->setPlayheadValue(c.playhead);
        model->overwriteEdit();
        // The movie has sound, so the same range lands on V1 and A1.
        EXPECT_EQ(layout(active().video[0]), c.expected);
        EXPECT_EQ(layout(active().audio[0]), c.expected);
        EXPECT_EQ(undoName(), "Overwrite");
        EXPECT_EQ(model->status(), "Overwrite");
        // Program marks cleared, source marks kept, playhead after the new material.
        EXPECT_FALSE(model->markIn());
        EXPECT_FALSE(model->markOut());
        EXPECT_EQ(model->sourceIn(), c.si);
        EXPECT_EQ(model->sourceOut(), c.so);
        // With empty tracks the new clip is V1's only clip, so the playhead must sit at its end,
        // e.g. 230 for the first row.
        EXPECT_EQ(model->playhead(), active().video[0].clips.front().end());
    }
}

TEST_F(EditorPlacement, InsertOpensRoomOnEveryUnlockedTrackAndMovesThePlayhead) {
    Project p = projectWith({movie});
    OrvSequence& s = p.active();
    s.video[0].clips.push_back(colorClip(0, 100));
    s.video[1].clips.push_back(colorClip(80, 40));
    s.audio[2].clips.push_back(colorClip(60, 30));
    // A3 is locked while its clip at 60 lies after the insert point, so it shows that locked
    // tracks are not pushed.
    s.audio[2].locked = true;
    make(p);
    model->loadSource(movie.id);
    model->setSourceIn(100);
    model->setSourceOut(160);
    model->setPlayheadValue(50);
    model->insertEdit();
    // Inserting the 60 source frames 100-160 at frame 50 splits V1's 0-100 colour clip: the head
    // keeps 0-50, the new clip fills 50-110 and the tail moves to 110-160, starting 50 frames into
    // its source.
    EXPECT_EQ(layout(active().video[0]), "0-50@0 50-110@100 110-160@50");
    // V2 gets no new material but still moves by 60: its clip at 80 now starts at 140.
    EXPECT_EQ(layout(active().video[1]), "140-180@0");
    EXPECT_EQ(layout(active().audio[0]), "50-110@100");
    EXPECT_EQ(layout(active().audio[2]), "60-90@0");  // locked
    EXPECT_EQ(undoName(), "Insert");
    // The playhead goes to the new clip's end, 50 + 60.
    EXPECT_EQ(model->playhead(), 110);
    const Clip& picture = active().video[0].clips[1];
    const Clip& sound = active().audio[0].clips[0];
    // Picture and sound taken from one source share a non-empty linkID.
    ASSERT_TRUE(picture.linkID);
    EXPECT_EQ(picture.linkID, sound.linkID);
    EXPECT_EQ(picture.sourceLimit, 300);
    EXPECT_EQ(picture.name, "Interview.mov");
}

TEST_F(EditorPlacement, ItemsFromTheBinStillsSoundAndTargets) {
    const MediaItem still = mediaItem("Poster.png", MediaKind::image, 0, true, false);
    const MediaItem song = mediaItem("Song.wav", MediaKind::audio, 4, false, true);
    make(projectWith({movie, still, song}));

    // Nothing loaded: the bin's selection, whole, whatever source marks are left.
    model->setSourceIn(100);
    model->setSourceOut(120);
    model->setSelectedMediaID(movie.id);
    model->setPlayheadValue(0);
    model->overwriteEdit();
    EXPECT_EQ(layout(active().video[0]), "0-300@0");

    // A still picture without marks: five seconds, no source limit, no sound clip.
    model->setSelectedMediaID(still.id);
    model->setTargetVideo(1);
    model->setPlayheadValue(10);
    model->overwriteEdit();
    ASSERT_EQ(active().video[1].clips.size(), 1u);
    // Five seconds at 30/1 is 150 frames, so the still runs from the playhead at 10 to 160.
    EXPECT_EQ(layout(active().video[1]), "10-160@0");
    // A still has neither a source limit nor a sound clip to link with.
    EXPECT_FALSE(active().video[1].clips[0].sourceLimit);
    EXPECT_FALSE(active().video[1].clips[0].linkID);

    // Sound only: one unlinked clip; a target beyond the last track takes the last.
    model->setSelectedMediaID(song.id);
    // Index 9 is past the three audio tracks, so the sound goes on A3, index 2.
    model->setTargetAudio(9);
    model->setPlayheadValue(0);
    model->overwriteEdit();
    // The 4-second song is 120 frames at 30/1.
    EXPECT_EQ(layout(active().audio[2]), "0-120@0");
    EXPECT_FALSE(active().audio[2].clips[0].linkID);
    EXPECT_EQ(model->history().undo.size(), 3u);

    // With an item loaded, the bin selection is not consulted.
    model->loadSource(song.id);
    model->setSelectedMediaID(movie.id);
    // A single item on A3 shows the loaded song was used: the selected movie has picture and sound
    // and would give two items.
    const auto edit = model->threePointClips();
    ASSERT_TRUE(edit);
    ASSERT_EQ(edit->items.size(), 1u);
    EXPECT_EQ(edit->items[0].track, (TrackRef{TrackKind::audio, 2}));
}

// No source is loaded and no bin item is selected, so there is nothing to place even though
// program marks exist.
TEST_F(EditorPlacement, NothingToEditInRaisesTheAlertAndKeepsTheMarks) {
    make(projectWith({movie}));
    model->setMarkIn(10);
    model->setMarkOut(20);
    for (auto action : {&EditorModel::insertEdit, &EditorModel::overwriteEdit, &EditorModel::appendEdit}) {
        // The alert is cleared before each action so that each assertion sees the alert raised by
        // that action.
        model->setAlert(std::nullopt);
        (model.get()->*action)();
        ASSERT_TRUE(model->alert());
        EXPECT_EQ(model->alert()->title, "Nothing to edit in");
        EXPECT_EQ(model->alert()->message,
                  "Double-click a clip in the Media Bin to open it in the Source viewer, then mark In (I) and Out (O).");
    }
    // The failed actions leave the program marks and the undo history as they were.
    EXPECT_EQ(model->markIn(), 10);
    EXPECT_EQ(model->markOut(), 20);
    EXPECT_TRUE(model->history().undo.empty());
}

TEST_F(EditorPlacement, AppendLandsAfterTheLatestTargetTrack) {
    Project p = projectWith({movie});
    p.active().video[0].clips.push_back(colorClip(0, 500));
    p.active().audio[0].clips.push_back(colorClip(0, 450));
    p.active().video[2].clips.push_back(colorClip(0, 900));  // not a target: ignored
    make(p);
    model->loadSource(movie.id);
    model->setSourceIn(0);
    model->setSourceOut(30);
    model->setMarkIn(5);
    model->appendEdit();
    EXPECT_EQ(layout(active().video[0]), "0-500@0 500-530@0");
    // Append goes after the latest end among the target tracks, 500 on V1, so A1 gets a gap from
    // 450 to 500 and picture and sound stay in step.
    EXPECT_EQ(layout(active().audio[0]), "0-450@0 500-530@0");
    EXPECT_EQ(undoName(), "Append");
    // The playhead ends after the new material, at 500 + 30.
    EXPECT_EQ(model->playhead(), 530);
    EXPECT_FALSE(model->markIn());

    // Empty target tracks: frame 0.
    make(projectWith({movie}));
    model->loadSource(movie.id);
    model->setSourceOut(30);
    model->setPlayheadValue(100);
    model->appendEdit();
    // Source Out 30 with no In gives frames 0-30, placed at 0 even though the playhead is at 100.
    EXPECT_EQ(layout(active().video[0]), "0-30@0");
}

TEST_F(EditorPlacement, DropPlacesTheWholeItemOnTheGivenTracks) {
    make(projectWith({movie}));
    model->setPlayheadValue(0);
    // The frame -20 is held at 0, the picture goes on V3 (index 2), and with the last argument
    // empty the sound lands on A1.
    model->dropMedia(movie.id, -20, 2, std::nullopt);
    EXPECT_EQ(layout(active().video[2]), "0-300@0");
    EXPECT_EQ(layout(active().audio[0]), "0-300@0");
    EXPECT_EQ(undoName(), "Add \u201CInterview.mov\u201D");
    // Unlike insert, the drop leaves the playhead where it was rather than at the clip's end, 300.
    EXPECT_EQ(model->playhead(), 0);

    model->dropMedia(Uuid::make(), 0);  // unknown: nothing
    EXPECT_EQ(model->history().undo.size(), 1u);
}

TEST_F(EditorPlacement, FreezeFrameInsertsATwoSecondStillOfTheFrameUnderThePlayhead) {
    struct Case {
        const char* what;
        SpeedSettings speed;
        std::int64_t into;     // playhead frames into the clip
        std::int64_t frozen;   // source frame of the still
    };
    SpeedSettings doubled;
    doubled.rate = 2;
    SpeedSettings ramped;  // 1x to 3x over 100 frames: 50 in, 50 + 2 * 2500 / 200
    ramped.rampTo = 3;
    SpeedSettings reversed;  // the reverse flag is not taken into account
    reversed.reverse = true;
    SpeedSettings frozen;
    frozen.freeze = true;
    // Source frames are 10 plus the speed-mapped offset: rate 2 gives 10 + 2 * 10 = 30, the ramp
    // gives 10 + 75 = 85, reverse is read as plain speed for 10 + 10 = 20, and a frozen clip stays
    // on 10 wherever the playhead is.
    const std::vector<Case> cases = {
        {"first frame", {}, 0, 10},     {"rate 2, 10 frames in", doubled, 10, 30},
        {"ramped", ramped, 50, 85},     {"reversed", reversed, 10, 20},
        {"frozen", frozen, 40, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = projectWith({movie});
        const Uuid link = Uuid::make();
        // The clip starts at 100, lasts 100 frames and begins 10 frames into the movie, so it ends
        // at 200.
        Clip picture = clipOf(movie, 100, 100, 10, link);
        picture.speed = c.speed;
        picture.grade.edit().exposure = 0.5;
        picture.transform.scale = 1.5;
        Clip sound = clipOf(movie, 100, 100, 10, link);
        sound.speed = c.speed;
        p.active().video[0].clips.push_back(picture);
        p.active().audio[0].clips.push_back(sound);
        make(p);
        model->setPlayheadValue(100 + c.into);
        model->freezeFrameAtPlayhead();
        EXPECT_EQ(undoName(), "Freeze Frame");
        EXPECT_EQ(model->playhead(), 100 + c.into);
        const Track& v1 = active().video[0];
        const std::int64_t p0 = 100 + c.into;
        // At the clip's first frame there is no head to split off, so V1 holds the still and the
        // tail; otherwise it holds the head, the still and the tail.
        ASSERT_EQ(v1.clips.size(), c.into == 0 ? 2u : 3u);
        const Clip& still = v1.clips[c.into == 0 ? 0 : 1];
        EXPECT_EQ(still.start, p0);
        EXPECT_EQ(still.duration, 60);
        EXPECT_EQ(still.sourceIn, c.frozen);
        EXPECT_EQ(still.name, "Interview.mov (freeze)");
        // The still's speed is reset to a plain freeze, and it has no link because no sound is
        // made for it.
        EXPECT_TRUE(still.speed.freeze);
        EXPECT_EQ(still.speed.rate, 1);
        EXPECT_FALSE(still.speed.reverse);
        EXPECT_FALSE(still.speed.rampTo);
        EXPECT_FALSE(still.linkID);
        // The source limit, grade and transform come from the clip under the playhead.
        EXPECT_EQ(still.sourceLimit, 300);
        EXPECT_EQ(still.grade->exposure, 0.5);
        EXPECT_EQ(still.transform.scale, 1.5);
        // The clip is split around the still on every unlocked track.
        EXPECT_EQ(v1.clips.back().start, p0 + 60);
        // The tail is pushed by the still's 60 frames, so the old end of 200 becomes 260 on both
        // V1 and A1.
        EXPECT_EQ(v1.clips.back().end(), 260);
        EXPECT_EQ(active().audio[0].clips.back().end(), 260);
    }
}

TEST_F(EditorPlacement, FreezeFrameNeedsAMediaClipUnderThePlayhead) {
    Project p = projectWith({movie});
    // The media clip covers 0-100, so frame 100 is one past its end; V2's colour clip at 200-250
    // covers 210 but has no media to freeze.
    p.active().video[0].clips.push_back(clipOf(movie, 0, 100));
    p.active().video[1].clips.push_back(colorClip(200, 50));
    make(p);
    for (std::int64_t frame : {100, 210}) {  // after the clip's end; over a colour clip
        model->setAlert(std::nullopt);
        model->setPlayheadValue(frame);
        model->freezeFrameAtPlayhead();
        ASSERT_TRUE(model->alert());
        EXPECT_EQ(model->alert()->title, "No clip under the playhead");
        EXPECT_EQ(model->alert()->message, "Put the playhead over a video clip.");
    }
    EXPECT_TRUE(model->history().undo.empty());
}

}  // namespace
