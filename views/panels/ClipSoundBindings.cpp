/*
 * Formats the clip sound panel's values and turns widget edits into clip edits. ClipSoundBinding
 * looks the clip up by id in the active sequence on every read and write, so it follows undo and
 * other edits and holds no copy. Writes go through the editor model's updateClip with rebuild on;
 * set() copies the settings, applies the change and stores them only if they differ.
 */
#include "views/panels/ClipSoundBindings.h"

#include <algorithm>
#include <cmath>

#include "editor/EditorModel.h"
#include "engine/MixerEffects.h"
#include "views/panels/PanelText.h"

namespace orv {

namespace ClipSoundRules {

QString volumeText(double gainDB) { return PanelText::formatted("%+.1f dB", gainDB); }

// Only exactly 0 reads "C"; 0.001 shows as "+0.00".
QString panText(double pan) { return pan == 0 ? QStringLiteral("C") : PanelText::formatted("%+.2f", pan); }

QString gateText(double thresholdDB) {
    return QString::number(PanelText::wholeTowardZero(thresholdDB)) + QStringLiteral(" dB");
}

QString compThresholdText(double thresholdDB) { return QString::number(PanelText::wholeTowardZero(thresholdDB)); }

QString ratioText(double ratio) { return PanelText::formatted("%.1f:1", ratio); }

QString makeupText(double makeupDB) { return PanelText::formatted("+%.0f", makeupDB); }

QString eqBandText(double gainDB) { return PanelText::formatted("%+.0f", gainDB); }

const KnobSpec& gateKnob() {
    // Label, undo name, field, range -80 ... 0 dB, default -45, and the value text.
    static const KnobSpec spec{"Threshold", "Gate Threshold", &AudioFX::gateThresholdDB, -80, 0, -45, &gateText};
    return spec;
}

const std::array<KnobSpec, 3>& compressorKnobs() {
    static const std::array<KnobSpec, 3> specs{{
        {"Thresh", "Compressor", &AudioFX::compThresholdDB, -50, 0, -18, &compThresholdText},
        {"Ratio", "Compressor", &AudioFX::compRatio, 1, 20, 3, &ratioText},
        {"Makeup", "Compressor", &AudioFX::compMakeupDB, 0, 24, 0, &makeupText},
    }};
    return specs;
}

const std::array<QString, 10>& eqLabels() {
    static const std::array<QString, 10> labels = [] {
        std::array<QString, 10> texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = QString::fromStdString(EQMode::label(equaliserBandsHz[i]));
        return texts;
    }();
    return labels;
}

std::int64_t wholeFPS(FrameRate rate) {
    // A zero denominator has no rate, so 0 whole frames per second.
    if (rate.den == 0) return 0;
    return std::llround(rate.fps());
}

// Five seconds of whole frames: 30 fps gives 150.
double fadeUpperFrames(FrameRate rate) { return static_cast<double>(wholeFPS(rate) * 5); }

QString fadeText(double frames, FrameRate rate) {
    const double whole = static_cast<double>(PanelText::wholeTowardZero(frames));
    // The frame count is truncated first (45.9 → 45); a zero numerator shows "0.00 s" instead of
    // dividing by zero.
    const double seconds = rate.num == 0 ? 0 : whole * static_cast<double>(rate.den) / static_cast<double>(rate.num);
    return PanelText::formatted("%.2f s", seconds);
}

QString keyCountText(const AudioFX& settings) {
    return QStringLiteral("%1 volume and %2 pan keyframes")
        .arg(settings.volumeKeys.keys.size())
        .arg(settings.panKeys.keys.size());
}

}  // namespace ClipSoundRules

AudioFX ClipSoundBinding::settings() const {
    const std::optional<Clip> clip = m_.project().active().clip(clipID_);
    // A missing clip yields default-constructed settings.
    return clip ? *clip->audio : AudioFX{};
}

Binding<double> ClipSoundBinding::bind(const char* undoName, double AudioFX::*field) const {
    EditorModel* m = &m_;
    const Uuid id = clipID_;
    const std::string name = undoName;
    // The lambdas hold the model pointer, the id and the field, not the clip, so each call reads
    // or writes the clip as it is then; the binding must not outlive the model.
    return {[m, id, field] {
                const std::optional<Clip> clip = m->project().active().clip(id);
                return clip ? (*clip->audio).*field : 0.0;
            },
            [m, id, field, name](const double& value) {
                m->updateClip(id, name, true, true, [&](Clip& c) { c.audio.edit().*field = value; });
            }};
}

void ClipSoundBinding::set(const char* name, bool coalesce, const std::function<void(AudioFX&)>& change) {
    m_.updateClip(clipID_, name, coalesce, true, [&](Clip& c) {
        // Edits a copy and assigns only when it differs, so a no-op change leaves the clip's sound
        // settings untouched.
        AudioFX next = *c.audio;
        change(next);
        if (next != *c.audio) c.audio.edit() = std::move(next);
    });
}

void ClipSoundBinding::setFadeIn(double frames) {
    const std::int64_t whole = PanelText::wholeTowardZero(frames);
    set("Fade In", true, [whole](AudioFX& a) { a.fadeIn = whole; });
}

void ClipSoundBinding::setFadeOut(double frames) {
    const std::int64_t whole = PanelText::wholeTowardZero(frames);
    set("Fade Out", true, [whole](AudioFX& a) { a.fadeOut = whole; });
}

void ClipSoundBinding::setEQOn(bool on) {
    set("EQ On/Off", false, [on](AudioFX& a) { a.eqOn = on; });
}

void ClipSoundBinding::setGateOn(bool on) {
    set("Gate On/Off", false, [on](AudioFX& a) { a.gateOn = on; });
}

void ClipSoundBinding::setCompressorOn(bool on) {
    set("Compressor On/Off", false, [on](AudioFX& a) { a.compOn = on; });
}

void ClipSoundBinding::setEQBand(int band, double gainDB) {
    set("EQ", true, [band, gainDB](AudioFX& a) {
        // A band out of range returns before any change, so the copy equals the original and
        // nothing is stored.
        if (band < 0 || band >= static_cast<int>(a.eq.size())) return;
        a.eq[static_cast<std::size_t>(band)] = gainDB;
        // Moving a band also switches the equaliser on.
        a.eqOn = true;
    });
}

void ClipSoundBinding::clearKeys() {
    set("Clear Keyframes", false, [](AudioFX& a) {
        a.volumeKeys.keys.clear();
        a.panKeys.keys.clear();
    });
}

}  // namespace orv
