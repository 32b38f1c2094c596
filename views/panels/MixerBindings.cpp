/*
 * Implements the mixer's display rules and the two strip bindings over the editor model. On every
 * call, reads look the track up again in the active sequence, so a binding holds no copy of it.
 * Each write is one editSeq call whose closure captures only the index and the new value, and
 * finds the track again inside the edit.
 */
#include "views/panels/MixerBindings.h"

#include <algorithm>
#include <cmath>

#include "editor/EditorModel.h"
#include "views/panels/PanelText.h"

namespace orv {

namespace MixerRules {

float meterLevel(float peak) {
    // The negated test also sends NaN to 0. Full scale (1.0) gives 60/66 ≈ 0.909, a peak of 0.001
    // (-60 dB) gives 0, and a peak of 2.0 (+6.02 dB) lands just above 1 and is held to 1.
    if (!(peak > 0)) return 0;
    const float level = (20.0f * std::log10(peak) + 60.0f) / 66.0f;
    return std::clamp(level, 0.0f, 1.0f);
}

QString panText(double pan) {
    if (pan == 0) return QStringLiteral("C");
    // A pan of -0.257 gives L25, and 0.004 gives R0, because the whole number is taken toward
    // zero.
    if (pan < 0) return QStringLiteral("L") + QString::number(PanelText::wholeTowardZero(-100 * pan));
    return QStringLiteral("R") + QString::number(PanelText::wholeTowardZero(100 * pan));
}

QString faderText(double gainDB) {
    // Everything at or below -59.5 dB reads as minus infinity, including the fader's -60 dB floor.
    if (gainDB <= -59.5) return QStringLiteral("\u2212\u221E");
    return PanelText::formatted("%+.1f", gainDB);
}

QString recordSymbol(bool recording) { return recording ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill"); }

QString recordHelp(bool recording) {
    return recording ? QStringLiteral("Stop recording the voice-over")
                     : QStringLiteral("Record a voice-over from the playhead (onto the VO track)");
}

QString recordLabel(bool recording) { return recording ? QStringLiteral("RECORDING") : QStringLiteral("Voice-over"); }

}  // namespace MixerRules

namespace {

LevelPair fills(LevelPair peaks) { return {MixerRules::meterLevel(peaks.left), MixerRules::meterLevel(peaks.right)}; }

// The audio track at `index` of `s`, or null.
Track* audioTrack(OrvSequence& s, int index) {
    if (index < 0 || index >= static_cast<int>(s.audio.size())) return nullptr;
    return &s.audio[static_cast<std::size_t>(index)];
}

}  // namespace

// The pointer points into the active sequence's audio list. The readers here use it at once and
// keep nothing.
const Track* TrackStripBinding::live() const {
    const OrvSequence& s = m_.project().active();
    if (index_ < 0 || index_ >= static_cast<int>(s.audio.size())) return nullptr;
    return &s.audio[static_cast<std::size_t>(index_)];
}

std::optional<Track> TrackStripBinding::track() const {
    if (const Track* t = live()) return *t;
    return std::nullopt;
}

QString TrackStripBinding::name() const {
    const Track* t = live();
    return t ? QString::fromStdString(t->name) : QString();
}

double TrackStripBinding::pan() const {
    const Track* t = live();
    return t ? t->pan : 0;
}

double TrackStripBinding::volumeDB() const {
    const Track* t = live();
    return t ? t->volumeDB : 0;
}

bool TrackStripBinding::muted() const {
    const Track* t = live();
    return t && t->muted;
}

bool TrackStripBinding::solo() const {
    const Track* t = live();
    return t && t->solo;
}

LevelPair TrackStripBinding::meterLevels() const {
    const Track* t = live();
    if (!t) return {};
    const auto it = m_.meters().find(t->id);
    // Peaks are looked up by the track's id in the model's meters. A track with no entry yet shows
    // empty meters.
    return it == m_.meters().end() ? LevelPair{} : fills(it->second);
}

void TrackStripBinding::setPan(double pan) {
    const int i = index_;
    // The closure captures the index rather than the track. The edit therefore applies to whatever
    // audio track sits at that index when it runs, and to none if the list has become shorter.
    m_.editSeq("Track Pan", true, true, [i, pan](OrvSequence& s) {
        if (Track* t = audioTrack(s, i)) t->pan = pan;
    });
}

void TrackStripBinding::setVolumeDB(double gainDB) {
    const int i = index_;
    m_.editSeq("Track Volume", true, false, [i, gainDB](OrvSequence& s) {
        if (Track* t = audioTrack(s, i)) t->volumeDB = gainDB;
    });
}

void TrackStripBinding::toggleMute() {
    const int i = index_;
    m_.editSeq("Mute Track", false, false, [i](OrvSequence& s) {
        if (Track* t = audioTrack(s, i)) t->muted = !t->muted;
    });
}

void TrackStripBinding::toggleSolo() {
    const int i = index_;
    m_.editSeq("Solo Track", false, false, [i](OrvSequence& s) {
        if (Track* t = audioTrack(s, i)) t->solo = !t->solo;
    });
}

double MasterStripBinding::masterDB() const { return m_.project().active().masterDB; }

void MasterStripBinding::setMasterDB(double gainDB) {
    m_.editSeq("Master Volume", true, false, [gainDB](OrvSequence& s) { s.masterDB = gainDB; });
}

LevelPair MasterStripBinding::meterLevels() const { return fills(m_.masterMeter()); }

}  // namespace orv
