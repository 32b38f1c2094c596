/*
 * Checks the command menus built from the editor's controller: titles, order, dividers, submenus,
 * shortcut actions, which items a text field gets first, and what running an item does. expectMenu
 * compares a menu row by row against Expected entries, using shown to render each item as the rows
 * are written, and find looks up an item by exact title in the top-level items and one submenu
 * level below. The fixture rebuilds the menus from the model on each call, with hooks whose quit
 * callback counts calls, so titles and checks that follow the model's state are read fresh after
 * every change. MenuActionsTest adds a two-shot project for running the items against the real
 * controller.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "shell/OrvCommands.h"
#include "tests/shell/ShellTestSupport.h"

namespace orv {
namespace {

struct Expected {
    // key is empty where the item has no shortcut action.
    const char* title;  // "" for a divider; "▸ Title" for a submenu
    std::optional<KeyAction> key;
};

// Divider rows become empty text and submenus gain the "▸ " prefix, so a row can tell a submenu
// from a button with the same title.
QString shown(const CommandItem& item) {
    if (item.kind == CommandItem::Kind::divider) return {};
    if (item.kind == CommandItem::Kind::submenu) return QStringLiteral("▸ ") + item.title;
    return item.title;
}

void expectMenu(const CommandMenu& menu, const char* title, std::initializer_list<Expected> expected) {
    SCOPED_TRACE(title);
    EXPECT_EQ(menu.title, QString::fromUtf8(title));
    // The size is asserted before the loop so indexing by i never runs past the items.
    ASSERT_EQ(menu.items.size(), static_cast<qsizetype>(expected.size()));
    int i = 0;
    for (const Expected& e : expected) {
        const CommandItem& item = menu.items[i++];
        EXPECT_EQ(shown(item), QString::fromUtf8(e.title));
        EXPECT_EQ(item.shortcut, e.key) << e.title;
        // Buttons and toggles must carry a run callable; dividers and submenus are not checked for
        // one.
        if (item.kind == CommandItem::Kind::button || item.kind == CommandItem::Kind::toggle)
            EXPECT_TRUE(item.run) << e.title;
    }
}

// Searches items, not menu titles, and only one submenu level deep; the first match in menu order
// wins, so "Edit" finds the Workspace menu's item, not the Edit menu. A missing title throws, so a
// renamed item fails loudly.
const CommandItem& find(const QList<CommandMenu>& menus, const QString& title) {
    for (const CommandMenu& m : menus)
        for (const CommandItem& i : m.items) {
            if (i.title == title) return i;
            for (const CommandItem& sub : i.items)
                if (sub.title == title) return sub;
        }
    throw std::runtime_error("no item " + title.toStdString());
}

class OrvCommandsTest : public shelltest::ShellTest {
protected:
    // Every call builds new menus from the model's current state; the quit hook only counts.
    QList<CommandMenu> menus() { return OrvCommands::menus(*model, ShellHooks{[this] { ++quits; }}); }
    // find returns a reference into the temporary list from menus(), which lives until the end of
    // this full expression, so run() is called while it is still valid.
    void run(const char* title) { find(menus(), QString::fromUtf8(title)).run(); }
    int quits = 0;
};

TEST_F(OrvCommandsTest, MenusListTheirItemsWithTitlesAndKeys) {
    make();
    using A = KeyAction;
    const QList<CommandMenu> all = menus();
    // Exactly six command menus; View, Theme and Help are not among them.
    ASSERT_EQ(all.size(), 6);
    expectMenu(all[0], "File",
               {{"New Project", A::newProject}, {"New Sequence…", A::newSequence}, {"Open Project…", A::openProject},
                {"", {}}, {"Import Media…", A::importMedia}, {"Relink Missing Media…", {}},
                {"Archive Project (Collect Media)…", {}}, {"Recover Autosaved Work…", {}}, {"", {}},
                {"Save Project", A::saveProject}, {"Save Project As…", A::saveProjectAs}, {"", {}},
                {"Export (Deliver)…", A::exportDeliver}, {"Export Captions as SRT…", {}}, {"", {}}, {"Quit", A::quit}});
    // Edit's delete rows have no key action; the key names shown in their titles are only text.
    expectMenu(all[1], "Edit",
               {{"Undo", A::undo}, {"Redo", A::redo}, {"", {}}, {"Cut", A::cut}, {"Copy", A::copy},
                {"Paste", A::paste}, {"Paste Attributes…", A::pasteAttributes}, {"Select All", A::selectAll},
                {"", {}}, {"Delete (leave gap)  Backspace", {}}, {"Ripple Delete  Shift+Backspace", {}}});
    expectMenu(all[2], "Clip",
               {{"Blade All Tracks at Playhead", A::bladeAll}, {"Insert from Source  ( , )", {}},
                {"Overwrite from Source  ( . )", {}}, {"Append from Source  (E)", {}}, {"", {}},
                {"▸ Add Transition at Nearest Cut", {}}, {"Add Crossfade at Nearest Cut", A::addCrossfade},
                {"J-Cut (sound of next shot starts early)", A::jCut},
                {"L-Cut (sound runs on under next shot)", A::lCut}, {"", {}},
                {"Link Picture and Sound", A::link}, {"Unlink", A::unlink}, {"Nest Selected Clips", A::nest},
                {"Enable / Disable Clip", A::enableDisable}, {"Close Gap at Playhead", {}}, {"", {}},
                {"Freeze Frame at Playhead", A::freezeFrame}, {"▸ Speed", {}}, {"", {}},
                {"Add Lower Third", A::addLowerThird}, {"Add Title", A::addTitle}, {"Add End Credits", {}},
                {"Add Color Clip", {}}, {"", {}}, {"Add Video Track", {}}, {"Add Audio Track", {}}});
    expectMenu(all[3], "Mark",
               {{"Mark In  (I)", {}}, {"Mark Out  (O)", {}}, {"Mark Clip  (X)", {}},
                {"Clear In and Out  (Alt+X)", {}}, {"", {}}, {"Add Marker  (M)", {}},
                {"Remove Marker at Playhead", {}}, {"Mark the Beat of the Selected Music", {}},
                {"Blade All Tracks at Every Marker", {}}, {"", {}}, {"Previous Edit  (↑)", {}},
                {"Next Edit  (↓)", {}}});
    expectMenu(all[4], "Playback",
               {{"Play / Stop  (Space)", {}}, {"Play Backward  (J)", {}}, {"Stop  (K)", {}},
                {"Play Forward  (L)", {}}, {"", {}}, {"Use Proxies for Playback", {}},
                {"Make Proxies Automatically for 4K Media", {}}, {"Make Proxies for All Large Media", {}}, {"", {}},
                {"Record Voice-Over", A::recordVoiceOver}});
    expectMenu(all[5], "Workspace",
               {{"Edit", A::workspace1}, {"Color", A::workspace2}, {"Audio", A::workspace3},
                {"Captions", A::workspace4}, {"Deliver", A::workspace5}});

    // Indices 5 and 17 are the "▸ Add Transition at Nearest Cut" and "▸ Speed" rows of the Clip
    // list above and must move with them.
    QStringList transitions, speeds;
    for (const CommandItem& i : all[2].items[5].items) transitions << i.title;
    for (const CommandItem& i : all[2].items[17].items) speeds << i.title;
    EXPECT_EQ(transitions, (QStringList{"Crossfade", "Dip to Color", "Wipe", "Push", "Zoom Through", "Slide Over"}));
    // The empty string is the speed submenu's divider, whose title is empty.
    EXPECT_EQ(speeds, (QStringList{"25%", "50%", "100%", "200%", "400%", "", "Reverse"}));

    // The six text commands go to a text field being edited first; nothing else does.
    QStringList textFirst;
    // Only top-level items are scanned, so a submenu item marked textFirst would not be listed.
    for (const CommandMenu& m : all)
        for (const CommandItem& i : m.items)
            if (i.textFirst) textFirst << i.title;
    EXPECT_EQ(textFirst, (QStringList{"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"}));
}

TEST_F(OrvCommandsTest, UndoAndRedoAreTitledFromTheHistory) {
    EditorModel& m = makeBuilt();
    // With an empty history, Undo changes nothing and the host records one beep.
    run("Undo");  // nothing to undo: only a beep
    EXPECT_EQ(host->beeps, 1);
    m.editSeq("Blade", false, true, [](OrvSequence& s) { s.blade(40, s.unlockedRefs()); });
    QList<CommandMenu> all = menus();
    // After a step named "Blade", the Undo title carries that name while Redo stays bare.
    EXPECT_EQ(all[1].items[0].title, QStringLiteral("Undo Blade"));
    EXPECT_EQ(all[1].items[1].title, QStringLiteral("Redo"));
    // find matches exact titles, so the item must be run by its new title.
    run("Undo Blade");
    all = menus();
    EXPECT_EQ(all[1].items[0].title, QStringLiteral("Undo"));
    EXPECT_EQ(all[1].items[1].title, QStringLiteral("Redo Blade"));
    // Undoing the blade leaves the single original clip.
    EXPECT_EQ(m.seq().video[0].clips.size(), 1u);
}

TEST_F(OrvCommandsTest, ItemsThatOnlyChangeTheEditorsState) {
    EditorModel& m = make();
    // These items only change the sheet, workspace or flags; none opens a save panel.
    run("New Sequence…");
    EXPECT_EQ(m.sheet(), SheetKind::newSequence);
    run("Paste Attributes…");
    EXPECT_EQ(m.sheet(), SheetKind::pasteAttributes);
    run("Recover Autosaved Work…");
    EXPECT_EQ(m.sheet(), SheetKind::recovery);
    run("Export (Deliver)…");
    EXPECT_EQ(m.workspace(), Workspace::deliver);
    EXPECT_TRUE(host->savePanels.empty());
    run("Audio");
    EXPECT_EQ(m.workspace(), Workspace::audio);
    run("Quit");
    EXPECT_EQ(quits, 1);

    // Proxy playback starts on; the checkmark is read from freshly built menus after the toggle
    // runs.
    EXPECT_TRUE(find(menus(), QStringLiteral("Use Proxies for Playback")).checked);
    run("Use Proxies for Playback");
    EXPECT_FALSE(m.useProxies());
    EXPECT_FALSE(find(menus(), QStringLiteral("Use Proxies for Playback")).checked);
    run("Make Proxies Automatically for 4K Media");
    EXPECT_FALSE(m.autoProxies());
}

TEST_F(OrvCommandsTest, EnableDisableRecordsOneStepPerClip) {
    Project project = orv::testing::projectWithClip(30);
    OrvSequence& s = project.active();
    Clip second = s.video[0].clips[0];
    second.id = Uuid::make();
    second.start = 30;
    s.video[0].clips.push_back(second);
    Clip sound = second;
    sound.id = Uuid::make();
    s.audio[0].clips.push_back(sound);
    EditorModel& m = make(project);
    // Three clips on two tracks are selected at once.
    m.setSelection({s.video[0].clips[0].id, second.id, sound.id});
    run("Enable / Disable Clip");
    // Each selected clip records its own step, all named "Enable / Disable", so three steps; one
    // undo leaves two.
    EXPECT_EQ(m.history().undo.size(), 3u);
    for (const UndoStep& step : m.history().undo) EXPECT_EQ(step.name, "Enable / Disable");
    EXPECT_EQ(m.status(), "Enable / Disable");
    EXPECT_FALSE(m.seq().video[0].clips[0].enabled);
    EXPECT_FALSE(m.seq().video[0].clips[1].enabled);
    EXPECT_FALSE(m.seq().audio[0].clips[0].enabled);
    m.undo();
    EXPECT_EQ(m.history().undo.size(), 2u);

    // Clips that are not in the active sequence change nothing.
    m.setSelection({Uuid::make()});
    // A selection naming only an id absent from the active sequence must leave the project equal
    // and add no step.
    const Project before = m.project();
    run("Enable / Disable Clip");
    EXPECT_EQ(m.project(), before);
    EXPECT_EQ(m.history().undo.size(), 2u);
}

TEST_F(OrvCommandsTest, OnlyLargeVideoWithoutAProxyGetsOne) {
    Project p = EditorModel::defaultProject();
    // Each added item is appended to p.media in call order, and its id is returned.
    const auto item = [&](MediaKind kind, std::int64_t w, std::int64_t h, bool proxy) {
        MediaItem m;
        m.kind = kind;
        m.width = w;
        m.height = h;
        if (proxy) m.proxyPath = "/tmp/proxy.mov";
        p.media.push_back(m);
        return m.id;
    };
    const Uuid uhd = item(MediaKind::video, 3840, 2160, false);
    item(MediaKind::video, 1920, 1080, false);
    item(MediaKind::video, 1080, 1920, false);
    item(MediaKind::video, 2000, 1000, true);
    item(MediaKind::image, 4000, 3000, false);
    // Of the first five, only the 3840×2160 video without a proxy is listed: the 1920×1080 and
    // 1080×1920 videos are not, the 2000×1000 one already has a proxy and the 4000×3000 image is
    // not video.
    EXPECT_EQ(OrvCommands::largeMediaWithoutProxy(p), std::vector<Uuid>{uhd});
    const Uuid portrait = item(MediaKind::video, 1080, 2400, false);
    // A 1080×2400 portrait video is listed too, after the first, in the order the media were
    // added.
    EXPECT_EQ(OrvCommands::largeMediaWithoutProxy(p), (std::vector<Uuid>{uhd, portrait}));
}

TEST(OrvCommandsTitles, RatesAndWorkspaces) {
    QStringList rates;
    // The rates' titles match the speed submenu's, without its divider and Reverse.
    for (const double r : OrvCommands::speedRates) rates << OrvCommands::rateTitle(r);
    EXPECT_EQ(rates, (QStringList{"25%", "50%", "100%", "200%", "400%"}));
    EXPECT_EQ(OrvCommands::workspaceTitle(Workspace::captions), QStringLiteral("Captions"));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The items' controller calls, on a real controller.
class MenuActionsTest : public OrvCommandsTest {
protected:
    // V1: A 0–100, B 100–200; A1: A's sound 0–100 (linked to A).
    Project twoShots() {
        // A is the only clip from projectWithClip(100); it gets a new link id so the copied sound
        // below is linked to it, while B drops the link.
        Project p = orv::testing::projectWithClip(100);
        OrvSequence& s = p.active();
        Clip a = s.video[0].clips[0];
        a.name = "A";
        a.linkID = Uuid::make();
        s.video[0].clips.set(0, a);
        Clip b = a;
        b.id = Uuid::make();
        b.name = "B";
        b.start = 100;
        b.linkID.reset();
        s.video[0].clips.push_back(b);
        Clip sound = a;
        sound.id = Uuid::make();
        s.audio[0].clips.push_back(sound);
        return p;
    }
};

TEST_F(MenuActionsTest, MarkClipMarksTheFocusClip) {
    // projectWithClip(0), and the new color clip spans 100–150, so nothing sits at the playhead at
    // 0.
    Project p = orv::testing::projectWithClip(0);
    Clip c;
    c.name = "Shot";
    c.start = 100;
    c.duration = 50;
    c.source = ClipSource::color(RGBA{0, 0, 1, 1});
    p.active().video[0].clips.push_back(c);
    EditorModel& m = make(p);
    run("Mark Clip  (X)");  // nothing selected, nothing under the playhead at 0
    EXPECT_EQ(m.markIn(), std::nullopt);
    EXPECT_EQ(m.markOut(), std::nullopt);
    m.setSelection({c.id});
    run("Mark Clip  (X)");
    // With the clip selected, the marks take its start 100 and its end 100 + 50, and marking
    // records no undo step.
    EXPECT_EQ(m.markIn(), 100);
    EXPECT_EQ(m.markOut(), 150);
    EXPECT_TRUE(m.history().undo.empty());
}

TEST_F(MenuActionsTest, BladeCutsEveryUnlockedTrackAsOneStep) {
    Project p = twoShots();
    OrvSequence& s = p.active();
    Clip top = s.video[0].clips[0];
    top.id = Uuid::make();
    top.linkID.reset();
    s.video[1].clips.push_back(top);
    // A locked second video track holding a copy of A must be left uncut.
    s.video[1].locked = true;
    EditorModel& m = make(p);
    m.setPlayheadValue(50);
    run("Blade All Tracks at Playhead");
    ASSERT_EQ(m.history().undo.size(), 1u);
    EXPECT_EQ(m.history().undo.back().name, "Blade");
    // At 50: A splits into two and B stays, so three video clips; the linked sound splits into
    // two; the locked track keeps one; all as one step named "Blade".
    EXPECT_EQ(m.seq().video[0].clips.size(), 3u);
    EXPECT_EQ(m.seq().audio[0].clips.size(), 2u);
    EXPECT_EQ(m.seq().video[1].clips.size(), 1u);
}

TEST_F(MenuActionsTest, CutLeavesGapsAsOneStepAndPastePutsTheClipsBack) {
    EditorModel& m = make(twoShots());
    const OrvSequence before = m.seq();
    // Without linked selection the sound is not pulled into the cut, so only the two video clips
    // go.
    m.setLinkedSelection(false);
    m.setSelection({before.video[0].clips[0].id, before.video[0].clips[1].id});
    run("Cut");
    ASSERT_EQ(m.history().undo.size(), 1u);
    EXPECT_EQ(m.history().undo.back().name, "Delete");
    EXPECT_TRUE(m.seq().video[0].clips.empty());
    m.setPlayheadValue(300);
    run("Paste");
    ASSERT_EQ(m.seq().video[0].clips.size(), 2u);
    // Pasting at 300 keeps the clips' 100-frame spacing: A at 300, B at 400.
    EXPECT_EQ(m.seq().video[0].clips[0].start, 300);
    EXPECT_EQ(m.seq().video[0].clips[1].start, 400);
}

TEST_F(MenuActionsTest, MarkersSpeedTracksLinksAndTransitions) {
    EditorModel& m = make(twoShots());
    run("Add Marker  (M)");
    run("Add Marker  (M)");
    // A second marker at the same playhead adds nothing and no second step.
    EXPECT_EQ(m.seq().markers.size(), 1u);
    EXPECT_EQ(m.history().undo.size(), 1u);

    const Uuid a = m.seq().video[0].clips[0].id;
    const Uuid b = m.seq().video[0].clips[1].id;
    m.setSelection({b});
    run("200%");
    // 200% halves B's 100 frames to 50.
    EXPECT_EQ(m.seq().clip(b)->duration, 50);
    EXPECT_EQ(m.seq().clip(b)->speed.rate, 2.0);
    run("25%");
    // 25% is worked from the clip's 100 frames, not from the current 50: 100 / 0.25 = 400.
    EXPECT_EQ(m.seq().clip(b)->duration, 400);
    EXPECT_EQ(m.history().undo.back().name, "Change Speed");

    m.setSelection({a, b});
    run("Link Picture and Sound");
    EXPECT_EQ(m.history().undo.back().name, "Link");
    EXPECT_EQ(m.seq().clip(a)->linkID, m.seq().clip(b)->linkID);
    run("Unlink");
    EXPECT_EQ(m.history().undo.back().name, "Unlink");
    EXPECT_FALSE(m.seq().clip(b)->linkID);

    run("Add Video Track");
    EXPECT_EQ(m.history().undo.back().name, "Add Track");
    // The new track is named "V" plus the new video track count.
    EXPECT_EQ(m.seq().video.back().name, "V" + std::to_string(m.seq().video.size()));

    m.setSelection({});
    m.setPlayheadValue(95);
    // With nothing selected and the playhead at 95, the nearest cut is the A–B cut at 100, and the
    // step is named after the transition.
    run("Dip to Color");
    EXPECT_EQ(m.history().undo.back().name, "Add Dip to Color");
}

}  // namespace
}  // namespace orv
