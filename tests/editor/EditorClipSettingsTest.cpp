// The focus getters, volume and pan keys at the playhead, and speed changes.
#include <gtest/gtest.h>

#include "tests/editor/ActionTestSupport.h"

using namespace orv;
using namespace orv::testing;

namespace {

class EditorClipSettings : public ActionTest {
protected:
    std::optional<std::string> nameOf(const std::optional<Clip>& clip) {
        return clip ? std::optional<std::string>(clip->name) : std::nullopt;
    }

    MediaItem movie = movieItem("Interview.mov", 100);
};

// Builds one sequence where clips overlap at several playhead positions, then checks, case by
// case, which clip each focus getter reports. A selection decides the focus first, and the
// playhead rule applies only when nothing usable is selected. V1 at 200 and A2 at 200 share a link
// id, so choosing either one can bring in its partner.
TEST_F(EditorClipSettings, FocusGettersFollowTheSelectionThenThePlayhead) {
    Project p = EditorModel::defaultProject();
    OrvSequence& s = p.active();
    const Uuid link = Uuid::make();
    s.video[0].clips.push_back(colorClip(0, 100, "V1 under"));
    s.video[2].clips.push_back(colorClip(50, 100, "V3 under"));
    s.video[1].clips.push_back(colorClip(300, 100, "V2 late"));
    Clip picture = colorClip(200, 50, "V1 linked");
    picture.linkID = link;
    s.video[0].clips.push_back(picture);
    Clip sound = colorClip(200, 50, "A2 linked");
    sound.linkID = link;
    s.audio[0].clips.push_back(colorClip(0, 100, "A1 under"));
    s.audio[0].clips.push_back(colorClip(100, 30, "A1 next"));
    s.audio[1].clips.push_back(colorClip(0, 100, "A2 under"));
    s.audio[1].clips.push_back(sound);
    s.audio[2].clips.push_back(colorClip(300, 50, "A3 late"));
    make(p);
    // Maps a clip name to its id by scanning every track of the active sequence.
    const auto id = [&](const std::string& name) {
        for (TrackRef ref : active().allRefs())
            for (const Clip& c : active().track(ref)->clips)
                if (c.name == name) return c.id;
        // An unknown name yields a default Uuid, which no clip in the sequence carries.
        return Uuid();
    };

    struct Case {
        const char* what;
        std::vector<std::string> selected;
        std::int64_t playhead;
        std::optional<std::string> focus, video, audio;
    };
    // In the first case, at frame 60 "V1 under" (0-100), "V3 under" (50-150) and both A-track
    // "under" clips all cover the playhead. The top-most video track wins, giving V3, and the
    // lowest audio track wins, giving A1. At frame 100 "A1 under" has ended and "A1 next" starts,
    // so the end frame belongs to the next clip.
    const std::vector<Case> cases = {
        {"nothing selected: the top-most video track, the lowest audio track", {}, 60, "V3 under", "V3 under", "A1 under"},
        {"the end frame finds the clip starting there", {}, 100, "V3 under", "V3 under", "A1 next"},
        {"a selected picture: its linked sound wins over the playhead", {"V1 linked"}, 60, "V1 linked", "V1 linked",
         "A2 linked"},
        {"equal starts: the first selected", {"A2 linked", "V1 linked"}, 60, "A2 linked", "V1 linked", "A2 linked"},
        {"a selected sound clip only", {"A3 late"}, 500, "A3 late", std::nullopt, "A3 late"},
        {"the earliest start, of any kind", {"V2 late", "A1 under"}, 500, "A1 under", "V2 late", "A1 under"},
        {"an unlinked picture: the playhead rule", {"V2 late"}, 60, "V2 late", "V2 late", "A1 under"},
        {"many selected (the one-pass lookup): still selection order",
         {"V2 late", "A3 late", "A2 under", "V1 under", "V3 under", "V1 linked", "A2 linked", "A1 under", "A1 next"},
         60, "A2 under", "V2 late", "A3 late"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipSelection selection;
        for (const std::string& name : c.selected) selection.insert(id(name));
        // The extra random id matches no clip, so selectedClips() must drop it and keep the
        // remaining names in insertion order.
        selection.insert(Uuid::make());  // a clip of no sequence: ignored
        model->setSelection(selection);
        model->setPlayheadValue(c.playhead);
        std::vector<std::string> inOrder;
        for (const Clip& clip : model->selectedClips()) inOrder.push_back(clip.name);
        // selectedClips() reports the selection in the order the ids were inserted, not in track
        // order.
        EXPECT_EQ(inOrder, c.selected);
        EXPECT_EQ(nameOf(model->focusClip()), c.focus);
        EXPECT_EQ(nameOf(model->focusVideoClip()), c.video);
        EXPECT_EQ(nameOf(model->focusAudioClip()), c.audio);
    }
}

// Volume and pan keys are stored relative to the clip start. The playhead at 120 inside "music"
// (100-150) gives key frame 20.
TEST_F(EditorClipSettings, KeysGoAtThePlayheadInsideTheFocusSoundClip) {
    Project p = EditorModel::defaultProject();
    p.active().audio[0].clips.push_back(colorClip(100, 50, "music"));
    make(p);
    const Uuid music = active().audio[0].clips[0].id;

    model->setPlayheadValue(120);
    model->addVolumeKey(-6);
    // A second volume key on the same frame replaces the value, yet it still adds its own undo
    // step, so three edits make three steps.
    model->addVolumeKey(-12);  // same frame: the value is replaced
    model->addPanKey(0.5);
    EXPECT_EQ(model->history().undo.size(), 3u);
    EXPECT_EQ(undoName(), "Pan Keyframe");
    const AudioFX& fx = *active().audio[0].clips[0].audio;
    EXPECT_EQ(fx.volumeKeys.keys, (std::vector<Keyframe>{{20, -12}}));
    EXPECT_EQ(fx.panKeys.keys, (std::vector<Keyframe>{{20, 0.5}}));
    EXPECT_EQ(model->history().undo[0].name, "Volume Keyframe");

    // One past the last frame, with the clip selected: a key at its end.
    model->setSelection({music});
    // Frame 150 is one past the clip's last frame. With the clip selected, it still takes a key at
    // relative frame 50.
    model->setPlayheadValue(150);
    model->addVolumeKey(-3);
    EXPECT_EQ(active().audio[0].clips[0].audio->volumeKeys.keys.back(), (Keyframe{50, -3}));
    // Frame 151 is past the end and frame 99 is before the start, so neither adds a key or an undo
    // step, and the count stays at 4.
    model->setPlayheadValue(151);
    model->addVolumeKey(-1);
    model->setPlayheadValue(99);
    model->addVolumeKey(-1);
    EXPECT_EQ(model->history().undo.size(), 4u);
}

// One row of the speed table. rate and freeze are left unchanged when empty. Each case then checks
// the resulting timeline length and the stored speed settings.
struct SpeedCase {
    const char* what;
    std::int64_t duration;
    std::int64_t sourceIn, sourceLimit;
    SpeedSettings before;
    std::optional<double> rate;
    std::optional<bool> freeze;
    // Optional of optional: an empty outer value leaves the ramp alone. An outer value holding an
    // empty inner one removes the ramp, as in "removing the ramp".
    std::optional<std::optional<double>> rampTo;
    std::int64_t length;  // afterwards
    SpeedSettings after;
};

// Builds SpeedSettings from its three commonly varied fields, leaving every other field at its
// default.
SpeedSettings speed(double rate, bool freeze = false, std::optional<double> rampTo = std::nullopt) {
    SpeedSettings s;
    s.rate = rate;
    s.freeze = freeze;
    s.rampTo = rampTo;
    return s;
}

TEST_F(EditorClipSettings, SpeedKeepsTheSourceMaterialAndRipplesTheTimeline) {
    // The length follows from the source frames the clip covers divided by the new rate. For
    // example, 50 frames at 200 % cover 100 source frames, so at 25 % they last 400. A rate of
    // 0.05 is held to 0.1, giving 1000, and a rate of 40 is held to 16, giving 6. A ramp from 1 to
    // 2 turns 90 frames into 60. With only 5 source frames left before the limit, 200 % gives 2.
    const std::vector<SpeedCase> cases = {
        {"200 %", 100, 0, 1000, speed(1), 2.0, {}, {}, 50, speed(2)},
        {"then 25 %", 50, 0, 1000, speed(2), 0.25, {}, {}, 400, speed(0.25)},
        {"200 % then 50 %", 50, 0, 1000, speed(2), 0.5, {}, {}, 200, speed(0.5)},
        {"held to 0.1", 100, 0, 1000, speed(1), 0.05, {}, {}, 1000, speed(0.1)},
        {"held to 16", 100, 0, 1000, speed(1), 40.0, {}, {}, 6, speed(16)},
        {"freeze keeps the length", 100, 0, 1000, speed(1), {}, true, {}, 100, speed(1, true)},
        {"unfreeze: one source frame", 100, 0, 1000, speed(1, true), {}, false, {}, 1, speed(1)},
        {"a ramp to 2", 90, 0, 1000, speed(1), {}, {}, std::optional<double>(2.0), 60, speed(1, false, 2.0)},
        {"removing the ramp", 60, 0, 1000, speed(1, false, 2.0), {}, {}, std::optional<double>(), 90, speed(1)},
        {"the source's end bounds the length", 5, 995, 1000, speed(1), 2.0, {}, {}, 2, speed(2)},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = EditorModel::defaultProject();
        p.media.push_back(movie);
        const Uuid link = Uuid::make();
        Clip picture = clipOf(movie, 100, c.duration, c.sourceIn, link);
        picture.sourceLimit = c.sourceLimit;
        picture.speed = c.before;
        // The sound copy keeps the picture's link id but gets a fresh id, so the speed change must
        // carry over through the link.
        Clip sound = picture;
        sound.id = Uuid::make();
        p.active().video[0].clips.push_back(colorClip(0, 100));
        p.active().video[0].clips.push_back(picture);
        // The V1 "after" clip starts exactly at the picture's end, and the A1 one starts 5 frames
        // later. The layout checks then show both moving by the length change and the 5-frame gap
        // surviving the ripple.
        p.active().video[0].clips.push_back(colorClip(100 + c.duration, 10, "after"));
        p.active().audio[0].clips.push_back(sound);
        p.active().audio[0].clips.push_back(colorClip(100 + c.duration + 5, 10, "after"));
        make(p);
        model->setSpeed(picture.id, c.rate, std::nullopt, c.freeze, c.rampTo);
        EXPECT_EQ(undoName(), "Change Speed");
        const std::int64_t end = 100 + c.length;
        // Layout strings give each clip as start-end@offset. Here the changed clip must keep its
        // source offset while its end moves to 100 plus the new length.
        EXPECT_EQ(layout(active().video[0]), "0-100@0 100-" + std::to_string(end) + "@" + std::to_string(c.sourceIn) +
                                                 " " + std::to_string(end) + "-" + std::to_string(end + 10) + "@0");
        EXPECT_EQ(layout(active().audio[0]), "100-" + std::to_string(end) + "@" + std::to_string(c.sourceIn) + " " +
                                                 std::to_string(end + 5) + "-" + std::to_string(end + 15) + "@0");
        EXPECT_EQ(active().video[0].clips[1].speed, c.after);
        EXPECT_EQ(active().audio[0].clips[0].speed, c.after);
    }
}

TEST_F(EditorClipSettings, SpeedTwoHundredThenTwentyFivePercentOnOneClip) {
    Project p = EditorModel::defaultProject();
    p.media.push_back(movie);
    Clip clip = clipOf(movie, 0, 100);
    clip.sourceLimit = 1000;
    p.active().video[0].clips.push_back(clip);
    make(p);
    // Each speed change is its own undo step, and undo restores the previous length of 50.
    model->setSpeed(clip.id, 2.0);
    EXPECT_EQ(layout(active().video[0]), "0-50@0");
    model->setSpeed(clip.id, 0.25);
    EXPECT_EQ(layout(active().video[0]), "0-400@0");
    EXPECT_EQ(model->history().undo.size(), 2u);
    model->undo();
    EXPECT_EQ(layout(active().video[0]), "0-50@0");
    EXPECT_EQ(model->status(), "Undo Change Speed");
}

// The partner sits on a locked audio track, so neither clip changes length. Both clips still take
// the new rate.
TEST_F(EditorClipSettings, ALockedPartnerTakesTheSpeedButNoLengthChanges) {
    Project p = EditorModel::defaultProject();
    p.media.push_back(movie);
    const Uuid link = Uuid::make();
    Clip picture = clipOf(movie, 0, 100, 0, link);
    Clip sound = clipOf(movie, 0, 100, 0, link);
    p.active().video[0].clips.push_back(picture);
    p.active().audio[0].clips.push_back(sound);
    p.active().audio[0].locked = true;
    make(p);
    // The third argument turns on reverse, as the check on speed.reverse shows.
    model->setSpeed(picture.id, 2.0, true);
    EXPECT_EQ(layout(active().video[0]), "0-100@0");
    EXPECT_EQ(active().video[0].clips[0].speed.rate, 2);
    EXPECT_TRUE(active().video[0].clips[0].speed.reverse);
    EXPECT_EQ(active().audio[0].clips[0].speed.rate, 2);
    EXPECT_EQ(undoName(), "Change Speed");

    // An id that matches no clip records no undo step.
    model->setSpeed(Uuid::make(), 3.0);  // unknown clip: nothing
    EXPECT_EQ(model->history().undo.size(), 1u);
}

}  // namespace
