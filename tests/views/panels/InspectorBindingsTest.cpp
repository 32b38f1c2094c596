// The Inspector's rules and bindings through the controller: groups per
// clip, header texts, slider tables, value texts, picture-in-picture, Full,
// Ken Burns, fit, flip, clip colour and the undo steps each makes.
#include <cmath>
#include <limits>

#include "tests/views/panels/EditPanelsTestSupport.h"
#include "views/panels/InspectorBindings.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/PanelNumbers.h"

namespace orv {
namespace {

namespace B = InspectorBindings;
using panelstest::PanelTest;
using panelstest::undoNames;

// Adds nothing to PanelTest: the edit with its picture, sound, title and colour clips, live() and
// waitPastCoalescing() all come from the base fixture.
class InspectorBindingsTest : public PanelTest {};

// Read down the cases: a title gets the first flag, a colour clip the second, every clip on a
// video track the third, and only the movie's own picture and sound the fourth. A nested clip on
// an audio track gets none at all.
TEST_F(InspectorBindingsTest, GroupsFollowTheSourceAndTheTrack) {
    EditorModel& m = makeEdit();
    // A nested clip on V2 and its partner on A2.
    const Uuid other = m.project().sequences.front().id;
    Clip nestedV;
    nestedV.source = ClipSource::nested(other);
    nestedV.start = 200;
    nestedV.duration = 10;
    Clip nestedA = nestedV;
    // The copy carries nestedV's id, so the audio partner needs a fresh one for the two lookups to
    // find distinct clips.
    nestedA.id = Uuid::make();
    m.editSeq("Add", false, false, [&](OrvSequence& s) {
        s.video[1].clips.push_back(nestedV);
        s.audio[1].clips.push_back(nestedA);
    });
    // Taken after the edit, so the nested clips added above are in the sequence that s.clip()
    // searches.
    const OrvSequence& s = m.project().active();
    struct Case {
        const char* what;
        Uuid id;
        B::Groups groups;
    };
    const Case cases[] = {
        {"movie on V1", edit.picture, {false, false, true, true}},
        {"movie sound on A1", edit.sound, {false, false, false, true}},
        {"title", edit.title, {true, false, true, false}},
        {"colour", edit.color, {false, true, true, false}},
        {"nested on video", nestedV.id, {false, false, true, false}},
        {"nested on audio", nestedA.id, {false, false, false, false}},
    };
    // s.clip() is dereferenced without a check, so every case's id must be on some track of the
    // active sequence.
    for (const Case& c : cases) EXPECT_EQ(B::groupsFor(s, *s.clip(c.id)), c.groups) << c.what;
    Clip gone;
    // gone is never added to any track, so isVideo answers false for an id it cannot find.
    EXPECT_FALSE(B::isVideo(s, gone.id));
}

TEST_F(InspectorBindingsTest, HeaderReadsStartEndLengthAndSourceIn) {
    Clip c = orv::testing::colorClip(0, 90);
    // At 30 frames a second, the colour clip's 90 frames run from 00:00:00:00 to 00:00:03:00. It
    // has no source media, so there is no Source In text.
    B::Header h = B::header(c, FrameRate{30, 1});
    EXPECT_EQ(h.timing, QStringLiteral("00:00:00:00 → 00:00:03:00  ·  00:00:03:00 long"));
    EXPECT_FALSE(h.sourceIn);

    const MediaItem movie = orv::testing::movieItem();
    // Traced at 30 fps: a start of 45 frames reads 00:00:01:15. Adding 30 frames ends at 75, which
    // is 00:00:02:15, one second long. The in point of 15 frames reads 00:00:00:15.
    c = orv::testing::clipOf(movie, 45, 30, 15);
    h = B::header(c, FrameRate{30, 1});
    EXPECT_EQ(h.name, QStringLiteral("Interview.mov"));
    EXPECT_EQ(h.timing, QStringLiteral("00:00:01:15 → 00:00:02:15  ·  00:00:01:00 long"));
    EXPECT_EQ(h.sourceIn, QStringLiteral("Source In 00:00:00:15"));
}

// Positions span the whole sequence either way (±1920, ±1080), and Ken Burns offsets span half of
// it (±960, ±540). Crop stops at 0.49 a side. The Ken Burns rows have no reset value, and the
// others reset to their untouched value.
TEST_F(InspectorBindingsTest, SliderTablesSpanTheSequence) {
    struct Row {
        QString title;
        std::string undo;
        double lower, upper;
        std::optional<double> reset;
    };
    // Order matters: the transform rows come first, then crop, then Ken Burns, as the three tables
    // are appended below. Rows with the same undo name share it, which is what lets Position X and
    // Y merge into one step further down.
    std::vector<Row> want{
        {"Position X", "Position", -1920, 1920, 0.0}, {"Position Y", "Position", -1080, 1080, 0.0},
        {"Scale", "Scale", 0.05, 4, 1.0},             {"Rotation", "Rotation", -180, 180, 0.0},
        {"Opacity", "Opacity", 0, 1, 1.0},            {"Left", "Crop", 0, 0.49, 0.0},
        {"Right", "Crop", 0, 0.49, 0.0},              {"Top", "Crop", 0, 0.49, 0.0},
        {"Bottom", "Crop", 0, 0.49, 0.0},             {"Start zoom", "Ken Burns", 0.5, 3, std::nullopt},
        {"End zoom", "Ken Burns", 0.5, 3, std::nullopt}, {"Start X", "Ken Burns", -960, 960, std::nullopt},
        {"End X", "Ken Burns", -960, 960, std::nullopt}, {"Start Y", "Ken Burns", -540, 540, std::nullopt},
        {"End Y", "Ken Burns", -540, 540, std::nullopt},
    };
    std::vector<B::Slider> got = B::transformSliders(1920, 1080);
    for (const B::Slider& s : B::cropSliders()) got.push_back(s);
    for (const B::Slider& s : B::kenBurnsSliders(1920, 1080)) got.push_back(s);
    // ASSERT rather than EXPECT, so the index loop below never reads past the end of got.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].title.toStdString());
        EXPECT_EQ(got[i].title, want[i].title);
        EXPECT_EQ(got[i].undoName, want[i].undo);
        EXPECT_DOUBLE_EQ(got[i].lower, want[i].lower);
        EXPECT_DOUBLE_EQ(got[i].upper, want[i].upper);
        EXPECT_EQ(got[i].reset, want[i].reset);
    }
}

// Integer and degree texts drop the fraction toward zero (-12.7 gives -12, 0.9 gives 0), and
// percent multiplies by 100 first (0.999 gives 99%). NaN, the infinities and results past the
// 64-bit range give a dash, as 1e19 does, and so does 1e17 percent, which is 1e19 once scaled.
TEST(InspectorValueTexts, DropTheFractionAndShowADashForNonNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        B::ValueText kind;
        double value;
        const char* text;
    };
    // The last case is the lowest 64-bit integer, exactly representable as a double, so that end
    // of the range still prints a number.
    const Case cases[] = {
        {B::ValueText::integer, -12.7, "-12"}, {B::ValueText::integer, 0.9, "0"},
        {B::ValueText::percent, 1, "100%"},    {B::ValueText::percent, 0.05, "5%"},
        {B::ValueText::percent, 0.999, "99%"}, {B::ValueText::degrees, 45.9, "45°"},
        {B::ValueText::integer, nan, "—"},     {B::ValueText::percent, inf, "—"},
        {B::ValueText::degrees, -inf, "—"},    {B::ValueText::integer, 1e19, "—"},
        {B::ValueText::percent, 1e17, "—"},    {B::ValueText::integer, -9223372036854775808.0, "-9223372036854775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(B::valueText(c.kind, c.value), QString::fromUtf8(c.text)) << c.value;
    // Points are truncated too: 71.6 reads 71 pt.
    EXPECT_EQ(PanelNumbers::points(71.6), QStringLiteral("71 pt"));
}

TEST_F(InspectorBindingsTest, PictureInPictureCorners) {
    struct Case {
        int corner;
        std::int64_t w, h;
        double x, y;
    };
    const Case cases[] = {
        {0, 1920, 1080, -576, 302.4}, {1, 1920, 1080, 576, 302.4}, {2, 1920, 1080, -576, -302.4},
        {3, 1920, 1080, 576, -302.4}, {2, 1280, 720, -384, -201.6},
    };
    for (const Case& c : cases) {
        const Transform t = B::pictureInPicture(c.corner, c.w, c.h);
        // NEAR because 0.28 × 1080 is not exact in binary floating point.
        EXPECT_NEAR(t.x, c.x, 1e-9) << c.corner;
        EXPECT_NEAR(t.y, c.y, 1e-9) << c.corner;
        EXPECT_DOUBLE_EQ(t.scale, 0.32);
    }
    // The titles follow the same order as the corner index.
    EXPECT_EQ(B::cornerTitles, (QStringList{"↖", "↗", "↙", "↘"}));
}

// The setup leaves crop, rotation, flip, fit and Ken Burns set. Comparing with a Transform that
// holds only x, y and scale therefore shows every other field went back to its default.
TEST_F(InspectorBindingsTest, CornerReplacesTheWholeTransformOnceAStep) {
    EditorModel& m = makeEdit();
    m.updateClip(edit.picture, "Setup", false, false, [](Clip& c) {
        c.transform.cropL = 0.2;
        c.transform.rotation = 30;
        c.transform.flipH = true;
        c.transform.fit = FitMode::fill;
        c.transform.kenBurns = B::kenBurnsDefaults();
    });
    const std::size_t before = m.history().undo.size();
    B::placeInCorner(m, edit.picture, 3);
    Transform want;
    want.x = 0.3 * 1920;
    want.y = -0.28 * 1080;
    want.scale = 0.32;
    EXPECT_EQ(live(edit.picture).transform, want);
    // A different corner straight after the first is a step of its own, not merged into the first.
    B::placeInCorner(m, edit.picture, 0);
    EXPECT_EQ(m.history().undo.size(), before + 2);
    // The same corner again changes nothing and records nothing, even at once.
    B::placeInCorner(m, edit.picture, 0);
    EXPECT_EQ(m.history().undo.size(), before + 2);
    EXPECT_EQ(undoNames(m).back(), "Picture-in-Picture");
}

TEST_F(InspectorBindingsTest, FullResetsFlipFitAndKenBurnsAsOneStep) {
    EditorModel& m = makeEdit();
    m.updateClip(edit.picture, "Setup", false, false, [](Clip& c) {
        c.transform.flipH = true;
        c.transform.fit = FitMode::stretch;
        c.transform.kenBurns = B::kenBurnsDefaults();
        c.transform.x = 40;
    });
    const std::size_t before = m.history().undo.size();
    // One call clears all four changed fields. The count below shows it records a single step, not
    // one per field.
    B::resetTransform(m, edit.picture);
    EXPECT_EQ(live(edit.picture).transform, Transform{});
    EXPECT_EQ(m.history().undo.size(), before + 1);
    EXPECT_EQ(undoNames(m).back(), "Reset Transform");
}

TEST_F(InspectorBindingsTest, PositionXAndYShareOneStepWithinASecond) {
    EditorModel& m = makeEdit();
    // Both bindings carry the undo name "Position", which is what lets their sets merge.
    Binding<double> x = B::field(m, edit.picture, "Position", &Transform::x);
    Binding<double> y = B::field(m, edit.picture, "Position", &Transform::y);
    const std::size_t before = m.history().undo.size();
    // Three sets of x inside the window fold into one step, and get() reads the latest value,
    // 12.5.
    for (double v : {1.0, 5.0, 12.5}) x.set(v);
    // The fixture's clock moves half a second, still inside the one-second coalescing window, so
    // y's set joins the same step.
    scheduler->advance(0.5);
    y.set(-7);
    EXPECT_EQ(m.history().undo.size(), before + 1);
    EXPECT_DOUBLE_EQ(x.get(), 12.5);
    EXPECT_DOUBLE_EQ(y.get(), -7);
    // Once past the window, the next set opens a new step under the same name.
    waitPastCoalescing();
    y.set(-8);
    EXPECT_EQ(m.history().undo.size(), before + 2);
    EXPECT_EQ(undoNames(m).back(), "Position");
    // Undo takes back the second step only.
    m.undo();
    // Undo returns y to -7, its value at the end of the first step, not to its starting value.
    EXPECT_DOUBLE_EQ(y.get(), -7);
}

TEST_F(InspectorBindingsTest, KenBurnsToggleAndSliders) {
    EditorModel& m = makeEdit();
    Binding<bool> on = B::kenBurns(m, edit.picture);
    Binding<double> endScale = B::kenBurnsField(m, edit.picture, &KenBurns::endScale);
    const std::size_t before = m.history().undo.size();

    // Off: the sliders read 0 and write nothing.
    EXPECT_FALSE(on.get());
    // With Ken Burns off there is no value to write into, so the set is dropped and no step is
    // recorded.
    endScale.set(2);
    EXPECT_DOUBLE_EQ(endScale.get(), 0);
    EXPECT_EQ(m.history().undo.size(), before);

    on.set(true);
    // Dereferenced: turning the toggle on must leave a Ken Burns value in place.
    const KenBurns k = *live(edit.picture).transform.kenBurns;
    EXPECT_EQ(k.startScale, 1);
    EXPECT_EQ(k.endScale, 1.3);
    EXPECT_EQ(k.startX, 0);
    EXPECT_EQ(k.startY, 0);
    EXPECT_EQ(k.endX, 0);
    EXPECT_EQ(k.endY, 0);
    EXPECT_TRUE(k.ease);
    // A slider within the second joins the toggle's step.
    endScale.set(2);
    // The toggle and the slider set within the same second count as one step.
    EXPECT_EQ(m.history().undo.size(), before + 1);
    EXPECT_DOUBLE_EQ(endScale.get(), 2);

    waitPastCoalescing();
    on.set(false);
    // Turning it off clears the value entirely rather than only hiding it.
    EXPECT_FALSE(live(edit.picture).transform.kenBurns);
    on.set(true);  // not coalescing: a step of its own, the defaults again
    // The earlier end zoom of 2 is not kept. Turning it on again starts from kenBurnsDefaults(),
    // whose values are checked field by field above.
    EXPECT_EQ(*live(edit.picture).transform.kenBurns, B::kenBurnsDefaults());
    // Three steps: the toggle-plus-slider step, the off step and the second on step.
    EXPECT_EQ(m.history().undo.size(), before + 3);
}

TEST_F(InspectorBindingsTest, FitAndFlipCoalesceByName) {
    EditorModel& m = makeEdit();
    Binding<FitMode> fit = B::fit(m, edit.picture);
    Binding<bool> flip = B::flip(m, edit.picture);
    const std::size_t before = m.history().undo.size();
    // The two fit sets merge under "Fit". The flip set straight after stays a step of its own
    // because its name differs.
    fit.set(FitMode::fill);
    fit.set(FitMode::stretch);
    flip.set(true);
    EXPECT_EQ(fit.get(), FitMode::stretch);
    EXPECT_TRUE(flip.get());
    // undoNames lists one name per undo step with the newest last, so before indexes the first new
    // step.
    EXPECT_EQ(undoNames(m).size(), before + 2);
    EXPECT_EQ(undoNames(m)[before], "Fit");
    EXPECT_EQ(undoNames(m)[before + 1], "Flip");
}

TEST_F(InspectorBindingsTest, AClipThatIsGoneReadsDefaultsAndRecordsNothing) {
    EditorModel& m = makeEdit();
    const Uuid gone = Uuid::make();
    const std::size_t before = m.history().undo.size();
    // A full copy, so the comparison at the end catches any change to the project, not only new
    // undo steps.
    const Project project = m.project();
    // An unknown id reads as defaults: 0 for a transform field, FitMode::fit, no flip and no Ken
    // Burns.
    EXPECT_DOUBLE_EQ(B::field(m, gone, "Scale", &Transform::scale).get(), 0);
    EXPECT_EQ(B::fit(m, gone).get(), FitMode::fit);
    EXPECT_FALSE(B::flip(m, gone).get());
    EXPECT_FALSE(B::kenBurns(m, gone).get());
    // Every write path, bindings and one-shot calls alike, is tried against the unknown id.
    B::field(m, gone, "Scale", &Transform::scale).set(2);
    B::kenBurns(m, gone).set(true);
    B::placeInCorner(m, gone, 1);
    B::resetTransform(m, gone);
    B::setClipColor(m, gone, RGBA{1, 0, 0, 1});
    EXPECT_EQ(m.history().undo.size(), before);
    EXPECT_EQ(m.project(), project);
}

TEST_F(InspectorBindingsTest, ClipColourIsStoredOpaqueAndAFailedConversionKeepsIt) {
    EditorModel& m = makeEdit();
    // The half-transparent input is stored with alpha 1. QColor's float channels only match to
    // about 1e-3.
    B::setClipColor(m, edit.color, toRGBA(QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f)));
    // A colour clip's source holds a colour, so colorValue() is dereferenced without a check.
    const RGBA stored = *live(edit.color).source.colorValue();
    EXPECT_NEAR(stored.r, 0.2, 1e-3);
    EXPECT_NEAR(stored.g, 0.4, 1e-3);
    EXPECT_NEAR(stored.b, 0.6, 1e-3);
    EXPECT_EQ(stored.a, 1);
    EXPECT_EQ(undoNames(m).back(), "Clip Color");
    const std::size_t steps = m.history().undo.size();
    // toRGBA gives no value here, and setClipColor then keeps the stored colour and records
    // nothing.
    B::setClipColor(m, edit.color, toRGBA(QColor()));  // an invalid colour converts to nothing
    EXPECT_EQ(*live(edit.color).source.colorValue(), stored);
    EXPECT_EQ(m.history().undo.size(), steps);
    // Shown opaque whatever the stored alpha; NaN components show as 0.
    EXPECT_EQ(toQColor(RGBA{1, 0, 0, 0.25}, true).alphaF(), 1.0f);
    EXPECT_EQ(toQColor(RGBA{std::nan(""), 1, 1, 1}, false).redF(), 0.0f);
}

}  // namespace
}  // namespace orv
