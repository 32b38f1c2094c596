// The keyboard in the real main window. The keys come back to the editor
// from a text field of a panel: after typing a title, Escape ends the
// editing, and so does a press on the ruler, a viewer or a panel's
// background. Alt+letter and F10 open the menus, whose arrows and letters
// stay theirs; Tab shows where the focus is, at every stop of every
// workspace, and the focused control has the keys it acts on (a preset card
// is chosen by Space and Return). Escape, and a control that goes away, hand
// the focus back to the timeline, where Space plays and stops again.
#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "chromekit/ChromeFocus.h"
#include "chromekit/ChromeKnob.h"
#include "shell/TopBar.h"
#include "shell/KeyFilter.h"
#include "shell/MainView.h"
#include "tests/FocusRingPixels.h"
#include "tests/app/MainWindowTestSupport.h"
#include "views/panels/DeliverWorkspace.h"
#include "views/panels/Inspector.h"
#include "views/panels/InspectorControls.h"
#include "views/panels/PanelControls.h"
#include "views/panels/PresetCard.h"
#include "views/panels/TitleEditor.h"
#include "views/timeline/RulerView.h"
#include "views/timeline/TimelinePanel.h"
#include "views/timeline/TrackHeaders.h"
#include "views/viewers/ProgramViewer.h"
#include "views/viewers/ViewerScreen.h"
#include "widgets/PillButton.h"
#include "widgets/TAScrollArea.h"
#include "widgets/TAVOKitHost.h"
#include "widgets/TAVOThemeCommands.h"

namespace orv {
namespace {

class MainWindowKeysTest : public apptest::MainWindowTest {
protected:
    template <class T>
    T* shown() const {
        for (T* w : window->findChildren<T*>())
            if (w->isVisible()) return w;
        return nullptr;
    }
    // A key as the window system delivers it: to the focused widget, else to the window.
    void pressKey(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key);
    }
    void activate() {
        QApplication::processEvents();  // a workspace just chosen is shown on the next turn
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Activation hands a control the focus, silently: start from none.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    }
    // EDIT with `clip` selected and the window active: the Inspector shown for it, or null.
    Inspector* editInspectorOf(const Uuid& clip) {
        model->setWorkspace(Workspace::edit);
        model->setSelection({clip});
        activate();
        return shown<Inspector>();
    }
    // The offscreen platform makes a menu the active window and leaves the
    // window inactive after it closes, where a desktop gives it back.
    void menuClosed() {
        QApplication::processEvents();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // A click through the window, as the window system delivers it.
    void clickOn(QWidget* w, QPoint at) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window.get(), at));
    }
    // Presses Tab until the focus reaches a widget `wanted` accepts (at most
    // 300 times); that widget, or null.
    QWidget* tabTo(const std::function<bool(QWidget*)>& wanted) {
        for (int i = 0; i < 300; ++i) {
            pressKey(Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            if (focus && wanted(focus)) return focus;
        }
        return nullptr;
    }
    template <class T>
    T* tabToA() {
        return qobject_cast<T*>(tabTo([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; }));
    }
    // The accent pixels the ring of `stop` shows on screen: the window's grab
    // round the stop, against one once the focus has left it (it comes back
    // as by Tab). A ring painted anywhere else adds none here. The area has
    // room for a ring round a text field's capsule (its padding, the gap and
    // the ring's width).
    int ringPixelsOn(QWidget* stop) {
        constexpr int room = 12;
        const QRect area =
            QRect(stop->mapTo(window.get(), QPoint(0, 0)), stop->size()).adjusted(-room, -room, room, room) &
            window->rect();
        QApplication::processEvents();
        const QImage ringed = window->grab(area).toImage();
        stop->clearFocus();
        QApplication::processEvents();
        const QImage bare = window->grab(area).toImage();
        stop->setFocus(Qt::TabFocusReason);
        return testing::accentPixelsGained(bare, ringed, TAVOKitHost::theme().accent);
    }
    // Whether the ring of `stop` is seen: drawn round it on screen, and the
    // stop inside the shown part of every scrolled view it is in.
    bool ringSeen(QWidget* stop) { return testing::insideScrolledViews(stop) && ringPixelsOn(stop) > 25; }
    // The clip's gate and compressor on: their knobs show undimmed.
    void turnGateAndCompressorOn(const Uuid& clip) {
        model->editSeq("Effects", false, false, [&](OrvSequence& seq) {
            for (Track& track : seq.audio)
                for (std::size_t i = 0; i < track.clips.size(); ++i)
                    if (track.clips[i].id == clip) {
                        AudioFX& fx = track.clips.mut(i).audio.edit();
                        fx.gateOn = true;
                        fx.compOn = true;
                    }
        });
        QApplication::processEvents();
    }
    // A stop as a person finds it: its class, name and the classes it sits in.
    static QString describe(QWidget* w) {
        QString text = QString::fromLatin1(w->metaObject()->className());
        if (!w->accessibleName().isEmpty()) text += QStringLiteral(" \"%1\"").arg(w->accessibleName());
        for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (QString(p->metaObject()->className()) != QStringLiteral("QWidget"))
                text += QStringLiteral(" in ") + p->metaObject()->className();
        return text;
    }
    // The timeline's part that keeps the focus (the window's home).
    QWidget* timelineHome() const {
        auto* timeline = shown<TimelinePanel>();
        return timeline ? timeline->rowsView() : nullptr;
    }
    // Space starts the program, and the next Space reaches the editor's play /
    // stop command again (the fixture's player has nothing it can play, so it
    // never runs: the commands are what is seen).
    void expectSpacePlaysAndStops() {
        std::vector<KeyCommand> decided;
        window->mainView()->keys()->setPerformer([&decided](EditorModel& m, const KeyCommand& c) {
            decided.push_back(c);
            performKey(m, c);
        });
        ASSERT_EQ(model->playRate(), 0.0f);
        pressKey(Qt::Key_Space);
        EXPECT_NE(model->playRate(), 0.0f);
        pressKey(Qt::Key_Space);
        window->mainView()->keys()->setPerformer(performKey);
        const KeyCommand toggle{KeyCommand::Kind::togglePlay};
        EXPECT_EQ(decided, (std::vector<KeyCommand>{toggle, toggle}));
        model->jkl(U'k');
    }
};

