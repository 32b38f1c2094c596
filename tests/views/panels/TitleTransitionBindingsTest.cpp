// The title and transition editors' writes through the controller: undo
// names and coalescing, what each write keeps, the cut test, lengths and
// ranges at several rates, colours.
#include <QFontDatabase>

#include <cmath>

#include "tests/views/panels/EditPanelsTestSupport.h"
#include "views/panels/TitleEditorBindings.h"
#include "views/panels/TransitionEditorBindings.h"

namespace orv {
namespace {

namespace T = TitleEditorBindings;
namespace X = TransitionEditorBindings;
using panelstest::PanelTest;
using panelstest::undoNames;

class TitleBindingsTest : public PanelTest {
protected:
    // spec() dereferences the title clip's TitleSpec, so it relies on that clip carrying one.
    TitleSpec spec() const { return *live(edit.title).source.titleSpec(); }
};

TEST_F(TitleBindingsTest, TextAndSecondLineShareOneStep) {
    EditorModel& m = makeEdit();
    T::setText(m, edit.title, "H");
    T::setText(m, edit.title, "Hello");
    scheduler->advance(0.4);
    T::setSubtitle(m, edit.title, "World");
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Title Text"}));
    EXPECT_EQ(spec().text, "Hello");
    EXPECT_EQ(spec().subtitle, "World");
}

// Each style change is its own step, and writing the style already set adds none, so three calls
// leave two steps.
TEST_F(TitleBindingsTest, StyleChangesAreStepsOfTheirOwnAndTheSameStyleRecordsNothing) {
    EditorModel& m = makeEdit();
    T::setStyle(m, edit.title, TitleStyle::lowerThird);
    T::setStyle(m, edit.title, TitleStyle::credits);
    T::setStyle(m, edit.title, TitleStyle::credits);
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Title Style", "Title Style"}));
}

// Six setters each change one field of the spec and record a step named for it. Comparing the
// whole clip shows that fades, name and timing are kept. A null colour, meaning one that could not
// be converted, leaves the clip and the six steps as they were.
TEST_F(TitleBindingsTest, EachControlWritesItsFieldOnly) {
    EditorModel& m = makeEdit();
    const Clip before = live(edit.title);
    T::setFont(m, edit.title, "DejaVu Sans");
    T::setSize(m, edit.title, 71.6);
    T::setColor(m, edit.title, RGBA{0.5, 0.25, 1, 0.5});
    T::setBarColor(m, edit.title, RGBA{0, 1, 0, 0.5});
    T::setShowBar(m, edit.title, false);
    T::setShadow(m, edit.title, false);
    TitleSpec want = *before.source.titleSpec();
    want.fontName = "DejaVu Sans";
    want.size = 71.6;
    want.color = RGBA{0.5, 0.25, 1, 1};   // title text is stored opaque
    want.barColor = RGBA{0, 1, 0, 0.5};  // the bar keeps its alpha
    want.showBar = false;
    want.shadow = false;
    Clip expected = before;
    expected.source = ClipSource::title(want);
    EXPECT_EQ(live(edit.title), expected);  // fadeFrames, name, timing untouched
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Title Font", "Title Size", "Title Color", "Bar Color",
                                                      "Title Bar", "Title Shadow"}));
    // A colour that could not be converted keeps the stored one.
    T::setColor(m, edit.title, std::nullopt);
    T::setBarColor(m, edit.title, std::nullopt);
    EXPECT_EQ(live(edit.title), expected);
    EXPECT_EQ(m.history().undo.size(), 6u);
}

// Title setters on a colour clip, a picture clip or an unknown id change nothing and record
// nothing.
TEST_F(TitleBindingsTest, AClipThatShowsNoTitleIsLeftAlone) {
    EditorModel& m = makeEdit();
    const Project project = m.project();
    T::setText(m, edit.color, "Nope");
    T::setStyle(m, edit.picture, TitleStyle::credits);
    T::setText(m, Uuid::make(), "Gone");
    EXPECT_EQ(m.project(), project);
    EXPECT_TRUE(m.history().undo.empty());
}

