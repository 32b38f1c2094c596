#pragma once
// What the clip sound panel shows and writes, without widgets: the value
// texts and ranges of its sliders, knobs and band faders, the keyframe count
// line, and the bindings of one clip's sound settings (by the clip's id in
// the active sequence). Every write is one undoable edit of that clip through
// the controller with rebuild on; a clip that is gone makes a write change
// nothing. Main thread (the controller's).
#include <QString>

#include <array>
#include <functional>

#include "model/Project.h"
#include "widgets/Binding.h"

namespace orv {

class EditorModel;

namespace ClipSoundRules {

inline constexpr double volumeLowerDB = -40;
inline constexpr double volumeUpperDB = 12;
inline constexpr double eqLowerDB = -12;
inline constexpr double eqUpperDB = 12;
inline constexpr double eqCapPt = 14;
inline constexpr double eqFaderWidthPt = 20;
inline constexpr double eqFaderHeightPt = 110;
inline constexpr double knobPt = 40;

// One knob of the gate or compressor: label, field, range, default, value text.
struct KnobSpec {
    const char* label;
    const char* undoName;
    double AudioFX::*field;
    double lower;
    double upper;
    double defaultValue;
    QString (*text)(double);
};
// "Threshold" (gate), then "Thresh", "Ratio", "Makeup" (compressor).
const KnobSpec& gateKnob();
const std::array<KnobSpec, 3>& compressorKnobs();

QString volumeText(double gainDB);     // "%+.1f dB"
QString panText(double pan);           // "C" for exactly 0, else "%+.2f"
QString gateText(double thresholdDB);  // whole dB towards zero, " dB" ("-45 dB")
QString compThresholdText(double thresholdDB);  // whole number towards zero ("-18")
QString ratioText(double ratio);       // "%.1f:1"
QString makeupText(double makeupDB);  // "+%.0f"
QString eqBandText(double gainDB);    // "%+.0f"
// The band labels 31, 62, 125, 250, 500, 1k, 2k, 4k, 8k, 16k.
const std::array<QString, 10>& eqLabels();

// The sequence rate's frames per second, rounded halves away from zero (30000/1001: 30).
std::int64_t wholeFPS(FrameRate rate);
// The fade sliders run 0 ... 5 seconds of whole frames.
double fadeUpperFrames(FrameRate rate);
// The whole frames of `frames` as seconds, "%.2f s" (45 at 30/1: "1.50 s").
QString fadeText(double frames, FrameRate rate);
// "2 volume and 0 pan keyframes".
QString keyCountText(const AudioFX& settings);

}  // namespace ClipSoundRules

// The sound settings of the clip with `clipID` in the active sequence.
class ClipSoundBinding {
public:
    ClipSoundBinding(EditorModel& m, Uuid clipID) : m_(m), clipID_(clipID) {}

    const Uuid& clipID() const { return clipID_; }
    // The clip's settings now, or the default settings when it is gone.
    AudioFX settings() const;

    // A field of the clip's sound settings: reads 0 when the clip is gone;
    // writes are coalesced under `undoName`.
    Binding<double> bind(const char* undoName, double AudioFX::*field) const;
    Binding<double> volume() const { return bind("Clip Volume", &AudioFX::gainDB); }
    Binding<double> pan() const { return bind("Clip Pan", &AudioFX::pan); }

    // Fades: the value truncated to whole frames ("Fade In", "Fade Out", coalesced).
    void setFadeIn(double frames);
    void setFadeOut(double frames);
    // Switches (not coalesced).
    void setEQOn(bool on);          // "EQ On/Off"
    void setGateOn(bool on);        // "Gate On/Off"
    void setCompressorOn(bool on);  // "Compressor On/Off"
    // Band `band` to `gainDB` and the equaliser on ("EQ", coalesced); nothing
    // when the clip has no such band.
    void setEQBand(int band, double gainDB);
    // Empties the volume and pan keys ("Clear Keyframes").
    void clearKeys();

private:
    void set(const char* name, bool coalesce, const std::function<void(AudioFX&)>& change);
    EditorModel& m_;
    Uuid clipID_;
};

}  // namespace orv