TEST_F(MainWindowKeysTest, AfterTypingATitleTheKeysComeBack) {
    if (!qEnvironmentVariableIsEmpty("ORV_LAYOUT_PROJECT")) GTEST_SKIP() << "made for the small project";
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    model->setWorkspace(Workspace::edit);
    model->setSelection({titleClip});
    QApplication::processEvents();
    auto* inspector = shown<Inspector>();
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(inspector->body() && inspector->body()->titleEditor());
    QPlainTextEdit* text = inspector->body()->titleEditor()->textEditor();
    QLineEdit* subtitle = inspector->body()->titleEditor()->subtitleField();
    auto* timeline = shown<TimelinePanel>();
    auto* program = shown<ProgramViewer>();
    ASSERT_TRUE(timeline && program);

    struct Case {
        const char* what;
        QWidget* field;
        std::function<void()> leave;
    };
    for (const Case& c : {
             Case{"Escape in the title's text", text, [&] { pressKey(Qt::Key_Escape); }},
             Case{"Escape in the second line", subtitle, [&] { pressKey(Qt::Key_Escape); }},
             Case{"Return in the second line", subtitle, [&] { pressKey(Qt::Key_Return); }},
             Case{"a press on the ruler", text, [&] { clickOn(timeline->ruler(), QPoint(200, 10)); }},
             Case{"a press on the Program viewer", subtitle, [&] { clickOn(program->screen(), QPoint(40, 40)); }},
             Case{"a press on the Inspector's background", text, [&] { clickOn(inspector, QPoint(inspector->width() - 4, 4)); }},
         }) {
        SCOPED_TRACE(c.what);
        c.field->setFocus();
        ASSERT_TRUE(c.field->hasFocus());
        QTest::keyClicks(c.field, QStringLiteral("Lantern"));
        c.leave();
        EXPECT_FALSE(c.field->hasFocus());
        // Home and Right reach the editor, not the field.
        model->setPlayhead(30);
        pressKey(Qt::Key_Home);
        EXPECT_EQ(model->playhead(), 0);
        pressKey(Qt::Key_Right);
        EXPECT_EQ(model->playhead(), 1);
    }
}

