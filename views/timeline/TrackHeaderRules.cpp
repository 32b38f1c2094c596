/*
 * Turns the panel's row geometry into header layouts, finds the control under a point, describes
 * each button's look and undo name, sizes the track name to its badge, and applies clicks to the
 * controller. Layout and hit testing are pure and chained: headerControlAt searches what
 * headerLayouts returned, so both must be fed the same geometry. A badge click changes the model's
 * target track; a button click flips one field of the track inside a sequence edit.
 */
#include "views/timeline/TrackHeaderRules.h"

#include <algorithm>

#include "editor/EditorModel.h"
#include "widgets/TAVOTheme.h"

namespace orv {

std::vector<HeaderLayout> headerLayouts(const TLGeometry& geo) {
    using namespace trackheader;
    std::vector<HeaderLayout> out;
    out.reserve(geo.rows.size());
    for (const TLRow& row : geo.rows) {
        HeaderLayout l;
        l.row = row;
        l.frame = QRectF(0, row.y, width, row.h - 3);
        const double mid = l.frame.center().y();
        l.badge = QRectF(inset, mid - badgeHeight / 2, badgeWidth, badgeHeight);
        std::vector<HeaderControl> controls;
        // A video row gets hide, an audio row gets mute then solo, and every row ends with lock.
        // So each row has two or three buttons, and controls.size() − 1 can never wrap.
        controls.push_back(row.ref.kind == TrackKind::video ? HeaderControl::hide : HeaderControl::mute);
        if (row.ref.kind == TrackKind::audio) controls.push_back(HeaderControl::solo);
        controls.push_back(HeaderControl::lock);
        // The buttons are right-aligned to the inset. Three audio buttons start at x = 128 − 6 −
        // 60 − 8 = 54, giving 54, 78 and 102, with the last ending at 122. Two video buttons start
        // at 78.
        double x = width - inset - buttonSize * static_cast<double>(controls.size()) -
                   spacing * static_cast<double>(controls.size() - 1);
        for (HeaderControl c : controls) {
            l.buttons.emplace_back(c, QRectF(x, mid - buttonSize / 2, buttonSize, buttonSize));
            x += buttonSize + spacing;
        }
        out.push_back(std::move(l));
    }
    return out;
}

std::optional<std::pair<std::size_t, HeaderControl>> headerControlAt(const std::vector<HeaderLayout>& layouts,
                                                                     QPointF point) {
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        // The first header whose frame holds the point decides the answer. A point inside that
        // frame but off every control returns none without looking at later rows.
        if (!layouts[i].frame.contains(point)) continue;
        // The badge is tested before the buttons, so it wins wherever the two overlap.
        if (layouts[i].badge.contains(point)) return std::pair{i, HeaderControl::target};
        for (const auto& [control, rect] : layouts[i].buttons)
            if (rect.contains(point)) return std::pair{i, control};
        return std::nullopt;
    }
    return std::nullopt;
}

HeaderButtonLook buttonLook(HeaderControl control, const Track& track) {
    const auto& colours = OV::markerColors();  // yellow, red, green, cyan, orange, pink
    switch (control) {
    case HeaderControl::hide:
        // Hide and mute both read the track's muted field; only the symbol and help differ by
        // track kind.
        return {track.muted ? QStringLiteral("eye.slash.fill") : QStringLiteral("eye.fill"), colours[4],
                QStringLiteral("Hide / show this track"), track.muted};
    case HeaderControl::mute:
        return {track.muted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"), colours[4],
                QStringLiteral("Mute this track"), track.muted};
    case HeaderControl::solo:
        return {QStringLiteral("s.circle.fill"), colours[0], QStringLiteral("Solo: hear only soloed tracks"), track.solo};
    case HeaderControl::lock:
        return {track.locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open"), colours[1],
                QStringLiteral("Lock: no edits on this track"), track.locked};
    // The target badge has no button look and gets a default one, with an empty symbol and help.
    case HeaderControl::target: break;
    }
    return {};
}

QString targetHelp() { return QStringLiteral("Target track for Insert / Overwrite / Append"); }

std::optional<std::string> undoName(HeaderControl control) {
    switch (control) {
    case HeaderControl::hide: return "Hide Track";
    case HeaderControl::mute: return "Mute Track";
    case HeaderControl::solo: return "Solo Track";
    case HeaderControl::lock: return "Lock Track";
    case HeaderControl::target: return std::nullopt;
    }
    return std::nullopt;
}

double nameSize(double widthAt11) {
    using namespace trackheader;
    // The comparison is negated so that a NaN width also keeps the full size. A name 55 points
    // wide at 11 points gives 11 × 0.8 = 8.8 points. One 88 wide would give 0.5, but is held at
    // 0.6, or 6.6 points, and is then cut.
    if (!(widthAt11 > badgeWidth)) return nameSizePt;
    return nameSizePt * std::max(badgeWidth / widthAt11, minNameScale);
}

bool isTarget(const EditorModel& m, TrackRef track) {
    return track.index == (track.kind == TrackKind::video ? m.targetVideo() : m.targetAudio());
}

void click(EditorModel& m, TrackRef track, HeaderControl control) {
    if (control == HeaderControl::target) {
        if (track.kind == TrackKind::video)
            m.setTargetVideo(track.index);
        else
            m.setTargetAudio(track.index);
        return;
    }
    // Only hide asks editSeq to rebuild; mute, solo and lock pass false.
    const bool rebuild = control == HeaderControl::hide;
    // The target case returned above, so undoName has a value here. The lambda captures the track
    // reference by value and looks the track up in the edited sequence; if the track is gone, the
    // edit changes nothing.
    m.editSeq(*undoName(control), false, rebuild, [track, control](OrvSequence& s) {
        Track* t = s.track(track);
        if (!t) return;
        switch (control) {
        case HeaderControl::hide:
        case HeaderControl::mute: t->muted = !t->muted; break;
        case HeaderControl::solo: t->solo = !t->solo; break;
        case HeaderControl::lock: t->locked = !t->locked; break;
        case HeaderControl::target: break;
        }
    });
}

}  // namespace orv
