#pragma once
// What the mixer's strips show and write, without widgets: the meter fill of
// a peak, the pan and fader texts, the voice-over header's states, and the
// bindings of one audio track's strip (by its index in the active sequence)
// and of the master strip. Every write is one undoable edit of the active
// sequence through the controller: pan rebuilds the composition, volume,
// mute, solo and master only renew the player's sound mix.
// Main thread (the controller's).
#include <QColor>
#include <QString>

#include <optional>

#include "editor/Meters.h"
#include "model/Project.h"

namespace orv {

class EditorModel;

namespace MixerRules {

// The fader range of every strip, in dB, and its default.
inline constexpr double faderLowerDB = -60;
inline constexpr double faderUpperDB = 12;
inline constexpr double faderDefaultDB = 0;
inline constexpr double faderCapPt = 22;
inline constexpr double faderWidthPt = 34;
inline constexpr double faderHeightPt = 220;
inline constexpr int meterSegments = 24;
inline constexpr double panKnobPt = 42;
inline constexpr double muteSoloPt = 26;
inline constexpr double recordOrbPt = 30;

// A linear peak (1.0 = full scale) as the 0 ... 1 fill of a level meter that
// spans -60 dB (empty) to +6 dB (full): (20 log10 p + 60) / 66, held to
// 0 ... 1, in 32-bit float; 0 for p <= 0.
float meterLevel(float peak);
// "C" for exactly 0, else "L" or "R" and the whole number of 100 x |pan|,
// truncated ("L25", "R50", "R0").
QString panText(double pan);
// "−∞" (minus sign, infinity) at -59.5 dB and below, else "%+.1f" ("+0.0").
QString faderText(double gainDB);

// The voice-over header: the orb's symbol and help, the state label and its colour.
QString recordSymbol(bool recording);
QString recordHelp(bool recording);
QString recordLabel(bool recording);

}  // namespace MixerRules

// The strip of the audio track at `index` of the active sequence. Reads give
// 0 (false) when the index names no audio track; writes then change nothing.
class TrackStripBinding {
public:
    TrackStripBinding(EditorModel& m, int index) : m_(m), index_(index) {}

    int index() const { return index_; }
    // The track as it is now, or none.
    std::optional<Track> track() const;
    QString name() const;
    double pan() const;
    double volumeDB() const;
    bool muted() const;
    bool solo() const;
    // The meter fills of the track's last peaks (none: 0, 0).
    LevelPair meterLevels() const;

    void setPan(double pan);          // "Track Pan", coalesced, rebuilds
    void setVolumeDB(double gainDB);  // "Track Volume", coalesced, mix only
    void toggleMute();                // "Mute Track", mix only
    void toggleSolo();                // "Solo Track", mix only

private:
    const Track* live() const;
    EditorModel& m_;
    int index_;
};

// The master strip: the active sequence's master level and the master meter.
class MasterStripBinding {
public:
    explicit MasterStripBinding(EditorModel& m) : m_(m) {}
    double masterDB() const;
    void setMasterDB(double gainDB);  // "Master Volume", coalesced, mix only
    LevelPair meterLevels() const;

private:
    EditorModel& m_;
};

}  // namespace orv