TEST_F(MainWindowKeysTest, AltFOpensTheFileMenuWhoseArrowsStayInIt) {
    activate();
    const std::int64_t playhead = model->playhead();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(file, window->menu("File"));
    // Down goes through the menu's items, not the timeline's edit points.
    QAction* first = file->activeAction();
    QTest::keyClick(file, Qt::Key_Down);
    EXPECT_NE(file->activeAction(), first);
    QTest::keyClick(file, Qt::Key_Right);  // on to the next menu of the bar
    EXPECT_EQ(QApplication::activePopupWidget(), window->menu("Edit"));
    EXPECT_EQ(model->playhead(), playhead);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainWindowKeysTest, F10OpensTheFirstMenu) {
    activate();
    const std::int64_t playhead = model->playhead();
    QTest::keyClick(window.get(), Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), window->menuBar()->actions().first()->menu());
    // Escape closes the menu and leaves the bar with the keys: its arrows move along the titles.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), window->menuBar());
    QTest::keyClick(window->menuBar(), Qt::Key_Right);
    EXPECT_EQ(window->menuBar()->activeAction(), window->menuBar()->actions()[1]);
    EXPECT_EQ(model->playhead(), playhead);
    // Escape again: the keys are the editor's.
    QTest::keyClick(window->menuBar(), Qt::Key_Escape);
    EXPECT_EQ(window->menuBar()->activeAction(), nullptr);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window.get(), Qt::Key_Right);
    EXPECT_EQ(model->playhead(), playhead + 1);
}

TEST_F(MainWindowKeysTest, ALetterInAnOpenMenuChoosesItsItem) {
    activate();
    model->setWorkspace(Workspace::color);
    const auto steps = model->history().undo.size();
    QTest::keyClick(window.get(), Qt::Key_W, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_EQ(menu, window->menu("Workspace"));
    // "e" is Append on the timeline; in the open menu it is "Edit".
    QTest::keyClick(menu, Qt::Key_E);
    EXPECT_EQ(model->workspace(), Workspace::edit);
    EXPECT_EQ(model->history().undo.size(), steps);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainWindowKeysTest, AWindowMadeActiveRestsItsFocusOnTheTimeline) {
    struct Case {
        const char* what;
        Workspace workspace;
        bool home;  // the workspace shows a timeline
    };
    for (const Case& c : {Case{"EDIT", Workspace::edit, true}, Case{"COLOR", Workspace::color, true},
                          Case{"AUDIO", Workspace::audio, true}, Case{"CAPTIONS", Workspace::captions, true},
                          Case{"DELIVER", Workspace::deliver, false}}) {
        SCOPED_TRACE(c.what);
        model->setWorkspace(c.workspace);
        openWindow();  // as at launch: nothing focused yet
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus, c.home ? timelineHome() : window.get()) << describe(focus).toStdString();
        EXPECT_FALSE(ChromeFocus::showsRing(focus));
        expectSpacePlaysAndStops();
        // The first Tab rings the first stop, EDIT, even when controls made
        // since (the Inspector's for another clip) follow the timeline in
        // Qt's order; Shift+Tab from the rest rings the last one.
        model->setSelection({picture});
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        pressKey(Qt::Key_Tab);
        auto* tab = qobject_cast<WorkspaceTab*>(QApplication::focusWidget());
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->workspace(), Workspace::edit);
        EXPECT_TRUE(ChromeFocus::showsRing(tab));
        pressKey(Qt::Key_Escape);
        ASSERT_EQ(QApplication::focusWidget(), c.home ? timelineHome() : nullptr);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Tab,
                        Qt::ShiftModifier);
        QWidget* last = QApplication::focusWidget();
        ASSERT_TRUE(last);
        EXPECT_TRUE(ChromeFocus::showsRing(last)) << describe(last).toStdString();
        model->setWorkspace(Workspace::edit);
    }
}

