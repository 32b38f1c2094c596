/*
 * Builds the command menus as plain CommandItem trees from the controller's current state, such as
 * the Undo and Redo titles and the proxy toggles. Each item's run closure captures the controller
 * by reference, so it must outlive the lists. MainWindow builds the lists again on every refresh
 * and finds an item by its menu title and position. Inserting or reordering items therefore
 * changes those paths. The free functions below carry out the clip commands that need more than
 * one call: enable/disable, speed presets, reverse, proxies for large media, and the workspace
 * titles.
 */
#include "shell/OrvCommands.h"

#include <cmath>

#include "editor/EditorModel.h"
#include "shell/KeyRules.h"

namespace orv::OrvCommands {
namespace {

using K = CommandItem::Kind;
using A = KeyAction;

// When text is set, the shell first offers the command to the focused text control and runs `run`
// only if that control does not take it.
CommandItem button(const QString& title, std::optional<KeyAction> key, std::function<void()> run,
                   std::optional<TextCommand> text = std::nullopt) {
    CommandItem item;
    item.kind = K::button;
    item.title = title;
    item.shortcut = key;
    item.textFirst = text;
    item.run = std::move(run);
    return item;
}

// checked is a snapshot taken when the list is built; it changes only when the menus are built
// again.
CommandItem toggle(const QString& title, bool checked, std::function<void()> flip) {
    CommandItem item = button(title, std::nullopt, std::move(flip));
    item.kind = K::toggle;
    item.checked = checked;
    return item;
}

// A submenu has no shortcut or run; only its nested items act.
CommandItem submenu(const QString& title, QList<CommandItem> items) {
    CommandItem item;
    item.kind = K::submenu;
    item.title = title;
    item.items = std::move(items);
    return item;
}

// A title naming its single key: "Mark In  (I)".
QString keyed(const char16_t* text) { return Shortcuts::expand(text); }

// Decodes UTF-8, as the history titles and enum names are passed here.
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Quit goes through hooks.quit, so closing follows the shell's path; with an empty hook the item
// does nothing. Export (Deliver) switches the workspace instead of opening a panel.
CommandMenu fileMenu(EditorModel& m, const ShellHooks& hooks) {
    return {QStringLiteral("File"),
            {
                button(QStringLiteral("New Project"), A::newProject, [&m] { m.newProject(); }),
                button(QStringLiteral("New Sequence…"), A::newSequence, [&m] { m.setSheet(SheetKind::newSequence); }),
                button(QStringLiteral("Open Project…"), A::openProject, [&m] { m.openPanel(); }),
                CommandItem::divider(),
                button(QStringLiteral("Import Media…"), A::importMedia, [&m] { m.importPanel(); }),
                button(QStringLiteral("Relink Missing Media…"), {}, [&m] { m.relinkPanel(); }),
                button(QStringLiteral("Archive Project (Collect Media)…"), {}, [&m] { m.archivePanel(); }),
                button(QStringLiteral("Recover Autosaved Work…"), {}, [&m] { m.setSheet(SheetKind::recovery); }),
                CommandItem::divider(),
                button(QStringLiteral("Save Project"), A::saveProject, [&m] { m.save(false); }),
                button(QStringLiteral("Save Project As…"), A::saveProjectAs, [&m] { m.save(true); }),
                CommandItem::divider(),
                button(QStringLiteral("Export (Deliver)…"), A::exportDeliver, [&m] { m.setWorkspace(Workspace::deliver); }),
                button(QStringLiteral("Export Captions as SRT…"), {}, [&m] { m.exportSRT(); }),
                CommandItem::divider(),
                button(QStringLiteral("Quit"), A::quit, [quit = hooks.quit] { if (quit) quit(); }),
            }};
}

CommandMenu editMenu(EditorModel& m) {
    return {QStringLiteral("Edit"),
            {
                button(q(m.history().undoTitle()), A::undo, [&m] { m.undo(); }, TextCommand::undo),
                button(q(m.history().redoTitle()), A::redo, [&m] { m.redo(); }, TextCommand::redo),
                CommandItem::divider(),
                button(QStringLiteral("Cut"), A::cut,
                       [&m] {
                           // Cut copies the selection first, then deletes it with false, which
                           // leaves a gap rather than rippling.
                           m.copySelection();
                           m.deleteSelection(false);
                       },
                       TextCommand::cut),
                button(QStringLiteral("Copy"), A::copy, [&m] { m.copySelection(); }, TextCommand::copy),
                button(QStringLiteral("Paste"), A::paste, [&m] { m.paste(); }, TextCommand::paste),
                button(QStringLiteral("Paste Attributes…"), A::pasteAttributes,
                       [&m] { m.setSheet(SheetKind::pasteAttributes); }),
                button(QStringLiteral("Select All"), A::selectAll, [&m] { m.selectAll(); }, TextCommand::selectAll),
                CommandItem::divider(),
                button(keyed(u"Delete (leave gap)  {deleteLeaveGap}"), {}, [&m] { m.deleteSelection(false); }),
                button(keyed(u"Ripple Delete  {rippleDelete}"), {}, [&m] { m.deleteSelection(true); }),
            }};
}

CommandMenu clipMenu(EditorModel& m) {
    QList<CommandItem> transitions;
    // One item per TransitionKind, in the table's order; each closure captures its own kind by
    // value.
    for (const auto& [kind, name] : EnumTexts<TransitionKind>::table)
        transitions.append(button(q(std::string(name)), {}, [&m, kind] { m.addTransition(kind); }));
    QList<CommandItem> speed;
    // Each preset rate gets a percentage title from rateTitle, followed by a divider and Reverse.
    for (const double rate : speedRates) speed.append(button(rateTitle(rate), {}, [&m, rate] { chooseRate(m, rate); }));
    speed.append(CommandItem::divider());
    speed.append(button(QStringLiteral("Reverse"), {}, [&m] { toggleReverse(m); }));

    return {QStringLiteral("Clip"),
            {
                button(QStringLiteral("Blade All Tracks at Playhead"), A::bladeAll, [&m] { m.bladeAtPlayhead(true); }),
                button(keyed(u"Insert from Source  ( {insertEdit} )"), {}, [&m] { m.insertEdit(); }),
                button(keyed(u"Overwrite from Source  ( {overwriteEdit} )"), {}, [&m] { m.overwriteEdit(); }),
                button(keyed(u"Append from Source  ({appendEdit})"), {}, [&m] { m.appendEdit(); }),
                CommandItem::divider(),
                submenu(QStringLiteral("Add Transition at Nearest Cut"), transitions),
                button(QStringLiteral("Add Crossfade at Nearest Cut"), A::addCrossfade,
                       [&m] { m.addTransition(TransitionKind::crossfade); }),
                button(QStringLiteral("J-Cut (sound of next shot starts early)"), A::jCut,
                       [&m] { m.splitEdit(true, 15); }),
                button(QStringLiteral("L-Cut (sound runs on under next shot)"), A::lCut,
                       [&m] { m.splitEdit(false, 15); }),
                CommandItem::divider(),
                button(QStringLiteral("Link Picture and Sound"), A::link, [&m] { m.linkSelection(); }),
                button(QStringLiteral("Unlink"), A::unlink, [&m] { m.unlinkSelection(); }),
                button(QStringLiteral("Nest Selected Clips"), A::nest, [&m] { m.nestSelection(); }),
                button(QStringLiteral("Enable / Disable Clip"), A::enableDisable, [&m] { enableDisableClips(m); }),
                button(QStringLiteral("Close Gap at Playhead"), {}, [&m] { m.closeGapAtPlayhead(); }),
                CommandItem::divider(),
                button(QStringLiteral("Freeze Frame at Playhead"), A::freezeFrame, [&m] { m.freezeFrameAtPlayhead(); }),
                submenu(QStringLiteral("Speed"), speed),
                CommandItem::divider(),
                button(QStringLiteral("Add Lower Third"), A::addLowerThird, [&m] { m.addTitle(TitleStyle::lowerThird); }),
                button(QStringLiteral("Add Title"), A::addTitle, [&m] { m.addTitle(TitleStyle::centered); }),
                button(QStringLiteral("Add End Credits"), {}, [&m] { m.addTitle(TitleStyle::credits); }),
                button(QStringLiteral("Add Color Clip"), {}, [&m] { m.addColorClip(); }),
                CommandItem::divider(),
                button(QStringLiteral("Add Video Track"), {}, [&m] { m.addTrack(TrackKind::video); }),
                button(QStringLiteral("Add Audio Track"), {}, [&m] { m.addTrack(TrackKind::audio); }),
            }};
}

CommandMenu markMenu(EditorModel& m) {
    return {QStringLiteral("Mark"),
            {
                button(keyed(u"Mark In  ({markIn})"), {}, [&m] { m.markInPoint(); }),
                button(keyed(u"Mark Out  ({markOut})"), {}, [&m] { m.markOutPoint(); }),
                button(keyed(u"Mark Clip  ({markClip})"), {}, [&m] { markClip(m); }),
                button(keyed(u"Clear In and Out  ({clearMarks})"), {}, [&m] { m.clearMarks(); }),
                CommandItem::divider(),
                button(keyed(u"Add Marker  ({addMarker})"), {}, [&m] { m.addMarker(); }),
                button(QStringLiteral("Remove Marker at Playhead"), {}, [&m] { m.removeMarker(m.playhead()); }),
                button(QStringLiteral("Mark the Beat of the Selected Music"), {}, [&m] { m.detectBeats(); }),
                button(QStringLiteral("Blade All Tracks at Every Marker"), {}, [&m] { m.bladeAtMarkers(); }),
                CommandItem::divider(),
                button(keyed(u"Previous Edit  ({previousEdit})"), {}, [&m] { m.gotoEdit(false); }),
                button(keyed(u"Next Edit  ({nextEdit})"), {}, [&m] { m.gotoEdit(true); }),
            }};
}

CommandMenu playbackMenu(EditorModel& m) {
    return {QStringLiteral("Playback"),
            {
                button(keyed(u"Play / Stop  ({playStop})"), {}, [&m] { m.togglePlay(); }),
                button(keyed(u"Play Backward  ({shuttleBack})"), {}, [&m] { m.jkl(U'j'); }),
                button(keyed(u"Stop  ({shuttleStop})"), {}, [&m] { m.jkl(U'k'); }),
                button(keyed(u"Play Forward  ({shuttleForward})"), {}, [&m] { m.jkl(U'l'); }),
                CommandItem::divider(),
                toggle(QStringLiteral("Use Proxies for Playback"), m.useProxies(),
                       [&m] { m.setUseProxies(!m.useProxies()); }),
                toggle(QStringLiteral("Make Proxies Automatically for 4K Media"), m.autoProxies(),
                       [&m] { m.setAutoProxies(!m.autoProxies()); }),
                button(QStringLiteral("Make Proxies for All Large Media"), {}, [&m] { makeProxiesForLargeMedia(m); }),
                CommandItem::divider(),
                button(QStringLiteral("Record Voice-Over"), A::recordVoiceOver, [&m] { m.toggleVoiceOver(); }),
            }};
}

CommandMenu workspaceMenu(EditorModel& m) {
    // The nth workspace in the table gets the nth workspace key.
    static constexpr A keys[] = {A::workspace1, A::workspace2, A::workspace3, A::workspace4, A::workspace5};
    CommandMenu menu{QStringLiteral("Workspace"), {}};
    int position = 0;
    for (const auto& [workspace, name] : EnumTexts<Workspace>::table) {
        // A named copy of the binding, captured by value in each item's closure.
        const Workspace w = workspace;
        menu.items.append(button(workspaceTitle(w), keys[position++], [&m, w] { m.setWorkspace(w); }));
    }
    return menu;
}

}  // namespace

// The order of this list is the order of the menus on the bar, and menu titles are part of each
// item's path.
QList<CommandMenu> menus(EditorModel& m, const ShellHooks& hooks) {
    return {fileMenu(m, hooks), editMenu(m), clipMenu(m), markMenu(m), playbackMenu(m), workspaceMenu(m)};
}

// The selection is copied into a vector first, so the loop does not walk the controller's
// selection while commits change the project. Each selected clip is flipped in a fresh copy of the
// project and committed on its own. An id not found in the active sequence leaves the copy equal
// to the project, and nothing is committed for it.
void enableDisableClips(EditorModel& m) {
    const std::vector<Uuid> ids(m.selection().begin(), m.selection().end());
    for (const Uuid& id : ids) {
        Project copy = m.project();
        OrvSequence& seq = copy.active();
        if (const auto at = seq.locate(id)) {
            Track& track = *seq.track(at->track);
            Clip clip = track.clips[at->index];
            clip.enabled = !clip.enabled;
            // The changed clip replaces the old one in place through set().
            track.clips.set(at->index, std::move(clip));
        }
        if (copy == m.project()) continue;
        m.commitStep("Enable / Disable", m.project(), std::move(copy));
    }
}

// The rate times 100, rounded: 0.5 gives "50%", 1.25 gives "125%", 0.333 gives "33%".
QString rateTitle(double rate) { return QString::number(std::lround(rate * 100)) + u'%'; }

void chooseRate(EditorModel& m, double rate) {
    const std::optional<Clip> focus = m.focusClip();
    // Does nothing when no clip has focus or the focused clip is not in the current sequence.
    if (!focus || !m.seq().clip(focus->id)) return;
    // A speed preset: the rate with freeze off and the ramp removed.
    m.setSpeed(focus->id, rate, std::nullopt, false, std::optional<std::optional<double>>(std::nullopt));
}

void toggleReverse(EditorModel& m) {
    const std::optional<Clip> focus = m.focusClip();
    if (!focus) return;
    const std::optional<Clip> clip = m.seq().clip(focus->id);
    if (!clip) return;
    // Reverse is flipped from the clip as the sequence holds it now, not from the focusClip copy.
    m.setSpeed(clip->id, std::nullopt, !clip->speed.reverse);
}

// A video counts as large when its width or height exceeds 1920. 3840 x 2160 qualifies; 1920 x
// 1080 and a portrait 1080 x 1920 do not. Media that already has a proxy is skipped.
std::vector<Uuid> largeMediaWithoutProxy(const Project& project) {
    std::vector<Uuid> out;
    for (const MediaItem& item : project.media) {
        if (item.kind != MediaKind::video) continue;
        if (item.width <= 1920 && item.height <= 1920) continue;
        if (item.proxyPath) continue;
        out.push_back(item.id);
    }
    return out;
}

void makeProxiesForLargeMedia(EditorModel& m) {
    for (const Uuid& id : largeMediaWithoutProxy(m.project())) m.makeProxy(id);
}

QString workspaceTitle(Workspace workspace) {
    // The enum text is read as Latin-1. The first character is kept and the rest is lower-cased,
    // so a text "DELIVER" would give "Deliver".
    const QString raw = QString::fromLatin1(text(workspace).data(), static_cast<qsizetype>(text(workspace).size()));
    return raw.left(1) + raw.mid(1).toLower();
}

}  // namespace orv::OrvCommands
