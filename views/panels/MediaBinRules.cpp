/*
 * Holds the media bin's logic without widgets. query and filtered narrow the media list by name,
 * sequenceDetail builds a row's second line, and nestIn and rename turn menu choices into edits on
 * the controller.
 */
#include "views/panels/MediaBinRules.h"

#include <algorithm>

#include "editor/EditorModel.h"

namespace orv::MediaBinRules {

QString query(const std::string& filter) {
    // Only spaces and tabs are trimmed, so "  Beach\t" becomes "beach", and an all-blank filter
    // gives an empty query that shows everything.
    const std::size_t first = filter.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = filter.find_last_not_of(" \t");
    return QString::fromUtf8(filter.data() + first, static_cast<qsizetype>(last - first + 1)).toLower();
}

std::vector<MediaItem> filtered(const SharedList<MediaItem>& media, const std::string& filter) {
    const QString q = query(filter);
    std::vector<MediaItem> shown;
    shown.reserve(media.size());
    for (const MediaItem& item : media)
        if (q.isEmpty() || QString::fromStdString(item.name).toLower().contains(q)) shown.push_back(item);
    return shown;
}

QString sequenceDetail(const OrvSequence& s) {
    return QString::number(s.width) + QStringLiteral("×") + QString::number(s.height) + QStringLiteral(" · ") +
           QString::fromStdString(s.rate.label()) + QStringLiteral(" · ") +
           QString::fromStdString(s.rate.timecode(s.duration()));
}

bool nestRefused(const Project& project, const Uuid& chosen) {
    const Uuid active = project.active().id;
    return chosen == active || project.nests(chosen, active, 0);
}

std::pair<Clip, Clip> nestedClips(const OrvSequence& chosen, std::int64_t start) {
    Clip picture;
    picture.source = ClipSource::nested(chosen.id);
    picture.name = chosen.name;
    picture.start = start;
    picture.duration = std::max<std::int64_t>(1, chosen.duration());
    picture.sourceIn = 0;
    // The source limit follows the clip: an empty sequence still offers its one frame.
    picture.sourceLimit = picture.duration;
    picture.linkID = Uuid::make();
    // The sound clip copies the picture, keeping its linkID so the pair is linked, and takes a
    // fresh id so the two stay distinct.
    Clip sound = picture;
    sound.id = Uuid::make();
    return {picture, sound};
}

void nestIn(EditorModel& m, const Uuid& chosen) {
    if (nestRefused(m.project(), chosen)) {
        m.raiseAlert(nestRefusedTitle.toStdString(), nestRefusedMessage.toStdString());
        return;
    }
    const OrvSequence* sequence = m.project().sequence(chosen);
    // A sequence that is not found ends the action without an alert.
    if (!sequence) return;
    auto [picture, sound] = nestedClips(*sequence, m.playhead());
    m.editSeq("Add Nested Sequence", false, true, [&](OrvSequence& s) {
        // The playhead and the targets as they are when the edit runs.
        const std::int64_t at = m.playhead();
        s.overwrite({{TrackRef{TrackKind::video, m.targetVideo()}, picture},
                     {TrackRef{TrackKind::audio, m.targetAudio()}, sound}},
                    at);
    });
}

void rename(EditorModel& m, const Uuid& sequenceID, const std::string& name) {
    // Checked before the edit, so an empty name never starts one.
    if (name.empty()) return;
    m.edit("Rename Sequence", false, true, [&](Project& p) {
        // A sequence removed before the edit runs is skipped without error.
        if (OrvSequence* s = p.sequence(sequenceID)) s->name = name;
    });
}

}  // namespace orv::MediaBinRules