TEST_F(MainWindowKeysTest, TabShowsTheFocusAndTheFocusedButtonTakesSpace) {
    activate();
    QApplication::processEvents();
    const QImage before = window->grab().toImage();
    QTest::keyClick(window.get(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(ChromeFocus::showsRing(focus));
    QApplication::processEvents();
    const QImage after = window->grab().toImage();
    keep(QStringLiteral("keys-tab"));
    const QRect area = QRect(focus->mapTo(window.get(), QPoint(0, 0)), focus->size()).adjusted(-7, -7, 7, 7);
    EXPECT_GT(testing::accentPixelsGained(before, after, TAVOKitHost::theme().accent, area), 25);

    // The first stops are the workspace tabs: Space on COLOR shows COLOR and plays nothing.
    ASSERT_TRUE(qobject_cast<WorkspaceTab*>(focus));
    QTest::keyClick(window.get(), Qt::Key_Tab);
    auto* color = qobject_cast<WorkspaceTab*>(QApplication::focusWidget());
    ASSERT_TRUE(color);
    ASSERT_EQ(color->workspace(), Workspace::color);
    QTest::keyClick(color, Qt::Key_Space);
    EXPECT_EQ(model->workspace(), Workspace::color);
    EXPECT_EQ(model->playRate(), 0.0f);
    // Given the focus by a click, a button leaves Space to the editor: it plays.
    auto* dot = window->findChild<ThemeDot*>();
    ASSERT_TRUE(dot);
    dot->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(dot, Qt::Key_Space);
    EXPECT_NE(model->playRate(), 0.0f);
}

// At every stop the ring is seen on screen, its stop inside the shown part
// of the scrolled views it is in (the Inspector starts at its top).
TEST_F(MainWindowKeysTest, EveryStopTabReachesInEveryWorkspaceShowsTheRing) {
    struct Case {
        const char* what;
        Workspace workspace;
        Uuid select;
        std::vector<QString> mustReach;  // the stops the walk has to pass, by class
        bool effectsOn = false;          // the clip's gate and compressor turned on first
    };
    const std::vector<Case> cases = {
        {"EDIT, a colour clip selected", Workspace::edit, picture,
         {"orv::ColorWell", "orv::CheckToggle", "orv::PillButton", "orv::SequenceCrumb", "orv::TrackHeaderStop"}},
        {"EDIT, a title selected", Workspace::edit, titleClip, {"orv::PopUpPicker", "QPlainTextEdit", "QLineEdit", "orv::ColorWell"}},
        {"COLOR", Workspace::color, picture, {}},
        {"AUDIO, the gate and compressor off (their knobs dimmed)", Workspace::audio, sound, {"orv::ChromeKnob"}},
        {"AUDIO, the gate and compressor on", Workspace::audio, sound, {"orv::ChromeKnob"}, true},
        {"CAPTIONS", Workspace::captions, picture, {"orv::LabelledStepper"}},
        {"DELIVER", Workspace::deliver, picture, {"orv::PresetCard", "orv::PillButton"}},
    };
    // Both ways round: Shift+Tab from the rest reaches the last stops first.
    for (const Case& c : cases) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
            if (c.select.isNil()) continue;  // a project of the layout runs has no title
            if (c.effectsOn) turnGateAndCompressorOn(c.select);
            model->setWorkspace(c.workspace);
            model->setSelection({c.select});
            activate();
            QApplication::processEvents();
            if (auto* inspector = shown<Inspector>()) inspector->scrollArea()->verticalScrollBar()->setValue(0);
            QWidget* first = nullptr;
            QWidget* last = nullptr;
            QStringList ringless, reached;
            int stops = 0;
            for (; stops < 400; ++stops) {
                QWidget* from = QApplication::focusWidget();
                QTest::keyClick(from ? from : window.get(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
                QWidget* focus = QApplication::focusWidget();
                ASSERT_TRUE(focus) << "Tab left no focus after " << describe(last).toStdString();
                if (focus == first) break;
                ASSERT_NE(focus, last) << describe(focus).toStdString() << " keeps the Tab key";
                if (!first) first = focus;
                last = focus;
                reached << QString::fromLatin1(focus->metaObject()->className());
                if (!ChromeFocus::showsRing(focus)) ringless << describe(focus) + QStringLiteral(": no ring");
                else if (!testing::insideScrolledViews(focus)) ringless << describe(focus) + QStringLiteral(": out of sight");
                else if (ringPixelsOn(focus) <= 25) ringless << describe(focus) + QStringLiteral(": no ring on screen");
            }
            EXPECT_LT(stops, 400) << "Tab never came back to the first stop";
            EXPECT_TRUE(ringless.isEmpty()) << "stops without a ring:\n" << ringless.join(u'\n').toStdString();
            for (const QString& kind : c.mustReach) EXPECT_TRUE(reached.contains(kind)) << kind.toStdString();
            EXPECT_EQ(model->playRate(), 0.0f);
        }
    }
}

// Shift+Tab from the first stop wraps round to the Inspector's last
// control, far below its shown part: it scrolls into sight with its ring,
// and Space ticks a box the user sees.
TEST_F(MainWindowKeysTest, ShiftTabFromTheFirstStopShowsTheInspectorsLastControl) {
    if (!qEnvironmentVariableIsEmpty("ORV_LAYOUT_PROJECT")) GTEST_SKIP() << "made for the small project";
    auto* inspector = editInspectorOf(picture);
    ASSERT_TRUE(inspector && inspector->body() && inspector->body()->kenBurnsToggle());
    inspector->scrollArea()->verticalScrollBar()->setValue(0);
    CheckToggle* kenBurns = inspector->body()->kenBurnsToggle();
    ASSERT_FALSE(testing::insideScrolledViews(kenBurns)) << "the Inspector shows all of its controls at once";
    pressKey(Qt::Key_Tab);
    auto* tab = qobject_cast<WorkspaceTab*>(QApplication::focusWidget());
    ASSERT_TRUE(tab && tab->workspace() == Workspace::edit);
    QTest::keyClick(tab, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), kenBurns) << describe(QApplication::focusWidget()).toStdString();
    QApplication::processEvents();
    keep(QStringLiteral("keys-shift-tab-to-the-last-control"));
    EXPECT_TRUE(testing::insideScrolledViews(kenBurns));
    EXPECT_GT(ringPixelsOn(kenBurns), 25);
    const bool was = kenBurns->isOn();
    pressKey(Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_TRUE(inspector->body()->kenBurnsToggle());
    EXPECT_NE(inspector->body()->kenBurnsToggle()->isOn(), was);
    EXPECT_TRUE(testing::insideScrolledViews(inspector->body()->kenBurnsToggle()));
    EXPECT_EQ(model->playRate(), 0.0f);
}

// Wherever the focus was let go of by Escape (a control, the timeline that
// Tab ringed, a track header's button), the next Tab rings the first stop.
TEST_F(MainWindowKeysTest, TabAfterEscapeAlwaysStartsAtTheFirstStop) {
    if (!qEnvironmentVariableIsEmpty("ORV_LAYOUT_PROJECT")) GTEST_SKIP() << "made for the small project";
    struct Case {
        const char* what;
        Workspace workspace;
        std::function<bool(QWidget*)> stop;
    };
    const std::vector<Case> cases = {
        {"a workspace tab", Workspace::edit, [](QWidget* w) { return qobject_cast<WorkspaceTab*>(w) != nullptr; }},
        {"the Inspector's Flip", Workspace::edit, [](QWidget* w) { return qobject_cast<CheckToggle*>(w) != nullptr; }},
        {"the ringed timeline", Workspace::edit, [this](QWidget* w) { return w == timelineHome(); }},
        {"a track header's button", Workspace::edit, [](QWidget* w) { return qobject_cast<TrackHeaderStop*>(w) != nullptr; }},
        {"a knob of COLOR", Workspace::color, [](QWidget* w) { return qobject_cast<ChromeKnob*>(w) != nullptr; }},
        {"the caption size", Workspace::captions, [](QWidget* w) { return qobject_cast<LabelledStepper*>(w) != nullptr; }},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(round);
            model->setWorkspace(c.workspace);
            model->setSelection({picture});
            activate();
            QWidget* stop = tabTo(c.stop);
            ASSERT_TRUE(stop);
            pressKey(Qt::Key_Escape);
            ASSERT_EQ(QApplication::focusWidget(), timelineHome());
            EXPECT_FALSE(ChromeFocus::showsRing(timelineHome()));
            pressKey(Qt::Key_Tab);
            auto* first = qobject_cast<WorkspaceTab*>(QApplication::focusWidget());
            ASSERT_TRUE(first) << describe(QApplication::focusWidget()).toStdString();
            EXPECT_EQ(first->workspace(), Workspace::edit);
            pressKey(Qt::Key_Escape);
        }
    }
}

TEST_F(MainWindowKeysTest, DeliverChoosesAPresetAndExportsByKeyboardAlone) {
    model->setWorkspace(Workspace::deliver);
    activate();
    auto* deliver = shown<DeliverWorkspace>();
    ASSERT_TRUE(deliver);
    const std::vector<PresetCard*>& cards = deliver->presetGrid()->cards();
    ASSERT_GE(cards.size(), 3u);
    ASSERT_TRUE(cards[0]->isChosen());
    QApplication::processEvents();
    keep(QStringLiteral("keys-deliver-1-start"));
    const QImage before = window->grab().toImage();

    // Tab reaches the second card: its ring shows in the accent round it.
    auto* card = qobject_cast<PresetCard*>(tabTo([&](QWidget* w) { return w == cards[1]; }));
    ASSERT_EQ(card, cards[1]);
    QApplication::processEvents();
    const QImage ringed = window->grab().toImage();
    keep(QStringLiteral("keys-deliver-2-ring-on-a-card"));
    const QRect area = QRect(card->mapTo(window.get(), QPoint(0, 0)), card->size()).adjusted(-7, -7, 7, 7);
    EXPECT_GT(testing::accentPixelsGained(before, ringed, TAVOKitHost::theme().accent, area), 200);

    // Space chooses it and plays nothing.
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(cards[1]->isChosen());
    EXPECT_FALSE(cards[0]->isChosen());
    EXPECT_EQ(deliver->choices().preset.id, cards[1]->preset().id);
    EXPECT_EQ(model->playRate(), 0.0f);
    QApplication::processEvents();
    keep(QStringLiteral("keys-deliver-3-card-chosen"));

    // Return on the next card chooses that one.
    pressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cards[2]);
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(cards[2]->isChosen());
    EXPECT_EQ(deliver->choices().preset.id, cards[2]->preset().id);

    // That preset is upright and the sequence is not: the next stops are the
    // "Reframe" picker, ringed round its button, whose menu Space opens.
    PopUpPicker* reframe = deliver->reframePicker();
    ASSERT_EQ(cards[2]->preset().id, "vertical");
    QApplication::processEvents();
    ASSERT_TRUE(reframe->isVisible()) << "the sequence is as upright as the preset";
    const QImage unringed = window->grab().toImage();
    ASSERT_EQ(tabTo([&](QWidget* w) { return w == reframe || w == deliver->exportNowButton(); }), reframe);
    EXPECT_TRUE(ChromeFocus::showsRing(reframe));
    EXPECT_TRUE(ringSeen(reframe));
    QApplication::processEvents();
    const QImage reframeRinged = window->grab().toImage();
    keep(QStringLiteral("reframe-1-ring"));
    const QRect pickerArea =
        QRect(reframe->mapTo(window.get(), QPoint(0, 0)), reframe->size()).adjusted(-7, -7, 7, 7);
    EXPECT_GT(testing::accentPixelsGained(unringed, reframeRinged, TAVOKitHost::theme().accent, pickerArea), 200);
    ASSERT_EQ(deliver->choices().reframe, Reframe::fill);
    pressKey(Qt::Key_Space);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->activeAction());
    EXPECT_EQ(menu->activeAction()->text(), reframe->shownTitle());
    QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    menuClosed();
    EXPECT_EQ(deliver->choices().reframe, Reframe::fitBlur);
    EXPECT_EQ(reframe->shownTitle(), QStringLiteral("Fit (blurred background)"));
    EXPECT_EQ(model->playRate(), 0.0f);
    // The picker keeps the focus and its ring; Return opens the menu too.
    ASSERT_EQ(QApplication::focusWidget(), reframe);
    EXPECT_TRUE(ChromeFocus::showsRing(reframe));
    pressKey(Qt::Key_Return);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    menuClosed();
    EXPECT_EQ(deliver->choices().reframe, Reframe::fitBlur);

    // On to "Export Now": Return asks where to save the chosen preset's file.
    QWidget* exportNow = tabTo([&](QWidget* w) { return w == deliver->exportNowButton(); });
    ASSERT_TRUE(exportNow);
    QApplication::processEvents();
    keep(QStringLiteral("keys-deliver-4-ring-on-export-now"));
    pressKey(Qt::Key_Return);
    ASSERT_EQ(host->savePanels.size(), 1u);
    EXPECT_EQ(host->savePanels[0].proposedName, EditorModel::exportFileName(model->seq().name, cards[2]->preset()));
    EXPECT_EQ(model->playRate(), 0.0f);
}

