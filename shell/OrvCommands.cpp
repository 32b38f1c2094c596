#include "shell/OrvCommands.h"

#include <cmath>

#include "editor/EditorModel.h"
#include "shell/KeyRules.h"
#include "shell/ShellActions.h"

namespace orv::OrvCommands {
namespace {

using K = CommandItem::Kind;
using A = KeyAction;
namespace act = shellactions;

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

CommandItem toggle(const QString& title, bool checked, std::function<void()> flip) {
    CommandItem item = button(title, std::nullopt, std::move(flip));
    item.kind = K::toggle;
    item.checked = checked;
    return item;
}

CommandItem submenu(const QString& title, QList<CommandItem> items) {
    CommandItem item;
    item.kind = K::submenu;
    item.title = title;
    item.items = std::move(items);
    return item;
}

// A title naming its single key: "Mark In  (I)".
QString keyed(const char16_t* text) { return Shortcuts::expand(text); }

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

CommandMenu fileMenu(EditorModel& m, const ShellHooks& hooks) {
    return {QStringLiteral("File"),
            {
                button(QStringLiteral("New Project"), A::newProject, [&m] { act::newProject(m); }),
                button(QStringLiteral("New Sequence…"), A::newSequence, [&m] { m.setSheet(SheetKind::newSequence); }),
                button(QStringLiteral("Open Project…"), A::openProject, [&m] { act::openPanel(m); }),
                CommandItem::divider(),
                button(QStringLiteral("Import Media…"), A::importMedia, [&m] { act::importPanel(m); }),
                button(QStringLiteral("Relink Missing Media…"), {}, [&m] { act::relinkPanel(m); }),
                button(QStringLiteral("Archive Project (Collect Media)…"), {}, [&m] { act::archivePanel(m); }),
                button(QStringLiteral("Recover Autosaved Work…"), {}, [&m] { m.setSheet(SheetKind::recovery); }),
                CommandItem::divider(),
                button(QStringLiteral("Save Project"), A::saveProject, [&m] { act::save(m, false); }),
                button(QStringLiteral("Save Project As…"), A::saveProjectAs, [&m] { act::save(m, true); }),
                CommandItem::divider(),
                button(QStringLiteral("Export (Deliver)…"), A::exportDeliver, [&m] { m.setWorkspace(Workspace::deliver); }),
                button(QStringLiteral("Export Captions as SRT…"), {}, [&m] { act::exportSRT(m); }),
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
                           act::copySelection(m);
                           act::deleteSelection(m, false);
                       },
                       TextCommand::cut),
                button(QStringLiteral("Copy"), A::copy, [&m] { act::copySelection(m); }, TextCommand::copy),
                button(QStringLiteral("Paste"), A::paste, [&m] { act::paste(m); }, TextCommand::paste),
                button(QStringLiteral("Paste Attributes…"), A::pasteAttributes,
                       [&m] { m.setSheet(SheetKind::pasteAttributes); }),
                button(QStringLiteral("Select All"), A::selectAll, [&m] { act::selectAll(m); }, TextCommand::selectAll),
                CommandItem::divider(),
                button(keyed(u"Delete (leave gap)  {deleteLeaveGap}"), {}, [&m] { act::deleteSelection(m, false); }),
                button(keyed(u"Ripple Delete  {rippleDelete}"), {}, [&m] { act::deleteSelection(m, true); }),
            }};
}

CommandMenu clipMenu(EditorModel& m) {
    QList<CommandItem> transitions;
    for (const auto& [kind, name] : EnumTexts<TransitionKind>::table)
        transitions.append(button(q(std::string(name)), {}, [&m, kind] { act::addTransition(m, kind); }));
    QList<CommandItem> speed;
    for (const double rate : speedRates) speed.append(button(rateTitle(rate), {}, [&m, rate] { chooseRate(m, rate); }));
    speed.append(CommandItem::divider());
    speed.append(button(QStringLiteral("Reverse"), {}, [&m] { toggleReverse(m); }));

    return {QStringLiteral("Clip"),
            {
                button(QStringLiteral("Blade All Tracks at Playhead"), A::bladeAll, [&m] { act::bladeAtPlayhead(m, true); }),
                button(keyed(u"Insert from Source  ( {insertEdit} )"), {}, [&m] { act::insertEdit(m); }),
                button(keyed(u"Overwrite from Source  ( {overwriteEdit} )"), {}, [&m] { act::overwriteEdit(m); }),
                button(keyed(u"Append from Source  ({appendEdit})"), {}, [&m] { act::appendEdit(m); }),
                CommandItem::divider(),
                submenu(QStringLiteral("Add Transition at Nearest Cut"), transitions),
                button(QStringLiteral("Add Crossfade at Nearest Cut"), A::addCrossfade,
                       [&m] { act::addTransition(m, TransitionKind::crossfade); }),
                button(QStringLiteral("J-Cut (sound of next shot starts early)"), A::jCut,
                       [&m] { act::splitEdit(m, true, 15); }),
                button(QStringLiteral("L-Cut (sound runs on under next shot)"), A::lCut,
                       [&m] { act::splitEdit(m, false, 15); }),
                CommandItem::divider(),
                button(QStringLiteral("Link Picture and Sound"), A::link, [&m] { act::linkSelection(m); }),
                button(QStringLiteral("Unlink"), A::unlink, [&m] { act::unlinkSelection(m); }),
                button(QStringLiteral("Nest Selected Clips"), A::nest, [&m] { act::nestSelection(m); }),
                button(QStringLiteral("Enable / Disable Clip"), A::enableDisable, [&m] { enableDisableClips(m); }),
                button(QStringLiteral("Close Gap at Playhead"), {}, [&m] { act::closeGapAtPlayhead(m); }),
                CommandItem::divider(),
                button(QStringLiteral("Freeze Frame at Playhead"), A::freezeFrame, [&m] { act::freezeFrameAtPlayhead(m); }),
                submenu(QStringLiteral("Speed"), speed),
                CommandItem::divider(),
                button(QStringLiteral("Add Lower Third"), A::addLowerThird, [&m] { act::addTitle(m, TitleStyle::lowerThird); }),
                button(QStringLiteral("Add Title"), A::addTitle, [&m] { act::addTitle(m, TitleStyle::centered); }),
                button(QStringLiteral("Add End Credits"), {}, [&m] { act::addTitle(m, TitleStyle::credits); }),
                button(QStringLiteral("Add Color Clip"), {}, [&m] { act::addColorClip(m); }),
                CommandItem::divider(),
                button(QStringLiteral("Add Video Track"), {}, [&m] { act::addTrack(m, TrackKind::video); }),
                button(QStringLiteral("Add Audio Track"), {}, [&m] { act::addTrack(m, TrackKind::audio); }),
            }};
}