// Each style gives the text field's caption, the second line's placeholder, a number and whether
// the bar shows. Credits swap in their own caption and placeholder and use 120 instead of 44.
TEST(TitleEditorTexts, StyleSetsCaptionPlaceholderHeightAndBar) {
    EXPECT_EQ(T::textsFor(TitleStyle::lowerThird), (T::StyleTexts{"Text", "Second line", 44, true}));
    EXPECT_EQ(T::textsFor(TitleStyle::centered), (T::StyleTexts{"Text", "Second line", 44, false}));
    EXPECT_EQ(T::textsFor(TitleStyle::credits),
              (T::StyleTexts{"Credits (blank line starts a new block; first line of a block is bold)",
                             "Heading (e.g. THE END)", 120, false}));
}

// A widget application must exist before the font database is asked for families. The list has as
// many entries as the font database's list, sorted by comparing UTF-8 bytes. A second call returns
// the same object.
TEST(TitleEditorTexts, FamiliesAreSortedByTheirBytesAndBuiltOnce) {
    panelstest::ensureWidgetApplication();
    const QStringList& families = T::families();
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(families.size(), QFontDatabase::families().size());
    for (qsizetype i = 1; i < families.size(); ++i) EXPECT_LE(families[i - 1].toUtf8(), families[i].toUtf8());
    EXPECT_EQ(&T::families(), &families);
}

// ---- Transition editor ----

class TransitionBindingsTest : public PanelTest {
protected:
    // transition() is the title clip's incoming transition, and it is empty when the clip starts
    // on a plain cut.
    std::optional<Transition> transition() const { return live(edit.title).transitionIn; }
};

// The title starts at frame 100, where the movie before it ends, so that cut is exact. Frame 101
// leaves a gap, 99 overlaps, and frame 0 has no clip before it. A colour clip at 100 on another
// video track gets no offer even though the sound on A1 ends there.
TEST_F(TransitionBindingsTest, OnlyAnExactCutOffersATransition) {
    makeEdit();
    OrvSequence s = model->project().active();
    EXPECT_TRUE(X::onCut(s, edit.title, 100));    // the movie ends at 100
    EXPECT_FALSE(X::onCut(s, edit.picture, 0));   // at frame 0
    EXPECT_FALSE(X::onCut(s, edit.color, 0));
    EXPECT_FALSE(X::onCut(s, edit.title, 101));   // a frame of gap
    EXPECT_FALSE(X::onCut(s, edit.title, 99));    // an overlap
    EXPECT_FALSE(X::onCut(s, Uuid::make(), 100)); // gone
    // Only the clip's own track counts: the sound ends at 100 on A1.
    Clip later = orv::testing::colorClip(100, 10);
    s.video[1].clips.push_back(later);
    EXPECT_FALSE(X::onCut(s, later.id, 100));
}

TEST_F(TransitionBindingsTest, TypeMakesOneSecondThenReplacesOnlyTheKind) {
    struct Case {
        FrameRate rate;
        std::int64_t frames;
        double upper;
    };
    const Case cases[] = {{{30, 1}, 30, 120}, {{30000, 1001}, 30, 120}, {{25, 1}, 25, 100}, {{24000, 1001}, 24, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate.label());
        EXPECT_EQ(X::wholeFramesPerSecond(c.rate), c.frames);
        EXPECT_EQ(X::lengthUpper(c.rate), c.upper);
        edit = panelstest::editProject();
        edit.project.active().rate = c.rate;
        EditorModel& m = makeBuilt(edit.project);
        X::chooseType(m, edit.title, QStringLiteral("Crossfade"));
        Transition want;
        want.kind = TransitionKind::crossfade;
        want.duration = c.frames;
        want.color = RGBA{0, 0, 0, 1};
        want.direction = Direction::left;
        EXPECT_EQ(transition(), want);
    }
    // This is the last model built, at 24000/1001, hence the 24-frame length. Choosing another
    // kind replaces only the kind and keeps the length and direction. None removes the transition
    // and reads back as None.
    EditorModel& m = *model;
    X::setDirection(m, edit.title, Direction::up);
    X::chooseType(m, edit.title, QStringLiteral("Wipe"));
    X::chooseType(m, edit.title, QStringLiteral("Push"));
    EXPECT_EQ(transition()->kind, TransitionKind::push);
    EXPECT_EQ(transition()->duration, 24);
    EXPECT_EQ(transition()->direction, Direction::up);
    EXPECT_EQ(X::typeValue(transition()), QStringLiteral("Push"));
    X::chooseType(m, edit.title, X::none);
    EXPECT_FALSE(transition());
    EXPECT_EQ(X::typeValue(transition()), QStringLiteral("None"));
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Transition", "Transition Direction", "Transition",
                                                      "Transition", "Transition"}));
}