TEST_F(MainWindowKeysTest, TheInspectorsControlsActOnSpaceAndReturn) {
    if (!qEnvironmentVariableIsEmpty("ORV_LAYOUT_PROJECT")) GTEST_SKIP() << "made for the small project";
    auto* inspector = editInspectorOf(picture);
    ASSERT_TRUE(inspector && inspector->body() && inspector->body()->flipToggle() && inspector->body()->colorWell());
    const auto flipped = [&] { return model->seq().clip(picture)->transform.flipH; };

    CheckToggle* flip = inspector->body()->flipToggle();
    ASSERT_EQ(tabTo([&](QWidget* w) { return w == flip; }), flip);
    EXPECT_TRUE(ChromeFocus::showsRing(flip));
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(flipped());
    // The same clip keeps its body: the toggle keeps the focus and its ring.
    ASSERT_EQ(QApplication::focusWidget(), flip);
    EXPECT_TRUE(ChromeFocus::showsRing(flip));
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(flipped());
    EXPECT_EQ(model->playRate(), 0.0f);

    // The colour well opens its picker on Space, as on a click.
    model->setPlayhead(0);
    activate();
    ColorWell* well = inspector->body()->colorWell();
    ASSERT_EQ(tabTo([&](QWidget* w) { return w == well; }), well);
    pressKey(Qt::Key_Space);
    QColorDialog* picker = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QColorDialog*>(w); dialog && dialog->isVisible()) picker = dialog;
    ASSERT_TRUE(picker);
    EXPECT_EQ(model->playRate(), 0.0f);
    picker->close();
}

