// The Inspector offscreen, driven by QTest: which groups a clip gets, the
// hint, a slider drag as one coalesced step, a preset press as one step,
// the Ken Burns rows, the transition editor's hint and picker, and the
// title editor following its style.
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "chromekit/ChromeSegmented.h"
#include "editor/ClipSelection.h"
#include "tests/views/panels/EditPanelsTestSupport.h"
#include "views/panels/Inspector.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/SpeedEditor.h"
#include "views/panels/TitleEditor.h"
#include "views/panels/TransitionEditor.h"
#include "widgets/PillButton.h"
#include "widgets/SliderRow.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAVOTheme.h"
#include "widgets/TAVOThemeRoot.h"
#include "widgets/ThemedLabel.h"

namespace orv {
namespace {

using panelstest::PanelTest;
using panelstest::undoNames;

// Builds a real Inspector under a theme root for each test. The base fixture supplies the model,
// the edit and the clock.
class InspectorWidgetTest : public PanelTest {
protected:
    // The Inspector is handed to a fresh theme root, sized 380 × 1500 and shown. Calling open
    // again replaces root, and the previous root is destroyed.
    Inspector& open(EditorModel& m) {
        auto* inspector = new Inspector(m);
        root = std::make_unique<TAVOThemeRoot>(inspector);
        root->resize(380, 1500);
        root->show();
        panelstest::settle();
        return *inspector;
    }
    // Selection goes through the model, and the Inspector follows it on its own, so tests may
    // select either before or after open.
    void select(const Uuid& id) { model->setSelection(ClipSelection{id}); }
    // Presses on the slider at `from` (a fraction of its width), drags to `to` in steps and lets go.
    static void drag(QWidget* slider, double from, double to) {
        // x is f × (width − 1), so f = 1 hits the last pixel. On a 301-pixel slider, a drag from
        // 0.5 to 0.75 presses at 150, moves through 165, 180, 195, 210 and 225, and releases at
        // 225.
        const int y = slider->height() / 2;
        const auto at = [&](double f) { return QPoint(static_cast<int>(f * (slider->width() - 1)), y); };
        QTest::mousePress(slider, Qt::LeftButton, {}, at(from));
        for (int i = 1; i <= 5; ++i) QTest::mouseMove(slider, at(from + (to - from) * i / 5));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at(to));
    }
    void TearDown() override {
        // root goes first, so the Inspector tree is torn down before the base fixture's own
        // tear-down runs.
        root.reset();
        PanelTest::TearDown();
    }
    std::unique_ptr<TAVOThemeRoot> root;
};

TEST_F(InspectorWidgetTest, ShowsTheHintWithoutAFocusClip) {
    EditorModel& m = makeEdit();
    m.setPlayheadValue(500);  // past every clip, nothing selected
    Inspector& inspector = open(m);
    // With no focus clip there is no body at all, not an empty one, and the hint's text comes from
    // InspectorBindings.
    EXPECT_EQ(inspector.body(), nullptr);
    EXPECT_TRUE(inspector.hint()->isVisibleTo(&inspector));
    EXPECT_EQ(inspector.hint()->text(), InspectorBindings::hint);
    panelstest::keepGrab(*root, QStringLiteral("inspector-hint"));
    // Selecting after open is enough for the body to appear and the hint to hide.
    select(edit.picture);
    ASSERT_NE(inspector.body(), nullptr);
    EXPECT_FALSE(inspector.hint()->isVisibleTo(&inspector));
}

TEST_F(InspectorWidgetTest, GroupsOfEachKindOfClip) {
    EditorModel& m = makeEdit();
    Inspector& inspector = open(m);
    struct Case {
        const char* what;
        Uuid id;
        bool title, color, picture, speed, sourceIn;
    };
    // The flags match InspectorBindings' groups for the same clips. The Source In label shows only
    // for the two clips cut from media.
    const Case cases[] = {
        {"movie", edit.picture, false, false, true, true, true},
        {"sound", edit.sound, false, false, false, true, true},
        {"title", edit.title, true, false, true, false, false},
        {"colour", edit.color, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(c.id);
        // The body is read again after each selection, since a new clip may bring a new body.
        InspectorBody* body = inspector.body();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->titleEditor() != nullptr, c.title);
        EXPECT_EQ(body->colorWell() != nullptr, c.color);
        EXPECT_EQ(body->pictureControls() != nullptr, c.picture);
        EXPECT_EQ(body->speedEditor() != nullptr, c.speed);
        EXPECT_EQ(body->sourceInLabel()->isVisibleTo(body), c.sourceIn);
        EXPECT_EQ(body->nameLabel()->text(), QString::fromStdString(live(c.id).name));
        panelstest::keepGrab(*root, QStringLiteral("inspector-") + QLatin1String(c.what));
    }
}

TEST_F(InspectorWidgetTest, ASliderDragIsOneCoalescedStep) {
    EditorModel& m = makeEdit();
    select(edit.picture);
    Inspector& inspector = open(m);
    SliderRow* row = inspector.body()->slider(QStringLiteral("Position X"));
    ASSERT_NE(row, nullptr);
    // Position X starts at 0, shown as an integer.
    EXPECT_EQ(row->readout()->text(), QStringLiteral("0"));
    // A track spanning -1920 to 1920, dragged from its middle to three quarters, should land near
    // +960. The press, five moves and release together make a single "Position" step.
    drag(row->slider(), 0.5, 0.75);
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Position"}));
    // Right of the middle by about a quarter of the track (the knob's room aside).
    EXPECT_GT(live(edit.picture).transform.x, 700);
    EXPECT_LT(live(edit.picture).transform.x, 1300);
    // The readout drops the fraction, as valueText's integer kind does.
    EXPECT_EQ(row->readout()->text(), QString::number(static_cast<int>(live(edit.picture).transform.x)));
    // A second drag more than a second later is a second step.
    waitPastCoalescing();
    // This Scale drag comes after the wait, so it becomes a second step.
    drag(inspector.body()->slider(QStringLiteral("Scale"))->slider(), 0.2, 0.3);
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Position", "Scale"}));
    // Undo shows at once in the controls.
    m.undo();
    // Undo restores scale 1, and the open body shows it as 100% without reselecting.
    EXPECT_EQ(inspector.body()->slider(QStringLiteral("Scale"))->readout()->text(), QStringLiteral("100%"));
}

TEST_F(InspectorWidgetTest, CornerAndFullButtons) {
    EditorModel& m = makeEdit();
    select(edit.picture);
    Inspector& inspector = open(m);
    // Corner 0 is top-left: x = -0.3 × 1920 and y = 0.28 × 1080, the numbers traced in the
    // bindings test.
    QTest::mouseClick(inspector.body()->cornerButton(0), Qt::LeftButton);
    EXPECT_NEAR(live(edit.picture).transform.x, -576, 1e-9);
    EXPECT_NEAR(live(edit.picture).transform.y, 302.4, 1e-9);
    // Scale 0.32 shows as 32%.
    EXPECT_EQ(inspector.body()->slider(QStringLiteral("Scale"))->readout()->text(), QStringLiteral("32%"));
    EXPECT_EQ(inspector.body()->cornerButton(0)->help(), QStringLiteral("Small picture in a corner"));
    QTest::mouseClick(inspector.body()->fullButton(), Qt::LeftButton);
    EXPECT_EQ(live(edit.picture).transform, Transform{});
    // Two presses give two steps, in press order.
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Picture-in-Picture", "Reset Transform"}));
}

TEST_F(InspectorWidgetTest, KenBurnsToggleShowsSixRows) {
    EditorModel& m = makeEdit();
    select(edit.picture);
    Inspector& inspector = open(m);
    InspectorBody* body = inspector.body();
    // All six rows exist while Ken Burns is off; they are only hidden.
    ASSERT_EQ(body->kenBurnsSliders().size(), 6u);
    for (SliderRow* row : body->kenBurnsSliders()) EXPECT_FALSE(row->isVisibleTo(body));
    QTest::mouseClick(body->kenBurnsToggle(), Qt::LeftButton);
    // The toggle keeps the same body object, so pointers taken before the click stay good.
    ASSERT_EQ(inspector.body(), body);  // refreshed in place
    EXPECT_TRUE(body->kenBurnsToggle()->isOn());
    std::vector<QString> shown;
    for (SliderRow* row : body->kenBurnsSliders()) {
        EXPECT_TRUE(row->isVisibleTo(body));
        // Ken Burns rows have no reset value in the slider table, so they get no reset button.
        EXPECT_EQ(row->resetButton(), nullptr);
        shown.push_back(row->readout()->text());
    }
    // Rows are in table order: start zoom 1 and end zoom 1.3 as percents, then the four offsets at
    // 0.
    EXPECT_EQ(shown, (std::vector<QString>{"100%", "130%", "0", "0", "0", "0"}));
    panelstest::keepGrab(*root, QStringLiteral("inspector-kenburns"));
    // Clicking again hides the rows and clears the clip's Ken Burns value.
    QTest::mouseClick(body->kenBurnsToggle(), Qt::LeftButton);
    for (SliderRow* row : body->kenBurnsSliders()) EXPECT_FALSE(row->isVisibleTo(body));
    EXPECT_FALSE(live(edit.picture).transform.kenBurns);
}

TEST_F(InspectorWidgetTest, FitPickerAndFlip) {
    EditorModel& m = makeEdit();
    select(edit.picture);
    Inspector& inspector = open(m);
    InspectorBody* body = inspector.body();
    ChromeSegmented<FitMode>* fit = body->fitPicker();
    ASSERT_EQ(fit->count(), 3);
    EXPECT_EQ(fit->segment(2)->text(), QStringLiteral("Stretch"));
    QTest::mouseClick(fit->segment(2), Qt::LeftButton);
    EXPECT_EQ(live(edit.picture).transform.fit, FitMode::stretch);
    QTest::mouseClick(body->flipToggle(), Qt::LeftButton);
    EXPECT_TRUE(live(edit.picture).transform.flipH);
    EXPECT_TRUE(body->flipToggle()->isOn());
    // Fit and Flip differ in name, so they stay two steps even one straight after the other.
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Fit", "Flip"}));
}

TEST_F(InspectorWidgetTest, APresetPressIsOneStep) {
    EditorModel& m = makeEdit();
    select(edit.picture);
    Inspector& inspector = open(m);
    SpeedEditor* speed = inspector.body()->speedEditor();
    // Presets are indexed 0 to 4; by the texts checked below, index 2 is 100% and index 3 is 200%.
    EXPECT_TRUE(speed->preset(2)->prominent());  // 100%
    QTest::mouseClick(speed->preset(3), Qt::LeftButton);  // 200%
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Change Speed"}));
    // Doubling the speed leaves the picture clip 50 frames long.
    EXPECT_EQ(live(edit.picture).duration, 50);
    // The editor is fetched again after every click, so no pointer is held across a refresh.
    speed = inspector.body()->speedEditor();
    EXPECT_TRUE(speed->preset(3)->prominent());
    EXPECT_FALSE(speed->preset(2)->prominent());
    EXPECT_FALSE(speed->startSpeed()->isVisibleTo(speed));

    // Turning on the ramp shows the start and end speeds: the start keeps the 200% just chosen and
    // the end reads 400%.
    QTest::mouseClick(speed->ramp(), Qt::LeftButton);
    speed = inspector.body()->speedEditor();
    EXPECT_TRUE(speed->startSpeed()->isVisibleTo(speed));
    EXPECT_EQ(speed->startSpeed()->readout()->text(), QStringLiteral("200%"));
    EXPECT_EQ(speed->endSpeed()->readout()->text(), QStringLiteral("400%"));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(speed->preset(i)->prominent());

    // Reverse brings up its hint.
    QTest::mouseClick(speed->reverse(), Qt::LeftButton);
    speed = inspector.body()->speedEditor();
    EXPECT_TRUE(speed->reverseHint()->isVisibleTo(speed));
    panelstest::keepGrab(*root, QStringLiteral("inspector-speed"));
}

TEST_F(InspectorWidgetTest, TransitionEditorNeedsACut) {
    EditorModel& m = makeEdit();
    select(edit.picture);  // at frame 0
    Inspector& inspector = open(m);
    TransitionEditor* t = inspector.body()->transitionEditor();
    // With no clip before it there is no cut to put a transition on, so only the hint shows.
    EXPECT_TRUE(t->hint()->isVisibleTo(t));
    EXPECT_FALSE(t->typePicker()->isVisibleTo(t));

    select(edit.title);  // right after the movie
    t = inspector.body()->transitionEditor();
    EXPECT_FALSE(t->hint()->isVisibleTo(t));
    EXPECT_TRUE(t->typePicker()->isVisibleTo(t));
    // The length row stays hidden until a type is chosen.
    EXPECT_FALSE(t->lengthRow()->isVisibleTo(t));
    t->typePicker()->choose(QStringLiteral("Wipe"));
    t = inspector.body()->transitionEditor();
    EXPECT_TRUE(t->lengthRow()->isVisibleTo(t));
    // A Wipe starts one second long and shows its direction picker. The dip colour shows only for
    // Dip to Color.
    EXPECT_EQ(t->lengthRow()->readout()->text(), QStringLiteral("00:00:01:00"));
    EXPECT_TRUE(t->directionPicker()->isVisibleTo(t));
    EXPECT_FALSE(t->dipColorWell()->isVisibleTo(t));
    t->typePicker()->choose(QStringLiteral("Dip to Color"));
    t = inspector.body()->transitionEditor();
    EXPECT_FALSE(t->directionPicker()->isVisibleTo(t));
    EXPECT_TRUE(t->dipColorWell()->isVisibleTo(t));
    panelstest::keepGrab(*root, QStringLiteral("inspector-transition"));
    // Two type choices in a row record two steps under the same name, not one merged step.
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Transition", "Transition"}));
}

TEST_F(InspectorWidgetTest, TitleEditorFollowsItsStyleAndTyping) {
    EditorModel& m = makeEdit();
    select(edit.title);
    Inspector& inspector = open(m);
    TitleEditor* t = inspector.body()->titleEditor();
    // The default style hides both bar controls and shows the shadow toggle; Lower Third brings
    // the bar controls in.
    EXPECT_FALSE(t->barColorWell()->isVisibleTo(t));
    EXPECT_FALSE(t->barToggle()->isVisibleTo(t));
    EXPECT_TRUE(t->shadowToggle()->isVisibleTo(t));
    t->stylePicker()->choose(QStringLiteral("Lower Third"));
    t = inspector.body()->titleEditor();
    EXPECT_TRUE(t->barColorWell()->isVisibleTo(t));
    EXPECT_TRUE(t->barToggle()->isVisibleTo(t));

    // Focus comes first so the key clicks reach the text editor.
    t->textEditor()->setFocus();
    QTest::keyClicks(t->textEditor(), "Hi");
    // The editor is fetched again before typing the subtitle, since the first typing may refresh
    // it.
    t = inspector.body()->titleEditor();
    QTest::keyClicks(t->subtitleField(), "there");
    const TitleSpec spec = *live(edit.title).source.titleSpec();
    // The subtitle field started empty, so it holds exactly the typed text. The main text only has
    // to contain "Hi".
    EXPECT_EQ(spec.subtitle, "there");
    EXPECT_NE(spec.text.find("Hi"), std::string::npos);
    // All the typing in both fields forms one "Title Text" step after the style step.
    EXPECT_EQ(undoNames(m), (std::vector<std::string>{"Title Style", "Title Text"}));
    t->stylePicker()->choose(QStringLiteral("End Credits (roll)"));
    t = inspector.body()->titleEditor();
    EXPECT_EQ(t->subtitleField()->placeholderText(), QStringLiteral("Heading (e.g. THE END)"));
    // The text editor's bed grows from 44 to 120 points, and what follows moves down.
    panelstest::settle();
    EXPECT_EQ(t->textEditor()->parentWidget()->height(), 120);
    // mapTo gives the subtitle field's top in t's coordinates, and it must sit below the bed's
    // bottom edge.
    EXPECT_GT(t->subtitleField()->mapTo(t, QPoint(0, 0)).y(), t->textEditor()->parentWidget()->geometry().bottom());
    panelstest::keepGrab(*root, QStringLiteral("inspector-title"));
}

// The second line's field, empty and not focused, is drawn as the text
// field above it is: on the same darkened bed, so it reads as a field to
// type in and not as a label, in a dark and a light theme.
TEST_F(InspectorWidgetTest, TheSecondLineIsDrawnAsTheFirstLinesFieldIs) {
    EditorModel& m = makeEdit();
    select(edit.title);
    // One dark and one light theme. open is called on each pass, so the Inspector is built under
    // that theme.
    for (const QString theme : {QStringLiteral("cobalt-gunmetal"), QStringLiteral("rose-gold")}) {
        SCOPED_TRACE(theme.toStdString());
        TAVOSettings::shared().setThemeID(theme);
        Inspector& inspector = open(m);
        TitleEditor* t = inspector.body()->titleEditor();
        ASSERT_TRUE(t->subtitleField()->text().isEmpty());
        // Neither field may have focus, so both are drawn in their resting look.
        t->textEditor()->clearFocus();
        t->subtitleField()->clearFocus();
        const QImage shot = panelstest::keepGrab(*root, QStringLiteral("inspector-title-fields-") + theme);
        // Inside the field near its right end (clear of any text), and the panel
        // just below it, between it and the next control.
        struct Look {
            int inside, outside;
        };
        // Samples sit 8 pixels in from the field's right edge at mid-height, and 6 pixels below
        // its bottom edge. qGray turns each sample into a single brightness.
        const auto look = [&](const QWidget* field) {
            const QRect r(field->mapTo(root.get(), QPoint(0, 0)), field->size());
            return Look{qGray(shot.pixel(r.right() - 8, r.center().y())), qGray(shot.pixel(r.right() - 8, r.bottom() + 6))};
        };
        const Look first = look(t->textEditor());
        const Look second = look(t->subtitleField());
        // The bed must be at least 10 grey levels darker than the panel below it.
        EXPECT_GE(first.outside - first.inside, 10) << "the first line's bed is dark against the panel";
        // The second field's fill, and its contrast with the panel, must each be within 3 grey
        // levels of the first field's.
        EXPECT_NEAR(second.inside, first.inside, 3) << "the second line's field is filled as the first's";
        EXPECT_NEAR(second.outside - second.inside, first.outside - first.inside, 3) << "and stands out as much";
    }
    // Back to the default theme, so later tests do not inherit the last one.
    TAVOSettings::shared().setThemeID(TAVOThemes::defaultID);
}

}  // namespace
}  // namespace orv
