// The speed editor's presets, toggles and ramp through the controller's
// setSpeed: titles, highlight, lengths kept in source frames, undo steps,
// and when the reverse hint shows.
#include "tests/views/panels/EditPanelsTestSupport.h"
#include "views/panels/SpeedEditorActions.h"

namespace orv {
namespace {

namespace A = SpeedEditorActions;
using panelstest::PanelTest;
using panelstest::undoNames;

// length() is the picture clip's duration in timeline frames, read from the live sequence after
// each edit.
class SpeedEditorActionsTest : public PanelTest {
protected:
    std::int64_t length() const { return live(edit.picture).duration; }
};

// There are five presets, each titled as a percentage, and each help text is built from the same
// title.
TEST(SpeedEditorTexts, PresetTitlesAndHelp) {
    const char* titles[] = {"25%", "50%", "100%", "200%", "400%"};
    ASSERT_EQ(A::presets.size(), 5u);
    for (std::size_t i = 0; i < A::presets.size(); ++i) {
        EXPECT_EQ(A::presetTitle(A::presets[i]), QString::fromLatin1(titles[i]));
        EXPECT_EQ(A::presetHelp(A::presets[i]),
                  QStringLiteral("Play at %1 speed (the clip gets longer or shorter)").arg(QLatin1String(titles[i])));
    }
}

// A preset is highlighted only when its rate matches and the clip neither ramps nor freezes;
// reverse plays no part. Default settings show an end rate of 1.
TEST(SpeedEditorTexts, HighlightNeedsTheRateWithoutRampOrFreeze) {
    SpeedSettings s;
    s.rate = 2;
    EXPECT_TRUE(A::presetProminent(2, s));
    EXPECT_FALSE(A::presetProminent(1, s));
    s.reverse = true;  // reverse does not matter
    EXPECT_TRUE(A::presetProminent(2, s));
    s.rampTo = 4;
    EXPECT_FALSE(A::presetProminent(2, s));
    s.rampTo.reset();
    s.freeze = true;
    EXPECT_FALSE(A::presetProminent(2, s));
    EXPECT_EQ(A::shownEnd(SpeedSettings{}), 1);
}

// The picture starts 100 frames long at rate 1. At 2× its 100 source frames take 50 frames, the
// linked sound follows, and the title after it moves back to 50. Going from there to 0.25× still
// counts 100 source frames, so 100 / 0.25 = 400. Each preset is its own step.
TEST_F(SpeedEditorActionsTest, PresetsChangeTheLengthAndMoveLaterMaterial) {
    EditorModel& m = makeEdit();
    const std::size_t before = m.history().undo.size();
    A::applyPreset(m, edit.picture, 2);
    EXPECT_EQ(length(), 50);
    EXPECT_EQ(live(edit.sound).duration, 50);  // the linked sound too
    EXPECT_EQ(live(edit.sound).speed.rate, 2);
    EXPECT_EQ(live(edit.title).start, 50);
    A::applyPreset(m, edit.picture, 0.25);
    EXPECT_EQ(length(), 400);
    EXPECT_EQ(m.history().undo.size(), before + 2);  // never coalesced
    EXPECT_EQ(undoNames(m).back(), "Change Speed");
}

// A frozen clip keeps its length but holds one source frame. A preset then unfreezes it and sizes
// it from that one frame: 1 / 1 = 1 frame at rate 1, and 1 / 0.25 = 4 frames at quarter speed.
TEST_F(SpeedEditorActionsTest, FrozenClipUsesOneSourceFrame) {
    EditorModel& m = makeEdit();
    A::setFreeze(m, edit.picture, true);
    EXPECT_EQ(length(), 100);  // freezing keeps the length
    A::applyPreset(m, edit.picture, 1);
    EXPECT_EQ(length(), 1);
    EXPECT_FALSE(live(edit.picture).speed.freeze);
    m.undo();
    A::applyPreset(m, edit.picture, 0.25);
    EXPECT_EQ(length(), 4);
    m.undo();
    A::setFreeze(m, edit.picture, false);  // at rate 1: one frame
    EXPECT_EQ(length(), 1);
}

// A ramp starts at the shown rate and ends at twice it. From 1 it ends at 2, so 100 source frames
// at a mean rate of 1.5 take 67 frames. Turning the ramp off keeps the source frames the ramp
// held, so the length returns to about 100. From 0.5 the ramp's end is 1.
TEST_F(SpeedEditorActionsTest, RampDoublesTheShownRateAndKeepsSourceFrames) {
    EditorModel& m = makeEdit();
    A::setRamp(m, edit.picture, true, A::shown(m, edit.picture).rate);
    EXPECT_EQ(live(edit.picture).speed.rampTo, 2.0);
    EXPECT_EQ(length(), 67);  // 100 source frames at a mean rate of 1.5
    A::setRamp(m, edit.picture, false, 1);
    EXPECT_FALSE(live(edit.picture).speed.rampTo);
    EXPECT_NEAR(length(), 100, 1);  // 67 ramped frames held 100.5 source frames

    A::applyPreset(m, edit.picture, 0.5);
    A::setRamp(m, edit.picture, true, A::shown(m, edit.picture).rate);
    EXPECT_EQ(live(edit.picture).speed.rampTo, 1.0);

    // The start slider at its top, then the ramp off and on: the end is held to 16.
    A::setStartSpeed(m, edit.picture, A::sliderUpper);
    A::setRamp(m, edit.picture, false, A::shown(m, edit.picture).rate);
    A::setRamp(m, edit.picture, true, A::shown(m, edit.picture).rate);
    EXPECT_EQ(live(edit.picture).speed.rampTo, 16.0);
}

// Slider moves do not coalesce, so five moves add five steps, and the last start and end values
// stick.
TEST_F(SpeedEditorActionsTest, EachRampSliderMoveIsItsOwnStep) {
    EditorModel& m = makeEdit();
    A::setRamp(m, edit.picture, true, 1);
    const std::size_t before = m.history().undo.size();
    for (double v : {1.1, 1.2, 1.3}) A::setStartSpeed(m, edit.picture, v);
    for (double v : {2.5, 3.0}) A::setEndSpeed(m, edit.picture, v);
    EXPECT_EQ(m.history().undo.size(), before + 5);
    EXPECT_EQ(live(edit.picture).speed.rate, 1.3);
    EXPECT_EQ(live(edit.picture).speed.rampTo, 3.0);
}

// An id not in the project reads default settings, and every setter leaves both the project and
// the history unchanged.
TEST_F(SpeedEditorActionsTest, AClipThatIsGoneShowsDefaultsAndDoesNothing) {
    EditorModel& m = makeEdit();
    const Uuid gone = Uuid::make();
    EXPECT_EQ(A::shown(m, gone), SpeedSettings{});
    const Project project = m.project();
    A::applyPreset(m, gone, 2);
    A::setReverse(m, gone, true);
    A::setRamp(m, gone, true, 1);
    EXPECT_EQ(m.project(), project);
    EXPECT_TRUE(m.history().undo.empty());
}

// The hint shows only for a movie clip played backwards whose media item has no reversed copy.
// Forward play, an existing reversed path, a sound, a picture, a colour clip and an item missing
// from the project's media each hide it.
TEST_F(SpeedEditorActionsTest, ReverseHintOnlyForAMovieWithoutItsReversedCopy) {
    makeEdit();
    Project p = model->project();
    MediaItem sound = orv::testing::mediaItem("Music.wav", MediaKind::audio, 30, false, true);
    MediaItem picture = orv::testing::mediaItem("Still.png", MediaKind::image, 0, true, false);
    MediaItem reversed = orv::testing::movieItem("Done.mov");
    reversed.reversedPath = "/media/Done.reversed.mov";
    for (const MediaItem& item : {sound, picture, reversed}) p.media.push_back(item);
    SpeedSettings backwards;
    backwards.reverse = true;
    struct Case {
        const char* what;
        Clip clip;
        SpeedSettings shown;
        bool hint;
    };
    const Case cases[] = {
        {"movie, reversed", orv::testing::clipOf(edit.movie, 0, 10), backwards, true},
        {"movie, forwards", orv::testing::clipOf(edit.movie, 0, 10), SpeedSettings{}, false},
        {"movie with its copy", orv::testing::clipOf(reversed, 0, 10), backwards, false},
        {"sound file", orv::testing::clipOf(sound, 0, 10), backwards, false},
        {"picture", orv::testing::clipOf(picture, 0, 10), backwards, false},
        {"colour", orv::testing::colorClip(0, 10), backwards, false},
        {"item not in the project", orv::testing::clipOf(orv::testing::movieItem(), 0, 10), backwards, false},
    };
    for (const Case& c : cases) EXPECT_EQ(A::reverseHintShown(p, c.clip, c.shown), c.hint) << c.what;
}

}  // namespace
}  // namespace orv