// Length writes need a transition. Five writes coalesce into one Transition Length step and are
// held to at least 2 frames, so 1 and −3 both give 2; NaN is ignored. At 30 fps, 45 frames is 1
// second 15 frames, and 45.9 drops its fraction rather than reading 16.
TEST_F(TransitionBindingsTest, LengthCoalescesAndNeverGoesBelowTwo) {
    EditorModel& m = makeEdit();
    X::setLength(m, edit.title, 40);  // no transition: nothing
    EXPECT_TRUE(m.history().undo.empty());
    X::chooseType(m, edit.title, QStringLiteral("Dip to Color"));
    for (double v : {50.0, 45.7, 10.0, 1.0, -3.0}) X::setLength(m, edit.title, v);
    EXPECT_EQ(transition()->duration, 2);
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Transition", "Transition Length"}));
    X::setLength(m, edit.title, std::nan(""));  // not a number: nothing
    EXPECT_EQ(transition()->duration, 2);
    EXPECT_EQ(X::lengthText(45, FrameRate{30, 1}), QStringLiteral("00:00:01:15"));
    EXPECT_EQ(X::lengthText(45.9, FrameRate{30, 1}), QStringLiteral("00:00:01:15"));
}

// The dip colour is stored with alpha forced to 1, and a null colour keeps the stored one.
TEST_F(TransitionBindingsTest, DipColourIsStoredOpaque) {
    EditorModel& m = makeEdit();
    X::chooseType(m, edit.title, QStringLiteral("Dip to Color"));
    X::setDipColor(m, edit.title, RGBA{1, 0.5, 0, 0.5});
    EXPECT_EQ(transition()->color, (RGBA{1, 0.5, 0, 1}));
    X::setDipColor(m, edit.title, std::nullopt);
    EXPECT_EQ(transition()->color, (RGBA{1, 0.5, 0, 1}));
    EXPECT_EQ(undoNames(m).back(), "Dip Color");
}

// There are seven choices in order, the first keyed None and titled None (cut). Only wipe, push
// and slide show a direction, and only dip to colour shows a colour.
TEST(TransitionEditorTexts, ChoicesAndWhichKindsShowMore) {
    const auto choices = X::typeChoices();
    std::vector<QString> titles;
    for (const auto& [value, title] : choices) titles.push_back(title);
    EXPECT_EQ(titles, (std::vector<QString>{"None (cut)", "Crossfade", "Dip to Color", "Wipe", "Push",
                                            "Zoom Through", "Slide Over"}));
    EXPECT_EQ(choices.front().first, QStringLiteral("None"));
    for (TransitionKind k : allCases<TransitionKind>()) {
        const bool directional =
            k == TransitionKind::wipe || k == TransitionKind::push || k == TransitionKind::slide;
        EXPECT_EQ(X::showsDirection(k), directional);
        EXPECT_EQ(X::showsDipColor(k), k == TransitionKind::dipToColor);
    }
}

}  // namespace
}  // namespace orv