CommandMenu markMenu(EditorModel& m) {
    return {QStringLiteral("Mark"),
            {
                button(keyed(u"Mark In  ({markIn})"), {}, [&m] { act::markInPoint(m); }),
                button(keyed(u"Mark Out  ({markOut})"), {}, [&m] { act::markOutPoint(m); }),
                button(keyed(u"Mark Clip  ({markClip})"), {}, [&m] { markClip(m); }),
                button(keyed(u"Clear In and Out  ({clearMarks})"), {}, [&m] { act::clearMarks(m); }),
                CommandItem::divider(),
                button(keyed(u"Add Marker  ({addMarker})"), {}, [&m] { act::addMarker(m); }),
                button(QStringLiteral("Remove Marker at Playhead"), {}, [&m] { act::removeMarker(m, m.playhead()); }),
                button(QStringLiteral("Mark the Beat of the Selected Music"), {}, [&m] { act::detectBeats(m); }),
                button(QStringLiteral("Blade All Tracks at Every Marker"), {}, [&m] { act::bladeAtMarkers(m); }),
                CommandItem::divider(),
                button(keyed(u"Previous Edit  ({previousEdit})"), {}, [&m] { act::gotoEdit(m, false); }),
                button(keyed(u"Next Edit  ({nextEdit})"), {}, [&m] { act::gotoEdit(m, true); }),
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
                button(QStringLiteral("Record Voice-Over"), A::recordVoiceOver, [&m] { act::toggleVoiceOver(m); }),
            }};
}

CommandMenu workspaceMenu(EditorModel& m) {
    static constexpr A keys[] = {A::workspace1, A::workspace2, A::workspace3, A::workspace4, A::workspace5};
    CommandMenu menu{QStringLiteral("Workspace"), {}};
    int position = 0;
    for (const auto& [workspace, name] : EnumTexts<Workspace>::table) {
        const Workspace w = workspace;
        menu.items.append(button(workspaceTitle(w), keys[position++], [&m, w] { m.setWorkspace(w); }));
    }
    return menu;
}

}  // namespace

QList<CommandMenu> menus(EditorModel& m, const ShellHooks& hooks) {
    return {fileMenu(m, hooks), editMenu(m), clipMenu(m), markMenu(m), playbackMenu(m), workspaceMenu(m)};
}

void enableDisableClips(EditorModel& m) {
    const std::vector<Uuid> ids(m.selection().begin(), m.selection().end());
    for (const Uuid& id : ids) {
        Project copy = m.project();
        OrvSequence& seq = copy.active();
        if (const auto at = seq.locate(id)) {
            Track& track = *seq.track(at->track);
            Clip clip = track.clips[at->index];
            clip.enabled = !clip.enabled;
            track.clips.set(at->index, std::move(clip));
        }
        if (copy == m.project()) continue;
        m.commitStep("Enable / Disable", m.project(), std::move(copy));
    }
}

QString rateTitle(double rate) { return QString::number(std::lround(rate * 100)) + u'%'; }

void chooseRate(EditorModel& m, double rate) {
    const std::optional<Clip> focus = shellactions::focusClip(m);
    if (!focus || !m.seq().clip(focus->id)) return;
    shellactions::setSpeedRate(m, focus->id, rate);
}

void toggleReverse(EditorModel& m) {
    const std::optional<Clip> focus = shellactions::focusClip(m);
    if (!focus) return;
    const std::optional<Clip> clip = m.seq().clip(focus->id);
    if (!clip) return;
    shellactions::setSpeedReverse(m, clip->id, !clip->speed.reverse);
}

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
    for (const Uuid& id : largeMediaWithoutProxy(m.project())) shellactions::makeProxy(m, id);
}

QString workspaceTitle(Workspace workspace) {
    const QString raw = QString::fromLatin1(text(workspace).data(), static_cast<qsizetype>(text(workspace).size()));
    return raw.left(1) + raw.mid(1).toLower();
}

}  // namespace orv::OrvCommands