TEST_F(MainWindowKeysTest, TheTitleEditorsFieldsShowTheRingAndTakeTheTyping) {
    if (!qEnvironmentVariableIsEmpty("ORV_LAYOUT_PROJECT")) GTEST_SKIP() << "made for the small project";
    auto* inspector = editInspectorOf(titleClip);
    ASSERT_TRUE(inspector && inspector->body() && inspector->body()->titleEditor());
    TitleEditor* editor = inspector->body()->titleEditor();
    QApplication::processEvents();
    const QImage before = window->grab().toImage();
    QWidget* text = tabTo([&](QWidget* w) { return w == editor->textEditor(); });
    ASSERT_EQ(text, editor->textEditor());
    QApplication::processEvents();
    const QImage ringed = window->grab().toImage();
    QWidget* bed = text->parentWidget();
    const QRect area = QRect(bed->mapTo(window.get(), QPoint(0, 0)), bed->size()).adjusted(-7, -7, 7, 7);
    EXPECT_GT(testing::accentPixelsGained(before, ringed, TAVOKitHost::theme().accent, area), 200);
    QTest::keyClicks(text, QStringLiteral("Dawn"));
    EXPECT_TRUE(editor->textEditor()->toPlainText().contains(QStringLiteral("Dawn")));
    EXPECT_EQ(model->seq().clip(titleClip)->source.titleSpec()->text, editor->textEditor()->toPlainText().toStdString());
    EXPECT_EQ(model->playRate(), 0.0f);

    // Style opens its menu on Space.
    activate();
    ASSERT_EQ(tabTo([&](QWidget* w) { return w == editor->stylePicker(); }), editor->stylePicker());
    pressKey(Qt::Key_Space);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_EQ(model->playRate(), 0.0f);
}

TEST_F(MainWindowKeysTest, AControlThatGoesAwayHandsTheFocusToTheTimeline) {
    if (!qEnvironmentVariableIsEmpty("ORV_LAYOUT_PROJECT")) GTEST_SKIP() << "made for the small project";
    auto* inspector = editInspectorOf(picture);
    ASSERT_TRUE(inspector && inspector->body());
    CheckToggle* flip = inspector->body()->flipToggle();
    ASSERT_EQ(tabTo([&](QWidget* w) { return w == flip; }), flip);

    // Another focus clip: the Inspector builds a new body and the toggle goes.
    model->setSelection({titleClip});
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus, timelineHome()) << describe(focus).toStdString();
    EXPECT_FALSE(qobject_cast<WorkspaceTab*>(focus));
    EXPECT_FALSE(ChromeFocus::showsRing(focus));
    expectSpacePlaysAndStops();

    // The playhead moving on to another clip (as playback crossing into it
    // does) rebuilds the body too.
    model->setSelection({});
    model->setPlayhead(50);  // the title over the colour clip
    activate();
    ASSERT_TRUE(tabToA<CheckToggle>());
    model->setPlayhead(70);  // past the title: the colour clip
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), timelineHome());
    expectSpacePlaysAndStops();
}

TEST_F(MainWindowKeysTest, EscapeHandsTheFocusBackSoSpacePlaysAndStops) {
    if (!qEnvironmentVariableIsEmpty("ORV_LAYOUT_PROJECT")) GTEST_SKIP() << "made for the small project";
    struct Case {
        const char* what;
        Workspace workspace;
        Uuid select;
        std::function<bool(QWidget*)> stop;
        bool home;  // the workspace shows a timeline to go back to
    };
    const std::vector<Case> cases = {
        {"a workspace tab", Workspace::edit, picture, [](QWidget* w) { return qobject_cast<WorkspaceTab*>(w) != nullptr; }, true},
        {"the Flip checkbox", Workspace::edit, picture, [](QWidget* w) { return qobject_cast<CheckToggle*>(w) != nullptr; }, true},
        {"the colour well", Workspace::edit, picture, [](QWidget* w) { return qobject_cast<ColorWell*>(w) != nullptr; }, true},
        {"a pill button", Workspace::edit, picture, [](QWidget* w) { return qobject_cast<PillButton*>(w) != nullptr; }, true},
        {"the title's text", Workspace::edit, titleClip, [](QWidget* w) { return qobject_cast<QPlainTextEdit*>(w) != nullptr; }, true},
        {"the second line", Workspace::edit, titleClip, [](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr; }, true},
        {"a knob of COLOR", Workspace::color, picture, [](QWidget* w) { return qobject_cast<ChromeKnob*>(w) != nullptr; }, true},
        {"a preset card", Workspace::deliver, picture, [](QWidget* w) { return qobject_cast<PresetCard*>(w) != nullptr; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->setWorkspace(c.workspace);
        model->setSelection({c.select});
        activate();
        QWidget* stop = tabTo(c.stop);
        ASSERT_TRUE(stop);
        pressKey(Qt::Key_Escape);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_FALSE(stop->hasFocus());
        if (c.home) EXPECT_EQ(focus, timelineHome());
        else EXPECT_EQ(focus, nullptr);
        if (focus) {
            EXPECT_FALSE(ChromeFocus::showsRing(focus));
        }
        expectSpacePlaysAndStops();
        // A second Escape leaves the focus where it is.
        pressKey(Qt::Key_Escape);
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
}

TEST_F(MainWindowKeysTest, SwitchingTheWorkspaceByKeyboardHandsTheFocusToTheNewTimeline) {
    model->setWorkspace(Workspace::deliver);
    activate();
    ASSERT_TRUE(tabToA<PresetCard>());
    model->setWorkspace(Workspace::audio);  // as Ctrl+3 or the Workspace menu does
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), timelineHome());
    expectSpacePlaysAndStops();
}

}  // namespace
}  // namespace orv
